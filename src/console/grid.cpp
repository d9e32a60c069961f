// The con_ operations on the in-memory grid. Positions given to and taken from the
// callers are window-relative; the grid keeps the cursor in screen cells.
#include "console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Puts a grid into its start state: blank, light grey on black, the whole screen as
// window, cursor at the top left and shown.
constexpr void start_state(con_screen& s) {
    s = con_screen{};
    s.fg = 7;
    s.cursor_shape = 2;
    s.win_left = s.win_top = 1;
    s.win_right = con_cols;
    s.win_bottom = con_rows;
    s.cur_x = s.cur_y = 1;
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', 0x07};
}

constexpr con_screen start_screen() {
    con_screen s{};
    start_state(s);
    return s;
}

uint8_t current_attr() {
    return static_cast<uint8_t>(con.bg << 4 | con.fg);
}

void blank_cells(int row, int from, int to) {
    for (int x = from; x <= to; ++x) con.cells[row - 1][x - 1] = {' ', current_attr()};
}

// Moves the window's rows up by one and blanks its bottom row in the current colours.
void scroll_window_up() {
    for (int y = con.win_top; y < con.win_bottom; ++y)
        for (int x = con.win_left; x <= con.win_right; ++x)
            con.cells[y - 1][x - 1] = con.cells[y][x - 1];
    blank_cells(con.win_bottom, con.win_left, con.win_right);
}

void line_feed() {
    if (con.cur_y < con.win_bottom)
        ++con.cur_y;
    else
        scroll_window_up();
}

// Writes one byte at the cursor: BEL rings, BS, LF and CR move, anything else is a glyph.
void put_byte(uint8_t b) {
    switch (b) {
    case 0x07:
        con_beep();
        return;
    case 0x08:
        if (con.cur_x > con.win_left) --con.cur_x;
        return;
    case 0x0A:
        line_feed();
        return;
    case 0x0D:
        con.cur_x = con.win_left;
        return;
    default:
        break;
    }
    con.cells[con.cur_y - 1][con.cur_x - 1] = {b, current_attr()};
    if (con.cur_x < con.win_right) {
        ++con.cur_x;
    } else {
        con.cur_x = con.win_left;
        line_feed();
    }
}

// Whether put_byte would take b as a glyph: every byte but BEL, BS, LF and CR (bits 7, 8,
// 10 and 13 of the mask).
bool is_glyph(uint8_t b) {
    return b >= 14 || ((0x2580u >> b) & 1u) == 0;
}

// How many of the first most bytes are glyphs: eight at a time while none of the eight is
// below 14, then one by one.
size_t glyph_run(const uint8_t* bytes, size_t most) {
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    size_t run = 0;
    for (; run + 8 <= most; run += 8) {
        uint64_t eight;
        std::memcpy(&eight, bytes + run, 8);
        if ((eight - 14 * ones) & ~eight & highs) break; // a byte below 14
    }
    while (run < most && is_glyph(bytes[run])) ++run;
    return run;
}

bool on_screen(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= con_cols && bottom <= con_rows && left <= right &&
           top <= bottom;
}

} // namespace

// The grid is in its start state before main runs, so the first con_ call needs no set-up.
constinit con_screen con = start_screen();

void con_reset() {
    // A loop at run time: assigning start_screen() makes the compiler spell out all 2000
    // cells as stores, which takes it minutes under the sanitizers.
    start_state(con);
}

void con_window(int left, int top, int right, int bottom) {
    if (!on_screen(left, top, right, bottom)) return;
    con.win_left = static_cast<int16_t>(left);
    con.win_top = static_cast<int16_t>(top);
    con.win_right = static_cast<int16_t>(right);
    con.win_bottom = static_cast<int16_t>(bottom);
    con.cur_x = con.win_left;
    con.cur_y = con.win_top;
}

void con_goto(int x, int y) {
    int sx = con.win_left + x - 1, sy = con.win_top + y - 1;
    if (x < 1 || y < 1 || sx > con.win_right || sy > con.win_bottom) return;
    con.cur_x = static_cast<int16_t>(sx);
    con.cur_y = static_cast<int16_t>(sy);
}

int con_where_x() {
    return con.cur_x - con.win_left + 1;
}
int con_where_y() {
    return con.cur_y - con.win_top + 1;
}
void con_fg(int c) {
    con.fg = static_cast<uint8_t>(c & 0x0F);
}
void con_bg(int c) {
    con.bg = static_cast<uint8_t>(c & 0x07);
}
void con_colours(uint8_t attr) {
    con_fg(attr & 0x0F);
    con_bg(attr >> 4);
}
con_pen con_save_pen() {
    return {con.win_left, con.win_top, con.win_right, con.win_bottom,
            con.cur_x,    con.cur_y,   con.fg,        con.bg};
}

void con_restore_pen(const con_pen& pen) {
    con.win_left = pen.win_left;
    con.win_top = pen.win_top;
    con.win_right = pen.win_right;
    con.win_bottom = pen.win_bottom;
    con.cur_x = pen.cur_x;
    con.cur_y = pen.cur_y;
    con.fg = pen.fg;
    con.bg = pen.bg;
}

void con_whole_screen() {
    con_window(1, 1, con_cols, con_rows);
}

void con_clear() {
    for (int y = con.win_top; y <= con.win_bottom; ++y) blank_cells(y, con.win_left, con.win_right);
    con.cur_x = con.win_left;
    con.cur_y = con.win_top;
}

void con_clear_eol() {
    blank_cells(con.cur_y, con.cur_x, con.win_right);
}

void con_write_n(const char* text, size_t n) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint8_t attr = current_attr();
    for (size_t i = 0; i < n;) {
        // Glyphs that leave the cursor inside the row go straight into it; a control byte
        // and the glyph at the window's right edge take the full rules.
        size_t room =
            con.cur_x < con.win_right ? static_cast<size_t>(con.win_right - con.cur_x) : 0;
        const size_t run = glyph_run(bytes + i, std::min(room, n - i));
        con_cell* cell = &con.cells[con.cur_y - 1][con.cur_x - 1];
        for (size_t k = 0; k < run; ++k) cell[k] = {bytes[i + k], attr};
        con.cur_x = static_cast<int16_t>(con.cur_x + run);
        i += run;
        if (i < n) put_byte(bytes[i++]);
    }
}

void con_write(const char* text) {
    con_write_n(text, std::strlen(text));
}

void con_print(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        con_write_n(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    con_write_n(big.data(), static_cast<size_t>(n));
}

void con_save(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!on_screen(left, top, right, bottom)) return;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            *buffer++ = con.cells[y - 1][x - 1].ch;
            *buffer++ = con.cells[y - 1][x - 1].attr;
        }
}

void con_restore(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!on_screen(left, top, right, bottom)) return;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            con.cells[y - 1][x - 1] = {buffer[0], buffer[1]};
            buffer += 2;
        }
}

void con_cursor(int shape) {
    con.cursor_shape = static_cast<int16_t>(shape);
}

void con_beep() {
    ++con.bells;
    ++con.bells_total;
}

void con_repaint() {
    con.repaint = true;
}
