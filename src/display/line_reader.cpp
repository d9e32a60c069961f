// The line reader: takes one display line at a time out of the viewed file, under the
// text rule or the byte rule, and records where each line read ends.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// line_buf holds at most 269 bytes and a zero; a width of 1 or less would read nothing.
int16_t usable_width(int16_t width) {
    return std::clamp<int16_t>(width, 2, static_cast<int16_t>(line_buf_size - 1));
}

// Text rule: one read of at most width - 1 bytes that stops after the first LF. The line
// end stays in the line; a line cut by the width continues as the next display line.
// Without store the bytes are only counted.
void read_text_line(int16_t width, bool store) {
    vs.bytes_read = static_cast<int16_t>(store ? dos_get_line(vs.line_buf.data(), width, vs.view_fp)
                                               : dos_skip_line(width, vs.view_fp));
}

// After a CR: an LF is dropped with it, anything else begins the next line.
void skip_lf_after_cr() {
    if (dos_peek(vs.view_fp) == 0x0A) dos_getc(vs.view_fp);
}

// Byte rule: bytes up to a CR, a 0x8D, width bytes or the end of the file. BEL, LF and
// NUL become blanks, so an LF never ends a line and nothing cuts the string short. Kept
// out of the callers, whose text rule is the one that must be quick.
[[gnu::noinline]] void read_byte_line(int16_t width) {
    char* buf = vs.line_buf.data();
    int16_t count = 0;
    while (!dos_eof(vs.view_fp)) {
        int c = dos_getc(vs.view_fp);
        if (c < 0) break;
        if (c == 0x07 || c == 0x0A || c == 0x00) c = ' ';
        buf[count++] = static_cast<char>(c);
        if (count == width) break;
        if (c == 0x8D) {
            dos_getc(vs.view_fp); // the byte after 0x8D belongs to the line end
            break;
        }
        if (c == 0x0D) {
            skip_lf_after_cr();
            break;
        }
    }
    buf[count] = 0;
    vs.bytes_read = count;
}

// Line line_limit has just been read: the stream ends here. Whether the file goes on
// after it decides the message shown at the end.
void stop_at_line_limit() {
    if (dos_eof(vs.view_fp)) return; // the end is already in force
    vs.limit_met = dos_peek(vs.view_fp) >= 0 ? mode_on : mode_off;
    dos_mark_end(vs.view_fp);
}

// Reads one display line; a text line is stored in line_buf only with store.
void read_line(int16_t width, bool store) {
    vs.line_buf[0] = 0;
    if (width != count_ahead_width) vs.line_index.mixed_widths = true;
    width = usable_width(width);
    bool ended = dos_eof(vs.view_fp);
    if (vs.file_kind == kind_binary)
        read_byte_line(width);
    else
        read_text_line(width, store);
    if (!ended && dos_eof(vs.view_fp)) vs.limit_met = mode_off; // the file's own end
}

// Entry n has not been recorded since the file was opened (the file changed while an
// outside program had it), or a sparse index no longer holds it: the stream goes to the
// nearest entry below it that is known and reads on from there, recording each line, to
// entry n or the end of the file.
void read_on_to_entry(line_no n) {
    int64_t pos = 0;
    line_no count = index_held_below(vs.line_index, std::min(n, vs.lines_indexed), pos);
    dos_seek(vs.view_fp, pos);
    while (count < n) {
        pass_ahead(count, look_ahead(count, n - count));
        if (count == n || !read_on(count) || dos_eof(vs.view_fp)) break;
    }
}

// The lines after line count that the count ahead holds, its last one left out, as far
// as they end inside the stream's buffer: their ends, counted from the read position, go
// to ahead_ends. None unless the stream stands at entry count and the count agrees there.
int counted_held_lines(line_no count, line_no most) {
    const counted_lines& c = vs.ahead;
    // A sparse count keeps only its checkpoints.
    if (c.entries.sparse || !count_ahead_agrees(count)) return 0;
    const int32_t* entries = vs.line_index.dense.data(); // where a dense count keeps its own
    const int32_t from = entries[count];
    if (from != dos_tell(vs.view_fp)) return 0;
    const int64_t end = from + dos_held(vs.view_fp);
    const line_no top = std::min({c.count - 1, count + most, count + ahead_most});
    const int32_t* first = entries + count + 1;
    const auto k = static_cast<int>(std::upper_bound(first, entries + top + 1, end) - first);
    for (int j = 0; j < k; ++j) vs.ahead_ends[j] = first[j] - from;
    return k;
}

} // namespace

void next_line(int16_t width) {
    read_line(width, true);
}

void pass_line(int16_t width) {
    read_line(width, false);
}

void record_line(line_no n) {
    vs.file_pos = dos_tell(vs.view_fp);
    if (vs.lines_counting == mode_on) return; // End's page before its numbers are known
    index_set(vs.line_index, n, vs.file_pos);
    // A line read up to the end of what has arrived may go on: its entry will be known
    // once the rest of it has come.
    if (dos_end_pending(vs.view_fp)) {
        if (vs.lines_indexed >= n) vs.lines_indexed = n - 1;
        return;
    }
    if (n > vs.lines_indexed) vs.lines_indexed = n;
    if (n >= line_limit()) stop_at_line_limit();
}

void seek_entry(line_no n) {
    if (n < line_limit()) {
        if (n > vs.lines_indexed) return read_on_to_entry(n);
        if (vs.line_index.sparse && index_get(vs.line_index, n) < 0) return read_on_to_entry(n);
    }
    dos_seek(vs.view_fp, index_get(vs.line_index, n));
    if (n >= line_limit()) dos_mark_end(vs.view_fp);
}

size_t index_blocks_most = 64;

void open_line_index() {
    index_open(vs.line_index, vs.no_limit, index_blocks_most);
}

int64_t entry_offset(line_no n) {
    if (int64_t pos = index_get(vs.line_index, n); pos >= 0) return pos;
    seek_entry(n);
    return dos_tell(vs.view_fp);
}

bool read_met_end() {
    return vs.bytes_read == 0 && dos_eof(vs.view_fp);
}

bool at_line_limit() {
    return vs.limit_met == mode_on;
}

const char* end_message() {
    if (dos_read_error(vs.view_fp) != 0) return "(*READ ERROR*)";
    if (at_line_limit()) return "(**LIMIT**)";
    if (!dos_input_cut(vs.view_fp).empty()) return "(**CUT**)";
    return dos_input_damaged(vs.view_fp) ? "(**DAMAGED**)" : "(**EOF**)";
}

void note_input_failures() {
    if (!vs.view_fp) return;
    // A failure met again after the file was taken back from an outside program is one.
    if (int error = dos_read_error(vs.view_fp); error != 0)
        note_unviewable(vs.full_path.c_str(), std::strerror(error), true);
    if (std::string cut = dos_input_cut(vs.view_fp); !cut.empty())
        note_unviewable(vs.full_path.c_str(), cut.c_str(), true);
}

bool at_end_of_input() {
    return dos_eof(vs.view_fp) && !dos_end_pending(vs.view_fp);
}

bool read_on(line_no& count) {
    pass_line(vs.read_width);
    if (read_met_end()) return false;
    ++count;
    record_line(count);
    return true;
}

int scan_lines(dos_stream* s, int16_t width, line_no count, line_no most) {
    if (count >= line_limit() - 1) return 0;
    const auto n =
        static_cast<int>(std::min<line_no>({most, ahead_most, line_limit() - 1 - count}));
    return dos_scan_lines(usable_width(width), s, vs.ahead_ends, n);
}

int64_t take_lines(dos_stream* s, int k, line_table& entries, line_no& count) {
    if (k <= 0) return -1;
    int64_t positions[ahead_room];
    dos_take_lines(s, vs.ahead_ends, k, positions);
    index_set_run(entries, count + 1, positions, k);
    count += k;
    return positions[k - 1];
}

int look_ahead(line_no count, line_no most) {
    if (vs.file_kind == kind_binary) return 0;
    if (vs.read_width != count_ahead_width) vs.line_index.mixed_widths = true;
    return scan_lines(vs.view_fp, vs.read_width, count, most);
}

int look_ahead_counted(line_no count, line_no most) {
    const int k = counted_held_lines(count, most);
    return k > 0 ? k : look_ahead(count, most);
}

void pass_ahead(line_no& count, int k) {
    if (k <= 0) return;
    vs.file_pos = take_lines(vs.view_fp, k, vs.line_index, count);
    if (count > vs.lines_indexed) vs.lines_indexed = count;
    vs.line_buf[0] = 0;
    const int32_t* ends = vs.ahead_ends;
    vs.bytes_read = static_cast<int16_t>(ends[k - 1] - (k > 1 ? ends[k - 2] : 0));
}

ahead_match find_ahead(int k, std::string_view text, bool fold, int first) {
    if (k <= 0 || first >= k) return {};
    const int32_t* ends = vs.ahead_ends;
    const int32_t last = ends[k - 1];
    const auto len = static_cast<int32_t>(text.size());
    for (int32_t from = first > 0 ? ends[first - 1] : 0; from < last;) {
        const int q = dos_find_held(vs.view_fp, from, last, text, fold);
        if (q < 0) break;
        const auto j = static_cast<int>(std::upper_bound(ends, ends + k, q) - ends);
        const int32_t start = j > 0 ? ends[j - 1] : 0;
        // The text must end within the display line it begins in, and before a NUL there,
        // which ends the line's text; else no later place in that line can hold it either.
        if (q + len <= ends[j] && !dos_held_has(vs.view_fp, start, q, '\0'))
            return {j, q - start, len};
        from = ends[j];
    }
    return {};
}

bool read_to_line(line_no& count, line_no target, last_line_rule rule) {
    // No look at the keyboard flushes the screen while this reads: the status area with
    // "(*Reading*)" is shown before the read, not with the page after it.
    con_flush();
    take_counted_lines(count, target);
    progress_scope progress;
    while (count != target) {
        progress_show(vs.view_fp);
        pass_ahead(count, look_ahead(count, target - count));
        if (count == target) break;
        if (rule == last_line_rule::counted) {
            if (!read_on(count)) return false;
            if (dos_eof(vs.view_fp)) break;
        } else {
            pass_line(vs.read_width);
            if (dos_eof(vs.view_fp)) return false; // the line that met the end is not counted
            record_line(++count);
        }
    }
    return count == target;
}

line_no reread_to_line(line_no target) {
    dos_seek(vs.view_fp, 0);
    line_no count = 0;
    draw_status(vs.top_line, 0, "");
    show_status(vs.top_line, vs.h_offset, "(*Reading*)");
    read_to_line(count, target, last_line_rule::counted);
    show_status(vs.top_line, vs.h_offset, clear_message);
    return count;
}
