// End and go to line: reading the file forward, recording every line passed, to show its
// last page or the page that begins with a given line.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "console/console.h"
#include "console/keys.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// Wrap mode counts the file afresh from its start, in slices of at most 81 characters.
void start_wrap_count() {
    dos_seek(vs.view_fp, 0);
    draw_status(vs.top_line, 0, "");
    vs.bottom_line = 0;
    vs.top_line = 0;
    vs.last_line = 0;
    vs.read_width = 82;
}

// Whether more of the file follows the page just drawn, which ended without meeting the
// end of the file.
bool file_goes_on() {
    return !dos_eof(vs.view_fp) && dos_peek(vs.view_fp) >= 0;
}

} // namespace

bool read_rest(const char* message) {
    show_status(vs.top_line, vs.h_offset, message);
    progress_scope progress;
    seek_entry(vs.bottom_line);
    take_counted_lines(vs.bottom_line, line_limit());
    while (true) {
        progress_show(vs.view_fp);
        // The lines already in the stream's buffer go at once, a key poll for each;
        // the line that needs a read follows on its own.
        int ahead = look_ahead(vs.bottom_line, line_limit());
        int free = key_free_polls(ahead);
        pass_ahead(vs.bottom_line, free);
        if (free < ahead || key_waiting()) return false; // the end-of-file flag is clear here
        // The end of what has arrived, where a key ended the wait for more, stops it too.
        if (!read_on(vs.bottom_line) || dos_eof(vs.view_fp)) return at_end_of_input();
    }
}

namespace {

// Alt-L's field with --no-limit: room for ten digits.
constexpr int16_t wide_goto_width = 10;

// Reading was stopped by a key: the alert on row 1 until Enter is pressed.
void report_read_aborted() {
    show_alert(20, " Read to End of File aborted. Press Enter");
    show_status(vs.top_line, vs.h_offset, clear_message);
    while (key_read() != key_enter) {}
    text_colours();
}

} // namespace

line_no typed_line_most() {
    return vs.no_limit ? UINT32_MAX : UINT16_MAX;
}

namespace {

// The line number typed: leading white space, an optional sign and decimal digits up to
// the first other character. A number above 65535 lies beyond the last line shown and
// counts as 65535; a negative one counts by its low 16 bits (-5 is 65531). With
// --no-limit the same holds for 32 bits: above 4294967295 counts as that, -5 is
// 4294967291. No digits is 0.
line_no parse_line_number(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    const auto most = static_cast<uint64_t>(typed_line_most());
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value =
            std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*text - '0'), UINT32_MAX + 1ull);
    if (negative) return static_cast<line_no>((0u - value) & most);
    return static_cast<line_no>(std::min(value, most));
}

// The prompt on the cleared status rows and the line number typed into it.
line_no ask_line_number() {
    char answer[sizeof goto_blank];
    std::memcpy(answer, goto_blank, sizeof answer);
    clear_status_rows(palette::prompt);
    con_goto(28, 23);
    con_write("Go to What Line Number?");
    con_cursor(2);
    con_bg(vs.plain_color);
    con_goto(33, 24);
    input_field(palette::light_grey, palette::yellow, 33, 24, vs.no_limit ? wide_goto_width : 6,
                answer);
    con_cursor(0);
    return parse_line_number(answer);
}

} // namespace

void show_last_page_read(int16_t h) {
    show_status(vs.top_line, vs.h_offset, clear_message);
    clear_view_rows();
    vs.bottom_line = draw_page_after(vs.bottom_line - page_rows, h);
}

namespace {

// With --no-limit, on a text file whose last line is not yet known: the last page, found
// by reading back from the end of the file, shown at once, before the file's lines have
// been counted; T and L show counting_mark until the count ahead reaches the end and
// settle_counted_end gives them their numbers. False where it does not apply: wrap mode,
// which counts its own way, input still to come, or a file of a page or so, which is
// read forward as quickly.
bool show_end_before_count(int16_t h) {
    if (!vs.no_limit || vs.wrap_on == mode_on || vs.file_kind != kind_text || vs.last_line != 0 ||
        vs.ahead.done == mode_on || !dos_input_complete(vs.view_fp))
        return false;
    const dos_tail tail = dos_last_lines(vs.view_fp, page_rows);
    if (tail.start == 0) return false;
    // The display lines from there on, as End reads them: a line end always ends one.
    vs.read_width = unwrapped_width;
    dos_seek(vs.view_fp, tail.start);
    std::vector<int64_t> starts{tail.start};
    for (;;) {
        pass_line(vs.read_width);
        if (read_met_end()) break;
        starts.push_back(dos_tell(vs.view_fp));
        if (dos_eof(vs.view_fp)) break;
    }
    if (starts.size() <= page_rows || starts.back() != tail.end) return false;
    vs.end_entries.assign(starts.end() - (page_rows + 1), starts.end());
    vs.end_stamp = dos_stamp(vs.view_fp);
    vs.lines_counting = mode_on;
    vs.end_scroll = end_unmet;
    show_status(vs.top_line, vs.h_offset, clear_message);
    clear_view_rows();
    dos_seek(vs.view_fp, vs.end_entries[0]);
    vs.bottom_line = draw_page(page_offset(h), 0, vs.ruler_row); // records no line
    return true;
}

} // namespace

void read_to_end() {
    if (show_end_before_count(vs.h_offset)) return;
    line_no lines = 0;
    go_to_end(lines);
}

void settle_counted_end() {
    vs.lines_counting = mode_off;
    const line_no last = vs.ahead.count;
    const line_no start = last - page_rows;
    // The count must have ended where the page did, in the file as it was then: a count
    // begun after the file was written counts other lines, even where it ends at the same
    // offset.
    const bool agrees = vs.ahead.fp && vs.ahead.done == mode_on && start >= 0 &&
                        dos_tell(vs.ahead.fp) == vs.end_entries.back() &&
                        vs.ahead.stamp == vs.end_stamp && dos_stamp(vs.view_fp) == vs.ahead.stamp;
    if (!agrees) {
        vs.end_entries.clear();
        read_to_end();
        return;
    }
    index_take_checkpoints(vs.line_index, vs.ahead.entries, 0, last);
    for (size_t i = 0; i < vs.end_entries.size(); ++i)
        index_set(vs.line_index, start + static_cast<line_no>(i), vs.end_entries[i]);
    vs.end_entries.clear();
    vs.lines_indexed = std::max(vs.lines_indexed, last);
    vs.file_pos = index_get(vs.line_index, last);
    vs.last_line = last;
    vs.top_line = start + 1;
    vs.bottom_line = last;
    // end_scroll stays as drawing the page left it, as after End reading forward: the end
    // is met on the page only when its last line has no line end.
    show_status(vs.top_line, vs.h_offset, "");
}

void finish_counted_end() {
    progress_scope progress;
    count_ahead_to_end();
    settle_counted_end();
}

bool go_to_end(line_no& lines) {
    int16_t h = vs.h_offset;
    if (vs.wrap_on == mode_off) {
        vs.read_width = unwrapped_width;
    } else {
        h = 0;
        start_wrap_count();
    }
    if (vs.last_line != 0) {
        line_no after = vs.last_line > page_rows ? vs.last_line - page_rows : 0;
        vs.bottom_line = draw_page_after(after, h);
        lines = vs.last_line;
        if (!file_goes_on()) return true;
        vs.last_line = 0; // the file has grown since its last line was counted
    }
    const bool ended = read_rest("(*Reading*)");
    lines = vs.bottom_line;
    if (!ended && !dos_end_pending(vs.view_fp)) {
        report_read_aborted();
        vs.bottom_line = draw_page_after(vs.bottom_line - page_rows, h);
        return false;
    }
    if (ended) vs.last_line = vs.bottom_line;
    show_last_page_read(h);
    return true;
}

// Alt-L: asks for a line number and shows the page that begins with it, the last page
// when the file ends first, or the first page for a number below 2.
void go_to_line() {
    go_to_line_number(ask_line_number());
}

void go_to_line_number(line_no n) {
    if (n <= 1) {
        con_whole_screen();
        text_colours();
        show_status(vs.top_line, 0, "");
        go_home();
        return;
    }
    vs.top_line = 0;
    line_no count = reread_to_line(n);
    if (count == n) {
        vs.bottom_line = draw_page_after(n - 1, 0);
        return;
    }
    clear_view_rows();
    if (!at_end_of_input()) { // a key ended the wait for input: the lines that have come
        vs.bottom_line = draw_page_after(count - page_rows, 0);
        return;
    }
    if (vs.last_line == 0) vs.last_line = count;
    // A last line counted under another read width can lie beyond the end met now:
    // the last lines actually read are shown instead.
    line_no after = n < vs.last_line ? count : vs.last_line;
    vs.bottom_line = draw_page_after(after - page_rows, 0);
}
