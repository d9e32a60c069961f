// Spooled input: the bytes of a pipe, a FIFO, standard input or a compressed file, taken
// as they arrive, decompressed, with their colour sequences left out, and appended to an
// unnamed temporary file. The viewer reads that file like any other; while it waits for
// a key the spool goes on taking what arrives, and a reader that needs bytes not yet
// there waits for them here.
//
//   source --read--> decoder (gzip, xz, bzip2, zstd, or none) --> colour filter --> file
#include "frame/dos_spool.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/utf8.h"
#include "frame/dos.h"

namespace {

constexpr size_t chunk_size = 64 * 1024;
// What one call of a decoder gives at most: a bomb expands a piece at a time, each piece
// through the filters and the count of lines before the next.
constexpr size_t piece_size = 64 * 1024;
// What one pump adds to the spool at most, decoded, and the steps it takes at most (a
// step reads a chunk or decodes a piece): a few milliseconds of work.
constexpr int64_t pump_most = 256 * 1024;
constexpr int pump_steps = 16;
constexpr size_t first_chunk = 8 * 1024;
// The viewer shows 65000 display lines at most. A display line takes at most 249
// characters under the text rule (249 bytes, or with --utf8 up to four bytes each) and 251
// bytes under the byte rule (with the byte after its CR or 0x8D), so the spool stops once
// the counts the viewer reads by pass the limit, a line more included for the
// "(**LIMIT**)" that says the input goes on.
constexpr long lines_wanted = 65002;
constexpr int text_line_most = 249;
constexpr int byte_line_most = 251;

enum class codec { none, gzip, xz, bzip2, zstd };

// --- Decoders -----------------------------------------------------------------------------

// The decompressor of one stream, whichever it is.
struct decoder {
    codec kind = codec::none;
    bool started = false;
    z_stream gz{};
    lzma_stream xz = LZMA_STREAM_INIT;
    bz_stream bz{};
    ZSTD_DStream* zs = nullptr;
    size_t zs_frame_left = 1; // what zstd says is still to come of its frame; 0 at its end
    bool more = false;        // the last call filled its output: more may follow without input
    bool ended = false;       // xz has found the end of its input whole
};

// What the first bytes of a stream say it is.
codec codec_of(const unsigned char* b, size_t n) {
    if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B) return codec::gzip;
    if (n >= 6 && std::memcmp(b,
                              "\xFD"
                              "7zXZ\0",
                              6) == 0)
        return codec::xz;
    if (n >= 10 && std::memcmp(b, "BZh", 3) == 0 && b[3] >= '1' && b[3] <= '9' &&
        (std::memcmp(b + 4, "1AY&SY", 6) == 0 ||
         std::memcmp(b + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
        return codec::bzip2; // "BZh" alone begins many a text: the block's magic must follow
    if (n >= 4 && std::memcmp(b, "\x28\xB5\x2F\xFD", 4) == 0) return codec::zstd;
    return codec::none;
}

// Whether the n bytes are the start of magic, shorter than all of it.
bool prefix_of(const unsigned char* b, size_t n, std::string_view magic) {
    return n < magic.size() && std::memcmp(b, magic.data(), n) == 0;
}

bool bzip2_may_follow(const unsigned char* b, size_t n) {
    if (n >= spool_magic_most || std::memcmp(b, "BZh", std::min<size_t>(n, 3)) != 0) return false;
    if (n > 3 && (b[3] < '1' || b[3] > '9')) return false;
    return n <= 4 || std::memcmp(b + 4, "1AY&SY", n - 4) == 0 ||
           std::memcmp(b + 4, "\x17\x72\x45\x38\x50\x90", n - 4) == 0;
}

// Whether the first n bytes may still become a magic once more has come: only then are
// they held, so that a program's first words show at once.
bool magic_may_follow(const unsigned char* b, size_t n) {
    return prefix_of(b, n, "\x1F\x8B") ||
           prefix_of(b, n,
                     {"\xFD"
                      "7zXZ\0",
                      6}) ||
           prefix_of(b, n, "\x28\xB5\x2F\xFD") || bzip2_may_follow(b, n);
}

bool start_decoder(decoder& d) {
    d.started = true;
    switch (d.kind) {
    case codec::none:
        return true;
    case codec::gzip:
        return inflateInit2(&d.gz, 16 + MAX_WBITS) == Z_OK;
    case codec::xz:
        return lzma_stream_decoder(&d.xz, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
    case codec::bzip2:
        return BZ2_bzDecompressInit(&d.bz, 0, 0) == BZ_OK;
    case codec::zstd:
        d.zs = ZSTD_createDStream();
        return d.zs && !ZSTD_isError(ZSTD_initDStream(d.zs));
    }
    return false;
}

void end_decoder(decoder& d) {
    if (!d.started) return;
    switch (d.kind) {
    case codec::none:
        break;
    case codec::gzip:
        inflateEnd(&d.gz);
        break;
    case codec::xz:
        lzma_end(&d.xz);
        break;
    case codec::bzip2:
        BZ2_bzDecompressEnd(&d.bz);
        break;
    case codec::zstd:
        ZSTD_freeDStream(d.zs);
        break;
    }
    d.started = false;
}

// What one call of a decoder took and gave.
struct decoded_piece {
    size_t used = 0; // input bytes taken
    size_t made = 0; // output bytes given
    bool ok = true;  // false: the stream is damaged or cut short
};

// One call of the decoder: decodes from in[0, n) into out[0, room). d.more says afterwards
// that it filled out and may have more for what it has taken, so that the next call needs
// no input. A stream of several members (gzip, bzip2, zstd frames, xz streams) goes on
// with the next one. With last the input ends after these bytes: xz then checks that its
// stream is whole, and a call that can give nothing more for it is a cut stream.
decoded_piece decode(decoder& d, const unsigned char* in, size_t n, bool last, unsigned char* out,
                     size_t room) {
    decoded_piece p;
    switch (d.kind) {
    case codec::none:
        break;
    case codec::gzip: {
        d.gz.next_in = const_cast<unsigned char*>(in);
        d.gz.avail_in = static_cast<uInt>(n);
        d.gz.next_out = out;
        d.gz.avail_out = static_cast<uInt>(room);
        int r = inflate(&d.gz, Z_NO_FLUSH);
        p.used = n - d.gz.avail_in;
        p.made = room - d.gz.avail_out;
        if (r == Z_STREAM_END)
            p.ok = inflateReset(&d.gz) == Z_OK; // the next member, if any, follows
        else if (r != Z_OK && !(r == Z_BUF_ERROR && d.gz.avail_out != 0))
            p.ok = false;
        break;
    }
    case codec::xz: {
        d.xz.next_in = in;
        d.xz.avail_in = n;
        d.xz.next_out = out;
        d.xz.avail_out = room;
        lzma_ret r = lzma_code(&d.xz, last ? LZMA_FINISH : LZMA_RUN);
        p.used = n - d.xz.avail_in;
        p.made = room - d.xz.avail_out;
        if (r == LZMA_STREAM_END)
            d.ended = true;
        else if (r != LZMA_OK || (last && p.used == n && p.made < room))
            p.ok = false; // at the end, a call that neither ends nor fills: cut short
        break;
    }
    case codec::bzip2: {
        d.bz.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
        d.bz.avail_in = static_cast<unsigned>(n);
        d.bz.next_out = reinterpret_cast<char*>(out);
        d.bz.avail_out = static_cast<unsigned>(room);
        int r = BZ2_bzDecompress(&d.bz);
        p.used = n - d.bz.avail_in;
        p.made = room - d.bz.avail_out;
        if (r == BZ_STREAM_END) { // the next stream, if any, follows
            BZ2_bzDecompressEnd(&d.bz);
            d.bz = {};
            p.ok = BZ2_bzDecompressInit(&d.bz, 0, 0) == BZ_OK;
        } else if (r != BZ_OK) {
            p.ok = false;
        }
        break;
    }
    case codec::zstd: {
        ZSTD_inBuffer zin{in, n, 0};
        ZSTD_outBuffer zout{out, room, 0};
        size_t r = ZSTD_decompressStream(d.zs, &zout, &zin);
        p.used = zin.pos;
        p.made = zout.pos;
        // A call that does nothing after a frame's end answers for the next frame, which
        // has not begun: what is still to come of a frame is known from calls that work.
        if (ZSTD_isError(r))
            p.ok = false;
        else if (p.used > 0 || p.made > 0)
            d.zs_frame_left = r;
        break;
    }
    }
    d.more = p.ok && p.made == room;
    if (p.ok && n > 0 && p.used == 0 && p.made == 0) p.ok = false; // stuck: never ends
    return p;
}

// The input has ended and the decoder has given all it had: whether the stream ended
// whole, not in the middle of a member.
bool stream_whole(const decoder& d) {
    switch (d.kind) {
    case codec::none:
        return true;
    case codec::gzip:
        return d.gz.total_in == 0; // no member begun and not ended
    case codec::bzip2:
        return d.bz.total_in_lo32 == 0 && d.bz.total_in_hi32 == 0;
    case codec::xz:
        return d.ended;
    case codec::zstd:
        return d.zs_frame_left == 0;
    }
    return false;
}

// --- The colour filter --------------------------------------------------------------------

// Leaves out the SGR sequences (ESC [ params m) and the hyperlinks (ESC ] 8 ; ... ST, ST
// being ESC \ or BEL) that programs write into pipes; every other byte goes through as
// it is, other sequences included. A sequence may be cut between two chunks.
struct colour_filter {
    enum state_t { text, esc, csi, osc, link, link_esc } state = text;
    std::string held; // the bytes of a sequence not yet decided
};

constexpr size_t held_most = 256; // a longer "sequence" is no sequence: it goes through
// A hyperlink not ended within this many bytes (from its ESC to its ST) or by its line's
// end is no hyperlink: its bytes go through, and the text after it is not lost.
constexpr size_t link_most = 2048;
constexpr std::string_view link_start = "\x1b]8;";

// The held bytes go through as they are, and the filter is back in text.
void let_through(colour_filter& f, std::string& out) {
    out += f.held;
    f.held.clear();
    f.state = colour_filter::text;
}

void filter_byte(colour_filter& f, char c, std::string& out);

// A byte inside a hyperlink, whose bytes are held: its ST (BEL, or ESC \) drops them all.
// A line end lets them through as they are, the line end with them; so does a byte that
// would make the link link_most bytes long unended, which is then taken afresh.
void link_byte(colour_filter& f, char c, std::string& out) {
    using s = colour_filter::state_t;
    if (c == '\a' || (f.state == s::link_esc && c == '\\')) {
        f.held.clear();
        f.state = s::text;
    } else if (c == '\n') {
        f.held += c;
        let_through(f, out);
    } else if (f.held.size() + 1 >= link_most) {
        let_through(f, out);
        filter_byte(f, c, out); // it may begin a sequence of its own
    } else {
        f.held += c;
        f.state = c == '\x1b' ? s::link_esc : s::link;
    }
}

void filter_byte(colour_filter& f, char c, std::string& out) {
    using s = colour_filter::state_t;
    switch (f.state) {
    case s::text:
        if (c != '\x1b') {
            out += c;
            return;
        }
        f.state = s::esc;
        f.held = c;
        return;
    case s::esc:
        if (c == '[' || c == ']') {
            f.held += c;
            f.state = c == '[' ? s::csi : s::osc;
            return;
        }
        let_through(f, out);
        filter_byte(f, c, out); // it may begin a sequence of its own
        return;
    case s::csi:
        f.held += c;
        if (c >= 0x40 && c <= 0x7E) { // the final byte: SGR is left out, the rest kept
            if (c == 'm') f.held.clear();
            let_through(f, out);
        } else if (c < 0x20 || f.held.size() > held_most) {
            let_through(f, out);
        }
        return;
    case s::osc:
        f.held += c;
        if (f.held.size() == link_start.size() && f.held == link_start) {
            f.state = s::link;
        } else if (link_start.compare(0, f.held.size(), f.held) != 0) {
            let_through(f, out);
        }
        return;
    case s::link: // held up to its ST, then dropped
    case s::link_esc:
        link_byte(f, c, out);
        return;
    }
}

// Overstruck text, as man writes it for a terminal: "N BS N" is a bold N, "_ BS x" an
// underlined x. Each such pair becomes its one character, so that a line is as long as
// it looks; any other backspace stays. A character is a whole UTF-8 sequence.
struct overstrike_filter {
    std::string last;        // the character written last, held until the next shows
    bool backspaced = false; // a BS came after it
    bool let_go = false;     // last is in the spool already: the input paused after it
    std::string partial;     // the first bytes of a character cut by the chunk's end
};

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the UTF-8 sequence that begins with c; 1 for a byte that begins none.
size_t sequence_length(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xF8) return 1;
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    return b >= 0xC0 ? 2 : 1;
}

// The character after "last BS": what the pair shows, or nothing when it is no overstrike.
// A line's end or another BS after it is none.
bool overstruck(const std::string& first, const std::string& second, std::string& shown) {
    if (second == "\n" || second == "\b") return false;
    if (first == second || first == "_") {
        shown = second;
        return true;
    }
    if (second == "_") {
        shown = first;
        return true;
    }
    return false;
}

// The held character goes out, unless it went out when the input paused.
void put_last(overstrike_filter& f, std::string& out) {
    if (!f.let_go) out += f.last;
    f.last.clear();
    f.let_go = false;
}

// Takes the next whole character (its bytes). A line's end goes out at once, never held:
// nothing overstrikes it, and a line that has arrived is then whole in the spool (the
// first page shows as soon as its 21 lines have come).
void overstrike_char(overstrike_filter& f, const std::string& ch, std::string& out) {
    if (f.backspaced) {
        f.backspaced = false;
        std::string shown;
        if (overstruck(f.last, ch, shown)) {
            if (!f.let_go) {
                f.last = shown; // "x BS x BS x" folds on
                return;
            }
            // Out already: a pair that shows it unchanged is left out, any other kept.
            if (shown == f.last) return;
        }
        put_last(f, out);
        out += '\b';
    } else if (ch == "\b" && !f.last.empty()) {
        f.backspaced = true;
        return;
    }
    put_last(f, out);
    if (ch == "\n")
        out += ch;
    else
        f.last = ch;
}

// The input has paused: the held character goes out, so that a line still being written
// (a prompt) shows whole. It stays the character a BS that comes later overstrikes, and a
// BS after it stays held, as it shows nothing until its next character.
void overstrike_pause(overstrike_filter& f, std::string& out) {
    if (f.let_go) return;
    out += f.last;
    f.let_go = !f.last.empty();
}

// Takes bytes, groups them into characters and folds the overstrikes among them. A
// character cut by the end of the bytes waits for the rest of it.
void overstrike_bytes(overstrike_filter& f, const std::string& in, std::string& out) {
    std::string bytes;
    bytes.swap(f.partial);
    bytes += in;
    for (size_t i = 0; i < bytes.size();) {
        const size_t want = sequence_length(bytes[i]);
        size_t n = 1;
        while (n < want && i + n < bytes.size() && is_continuation(bytes[i + n])) ++n;
        if (n < want && i + n == bytes.size()) {
            f.partial = bytes.substr(i);
            return;
        }
        overstrike_char(f, bytes.substr(i, n), out);
        i += n;
    }
}

// What the filter still holds, once the input has ended.
void overstrike_end(overstrike_filter& f, std::string& out) {
    if (!f.partial.empty()) overstrike_char(f, f.partial, out);
    const bool backspaced = f.backspaced;
    put_last(f, out);
    if (backspaced) out += '\b';
    f = {};
}

} // namespace

// --- The spool ------------------------------------------------------------------------------

struct dos_spool {
    int source = -1;      // the input, until it ends or is let go
    int file = -1;        // where the spool's bytes go
    bool own_file = true; // the file is the spool's own temporary file
    spool_options options;
    decoder dec;
    bool head_seen = false;           // the first bytes have decided the decoder
    bool source_ended = false;        // the source has given its last byte
    std::vector<unsigned char> input; // bytes read, from in_at to in_len not yet decoded
    size_t in_at = 0, in_len = 0;
    std::string piece; // what the decoder gave in its last call
    colour_filter filter;
    overstrike_filter strike;
    int64_t length = 0; // bytes written to the file
    bool complete = false;
    bool damaged = false;
    bool failed = false; // a write to the file failed
    int write_error = 0; // and the system's reason, an errno
    std::string dir;     // the directory the spool's own file was made in
    int read_error = 0;  // errno of a read of the source that failed, which ended it
    int rule = -1;       // the viewer's reading rule, -1 while not told
    int chars = -1;      // whether text lines are measured in characters (1) or bytes (0)
    long text_lines = 0, char_lines = 0, byte_lines = 0;
    int text_run = 0, char_run = 0, byte_run = 0;
    std::string char_cut; // the first bytes of a character cut by the end of those counted
};

namespace {

// An unnamed file in the directory where that goes away with its last descriptor; where
// O_TMPFILE is refused, a named one unlinked at once. -1 when neither can be made there.
int make_spool_file_in(const std::string& where) {
    int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = where + "/orvo-spool-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// The spool's file in $TMPDIR; in /tmp when TMPDIR is unset or names no directory a
// file can be made in (a pager must not fail on a stale setting). dir is where it is.
int make_spool_file(std::string& dir) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        int fd = make_spool_file_in(tmpdir);
        dir = tmpdir;
        if (fd >= 0) return fd;
    }
    dir = "/tmp";
    return make_spool_file_in(dir);
}

// The bytes of the character at p (n bytes there, at least 1) as the line reader takes
// it with --utf8: a well-formed sequence, else the one byte. 0 while it may be a sequence
// cut by the end of the n bytes.
size_t char_length(const char* p, size_t n) {
    const auto lead = static_cast<unsigned char>(*p);
    const size_t want = lead < 0xC2 ? 1 : utf8_sequence_length(lead);
    if (want <= 1) return 1;
    if (n < want) {
        for (size_t i = 1; i < n; ++i)
            if (!is_continuation(p[i])) return 1;
        return 0;
    }
    return std::max<size_t>(1, first_utf8_char(std::string_view(p, want)).length);
}

// Counts the display lines, measured in characters, of the characters that begin in
// p[0, stop) and end within p[0, n). Returns where the count stopped: stop or past it, or
// where a character cut by the end of the n bytes begins.
size_t count_chars_in(dos_spool* sp, const char* p, size_t n, size_t stop) {
    size_t i = 0;
    while (i < stop) {
        const size_t len = char_length(p + i, n - i);
        if (len == 0) return i;
        if (p[i] == '\n' || ++sp->char_run == text_line_most) {
            ++sp->char_lines;
            sp->char_run = 0;
        }
        i += len;
    }
    return i;
}

// Counts display lines measured in characters, as with --utf8. A character cut by the
// end of the bytes is held and counted with the bytes that follow it.
void count_char_lines(dos_spool* sp, const char* p, size_t n) {
    size_t from = 0;
    if (!sp->char_cut.empty()) {
        // The held bytes and the most a character begun there can still take: a character
        // of at most four bytes that begins in the first three ends within these seven.
        std::string joined = sp->char_cut;
        joined.append(p, std::min<size_t>(n, 4));
        const size_t held = sp->char_cut.size();
        sp->char_cut.clear();
        const size_t at = count_chars_in(sp, joined.data(), joined.size(), held);
        if (at < held) { // still cut: all of p is in joined
            sp->char_cut = joined.substr(at);
            return;
        }
        from = at - held;
    }
    const size_t at = count_chars_in(sp, p + from, n - from, n - from);
    sp->char_cut.assign(p + from + at, n - from - at);
}

// Counts the display lines of bytes appended to the spool, at the widest width, by the
// rule and measure the viewer reads it by; by each of them while it has not said.
void count_lines(dos_spool* sp, const char* p, size_t n) {
    if (sp->rule != 1 && sp->chars != 1) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == '\n' || ++sp->text_run == text_line_most) {
                ++sp->text_lines;
                sp->text_run = 0;
            }
        }
    }
    if (sp->rule != 1 && sp->chars != 0) count_char_lines(sp, p, n);
    if (sp->rule != 0) {
        for (size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\r' || c == '\x8d' || ++sp->byte_run == byte_line_most) {
                ++sp->byte_lines;
                sp->byte_run = 0;
            }
        }
    }
}

bool holds_enough(const dos_spool* sp) {
    const bool in_bytes = sp->chars == 1 || sp->text_lines >= lines_wanted;
    const bool in_chars = sp->chars == 0 || sp->char_lines >= lines_wanted;
    const bool text = sp->rule == 1 || (in_bytes && in_chars);
    const bool bytes = sp->rule == 0 || sp->byte_lines >= lines_wanted;
    return sp->options.bounded && text && bytes;
}

// The source is done with: its descriptor closed, so that a producer writing more gets
// EPIPE.
void close_source(dos_spool* sp) {
    if (sp->source >= 0) close(sp->source);
    sp->source = -1;
}

// The spool takes nothing more: the source and the decoder are let go.
void let_go_of_source(dos_spool* sp) {
    close_source(sp);
    sp->complete = true;
    end_decoder(sp->dec);
}

// A write to the file failed (a full TMPDIR): the spool keeps what was written before,
// and its own file is then complete, the source let go as at the bound. The decoder is
// left for spool_close, for a write may come in the middle of its work. A writer to an
// output given sees failed.
void write_failed(dos_spool* sp, int error) {
    sp->failed = true;
    sp->write_error = error;
    if (!sp->own_file) return;
    if (sp->source >= 0) close(sp->source);
    sp->source = -1;
    sp->complete = true;
}

// Appends bytes to the spool's file, or writes them on to the output it was given (which
// may be a pipe). Only the bytes written count as lines.
void append(dos_spool* sp, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !sp->failed) {
        const char* from = bytes.data() + done;
        const size_t n = bytes.size() - done;
        ssize_t w = sp->own_file ? pwrite(sp->file, from, n, sp->length) : write(sp->file, from, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            write_failed(sp, w < 0 ? errno : EIO);
            break;
        }
        done += static_cast<size_t>(w);
        sp->length += w;
    }
    if (sp->options.bounded) count_lines(sp, bytes.data(), done);
}

// Bytes without ESC or BS, the colour filter in plain text and no overstrike begun: the
// filters change none of them. Up to the last line end they go out at once after what the
// overstrike filter holds (which holds nothing past a line end); the rest goes through it.
void append_plain(dos_spool* sp, const std::string& decoded) {
    const size_t lf = decoded.rfind('\n');
    std::string out;
    if (lf != std::string::npos) {
        out.reserve(lf + 8);
        put_last(sp->strike, out);
        out += sp->strike.partial;
        sp->strike.partial.clear();
        out.append(decoded, 0, lf + 1);
    }
    overstrike_bytes(sp->strike, lf == std::string::npos ? decoded : decoded.substr(lf + 1), out);
    append(sp, out);
}

// Runs decoded bytes through the colour filter into the file.
void filter_and_append(dos_spool* sp, const std::string& decoded) {
    if (!sp->options.drop_colours) return append(sp, decoded);
    if (sp->filter.state == colour_filter::text && !sp->strike.backspaced &&
        !std::memchr(decoded.data(), '\x1b', decoded.size()) &&
        !std::memchr(decoded.data(), '\b', decoded.size()))
        return append_plain(sp, decoded);
    std::string kept, folded;
    kept.reserve(decoded.size());
    for (char c : decoded) filter_byte(sp->filter, c, kept);
    folded.reserve(kept.size());
    overstrike_bytes(sp->strike, kept, folded);
    append(sp, folded);
}

// Whether the decoder has work that needs no more of the source: input read and not yet
// taken, output it still holds, or (xz) the check of its end once the source has ended.
bool decoder_holds_work(const dos_spool* sp) {
    if (!sp->head_seen || sp->complete) return false;
    return sp->in_at < sp->in_len || sp->dec.more ||
           (sp->source_ended && sp->dec.kind == codec::xz && !sp->dec.ended);
}

// Whether the next step must read the source: it has not ended, and the decoder has given
// all it can for what it was given (or the first bytes have not yet decided it).
bool wants_source(const dos_spool* sp) {
    return !sp->complete && !sp->source_ended && (!sp->head_seen || !decoder_holds_work(sp));
}

// The input is all decoded, or the stream broke: what the filters hold goes out, and a
// compressed stream that stopped in the middle of a member is damaged.
void end_of_input(dos_spool* sp) {
    if (!stream_whole(sp->dec)) sp->damaged = true;
    std::string held; // a sequence cut by the end goes out as it is, a hyperlink's too
    held.swap(sp->filter.held);
    sp->filter = {};
    std::string last;
    overstrike_bytes(sp->strike, held, last);
    overstrike_end(sp->strike, last);
    append(sp, last);
    let_go_of_source(sp);
}

// The reader waits at the end of the spool and the source has nothing more for now: the
// character the overstrike filter holds goes out. Returns whether it did.
bool show_held(dos_spool* sp) {
    if (sp->complete) return false;
    std::string out;
    overstrike_pause(sp->strike, out);
    append(sp, out);
    return !out.empty();
}

// One call of the decoder on the input held, into the piece buffer, and the piece through
// the filters into the file. Once the spool holds enough the source is let go; once the
// source has ended and the decoder has given everything, the input ends.
void decode_piece(dos_spool* sp) {
    const unsigned char* in = sp->input.data() + sp->in_at;
    const size_t n = sp->in_len - sp->in_at;
    bool ok = true;
    if (sp->dec.kind == codec::none) {
        sp->piece.assign(reinterpret_cast<const char*>(in), n);
        sp->in_at = sp->in_len;
    } else {
        sp->piece.resize(piece_size);
        decoded_piece p = decode(sp->dec, in, n, sp->source_ended,
                                 reinterpret_cast<unsigned char*>(sp->piece.data()), piece_size);
        sp->piece.resize(p.made);
        sp->in_at += p.used;
        ok = p.ok;
    }
    filter_and_append(sp, sp->piece);
    if (!ok) {
        sp->damaged = true;
        end_of_input(sp);
    } else if (holds_enough(sp)) {
        let_go_of_source(sp);
    } else if (sp->source_ended && !decoder_holds_work(sp)) {
        end_of_input(sp);
    }
}

// The first bytes decide the decoder; until there are enough of them they wait in the
// input. Returns whether they have decided it.
bool decide_decoder(dos_spool* sp) {
    const unsigned char* h = sp->input.data();
    const size_t n = sp->in_len;
    if (!sp->source_ended && sp->options.decompress && codec_of(h, n) == codec::none &&
        magic_may_follow(h, n))
        return false;
    sp->head_seen = true;
    sp->dec.kind = sp->options.decompress ? codec_of(h, n) : codec::none;
    if (!start_decoder(sp->dec)) {
        sp->damaged = true;
        let_go_of_source(sp);
    }
    return true;
}

// Reads what the source has after the input held, waiting at most timeout_ms. Returns
// whether the read came to anything: bytes, or the source's end.
bool read_source(dos_spool* sp, int timeout_ms) {
    pollfd p{sp->source, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    if (sp->in_at == sp->in_len) sp->in_at = sp->in_len = 0;
    // The first read is small: a page of it is what is waited for first.
    const size_t room =
        std::min(sp->input.size() - sp->in_len, sp->length == 0 ? first_chunk : chunk_size);
    ssize_t got = read(sp->source, sp->input.data() + sp->in_len, room);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got > 0) {
        sp->in_len += static_cast<size_t>(got);
    } else {
        if (got < 0) sp->read_error = errno; // it ends the input as its end would
        sp->source_ended = true;
        close_source(sp);
    }
    return true;
}

// One step of the spool, bounded in its work: a read of the source when the decoder needs
// input (waiting at most timeout_ms), and one call of the decoder. Returns whether it did
// anything: false when the source had nothing for the moment or the spool is complete.
bool spool_step(dos_spool* sp, int timeout_ms) {
    if (sp->complete) return false;
    if (wants_source(sp)) {
        if (!read_source(sp, timeout_ms)) return false;
        if (!sp->head_seen && !decide_decoder(sp)) return true;
        if (sp->complete) return true;
    }
    if (decoder_holds_work(sp))
        decode_piece(sp);
    else if (sp->source_ended)
        end_of_input(sp);
    return true;
}

} // namespace

dos_spool* spool_open(int source_fd, const spool_options& options, int out_fd) {
    std::string dir;
    int file = out_fd >= 0 ? out_fd : make_spool_file(dir);
    if (file < 0) return nullptr;
    auto* sp = new dos_spool;
    sp->dir = dir;
    sp->source = source_fd;
    sp->file = file;
    sp->own_file = out_fd < 0;
    sp->options = options;
    sp->input.resize(chunk_size + spool_magic_most); // a read after the first bytes held
    return sp;
}

int spool_file(const dos_spool* sp) {
    return sp->file;
}

bool spool_pump(dos_spool* sp) {
    // A file source always has more, and a decoder may give much for little: a few steps
    // at a time, so that the caller looks at the keyboard in between and the first page is
    // not held up by the rest.
    const int64_t before = sp->length;
    for (int i = 0; i < pump_steps && sp->length - before < pump_most; ++i)
        if (!spool_step(sp, 0)) break;
    return sp->length > before;
}

bool spool_more(dos_spool* sp) {
    // One step at a time: the reader wants the next bytes, not all there are.
    bool notice = false;
    const int64_t before = sp->length;
    spool_step(sp, 0);
    // Nothing more for now: a character held for a backspace that may follow shows.
    if (sp->length == before && !decoder_holds_work(sp)) show_held(sp);
    while (sp->length == before && !sp->complete) {
        if (!notice) {
            notice = true;
            if (dos_waiting_for_input) dos_waiting_for_input(true);
        }
        // The source is waited on only when the decoder needs it; else a look at the keys.
        if (key_waiting_or_fd(spool_source(sp), wants_source(sp) ? -1 : 0)) break;
        spool_step(sp, 0);
    }
    if (notice && dos_waiting_for_input) dos_waiting_for_input(false);
    return sp->length > before;
}

bool spool_drain(dos_spool* sp) {
    while (!sp->complete && !sp->failed) spool_step(sp, -1);
    return !sp->failed && sp->read_error == 0;
}

bool spool_complete(const dos_spool* sp) {
    return sp->complete;
}

long spool_lines(const dos_spool* sp) {
    if (sp->rule == 1) return sp->byte_lines;
    return sp->chars == 0 ? sp->text_lines : sp->char_lines;
}

bool spool_damaged(const dos_spool* sp) {
    return sp->damaged;
}

std::string spool_cut(const dos_spool* sp) {
    if (!sp->failed || !sp->own_file) return "";
    return "cannot write the spool in " + sp->dir + ": " + std::strerror(sp->write_error);
}

int spool_read_error(const dos_spool* sp) {
    return sp->read_error;
}

int spool_source(const dos_spool* sp) {
    return wants_source(sp) ? sp->source : -1;
}

void spool_rule(dos_spool* sp, int rule) {
    sp->rule = rule;
    if (!sp->complete && holds_enough(sp)) let_go_of_source(sp);
}

void spool_chars(dos_spool* sp, bool chars) {
    sp->chars = chars ? 1 : 0;
    if (!sp->complete && holds_enough(sp)) let_go_of_source(sp);
}

void spool_close(dos_spool* sp) {
    if (!sp) return;
    if (sp->source >= 0) close(sp->source);
    end_decoder(sp->dec);
    if (sp->own_file) close(sp->file);
    delete sp;
}

bool spool_compressed(const unsigned char* head, size_t n) {
    return codec_of(head, n) != codec::none;
}

void (*dos_waiting_for_input)(bool waiting) = nullptr;
