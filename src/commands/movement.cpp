// Moving through the file a line or a page at a time, going home, and scrolling past
// the end of the file up to the end banner.
#include <cstdint>

#include "commands/commands.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

constexpr uint16_t page_rows = 21;

// Shown on row 2 once the last line of the file stands on row 1.
const char end_banner[] = "         ----- End of File -----       ";

uint16_t first_page(int16_t h) {
    dos_seek(vs.view_fp, 0);
    return draw_page(page_rows, h, 0, vs.ruler_row);
}

// The last line is on row 1: the banner in black on red, the end's message and a beep.
void show_end_banner() {
    con_bg(4);
    con_fg(0);
    con_goto(20, 2);
    con_write(end_banner);
    text_colours();
    show_status(vs.top_line, vs.h_offset, end_message());
    con_beep();
}

} // namespace

uint16_t line_down(int16_t h) {
    if (vs.last_line != 0 && vs.bottom_line >= vs.last_line) {
        show_status(vs.top_line, h, end_message());
        con_goto(1, page_rows);
        vs.bottom_line = scroll_past_end(h, vs.bottom_line);
        show_status(static_cast<uint16_t>(vs.bottom_line - 20), h, "");
        return vs.bottom_line;
    }
    // A bottom line of 20 or less (the file shrank while the shell ran) starts over.
    uint16_t start = vs.bottom_line > 20 ? static_cast<uint16_t>(vs.bottom_line - 20) : 0;
    seek_entry(start);
    vs.bottom_line = draw_page(page_rows, h, start, vs.ruler_row);
    return vs.bottom_line;
}

// One Down past the end: the viewing area moves up a row without reading the file,
// until the last line stands on row 1, where the banner shows. A page that lies wholly
// past the end (the page after a marked run that reached the last line) shows the banner
// at once, so that the bottom row's number never runs away. Returns that number.
uint16_t scroll_past_end(int16_t h, uint16_t bottom) {
    vs.end_scroll = bottom;
    if (vs.last_line != 0 && vs.end_scroll >= static_cast<uint16_t>(vs.last_line + 20)) {
        show_end_banner();
        return bottom;
    }
    int y = con_where_y();
    ++vs.end_scroll;
    show_status(static_cast<uint16_t>(vs.end_scroll - 20), h, "");
    con_window(1, 1, 80, page_rows);
    con_goto(1, y);
    con_write("\n"); // on the bottom row this scrolls the viewing area up
    con_window(1, 1, 80, 25);
    dos_seek(vs.view_fp, 0);
    return vs.end_scroll;
}

// Up: the page one line higher, or the first page from a top line of 3 or less.
// Returns the new bottom line.
uint16_t line_up(int16_t h, uint16_t bottom) {
    vs.end_scroll = 0;
    if (vs.top_line > 3)
        return draw_page(page_rows, h, static_cast<uint16_t>(bottom - 22), vs.ruler_row);
    show_status(vs.top_line, h, "(**BOF**)");
    return first_page(h);
}

// PgUp: the page that ends just above the top line, or the first page from a top line
// of 22 or less. Returns the new bottom line.
uint16_t page_up(int16_t h, uint16_t bottom) {
    vs.end_scroll = 0;
    if (vs.top_line > 22) {
        uint16_t start = static_cast<uint16_t>(bottom - 42);
        seek_entry(start);
        return draw_page(page_rows, h, start, vs.ruler_row);
    }
    uint16_t r = first_page(h);
    show_status(vs.top_line, h, "(**BOF**)");
    return r;
}

// Home: blanks the viewing area and draws the first page. Returns its bottom line.
uint16_t go_home(int16_t h) {
    dos_seek(vs.view_fp, 0);
    clear_view_rows();
    show_status(vs.top_line, vs.h_offset, "(**BOF**)");
    vs.top_line = 0;
    vs.bottom_line = 0;
    vs.search_failed = 0;
    vs.end_scroll = 0;
    vs.bottom_line = draw_page(page_rows, h, 0, vs.ruler_row);
    return vs.bottom_line;
}

// Blanks rows 1 to 21 of the viewing area in the current colours. Returns 0.
int clear_view_rows() {
    for (int row = 1; row <= page_rows; ++row) {
        con_goto(1, row);
        con_clear_eol();
    }
    return 0;
}
