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
#include "frame/state.h"
#include "output/output.h"
#include "search/search.h"

namespace {

constexpr int16_t side_step = 5;
constexpr int16_t right_limit = 336; // a step beyond it goes back to column 0
constexpr uint16_t ruler_top = 1;
constexpr uint16_t ruler_bottom = 20;

// Eleven blanks clear the message field before a command draws anything.
void status_refresh() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

// Draws the lines shown again, after a change of mode: a page that starts at line 2 or
// earlier comes back as the first page.
void redraw_page() {
    if (vs.bottom_line > 22)
        vs.bottom_line = draw_page(vs.h_offset, vs.bottom_line - 21, vs.ruler_row);
    else
        vs.bottom_line = draw_first_page(vs.h_offset, vs.ruler_row);
}

// The same after a change of offset or ruler, with the message field left as it was.
void redraw_in_place() {
    redraw_page();
    show_status(vs.top_line, vs.h_offset, "");
}

// --- Handlers ----------------------------------------------------------------------

void on_quit() {
    vs.quit_asked = quit_file;
}

void on_quit_keep_screen() {
    vs.quit_asked = quit_program;
}

// W and w: the page is drawn again in the other mode; draw_page redraws the status.
void on_wrap() {
    toggle(vs.wrap_on);
    redraw_page();
}

// The change shows only with the next page drawn.
void on_tabs() {
    toggle(vs.tabs_raw);
}

void on_ruler() {
    if (vs.ruler_on == mode_off) {
        vs.ruler_on = mode_on;
        draw_ruler(vs.h_offset, vs.ruler_row);
        return;
    }
    vs.ruler_on = mode_off;
    redraw_in_place();
}

void on_ruler_down() {
    vs.ruler_row = vs.ruler_row + 1;
    if (vs.ruler_row > ruler_bottom) vs.ruler_row = ruler_bottom;
    redraw_in_place();
}

void on_ruler_up() {
    vs.ruler_row = vs.ruler_row - 1;
    if (vs.ruler_row < ruler_top) vs.ruler_row = ruler_top;
    redraw_in_place();
}

// In wrap mode the sideways keys but Ctrl-Left only put the offset back to 0, unseen.
// Otherwise the page is drawn again at the new offset.
void step_sideways(int16_t to) {
    if (vs.wrap_on == mode_on) {
        vs.h_offset = 0;
        return;
    }
    vs.h_offset = to;
    redraw_in_place();
}

void on_right() {
    int16_t to = static_cast<int16_t>(vs.h_offset + side_step);
    step_sideways(to > right_limit ? 0 : to);
}

void on_left() {
    step_sideways(vs.h_offset >= side_step ? static_cast<int16_t>(vs.h_offset - side_step)
                                           : vs.h_offset);
}

void on_ctrl_right() {
    step_sideways(0);
}

void on_ctrl_left() {
    vs.h_offset = vs.read_width;
    redraw_in_place();
}

// At the end of the file the refresh is all PgDn does.
void on_page_down() {
    if (vs.end_scroll == end_unmet)
        vs.bottom_line = draw_page(vs.h_offset, vs.bottom_line, vs.ruler_row);
}

// A new search: S and s with letter case counting, F, f and backslash without. The
// settings come before the refresh.
void new_search(int16_t exact) {
    vs.case_exact = exact;
    vs.search_failed = mode_off;
    vs.search_again = mode_off;
    status_refresh();
    find_text();
}
void on_find_exact() {
    new_search(mode_on);
}
void on_find_any_case() {
    new_search(mode_off);
}

} // namespace

// One row per key, matched on all 16 bits of the key code. With refresh set, the
// message field is cleared before the handler runs.
// clang-format off
extern const command_row command_table[] = {
    // code           refresh  handler
    {key_esc,         false,   on_quit},
    {key_Q,           false,   on_quit},
    {key_q,           false,   on_quit},
    {key_W,           false,   on_wrap},
    {key_w,           false,   on_wrap},
    {key_alt_e,       false,   run_editor},
    {key_alt_r,       false,   on_ruler},
    {key_ctrl_t,      false,   on_tabs},
    {key_P,           false,   print_file},
    {key_p,           false,   print_file},
    {key_S,           false,   on_find_exact},
    {key_s,           false,   on_find_exact},
    {key_alt_d,       false,   shell_to_dos},
    {key_F,           false,   on_find_any_case},
    {key_f,           false,   on_find_any_case},
    {key_alt_l,       true,    go_to_line},
    {key_backslash,   false,   on_find_any_case},
    {key_slash,       false,   on_find_any_case}, // as the help screen names it
    {key_X,           false,   on_quit},
    {key_x,           false,   on_quit},
    {key_M,           true,    mark_section},
    {key_m,           true,    mark_section},
    {key_f1,          false,   show_help},
    {key_f3,          true,    find_text},
    {key_f10,         false,   on_quit_keep_screen},
    {key_home,        true,    go_home},
    {key_up,          true,    line_up},
    {key_pgup,        true,    page_up},
    {key_grey_minus,  false,   on_ruler_up},
    {key_left,        false,   on_left},
    {key_right,       false,   on_right},
    {key_grey_plus,   false,   on_ruler_down},
    {key_end,         true,    read_to_end},
    {key_down,        true,    line_down},
    {key_pgdn,        true,    on_page_down},
    {key_ctrl_left,   false,   on_ctrl_left},
    {key_ctrl_right,  false,   on_ctrl_right},
};
// clang-format on
extern const size_t command_table_size = std::size(command_table);

// The main-row + and - act as the keypad's Grey + and Grey -: many keyboards and
// terminals cannot tell them apart, and the viewer has no other use for them.
uint16_t as_command(uint16_t code) {
    if (code == key_plus) return key_grey_plus;
    if (code == key_minus) return key_grey_minus;
    return code;
}

const command_row* find_command(uint16_t code) {
    return find_key_row(command_table, as_command(code));
}

void command_loop() {
    vs.quit_asked = 0;
    // The shell or the editor may find the file gone and close it.
    while (vs.quit_asked == 0 && vs.file_kind != kind_none) {
        key_before_command();
        input_while_idle();
        count_ahead_while_idle();
        const command_row* row = find_command(key_read());
        if (!row) continue; // not a command: nothing is drawn
        if (row->refresh) status_refresh();
        row->run();
    }
}
