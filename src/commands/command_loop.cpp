// The command loop: one key code at a time, looked up in the key table and handed to its
// handler, until a quit key; a step of the mouse wheel is three presses of Down or Up. The
// sideways keys, the wrap, tab and ruler switches and PgDn are handled here; every other
// row calls a command of its own folder.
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

} // namespace

// Eleven blanks clear the message field before a command draws anything.
void status_refresh() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

// At the end of the file the refresh is all PgDn does.
void page_down() {
    if (vs.end_scroll == end_unmet)
        vs.bottom_line = draw_page(vs.h_offset, vs.bottom_line, vs.ruler_row);
}

// A new search: S and s with letter case counting, F, f and backslash without. The
// settings come before the refresh.
void find_new_text(int16_t exact) {
    vs.case_exact = exact;
    vs.search_failed = mode_off;
    vs.search_again = mode_off;
    status_refresh();
    find_text();
}

namespace {

// F, f, backslash, S and s search forward, whichever way ? of --less-keys chose last.
void on_find_exact() {
    vs.search_backward = mode_off;
    find_new_text(mode_on);
}
void on_find_any_case() {
    vs.search_backward = mode_off;
    find_new_text(mode_off);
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
    {key_ctrl_f,      true,    follow_input},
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
    {key_pgdn,        true,    page_down},
    {key_ctrl_left,   false,   on_ctrl_left},
    {key_ctrl_right,  false,   on_ctrl_right},
};
// clang-format on
extern const size_t command_table_size = std::size(command_table);

namespace {

// Alt with a letter from a terminal that sets the eighth bit for Alt instead of sending
// ESC before the letter: Alt-L (0x6C) arrives as U+00EC, which the keyboard gives as its
// code page 437 byte 0x8D with no scan code. The letters a to z and A to Z whose
// character with the eighth bit set is in code page 437, and the Alt codes they stand for.
struct eighth_bit_alt {
    uint16_t code;
    uint16_t alt;
};

// clang-format off
constexpr eighth_bit_alt eighth_bit_alts[] = {
    {0x00A0, 0x1E00}, // U+00E1 a acute: Alt-A
    {0x0083, 0x3000}, // U+00E2 a circumflex: Alt-B
    {0x0084, 0x2000}, // U+00E4 a diaeresis: Alt-D
    {0x0086, 0x1200}, // U+00E5 a ring: Alt-E
    {0x0091, 0x2100}, // U+00E6 ae: Alt-F
    {0x0087, 0x2200}, // U+00E7 c cedilla: Alt-G
    {0x008A, 0x2300}, // U+00E8 e grave: Alt-H
    {0x0082, 0x1700}, // U+00E9 e acute: Alt-I
    {0x0088, 0x2400}, // U+00EA e circumflex: Alt-J
    {0x0089, 0x2500}, // U+00EB e diaeresis: Alt-K
    {0x008D, 0x2600}, // U+00EC i grave: Alt-L
    {0x00A1, 0x3200}, // U+00ED i acute: Alt-M
    {0x008C, 0x3100}, // U+00EE i circumflex: Alt-N
    {0x008B, 0x1800}, // U+00EF i diaeresis: Alt-O
    {0x00A4, 0x1000}, // U+00F1 n tilde: Alt-Q
    {0x0095, 0x1300}, // U+00F2 o grave: Alt-R
    {0x00A2, 0x1F00}, // U+00F3 o acute: Alt-S
    {0x0093, 0x1400}, // U+00F4 o circumflex: Alt-T
    {0x0094, 0x2F00}, // U+00F6 o diaeresis: Alt-V
    {0x00F6, 0x1100}, // U+00F7 division: Alt-W
    {0x0097, 0x1500}, // U+00F9 u grave: Alt-Y
    {0x00A3, 0x2C00}, // U+00FA u acute: Alt-Z
    {0x008E, 0x2000}, // U+00C4 A diaeresis: Alt-Shift-D
    {0x008F, 0x1200}, // U+00C5 A ring: Alt-Shift-E
    {0x0092, 0x2100}, // U+00C6 AE: Alt-Shift-F
    {0x0080, 0x2200}, // U+00C7 C cedilla: Alt-Shift-G
    {0x0090, 0x1700}, // U+00C9 E acute: Alt-Shift-I
    {0x00A5, 0x1000}, // U+00D1 N tilde: Alt-Shift-Q
};
// clang-format on

// The main-row + and - act as the keypad's Grey + and Grey -: many keyboards and
// terminals cannot tell them apart, and the viewer has no other use for them. The
// characters a terminal sends for Alt with a letter by setting the eighth bit act as that
// Alt key; only here, so that the prompts keep them as the characters they are.
uint16_t as_command(uint16_t code) {
    if (code == key_plus) return key_grey_plus;
    if (code == key_minus) return key_grey_minus;
    if (const eighth_bit_alt* row = find_key_row(eighth_bit_alts, code)) return row->alt;
    return code;
}

} // namespace

const command_row* find_command(uint16_t code) {
    code = as_command(code);
    if (vs.less_keys) {
        if (const command_row* row = find_less_key(code)) return row->run ? row : nullptr;
    }
    return find_key_row(command_table, code);
}

namespace {

// Runs the command of a key, the message field cleared first where its row says so; a
// count typed before it (0 for none) goes to the row's own use of it.
void run_command(uint16_t code, line_no count) {
    const command_row* row = find_command(code);
    if (!row) return; // not a command: nothing is drawn
    if (row->refresh) status_refresh();
    if (count != 0 && row->count != count_use::none)
        run_counted(*row, count);
    else
        row->run();
}

// Runs the command of a key; a step of the mouse wheel, which is no row of the table, runs
// Down or Up wheel_lines times, as that many presses of it would. With --less-keys a digit
// begins a count for the key typed after it.
void run_key(uint16_t code) {
    line_no count = 0;
    if (vs.less_keys && is_count_digit(code)) {
        count = read_count(code, code);
        if (code == 0) return; // dropped with Esc or Backspace
    }
    const key_presses k = presses_of(code);
    for (int i = 0; i < k.times; ++i) run_command(k.code, k.times == 1 ? count : 0);
}

} // namespace

void command_loop() {
    vs.quit_asked = quit_none;
    // The shell or the editor may find the file gone and close it.
    while (vs.quit_asked == quit_none && vs.file_kind != kind_none) {
        key_before_command();
        dos_input_while_idle(vs.view_fp); // spooled input taken as it arrives
        count_ahead_while_idle();
        if (vs.lines_counting == mode_on && vs.ahead.done == mode_on) settle_counted_end();
        const uint16_t key = key_read();
        // Every command goes on from the page's line numbers.
        if (vs.lines_counting == mode_on) finish_counted_end();
        run_key(key);
    }
}
