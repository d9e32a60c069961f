// The viewed file as a buffered read stream, the directory search with a DOS pattern,
// a file's time stamp and the end of the program.
//
// The stream keeps one block of the file in memory and reads on through it. Every seek
// drops the block, so whatever a seek leads to is read afresh: a file that another
// program rewrites while it is shown is never mixed with bytes read before. Every refill
// is one pread() at the read position. The line-end scan and the text search over the
// bytes the block holds are byte_scan's, handed those bytes as a span.
#include "frame/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/ascii.h"
#include "console/console.h"
#include "console/tunables.h"
#include "console/utf8.h"
#include "frame/byte_scan.h"
#include "frame/dos_spool.h"
#include "frame/state.h"

struct dos_stream {
    int fd = -1;
    std::vector<char> block;    // bytes of the file from block_start on
    int64_t block_start = 0;    // file offset of block[0]
    size_t block_len = 0;       // bytes of block holding file data
    size_t at = 0;              // read position inside block; may equal block_len
    bool eof = false;           // a read has met the end of the file since the last seek
    int error = 0;              // errno of the first read that failed, 0 while none has
    dos_spool* spool = nullptr; // the spool that fills the file, for spooled input
    bool end_pending = false;   // the end met is only the end of what has arrived
    int64_t date = -1;          // the time to show for spooled input, -1 for its own
    bool chars = false;         // lines are measured in UTF-8 characters, not bytes
    int line_so_far = 0;        // bytes of the line being read already in the reader's buffer
    bool follow = false;        // spooled input is not waited for (dos_follow)
    int watch = -1;             // while a file on disk is followed, told of its changes
    struct stat source {};      // the file or pipe spooled input comes from
};

namespace {

// Refills the block from the current read position. False when nothing more can be read:
// the end of the file, or a read error, which ends reading as the end does and is
// remembered.
bool refill(dos_stream* s) {
    int64_t pos = s->block_start + static_cast<int64_t>(s->at);
    size_t want = std::clamp(s->block_len * read_growth, first_read, s->block.size());
    for (;;) {
        ssize_t got;
        do {
            got = pread(s->fd, s->block.data(), want, pos);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && s->error == 0) s->error = errno;
        s->block_start = pos;
        s->at = 0;
        s->block_len = got > 0 ? static_cast<size_t>(got) : 0;
        if (got < 0 || s->block_len > 0 || !s->spool || spool_complete(s->spool))
            return s->block_len > 0;
        // Spooled input that has not all arrived: wait for more, unless a key comes; while
        // it is followed, take only what has come.
        const bool more =
            s->follow ? spool_pump(s->spool) || spool_pause(s->spool) : spool_more(s->spool);
        if (!more && !spool_complete(s->spool)) {
            s->end_pending = true;
            return false;
        }
    }
}

// Makes at least one byte available at the read position; sets the end-of-file flag and
// answers false when there is none.
bool fill(dos_stream* s) {
    if (s->eof) return false;
    if (s->at < s->block_len || refill(s)) return true;
    s->eof = true;
    return false;
}

// The bytes the stream holds from its read position on, whether or not a read has met the
// end since.
std::string_view held_bytes(const dos_stream* s) {
    return {s->block.data() + s->at, s->block_len - s->at};
}

// Why the last open failed.
const char* open_reason = "";

// Opens path for reading without blocking on a FIFO or a device; -1, with the reason
// noted, when it cannot be opened.
int open_nonblocking(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) open_reason = std::strerror(errno);
    return fd;
}

// Which kinds of file an opened descriptor may be.
enum class kept_kinds {
    regular,      // a regular file only
    not_a_device, // anything but a directory or a device: a pipe, FIFO or socket too
};

// Whether a file of mode (neither a directory) is of a kind kinds holds.
bool of_kind(mode_t mode, kept_kinds kinds) {
    if (kinds == kept_kinds::regular) return S_ISREG(mode);
    return !S_ISCHR(mode) && !S_ISBLK(mode);
}

// fd, just opened, with fstat's answer for it in st: kept when it is of a kind kinds
// holds, else closed and -1 with the reason noted. A -1 given stays -1, its reason noted
// by whatever failed to open it.
int kept_if(int fd, kept_kinds kinds, struct stat& st) {
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0)
        open_reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        open_reason = std::strerror(EISDIR);
    else if (of_kind(st.st_mode, kinds))
        return fd;
    else
        open_reason = "Not a regular file";
    close(fd);
    return -1;
}

// Makes reads of fd, opened without blocking, wait for their bytes again.
void reads_wait(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Opens path for reading without blocking on a FIFO or a device; -1 unless it is a
// regular file.
int open_regular(const char* path) {
    struct stat st;
    int fd = kept_if(open_nonblocking(path), kept_kinds::regular, st);
    if (fd >= 0) reads_wait(fd);
    return fd;
}

dos_stream* stream_on(int fd) {
    auto* s = new dos_stream;
    s->fd = fd;
    s->block.resize(block_size);
    return s;
}

} // namespace

dos_stream* dos_open_shared(const char* path) {
    int fd = open_regular(path);
    return fd < 0 ? nullptr : stream_on(fd);
}

const char* dos_open_reason() {
    return open_reason;
}

namespace {

// What the viewer is to read at path, opened: a regular file as it is, or input to be
// spooled (a pipe, FIFO or socket, standard input for "-", a compressed file unless raw).
struct view_source {
    int fd = -1;
    bool spool = false;
    int64_t date = -1; // the date to show for spooled input
};

// Whether the regular file fd begins with the magic bytes of a compressed stream.
bool starts_compressed(int fd) {
    unsigned char head[spool_magic_most];
    ssize_t n = pread(fd, head, sizeof head, 0);
    return n > 0 && spool_compressed(head, static_cast<size_t>(n));
}

// What descriptor 0 reads once standard input has been taken: the /dev/null put there.
struct file_identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};
file_identity spent_input;

// The device and inode descriptor fd reads; not known when it is closed.
file_identity identity_of(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

// Whether standard input has been taken already and descriptor 0 still reads what was put
// in its place; a new standard input on descriptor 0 is input again.
bool standard_input_spent() {
    file_identity now = identity_of(STDIN_FILENO);
    return spent_input.known && now.known && now.dev == spent_input.dev &&
           now.ino == spent_input.ino;
}

// /dev/null on descriptor 0, so that standard input's pipe is no longer held there.
void let_go_of_standard_input() {
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != STDIN_FILENO) {
        dup2(null_fd, STDIN_FILENO);
        close(null_fd);
    }
    spent_input = identity_of(STDIN_FILENO);
}

// Standard input, taken over: a descriptor of its own, and /dev/null on 0, so that when
// the spool lets go of the input (at the program's end) the writer gets EPIPE. -1 when
// it is a terminal, is closed or was taken already (a second "-").
int take_standard_input() {
    if (isatty(STDIN_FILENO)) {
        open_reason = "standard input is a terminal";
        return -1;
    }
    if (standard_input_spent()) {
        open_reason = "standard input was already read";
        return -1;
    }
    int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        open_reason = std::strerror(errno);
        return -1;
    }
    let_go_of_standard_input();
    return fd;
}

// Whether st is the pipe standard input reads, named (as /dev/stdin): it is then taken
// over as "-" is, so that the spool's descriptor is the only one on it.
bool is_standard_input(const struct stat& st) {
    struct stat in;
    return S_ISFIFO(st.st_mode) && fstat(STDIN_FILENO, &in) == 0 && in.st_dev == st.st_dev &&
           in.st_ino == st.st_ino;
}

view_source open_source(const char* path, bool raw) {
    view_source v;
    const bool stdin_asked = std::strcmp(path, "-") == 0;
    struct stat st;
    v.fd = kept_if(stdin_asked ? take_standard_input() : open_nonblocking(path),
                   kept_kinds::not_a_device, st);
    if (v.fd < 0) return v;
    bool regular = S_ISREG(st.st_mode);
    if (!stdin_asked && is_standard_input(st)) let_go_of_standard_input();
    v.spool = !regular || stdin_asked || (!raw && starts_compressed(v.fd));
    v.date = regular ? static_cast<int64_t>(st.st_mtime) : static_cast<int64_t>(std::time(nullptr));
    if (!v.spool) reads_wait(v.fd);
    return v;
}

} // namespace

dos_stream* dos_open_view(const char* path, bool raw) {
    view_source v = open_source(path, raw);
    if (v.fd < 0) return nullptr;
    if (!v.spool) return stream_on(v.fd);
    spool_options options;
    options.decompress = !raw;
    options.drop_colours = !raw;
    options.bounded = !vs.no_limit; // with --no-limit the viewer reads all of it
    dos_spool* sp = spool_open(v.fd, options, -1);
    int fd = sp ? fcntl(spool_file(sp), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        open_reason = std::strerror(errno);
        if (sp)
            spool_close(sp);
        else
            close(v.fd);
        return nullptr;
    }
    dos_stream* s = stream_on(fd);
    s->spool = sp;
    s->date = v.date;
    fstat(spool_source(sp), &s->source);
    return s;
}

bool dos_copy_view(const char* path, bool raw) {
    view_source v = open_source(path, raw);
    if (v.fd < 0) return false;
    std::fflush(stdout);
    spool_options options;
    options.decompress = v.spool && !raw;
    options.drop_colours = false;
    options.bounded = false;
    dos_spool* sp = spool_open(v.fd, options, STDOUT_FILENO);
    bool ok = sp && spool_drain(sp);
    // The reason the spool noted, a read's or a write's; errno only when it has none.
    int error = sp ? spool_read_error(sp) : 0;
    if (error == 0 && sp) error = spool_write_error(sp);
    if (!ok) {
        open_reason = std::strerror(error ? error : errno ? errno : EIO);
    } else if (spool_damaged(sp)) { // what could be decompressed has gone out
        open_reason = "damaged compressed data";
        ok = false;
    }
    spool_close(sp);
    return ok;
}

bool dos_stdin_is_input() {
    struct stat st;
    return fstat(STDIN_FILENO, &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode));
}

bool dos_stdin_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool dos_spooled(dos_stream* s) {
    return s->spool != nullptr;
}

bool dos_end_pending(dos_stream* s) {
    return s->eof && s->end_pending;
}

bool dos_input_complete(dos_stream* s) {
    return !s->spool || spool_complete(s->spool);
}

bool dos_input_damaged(dos_stream* s) {
    return s->spool && spool_damaged(s->spool);
}

std::string dos_input_cut(dos_stream* s) {
    return s->spool ? spool_cut(s->spool) : "";
}

int dos_read_error(dos_stream* s) {
    if (s->error != 0 || !s->spool) return s->error;
    return spool_read_error(s->spool);
}

bool dos_pump_input(dos_stream* s) {
    return s->spool && spool_pump(s->spool);
}

int dos_input_fd(dos_stream* s) {
    return s->spool ? spool_source(s->spool) : -1;
}

void dos_input_rule(dos_stream* s, int16_t kind) {
    if (s->spool) spool_rule(s->spool, kind);
}

void dos_wait_for_lines(dos_stream* s, long lines, int after_first_ms) {
    if (s->spool) spool_wait_for_lines(s->spool, lines, after_first_ms);
}

dos_stream* dos_open_again(dos_stream* s) {
    int fd = fcntl(s->fd, F_DUPFD_CLOEXEC, 0);
    dos_stream* again = fd < 0 ? nullptr : stream_on(fd);
    if (again) again->chars = s->chars;
    return again;
}

void dos_count_chars(dos_stream* s, bool chars) {
    s->chars = chars;
    if (s->spool) spool_chars(s->spool, chars); // its bound counts lines as they are read
}

namespace {

dos_file_stamp stamp_of(const struct stat& st) {
    auto ns = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

} // namespace

dos_file_stamp dos_stamp(dos_stream* s) {
    struct stat st;
    if (fstat(s->fd, &st) != 0) return {};
    return stamp_of(st);
}

dos_file_stamp dos_path_stamp(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return {};
    return stamp_of(st);
}

namespace {

// An inotify descriptor that turns readable when the file fd reads is written to, its
// status changes or its name moves; -1 where there is none (the look every
// follow_look_ms finds the change then). The file is named by the descriptor itself, so
// that the watch is on the file read, whatever its path names now.
int watch_file(int fd) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const uint32_t events = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
    if (inotify_add_watch(watch, self.c_str(), events) >= 0) return watch;
    close(watch);
    return -1;
}

// Takes the events the watch has queued: the file is looked at afresh after them.
void drain_watch(int watch) {
    alignas(inotify_event) char events[4096];
    while (watch >= 0 && read(watch, events, sizeof events) > 0) {}
}

void stop_watching(dos_stream* s) {
    if (s->watch >= 0) close(s->watch);
    s->watch = -1;
}

} // namespace

void dos_follow(dos_stream* s, bool on) {
    s->follow = on;
    stop_watching(s);
    if (on && !s->spool) s->watch = watch_file(s->fd);
}

bool dos_follow_wait(dos_stream* s, int timeout_ms) {
    con_flush();
    // A pipe's source, or the watch on a file; a decompressor with more to give needs no
    // wait, only a look at the keys.
    const int fd = s->spool ? spool_source(s->spool) : s->watch;
    const bool busy = s->spool && fd < 0 && !spool_complete(s->spool);
    if (key_waiting_or_fd(fd, busy ? 0 : timeout_ms)) return true;
    if (s->spool)
        spool_pump(s->spool);
    else
        drain_watch(s->watch);
    return false;
}

bool dos_same_file(dos_stream* s, int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    dos_file_stamp viewed = dos_stamp(s);
    if (static_cast<uint64_t>(st.st_dev) == viewed.device &&
        static_cast<uint64_t>(st.st_ino) == viewed.inode)
        return true;
    return s->spool && st.st_dev == s->source.st_dev && st.st_ino == s->source.st_ino;
}

void dos_close(dos_stream* s) {
    if (!s) return;
    spool_close(s->spool);
    stop_watching(s);
    close(s->fd);
    delete s;
}

void dos_let_go_of_inputs() {
    spool_let_go_of_sources();
}

void dos_seek(dos_stream* s, int64_t offset) {
    if (offset < 0) return; // no such position: the stream stays where it is
    s->eof = false;
    s->end_pending = false;
    s->block_start = offset;
    s->block_len = 0;
    s->at = 0;
}

void dos_seek_end(dos_stream* s) {
    struct stat st;
    int64_t size = fstat(s->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    dos_seek(s, size);
}

int64_t dos_tell(dos_stream* s) {
    return s->block_start + static_cast<int64_t>(s->at);
}

namespace {

// The bytes of the character at the read position: a well-formed UTF-8 sequence, which
// may go on past the block's end, or else the one byte.
size_t char_here(dos_stream* s) {
    if (utf8_sequence_length(static_cast<unsigned char>(s->block[s->at])) == 0) return 1;
    char look[4];
    size_t have = std::min<size_t>(4, s->block_len - s->at);
    std::memcpy(look, s->block.data() + s->at, have);
    if (have < 4) { // the rest is past the block: looked at without moving it
        ssize_t got = pread(s->fd, look + have, 4 - have, s->block_start + s->block_len);
        if (got > 0) have += static_cast<size_t>(got);
    }
    return std::max<size_t>(1, first_utf8_char(std::string_view(look, have)).length);
}

// take_line for lines measured in characters: at most n - 1 of them, stopping after an
// LF; buf, unless null, has room for four bytes a character.
int take_line_chars(char* buf, int n, dos_stream* s) {
    int taken = 0;
    for (int chars = 0; chars < n - 1 && fill(s); ++chars) {
        const size_t len = char_here(s);
        bool lf = false;
        for (size_t i = 0; i < len && fill(s); ++i) { // a sequence may cross a refill
            char c = s->block[s->at++];
            if (buf) buf[taken] = c;
            ++taken;
            lf = c == '\n';
        }
        if (buf) s->line_so_far = taken;
        if (lf) break;
    }
    s->line_so_far = 0;
    return taken;
}

// Takes at most n - 1 bytes (n at least 1), stopping after an LF, which is taken; copies
// them to buf unless buf is null. Returns the number of bytes taken.
int take_line(char* buf, int n, dos_stream* s) {
    int taken = 0;
    // Stops after n - 1 bytes without looking further, so a line that fills the buffer
    // exactly at the end of the file leaves the end-of-file flag clear.
    while (taken < n - 1 && fill(s)) {
        const char* from = s->block.data() + s->at;
        size_t room = std::min(s->block_len - s->at, size_t(n - 1 - taken));
        const void* lf = std::memchr(from, '\n', room);
        size_t take = lf ? static_cast<const char*>(lf) - from + 1 : room;
        if (buf) std::memcpy(buf + taken, from, take);
        s->at += take;
        taken += static_cast<int>(take);
        if (lf) break;
        if (buf) s->line_so_far = taken; // a wait for spooled input may come next
    }
    s->line_so_far = 0;
    return taken;
}

} // namespace

int dos_gets(char* buf, int n, dos_stream* s) {
    if (n <= 0) return 0;
    int stored = take_line(buf, n, s);
    buf[stored] = 0;
    return stored;
}

int dos_line_so_far(const dos_stream* s) {
    return s->line_so_far;
}

int dos_get_line(char* buf, int n, dos_stream* s) {
    if (!s->chars || n <= 0) return dos_gets(buf, n, s);
    int stored = take_line_chars(buf, n, s);
    buf[stored] = 0;
    return stored;
}

int dos_skip_line(int n, dos_stream* s) {
    // Most lines end inside the block: one look, without the loop over refills.
    if (n > 1 && !s->eof && s->at < s->block_len) {
        const char* from = s->block.data() + s->at;
        const size_t most = static_cast<size_t>(n - 1);
        const size_t room = std::min(s->block_len - s->at, most);
        const void* lf = std::memchr(from, '\n', room);
        // Measured in characters, a line cut at n - 1 bytes may not be cut yet.
        if (lf || (room == most && !s->chars)) {
            size_t take = lf ? static_cast<const char*>(lf) - from + 1 : room;
            s->at += take;
            return static_cast<int>(take);
        }
    }
    if (n <= 0) return 0;
    return s->chars ? take_line_chars(nullptr, n, s) : take_line(nullptr, n, s);
}

int dos_scan_lines(int n, dos_stream* s, int32_t* ends, int most) {
    if (s->eof) return 0;
    return scan_line_ends(held_bytes(s), n, ends, most);
}

void dos_take_lines(dos_stream* s, const int32_t* ends, int k, int64_t* positions) {
    if (k <= 0) return;
    const int64_t from = dos_tell(s);
    for (int j = 0; j < k; ++j) positions[j] = from + ends[j];
    s->at = std::min(s->at + static_cast<size_t>(std::max(ends[k - 1], 0)), s->block_len);
}

int dos_getc(dos_stream* s) {
    if (!fill(s)) return -1;
    return static_cast<unsigned char>(s->block[s->at++]);
}

int dos_peek(dos_stream* s) {
    if (s->eof || (s->at == s->block_len && !refill(s))) return -1;
    return static_cast<unsigned char>(s->block[s->at]);
}

bool dos_eof(dos_stream* s) {
    return s->eof;
}

void dos_mark_end(dos_stream* s) {
    s->eof = true;
}

// --- Finding a text in the bytes the stream holds ------------------------------------

int64_t dos_count_line_ends(dos_stream* s, int64_t end) {
    dos_stream* own = dos_open_again(s);
    if (!own) return -1;
    int64_t count = 0;
    for (int64_t left = end; left > 0 && fill(own);) {
        std::string_view held = held_bytes(own);
        held = held.substr(0, static_cast<size_t>(std::min<int64_t>(left, std::ssize(held))));
        count += count_line_ends(held);
        own->at += held.size();
        left -= std::ssize(held);
    }
    dos_close(own);
    return count;
}

dos_tail dos_last_lines(dos_stream* s, int lines) {
    struct stat st {};
    if (fstat(s->fd, &st) != 0) return {};
    dos_tail tail{0, st.st_size};
    std::vector<char> block(tail_block);
    int64_t to = tail.end;
    // A line end that is the file's last byte ends its last line: the count starts before it.
    if (to > 0 && pread(s->fd, block.data(), 1, to - 1) == 1 && block[0] == '\n') --to;
    while (to > 0) {
        const int64_t from = std::max<int64_t>(to - static_cast<int64_t>(tail_block), 0);
        const ssize_t got = pread(s->fd, block.data(), static_cast<size_t>(to - from), from);
        if (got != to - from) return {0, tail.end}; // read from the start instead
        for (auto n = static_cast<size_t>(got); n > 0;) {
            const void* lf = memrchr(block.data(), '\n', n);
            if (!lf) break;
            n = static_cast<size_t>(static_cast<const char*>(lf) - block.data());
            if (--lines == 0) {
                tail.start = from + static_cast<int64_t>(n) + 1;
                return tail;
            }
        }
        to = from;
    }
    return tail;
}

int64_t dos_held(dos_stream* s) {
    return s->eof ? 0 : static_cast<int64_t>(held_bytes(s).size());
}

int dos_find_held(dos_stream* s, int from, int to, std::string_view text, bool fold) {
    const std::string_view held = held_bytes(s);
    if (to < 0) return -1; // not even an empty text ends before the read position
    const std::string_view looked_at = held.substr(0, std::min<size_t>(to, held.size()));
    return static_cast<int>(find_in_bytes(looked_at, from, text, fold));
}

bool dos_held_has(dos_stream* s, int from, int to, char c) {
    const std::string_view held = held_bytes(s);
    const int64_t end = std::min<int64_t>(to, static_cast<int64_t>(held.size()));
    if (from < 0 || end <= from) return false;
    return std::memchr(held.data() + from, c, static_cast<size_t>(end - from)) != nullptr;
}

std::string_view dos_held_span(dos_stream* s, int from, int to) {
    const std::string_view held = held_bytes(s);
    const int64_t end = std::min<int64_t>(to, static_cast<int64_t>(held.size()));
    if (from < 0 || end <= from) return {};
    return held.substr(static_cast<size_t>(from), static_cast<size_t>(end - from));
}

// --- Time stamps ---------------------------------------------------------------------

bool dos_stream_time(dos_stream* s, std::tm& out) {
    time_t t = static_cast<time_t>(s->date);
    struct stat st;
    if (s->date < 0) {
        if (fstat(s->fd, &st) != 0) return false;
        t = st.st_mtime;
    }
    return localtime_r(&t, &out) != nullptr;
}

bool dos_file_time(const char* path, std::tm& out) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    time_t t = st.st_mtime;
    return localtime_r(&t, &out) != nullptr;
}

// --- Directory search ----------------------------------------------------------------

namespace {

// Whether name matches the DOS pattern, letter case aside. '*' takes any run of
// characters; '?' takes one character, or none at the end of the name or before a dot;
// a '.' also matches the end of a name that has no dot, so "*.*" and "NAME.*" take names
// without an extension and "*." takes only those.
// Worked by a table of pattern suffix i against name suffix j, so no pattern costs more
// than its length times the name's.
bool dos_match(const std::string& pattern, const std::string& name) {
    const size_t np = pattern.size(), nn = name.size();
    const bool dotless = name.find('.') == std::string::npos;
    std::vector<char> m((np + 1) * (nn + 1), 0);
    auto at = [&](size_t i, size_t j) -> char& { return m[i * (nn + 1) + j]; };
    at(np, nn) = 1;
    for (size_t i = np; i-- > 0;) {
        for (size_t j = nn + 1; j-- > 0;) {
            char p = pattern[i];
            bool end = j == nn;
            char c = end ? 0 : name[j];
            bool r;
            if (p == '*')
                r = at(i + 1, j) || (!end && at(i, j + 1));
            else if (p == '?')
                r = (!end && at(i + 1, j + 1)) || ((end || c == '.') && at(i + 1, j));
            else if (p == '.')
                r = (c == '.' && at(i + 1, j + 1)) || (end && dotless && at(i + 1, j));
            else
                r = !end && ascii_lower(p) == ascii_lower(c) && at(i + 1, j + 1);
            at(i, j) = r;
        }
    }
    return at(0, 0);
}

bool is_regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::vector<std::string> dos_directory_names(const char* directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> dos_find_files(const char* pattern) {
    std::string all = pattern;
    size_t slash = all.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : all.substr(0, slash + 1);
    std::string name_part = all.substr(prefix.size());
    std::vector<std::string> found;
    for (const std::string& name : dos_directory_names(prefix.empty() ? "." : prefix.c_str()))
        if (dos_match(name_part, name) && is_regular(prefix + name)) found.push_back(prefix + name);
    return found;
}

// --- Ending the program --------------------------------------------------------------

void dos_exit(int status) {
    std::fflush(stdout);
    throw program_end{status};
}
