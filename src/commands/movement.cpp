// Moving through the file a line or a page at a time, going home, and scrolling past
// the end of the file up to the end banner.
#include <cstdint>

#include "commands/commands.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// Shown on row 2 once the last line of the file stands on row 1.
const char end_banner[] = "         ----- End of File -----       ";

// The last line is on row 1: the banner in black on red, the end's message and a beep.
void show_end_banner() {
    con_colours(palette::alert);
    con_goto(20, 2);
    con_write(end_banner);
    text_colours();
    show_status(vs.top_line, vs.h_offset, end_message());
    con_beep();
}

} // namespace

void line_down() {
    if (vs.last_line != 0 && vs.bottom_line >= vs.last_line) {
        show_status(vs.top_line, vs.h_offset, end_message());
        con_goto(1, page_rows);
        scroll_past_end();
        show_status(as_line(vs.bottom_line - 20), vs.h_offset, "");
        return;
    }
    // A bottom line of 20 or less (the file shrank while the shell ran) starts over.
    line_no start = vs.bottom_line > 20 ? as_line(vs.bottom_line - 20) : 0;
    seek_entry(start);
    vs.bottom_line = draw_page(vs.h_offset, start, vs.ruler_row);
}

// One Down past the end: the viewing area moves up a row without reading the file,
// until the last line stands on row 1, where the banner shows. A page that lies wholly
// past the end (the page after a marked run that reached the last line) shows the banner
// at once, so that the bottom row's number never runs away.
void scroll_past_end() {
    vs.end_scroll = vs.bottom_line;
    if (vs.last_line != 0 && vs.end_scroll >= as_line(vs.last_line + 20)) return show_end_banner();
    int y = con_where_y();
    ++vs.end_scroll;
    show_status(as_line(vs.end_scroll - 20), vs.h_offset, "");
    con_window(1, 1, 80, page_rows);
    con_goto(1, y);
    con_write("\n"); // on the bottom row this scrolls the viewing area up
    con_whole_screen();
    dos_seek(vs.view_fp, 0);
    vs.bottom_line = vs.end_scroll;
}

// Up: the page one line higher, or the first page from a top line of 3 or less.
void line_up() {
    vs.end_scroll = end_unmet;
    if (vs.top_line > 3) {
        vs.bottom_line = draw_page(vs.h_offset, as_line(vs.bottom_line - 22), vs.ruler_row);
        return;
    }
    show_status(vs.top_line, vs.h_offset, "(**BOF**)");
    vs.bottom_line = draw_first_page(vs.h_offset, vs.ruler_row);
}

// PgUp: the page that ends just above the top line, or the first page from a top line
// of 22 or less.
void page_up() {
    vs.end_scroll = end_unmet;
    if (vs.top_line > 22) {
        line_no start = as_line(vs.bottom_line - 42);
        seek_entry(start);
        vs.bottom_line = draw_page(vs.h_offset, start, vs.ruler_row);
        return;
    }
    vs.bottom_line = draw_first_page(vs.h_offset, vs.ruler_row);
    show_status(vs.top_line, vs.h_offset, "(**BOF**)");
}

// Home: blanks the viewing area and draws the first page.
void go_home() {
    clear_view_rows();
    show_status(vs.top_line, vs.h_offset, "(**BOF**)");
    vs.top_line = 0;
    vs.bottom_line = 0;
    vs.search_failed = mode_off;
    vs.end_scroll = end_unmet;
    vs.bottom_line = draw_first_page(vs.h_offset, vs.ruler_row);
}

// Blanks rows 1 to 21 of the viewing area in the current colours.
void clear_view_rows() {
    for (int row = 1; row <= page_rows; ++row) {
        con_goto(1, row);
        con_clear_eol();
    }
}
