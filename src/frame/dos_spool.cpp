// Spooled input: the bytes of a pipe, a FIFO, standard input or a compressed file, taken
// as they arrive, decompressed, with their colour sequences left out, and appended to an
// unnamed temporary file. The viewer reads that file like any other; while it waits for
// a key the spool goes on taking what arrives.
//
//   source --read--> decoder (gzip, xz, bzip2, zstd, or none) --> text filters --> file
//
// The decoders are in decompress.cpp, the filters in text_filters.cpp, and the wait for
// more input with the keyboard in dos_input_wait.cpp; here are the spool's file, its
// steps and its bound.
#include "frame/dos_spool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/tunables.h"
#include "console/utf8.h"
#include "frame/decompress.h"
#include "frame/state.h"
#include "frame/text_filters.h"

namespace {

// The viewer shows 65000 display lines at most. A display line takes at most 249
// characters under the text rule (249 bytes, or with --utf8 up to four bytes each) and 251
// bytes under the byte rule (with the byte after its CR or 0x8D), so the spool stops once
// the counts the viewer reads by pass the limit, a line more included for the
// "(**LIMIT**)" that says the input goes on.
constexpr long lines_wanted = 65002;
constexpr int text_line_most = 249;
constexpr int byte_line_most = 251;

} // namespace

struct dos_spool {
    int source = -1;      // the input, until it ends or is read no more
    int file = -1;        // where the spool's bytes go
    bool own_file = true; // the file is the spool's own temporary file
    spool_options options;
    decoder* dec = nullptr;           // once the first bytes have decided it, until let go
    bool head_seen = false;           // the first bytes have decided the decoder
    bool source_ended = false;        // the source has given its last byte
    std::vector<unsigned char> input; // bytes read, from in_at to in_len not yet decoded
    size_t in_at = 0, in_len = 0;
    text_filters filters;
    int64_t length = 0; // bytes written to the file
    bool complete = false;
    bool damaged = false;
    bool failed = false;      // a write to the file failed
    int write_error = 0;      // and the system's reason, an errno
    std::string dir;          // the directory the spool's own file was made in
    int read_error = 0;       // errno of a read of the source that failed, which ended it
    int16_t rule = kind_none; // the kind the viewer reads it by, kind_none while not told
    int chars = -1;           // whether text lines are measured in characters (1) or bytes (0)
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
    const size_t want = utf8_sequence_length(lead);
    if (want == 0) return 1;
    if (n < want) {
        for (size_t i = 1; i < n; ++i)
            if (!utf8_continuation(static_cast<unsigned char>(p[i]))) return 1;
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
    if (sp->rule != kind_binary && sp->chars != 1) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == '\n' || ++sp->text_run == text_line_most) {
                ++sp->text_lines;
                sp->text_run = 0;
            }
        }
    }
    if (sp->rule != kind_binary && sp->chars != 0) count_char_lines(sp, p, n);
    if (sp->rule != kind_text) {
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
    const bool text = sp->rule == kind_binary || (in_bytes && in_chars);
    const bool bytes = sp->rule == kind_text || sp->byte_lines >= lines_wanted;
    return sp->options.bounded && text && bytes;
}

// The sources let go of before their end: kept open, unread, until the program has ended
// and given the terminal back, so that a producer writing more is told (SIGPIPE, EPIPE)
// only then, and its complaint goes to the shell's screen rather than over the page.
std::vector<int> kept_sources;

// The source has ended (or its read failed): its descriptor is closed.
void close_source(dos_spool* sp) {
    if (sp->source >= 0) close(sp->source);
    sp->source = -1;
}

// The source is read no more before its end: a pipe, FIFO or socket is kept open until
// spool_let_go_of_sources; a file on disk has no writer to tell and is closed at once.
void keep_source(dos_spool* sp) {
    struct stat st;
    if (sp->source >= 0 && fstat(sp->source, &st) == 0 && !S_ISREG(st.st_mode))
        kept_sources.push_back(sp->source);
    else if (sp->source >= 0)
        close(sp->source);
    sp->source = -1;
}

// The spool takes nothing more: the source is kept and the decoder let go.
void let_go_of_source(dos_spool* sp) {
    keep_source(sp);
    sp->complete = true;
    decoder_close(sp->dec);
    sp->dec = nullptr;
}

// A write to the file failed (a full TMPDIR): the spool keeps what was written before,
// and its own file is then complete, the source kept as at the bound. The decoder is
// left for spool_close, for a write may come in the middle of its work. A writer to an
// output given sees failed.
void write_failed(dos_spool* sp, int error) {
    sp->failed = true;
    sp->write_error = error;
    if (!sp->own_file) return;
    keep_source(sp);
    sp->complete = true;
}

// Appends bytes to the spool's file, or writes them on to the output it was given (which
// may be a pipe). Only the bytes written count as lines.
void append(dos_spool* sp, std::string_view bytes) {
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

// Runs decoded bytes through the text filters into the file.
void filter_and_append(dos_spool* sp, std::string_view decoded) {
    if (!sp->options.drop_colours) return append(sp, decoded);
    std::string out;
    filters_take(sp->filters, decoded, out);
    append(sp, out);
}

// Whether the decoder has work that needs no more of the source: input read and not yet
// taken, output it still holds, or (xz) the check of its end once the source has ended.
bool decoder_holds_work(const dos_spool* sp) {
    if (!sp->head_seen || sp->complete) return false;
    return sp->in_at < sp->in_len || decoder_more(sp->dec) ||
           (sp->source_ended && decoder_awaits_end(sp->dec));
}

// Whether the next step must read the source: it has not ended, and the decoder has given
// all it can for what it was given (or the first bytes have not yet decided it).
bool wants_source(const dos_spool* sp) {
    return !sp->complete && !sp->source_ended && (!sp->head_seen || !decoder_holds_work(sp));
}

// The input is all decoded, or the stream broke: what the filters hold goes out, and a
// compressed stream that stopped in the middle of a member is damaged.
void end_of_input(dos_spool* sp) {
    if (!decoder_whole(sp->dec)) sp->damaged = true;
    std::string last;
    filters_end(sp->filters, last);
    append(sp, last);
    let_go_of_source(sp);
}

// The reader waits at the end of the spool and the source has nothing more for now: the
// character the overstrike filter holds goes out.
void show_held(dos_spool* sp) {
    if (sp->complete) return;
    std::string out;
    filters_pause(sp->filters, out);
    append(sp, out);
}

// One call of the decoder on the input held, into the piece buffer, and the piece through
// the filters into the file. Once the spool holds enough the source is read no more; once the
// source has ended and the decoder has given everything, the input ends.
void decode_piece(dos_spool* sp) {
    decoded_piece p = decoder_run(sp->dec, sp->input.data() + sp->in_at, sp->in_len - sp->in_at,
                                  sp->source_ended);
    sp->in_at += p.used;
    filter_and_append(sp, p.bytes);
    if (!p.ok) {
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
        codec_may_follow(h, n))
        return false;
    sp->head_seen = true;
    sp->dec = decoder_open(sp->options.decompress ? codec_of(h, n) : codec::none);
    if (!sp->dec) {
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

bool spool_step_now(dos_spool* sp) {
    const int64_t before = sp->length;
    spool_step(sp, 0);
    return sp->length > before;
}

bool spool_pause(dos_spool* sp) {
    if (decoder_holds_work(sp)) return false;
    const int64_t before = sp->length;
    show_held(sp);
    return sp->length > before;
}

bool spool_drain(dos_spool* sp) {
    while (!sp->complete && !sp->failed) spool_step(sp, -1);
    return !sp->failed && sp->read_error == 0;
}

bool spool_complete(const dos_spool* sp) {
    return sp->complete;
}

int64_t spool_length(const dos_spool* sp) {
    return sp->length;
}

long spool_lines(const dos_spool* sp) {
    if (sp->rule == kind_binary) return sp->byte_lines;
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

int spool_write_error(const dos_spool* sp) {
    return sp->write_error;
}

int spool_source(const dos_spool* sp) {
    return wants_source(sp) ? sp->source : -1;
}

void spool_rule(dos_spool* sp, int16_t kind) {
    sp->rule = kind;
    if (!sp->complete && holds_enough(sp)) let_go_of_source(sp);
}

void spool_chars(dos_spool* sp, bool chars) {
    sp->chars = chars ? 1 : 0;
    if (!sp->complete && holds_enough(sp)) let_go_of_source(sp);
}

void spool_close(dos_spool* sp) {
    if (!sp) return;
    keep_source(sp);
    decoder_close(sp->dec);
    if (sp->own_file) close(sp->file);
    delete sp;
}

void spool_let_go_of_sources() {
    for (int fd : kept_sources) close(fd);
    kept_sources.clear();
}

bool spool_compressed(const unsigned char* head, size_t n) {
    return codec_of(head, n) != codec::none;
}
