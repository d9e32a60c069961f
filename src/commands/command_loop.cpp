// The command loop: one key code at a time, looked up in the key table and handed to its
// handler, until a quit key. The sideways keys, the wrap, tab and ruler switches and
// PgDn are handled here; every other row calls a command of its own folder.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "commands/commands.h"
#include "console/console.h"
#include "console/keys.h"
#include "display/display.h"
#include "external/external.h"
#include "frame/dos.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "output/output.h"
#include "search/search.h"

namespace {

constexpr uint16_t page_rows = 21;
constexpr int16_t side_step = 5;
constexpr int16_t right_limit = 336; // a step beyond it goes back to column 0
constexpr uint16_t ruler_top = 1;
constexpr uint16_t ruler_bottom = 20;

// Set by a quit key; the loop ends once its handler has run.
bool quit_pressed = false;

// Eleven blanks clear the message field before a command draws anything.
void status_refresh() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

// Draws the first page of the file from offset 0. Returns its bottom line.
uint16_t draw_first_page() {
    dos_seek(vs.view_fp, 0);
    return draw_page(page_rows, vs.h_offset, 0, vs.ruler_row);
}

// Draws the lines shown again after a change of offset or ruler; a page that starts at
// line 2 or earlier comes back as the first page.
void redraw_in_place() {
    if (vs.bottom_line > 22)
        draw_page(page_rows, vs.h_offset, vs.bottom_line - 21, vs.ruler_row);
    else
        vs.bottom_line = draw_first_page();
    show_status(vs.top_line, vs.h_offset, "");
}

// --- Handlers ----------------------------------------------------------------------

void quit() {
    quit_pressed = true;
}

// W and w: the page is drawn again in the other mode; draw_page redraws the status.
void wrap_switch() {
    vs.wrap_on = vs.wrap_on == 0 ? 1 : 0;
    if (vs.bottom_line > 22)
        vs.bottom_line = draw_page(page_rows, vs.h_offset, vs.bottom_line - 21, vs.ruler_row);
    else
        vs.bottom_line = draw_first_page();
}

// The change shows only with the next page drawn.
void tabs_switch() {
    vs.tabs_raw = vs.tabs_raw == 0 ? 1 : 0;
}

void ruler_switch() {
    if (vs.ruler_on == 0) {
        vs.ruler_on = 1;
        draw_ruler(vs.h_offset, vs.ruler_row);
        return;
    }
    vs.ruler_on = 0;
    redraw_in_place();
}

void ruler_down() {
    vs.ruler_row = vs.ruler_row + 1;
    if (vs.ruler_row > ruler_bottom) vs.ruler_row = ruler_bottom;
    redraw_in_place();
}

void ruler_up() {
    vs.ruler_row = vs.ruler_row - 1;
    if (vs.ruler_row < ruler_top) vs.ruler_row = ruler_top;
    redraw_in_place();
}

// In wrap mode the sideways keys but Ctrl-Left only put the offset back to 0, unseen.
void side_right() {
    if (vs.wrap_on == 1) {
        vs.h_offset = 0;
        return;
    }
    vs.h_offset = static_cast<int16_t>(vs.h_offset + side_step);
    if (vs.h_offset > right_limit) vs.h_offset = 0;
    redraw_in_place();
}

void side_left() {
    if (vs.wrap_on == 1) {
        vs.h_offset = 0;
        return;
    }
    if (vs.h_offset >= side_step) vs.h_offset = static_cast<int16_t>(vs.h_offset - side_step);
    redraw_in_place();
}

void side_home() {
    if (vs.wrap_on == 1) {
        vs.h_offset = 0;
        return;
    }
    vs.h_offset = 0;
    redraw_in_place();
}

void side_far() {
    vs.h_offset = vs.read_width;
    redraw_in_place();
}

// At the end of the file the refresh is all PgDn does.
void page_down() {
    if (vs.end_scroll == 0)
        vs.bottom_line = draw_page(page_rows, vs.h_offset, vs.bottom_line, vs.ruler_row);
}

// The rows below call a command and keep the bottom line it returns, except where a
// command sets bottom_line itself (End, printing) or leaves it (the shell).
void home() {
    vs.bottom_line = go_home(vs.h_offset);
}
void up() {
    vs.bottom_line = line_up(vs.h_offset, vs.bottom_line);
}
void page_up_key() {
    vs.bottom_line = page_up(vs.h_offset, vs.bottom_line);
}
void end() {
    read_to_end(vs.h_offset);
}
void down() {
    vs.bottom_line = line_down(vs.h_offset);
}
void go_to() {
    vs.bottom_line = go_to_line(vs.bottom_line);
}
void help() {
    show_help();
}
void mark() {
    vs.bottom_line = mark_section(vs.bottom_line);
}
void print() {
    print_file();
}
void editor() {
    vs.bottom_line = run_editor(vs.bottom_line);
}
void shell() {
    shell_to_dos();
}

// A new search: S and s with letter case counting, F, f and backslash without. The
// settings come before the refresh.
void new_search(int16_t exact) {
    vs.case_exact = exact;
    vs.search_failed = 0;
    vs.search_again = 0;
    status_refresh();
    vs.bottom_line = find_text(vs.bottom_line);
}
void find_exact() {
    new_search(1);
}
void find_any_case() {
    new_search(0);
}
void find_again() {
    vs.bottom_line = find_text(vs.bottom_line);
}

} // namespace

// One row per key, matched on all 16 bits of the key code. With refresh set, the
// message field is cleared before the handler runs.
// clang-format off
extern const command_row command_table[] = {
    // code           refresh  handler
    {key_esc,         false,   quit},
    {0x1051 /* Q */,  false,   quit},
    {0x1071 /* q */,  false,   quit},
    {0x1157 /* W */,  false,   wrap_switch},
    {0x1177 /* w */,  false,   wrap_switch},
    {key_alt_e,       false,   editor},
    {key_alt_r,       false,   ruler_switch},
    {key_ctrl_t,      false,   tabs_switch},
    {0x1950 /* P */,  false,   print},
    {0x1970 /* p */,  false,   print},
    {0x1F53 /* S */,  false,   find_exact},
    {0x1F73 /* s */,  false,   find_exact},
    {key_alt_d,       false,   shell},
    {0x2146 /* F */,  false,   find_any_case},
    {0x2166 /* f */,  false,   find_any_case},
    {key_alt_l,       true,    go_to},
    {0x2B5C /* \ */,  false,   find_any_case},
    {0x2D58 /* X */,  false,   quit},
    {0x2D78 /* x */,  false,   quit},
    {0x324D /* M */,  true,    mark},
    {0x326D /* m */,  true,    mark},
    {key_f1,          false,   help},
    {key_f3,          true,    find_again},
    {key_f10,         false,   quit_keep_screen},
    {key_home,        true,    home},
    {key_up,          true,    up},
    {key_pgup,        true,    page_up_key},
    {key_grey_minus,  false,   ruler_up},
    {key_left,        false,   side_left},
    {key_right,       false,   side_right},
    {key_grey_plus,   false,   ruler_down},
    {key_end,         true,    end},
    {key_down,        true,    down},
    {key_pgdn,        true,    page_down},
    {key_ctrl_left,   false,   side_far},
    {key_ctrl_right,  false,   side_home},
};
// clang-format on
extern const size_t command_table_size = std::size(command_table);

const command_row* find_command(uint16_t code) {
    for (const command_row& row : command_table)
        if (row.code == code) return &row;
    return nullptr;
}

void (*command_loop_watch)() = nullptr;

void command_loop() {
    quit_pressed = false;
    // The shell or the editor may find the file gone and close it.
    while (!quit_pressed && vs.file_kind != 3) {
        if (command_loop_watch) command_loop_watch();
        count_ahead_while_idle();
        const command_row* row = find_command(key_read());
        if (!row) continue; // not a command: nothing is drawn
        if (row->refresh) status_refresh();
        row->run();
    }
}
