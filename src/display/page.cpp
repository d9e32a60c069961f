// The page renderer: 21 display lines of the file in the viewing area, each recorded in
// the line index as it is read, then the status area and the ruler.
#include <algorithm>
#include <cstring>
#include <string>

#include "console/ascii.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

constexpr int16_t columns_shown = 79; // column 80 stays blank
constexpr size_t expanded_max = 298;  // longest expanded line

// Display line n has met the end of the file: the last line becomes known (n itself when
// the read gave a line, the one before when it met the end at once), and the message says
// so.
void note_end_of_file(line_no n) {
    if (vs.last_line == 0 && vs.lines_counting == mode_off)
        vs.last_line = read_met_end() ? n - 1 : n;
    show_status(vs.top_line, vs.h_offset, end_message());
    vs.end_scroll = end_on_page;
}

// Expands tabs to stops every 8 positions into show_buf. A line that reaches position
// 298 ends there, so it is at most 298 characters long. Returns its length.
size_t expand_tabs(const char* line) {
    char* out = vs.show_buf.data();
    size_t p = 0;
    for (; *line && p < expanded_max; ++line) {
        if (*line != '\t') {
            out[p++] = *line;
            continue;
        }
        size_t stop = std::min(p - p % 8 + 8, expanded_max);
        while (p < stop) out[p++] = ' ';
    }
    out[p] = 0;
    return p;
}

// Puts the line to show, len bytes long, into show_buf, tabs expanded unless they are
// shown raw. Returns its length.
size_t make_show_line(size_t len) {
    const char* line = vs.line_buf.data();
    if (vs.tabs_raw == mode_off && std::memchr(line, '\t', len)) return expand_tabs(line);
    std::memcpy(vs.show_buf.data(), line, len + 1);
    return len;
}

// Blanks row r and writes the shown line from position h on, at most 79 characters.
void write_row(uint16_t r, size_t len, int16_t h) {
    size_t from = static_cast<size_t>(h);
    if (len > from + columns_shown) len = from + columns_shown;
    con_goto(1, r);
    con_clear_eol();
    if (len < from) return;
    con_goto(1, r);
    con_write_n(vs.show_buf.data() + from, len - from);
}

// Turns the len bytes of line_buf into the line a row shows, in show_buf. Returns its
// length.
size_t make_row_line(size_t len) {
    char* line = vs.line_buf.data();
    // In a text file BEL, LF and CR would ring or move the cursor: they are drawn as blanks.
    if (vs.file_kind == kind_text) blank_bytes(line, len, "\a\n\r");
    len = shown_cells(line, len);
    line[len] = 0;
    return make_show_line(len);
}

// Draws the len bytes of line_buf on row r as a line of the page, from position h on.
void show_line_buf(uint16_t r, size_t len, int16_t h) {
    write_row(r, make_row_line(len), h);
}

// Whether the line just read shows whole in the 79 columns of a row: no more than blanks,
// or the CR that ends a binary line, would be cut off.
bool shows_whole() {
    size_t len = make_row_line(std::strlen(vs.line_buf.data()));
    const char* shown = vs.show_buf.data();
    while (len > 0 && (shown[len - 1] == ' ' || shown[len - 1] == '\r')) --len;
    return len <= static_cast<size_t>(columns_shown);
}

// Draws on row r what has come of the line a read is waiting to go on with, and leaves
// line_buf as the read left it.
void show_line_so_far(uint16_t r, int16_t h) {
    const auto n = static_cast<size_t>(dos_line_so_far(vs.view_fp));
    std::string kept(vs.line_buf.data(), n + 1);
    show_line_buf(r, n, h);
    std::memcpy(vs.line_buf.data(), kept.data(), n + 1);
}

// Reads, records and draws the display line after line `start` on row r. The end is
// looked for after the line is recorded, so that line 65000 ends the file as a last line
// without a line end would.
void draw_row(uint16_t r, int16_t width, int16_t h, line_no& start) {
    next_line(width);
    ++start;
    record_line(start);
    if (at_end_of_input()) note_end_of_file(start);
    show_line_buf(r, std::strlen(vs.line_buf.data()), h);
}

} // namespace

void (*page_drawn_watch)() = nullptr;

int16_t page_offset(int16_t h) {
    if (vs.wrap_on == mode_on) return 0;
    return h > unwrapped_width + 80 || h < 0 ? 0 : h;
}

line_no draw_page(int16_t h, line_no start, uint16_t ruler_row) {
    if (start < 0 || start > line_limit()) start = 1; // a top computed below zero
    const int16_t width = vs.wrap_on == mode_on ? 80 : unwrapped_width;
    h = page_offset(h);
    // A page of spooled input drawn before all of it had come counts its empty rows: the
    // page after it begins with the first line not yet shown, not past the lines still
    // to come.
    if (start > vs.lines_indexed && dos_spooled(vs.view_fp)) {
        start = vs.lines_indexed;
        seek_entry(start);
    } else if (start > 1) {
        seek_entry(start);
    }
    vs.drawing.top = start + 1;
    vs.drawing.h = h;
    {
        // Also when a wait for input ends the program in the middle of the page.
        struct page_done {
            ~page_done() { vs.drawing.row = 0; }
        } done;
        for (uint16_t r = 1; r <= page_rows; ++r) {
            vs.drawing.row = r;
            draw_row(r, width, h, start);
        }
    }
    vs.top_line = start - 20;
    show_status(vs.top_line, h, "");
    if (vs.ruler_on == mode_on) draw_ruler(h, ruler_row);
    if (page_drawn_watch) page_drawn_watch();
    return start;
}

void draw_status_so_far(const char* message) {
    if (vs.drawing.row == 0) return draw_status(vs.top_line, vs.h_offset, message);
    // The row being read shows what has come of its line; the rows after it still show
    // the page before: blanked, as rows past the lines that have come are, so that no
    // line shows twice.
    show_line_so_far(vs.drawing.row, vs.drawing.h);
    for (uint16_t r = vs.drawing.row + 1; r <= page_rows; ++r) {
        con_goto(1, r);
        con_clear_eol();
    }
    draw_status(vs.drawing.top, vs.drawing.h, message);
}

void show_input_wait(bool waiting) {
    con_pen pen = con_save_pen(); // the page being drawn goes on as it was
    draw_status_so_far(waiting ? "(*Reading*)" : clear_message);
    con_restore_pen(pen);
}

line_no draw_page_after(line_no s, int16_t h) {
    if (s < 0) s = 0;
    if (!vs.no_limit && s > 65535) s = 65535; // past the last entry of the index
    // draw_page itself seeks to entry s for s above 1: one seek per page is enough.
    if (s <= 1) seek_entry(s);
    return draw_page(h, s, vs.ruler_row);
}

int whole_input_lines() {
    dos_seek(vs.view_fp, 0);
    int lines = 0;
    bool whole = false;
    for (;;) {
        next_line(unwrapped_width);
        // A key that ended a wait for spooled input leaves the question open: not whole.
        if (dos_end_pending(vs.view_fp)) break;
        if (read_met_end()) {
            whole = true;
            break;
        }
        if (lines == page_rows || !shows_whole()) break;
        ++lines;
        if (at_end_of_input()) { // a last line without a line end
            whole = true;
            break;
        }
    }
    dos_seek(vs.view_fp, 0);
    return whole ? lines : -1;
}

line_no draw_first_page(int16_t h, uint16_t ruler_row) {
    dos_seek(vs.view_fp, 0);
    return draw_page(h, 0, ruler_row);
}
