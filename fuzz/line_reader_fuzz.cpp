// Fuzzes the file classification and the line reader on arbitrary file contents. The
// first two input bytes give one more read width to try (any 16-bit value); the rest is
// the file.
//
// Checked for every input:
// - classify_file gives text or binary and leaves the stream at offset 0, its end flag clear;
// - under both rules and at the widths 250, 80 and 82 (and the fuzzed one) every read
//   stays inside line_buf: a terminating zero at or below the width, and not a byte
//   written after it;
// - the line read is the file's bytes as the rule takes them: the text rule's bytes
//   exactly, stopping only after an LF, at the width or at the end; the byte rule's with
//   BEL, LF and NUL as blanks, stopping at CR or 0x8D or the width;
// - the stream position only moves forward and never past the file's size, every read
//   that does not meet the end takes at least one byte, so reading the file ends;
// - reading on records each line's end in the line index;
// - where the stream's buffer holds many lines, finding a text (a piece of the file) in
//   the buffer gives the line and the place that looking at the lines one by one gives,
//   with letter case counting or not.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ascii.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "program/program.h"

namespace {

constexpr uint8_t canary = 0xA5; // fills line_buf before each read
constexpr int16_t max_width = line_buf_size - 1;

int file_fd = -1;
std::string file_path;

long files = 0, lines_read = 0; // reported at exit

void report() {
    std::fprintf(stderr, "line_reader: %ld files, %ld display lines read\n", files, lines_read);
}

[[noreturn]] void fail(const char* what, int16_t rule = -1, int16_t width = 0) {
    std::fprintf(stderr, "line_reader: %s (rule %d, width %d)\n", what, rule, width);
    std::abort();
}

void write_file(const uint8_t* data, size_t size) {
    if (ftruncate(file_fd, 0) != 0) fail("cannot truncate the file");
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(file_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) fail("cannot write the file");
        done += static_cast<size_t>(n);
    }
}

char byte_rule_shows(uint8_t c) {
    return c == 0x07 || c == 0x0A || c == 0x00 ? ' ' : static_cast<char>(c);
}

// The line the text rule read from `from` (taken bytes, stream now after them).
void check_text_line(const uint8_t* from, size_t taken, int16_t width, bool at_end) {
    const char* buf = vs.line_buf.data();
    if (taken > static_cast<size_t>(width - 1)) fail("text line longer than the width", 0, width);
    if (std::memcmp(buf, from, taken) != 0) fail("text line is not the file's bytes", 0, width);
    const void* lf = std::memchr(from, '\n', taken);
    if (lf && lf != from + taken - 1) fail("text line goes on after an LF", 0, width);
    bool cut = taken == static_cast<size_t>(width - 1);
    if (!lf && !cut && !at_end) fail("text line stopped early", 0, width);
}

// The line the byte rule read from `from`; `left` bytes of the file were left before it.
void check_byte_line(const uint8_t* from, size_t taken, size_t left, int16_t width) {
    const char* buf = vs.line_buf.data();
    size_t n = strnlen(buf, vs.line_buf.size());
    if (n > static_cast<size_t>(width)) fail("byte line longer than the width", 1, width);
    if (n > taken || taken > n + 1) fail("byte line took the wrong number of bytes", 1, width);
    for (size_t i = 0; i < n; ++i) {
        if (buf[i] != byte_rule_shows(from[i])) fail("byte line is not the file's bytes", 1, width);
        bool ends_line = from[i] == 0x0D || from[i] == 0x8D;
        if (ends_line && i + 1 < n) fail("byte line goes on after a line end", 1, width);
    }
    if (taken == n + 1) {
        // The byte after 0x8D, or the LF after a CR, belongs to the line end.
        bool after_8d = n > 0 && from[n - 1] == 0x8D;
        bool lf_after_cr = n > 0 && from[n - 1] == 0x0D && from[n] == 0x0A;
        if (!after_8d && !lf_after_cr) fail("byte line took a byte it does not show", 1, width);
    }
    bool ended = n > 0 && (from[n - 1] == 0x0D || from[n - 1] == 0x8D);
    if (!ended && n < static_cast<size_t>(width) && n < left)
        fail("byte line stopped early", 1, width);
}

// The line ends with its zero at `end`, inside line_buf and at or below the width, and
// nothing after it was written.
void check_line_end(size_t end, int16_t rule, int16_t width) {
    const char* buf = vs.line_buf.data();
    if (end > static_cast<size_t>(width) || end >= vs.line_buf.size() || buf[end] != 0)
        fail("no terminating zero at or below the width", rule, width);
    for (size_t i = end + 1; i < vs.line_buf.size(); ++i)
        if (static_cast<uint8_t>(buf[i]) != canary)
            fail("byte written after the line", rule, width);
}

// Reads the whole file from offset 0 under one rule and width, checking every line.
void read_all(const uint8_t* data, size_t size, int16_t rule, int16_t width) {
    int16_t usable = std::clamp<int16_t>(width, 2, max_width);
    vs.file_kind = rule;
    dos_seek(vs.view_fp, 0);
    int64_t pos = 0;
    for (size_t reads = 0;; ++reads) {
        if (reads > size + 1) fail("reading does not end", rule, width);
        std::memset(vs.line_buf.data(), canary, vs.line_buf.size());
        next_line(width);
        ++lines_read;
        int64_t after = dos_tell(vs.view_fp);
        if (after < pos) fail("the stream went back", rule, width);
        if (after > static_cast<int64_t>(size)) fail("the stream went past the end", rule, width);
        bool at_end = dos_eof(vs.view_fp);
        size_t taken = static_cast<size_t>(after - pos);
        // The text rule stores NUL bytes as they are, so its line ends after the bytes taken.
        check_line_end(rule == 0 ? taken : strnlen(vs.line_buf.data(), vs.line_buf.size()), rule,
                       usable);
        if (rule == 0)
            check_text_line(data + pos, taken, usable, at_end);
        else
            check_byte_line(data + pos, taken, size - static_cast<size_t>(pos), usable);
        if (at_end) return;
        if (taken == 0) fail("a read took nothing before the end", rule, width);
        pos = after;
    }
}

// Reads on from offset 0 as End does, checking the line index entries recorded.
void read_on_all(size_t size, int16_t rule, int16_t width) {
    vs.file_kind = rule;
    vs.read_width = width;
    dos_seek(vs.view_fp, 0);
    line_no count = 0;
    int64_t before = 0;
    while (read_on(count)) {
        if (static_cast<size_t>(count) > size + 1) fail("reading on does not end", rule, width);
        if (index_get(vs.line_index, count) != vs.file_pos || vs.file_pos != dos_tell(vs.view_fp))
            fail("line index entry is not the stream position", rule, width);
        if (vs.file_pos < before) fail("line index went back", rule, width);
        before = vs.file_pos;
        if (dos_eof(vs.view_fp)) break;
    }
}

// Where the first of the k text lines from `from` (read with width) holds text, looked at
// one by one: up to a NUL, letters folded with fold.
ahead_match find_line_by_line(const uint8_t* from, size_t left, int k, int16_t width,
                              const std::string& text, bool fold) {
    const size_t most = static_cast<size_t>(std::clamp<int16_t>(width, 2, max_width) - 1);
    size_t at = 0;
    for (int j = 0; j < k; ++j) {
        const char* line = reinterpret_cast<const char*>(from + at);
        size_t n = std::min(left - at, most);
        const void* lf = std::memchr(line, '\n', n);
        if (lf) n = static_cast<size_t>(static_cast<const char*>(lf) - line) + 1;
        std::string shown(line, strnlen(line, n));
        if (fold) shown = ascii_upper(shown);
        size_t p = shown.find(text);
        if (p != std::string::npos) return {j, static_cast<int>(p)};
        at += n;
    }
    return {};
}

// Reads on from offset 0 many lines at a time where the buffer holds them, as the search
// does, checking at each run that the buffer gives the hit the lines one by one give.
void search_all(const uint8_t* data, size_t size, int16_t width, bool fold) {
    if (size == 0) return;
    std::string text(reinterpret_cast<const char*>(data + size / 3),
                     std::min<size_t>(size - size / 3, 1 + size % 5));
    text = text.substr(0, text.find('\0'));
    if (text.empty()) return;
    if (fold) text = ascii_upper(text);
    vs.file_kind = kind_text;
    vs.read_width = width;
    dos_seek(vs.view_fp, 0);
    line_no count = 0;
    for (size_t steps = 0; steps <= size + 1; ++steps) {
        const int k = look_ahead(count, line_limit());
        if (k == 0) {
            if (!read_on(count) || dos_eof(vs.view_fp)) return;
            continue;
        }
        const auto at = static_cast<size_t>(dos_tell(vs.view_fp));
        ahead_match got = find_ahead(k, text, fold);
        ahead_match want = find_line_by_line(data + at, size - at, k, width, text, fold);
        if (got.line != want.line || (got.line >= 0 && got.pos != want.pos))
            fail("the buffer's search and the line by line one disagree", 0, width);
        pass_ahead(count, k);
    }
    fail("searching on does not end", 0, width);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file_fd = memfd_create("orvo-line-reader", 0);
    if (file_fd < 0) fail("memfd_create failed");
    file_path = "/proc/self/fd/" + std::to_string(file_fd);
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ++files;
    auto fuzzed_width = static_cast<int16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    write_file(data, size);

    reset_viewer_state();
    vs.line_buf.assign(line_buf_size, 0);
    vs.show_buf.assign(show_buf_size, 0);
    open_line_index();
    vs.view_fp = dos_open_shared(file_path.c_str());
    if (!vs.view_fp) fail("cannot open the file");

    classify_file();
    if (vs.file_kind != 0 && vs.file_kind != 1) fail("classify_file gave no kind");
    if (dos_tell(vs.view_fp) != 0 || dos_eof(vs.view_fp)) fail("classify_file moved the stream");

    for (int16_t rule : {kind_text, kind_binary}) {
        for (int16_t width : {int16_t(250), int16_t(80), int16_t(82), fuzzed_width})
            read_all(data, size, rule, width);
        for (int16_t width : {int16_t(250), int16_t(82)}) read_on_all(size, rule, width);
    }
    for (bool fold : {false, true})
        for (int16_t width : {int16_t(250), int16_t(82), fuzzed_width})
            search_all(data, size, width, fold);
    reset_viewer_state();
    return 0;
}
