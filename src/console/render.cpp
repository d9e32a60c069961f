// The renderer. It writes only what changed, cheaply:
//
//   ESC [ y ; x H     move the cursor (ESC [ x G, ESC [ n C or BS within a row)
//   ESC [ 0 ; 93 ; 44 m   colours: DOS yellow (14) on blue (1); light grey on black is
//                     written as the terminal's own colours, ESC [ m
//   ESC [ 38 ; 2 ; 255 ; 255 ; 85 ; 48 ; 2 ; 0 ; 0 ; 170 m   the same in the VGA palette
//   ESC [ K           blank a run of blanks that reaches the end of the row
//   ESC [ 1 ; 21 r    the viewing area as scroll region, then LF at its bottom row (up)
//                     or ESC M at its top row (down); the region stays set for the next
//                     scroll, and ESC [ r ends it before the terminal is handed back.
//                     When output processing puts a CR before the LF, any column of
//                     the bottom row will do, and ESC [ n A moves up to it
//   ESC [ ? 25 l/h    hide or show the cursor
//
// Every cell goes out as its glyph, so no byte of a cell can reach the terminal as a
// control byte.
#include "console/render.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "console/tunables.h"

namespace {

constexpr uint8_t default_attr = 0x07; // light grey on black: the terminal's own colours
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // DOS orders blue green red

// One render in progress: the bytes so far and what the terminal shows by then.
struct writer {
    std::string& out;
    render_screen& shown;
    const render_mode& mode;
};

void put_number(std::string& out, int n) {
    out += std::to_string(n);
}

// --- Colours --------------------------------------------------------------------------

// The VGA palette by DOS colour number, as 0xRRGGBB.
constexpr int vga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                             0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                             0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Marks a colour of an sgr as 24-bit (its low bits 0xRRGGBB) rather than an SGR number.
constexpr int direct_colour = 1 << 24;

// The SGR numbers an attribute is written with: for each colour an SGR number, or
// direct_colour with its red, green and blue.
struct sgr {
    int fg, bg;
    bool bold;
};

sgr sgr_of(int attr, const render_mode& mode) {
    if (attr == default_attr) return {39, 49, false};
    int fg = attr & 15, bg = attr >> 4 & 7;
    if (mode.vga) return {direct_colour | vga_rgb[fg], direct_colour | vga_rgb[bg], false};
    int base = fg < 8 || mode.colors8 ? 30 : 90;
    return {base + ansi_colour[fg & 7], 40 + ansi_colour[bg], mode.colors8 && fg >= 8};
}

void add_param(std::string& params, int n) {
    if (!params.empty()) params += ';';
    put_number(params, n);
}

// Adds a colour of an sgr: its SGR number, or the 24-bit form introduced by 38 for a
// foreground or 48 for a background, 38;2;255;255;85.
void add_colour(std::string& params, int colour, int direct_code) {
    if (!(colour & direct_colour)) return add_param(params, colour);
    add_param(params, direct_code);
    add_param(params, 2);
    for (int shift : {16, 8, 0}) add_param(params, colour >> shift & 0xFF);
}

// Makes attr the colours in force, writing only the SGR numbers that change.
void set_pen(writer& w, uint8_t attr) {
    if (w.shown.pen == attr) return;
    if (attr == default_attr) {
        w.out += "\x1b[m";
    } else {
        std::string params;
        if (w.shown.pen < 0) params = "0";
        sgr have = sgr_of(w.shown.pen < 0 ? default_attr : w.shown.pen, w.mode);
        sgr want = sgr_of(attr, w.mode);
        if (have.bold != want.bold) add_param(params, want.bold ? 1 : 22);
        if (have.fg != want.fg) add_colour(params, want.fg, 38);
        if (have.bg != want.bg) add_colour(params, want.bg, 48);
        if (!params.empty()) w.out += "\x1b[" + params + "m"; // ESC [ m would reset
    }
    w.shown.pen = attr;
}

// --- Cells ----------------------------------------------------------------------------

bool is_blank(const con_cell& c) {
    return c.ch == ' ' || c.ch == 0;
}

// True when erasing with the colours attr in force leaves exactly blanks of attr: the
// terminal's own colours always do; others only where erasing takes the background in
// force and the row ends at column 80 (beyond it, the terminal must stay blank).
bool erases_in(const render_mode& mode, uint8_t attr) {
    return attr == default_attr || (mode.bce && mode.exact_width);
}

// The background a blank shows: the terminal's own (-1) for the default pair.
int blank_bg(uint8_t attr) {
    return attr == default_attr ? -1 : attr >> 4 & 7;
}

// True when two cells look the same: equal, or blanks on the same background.
bool same_look(const con_cell& a, const con_cell& b) {
    return a == b || (is_blank(a) && is_blank(b) && blank_bg(a.attr) == blank_bg(b.attr));
}

bool same_row(const con_cell* a, const con_cell* b) {
    return std::memcmp(a, b, sizeof(con_cell) * con_cols) == 0;
}

// Moves the cursor to (x, y) with the shortest sequence that does it.
void move_to(writer& w, int x, int y) {
    int cx = w.shown.cur_x, cy = w.shown.cur_y;
    if (cx == x && cy == y) return;
    std::string seq = "\x1b[";
    if (cy == y && cx > 1 && x == cx - 1) {
        seq = "\b"; // one column back
    } else if (cy == y && cx > 0) {
        std::string forward = "\x1b[", column = "\x1b[";
        if (x - cx > 1) put_number(forward, x - cx);
        forward += 'C';
        put_number(column, x);
        column += 'G';
        seq = x > cx && forward.size() <= column.size() ? forward : column;
    } else {
        put_number(seq, y);
        if (x > 1) {
            seq += ';';
            put_number(seq, x);
        }
        seq += 'H';
    }
    w.out += seq;
    w.shown.cur_x = x;
    w.shown.cur_y = y;
}

// Puts the bytes of the glyph for ch at out (at most 3); returns how many.
size_t glyph_bytes(uint8_t ch, bool utf8, char* out) {
    if (ch >= 0x20 && ch < 0x7F) { // printable ASCII is its own glyph in both tables
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (!utf8) {
        out[0] = cp437_ascii(ch);
        return 1;
    }
    std::string_view g = cp437_utf8(ch);
    std::memcpy(out, g.data(), g.size());
    return g.size();
}

// Writes cell (x, y) of next as its glyph in its colours.
void put_cell(writer& w, const render_screen& next, int x, int y) {
    const con_cell& c = next.cells[y - 1][x - 1];
    // Along a run of cells the cursor is already there and the colours are in force.
    if (w.shown.cur_x != x || w.shown.cur_y != y) move_to(w, x, y);
    if (w.shown.pen != c.attr) set_pen(w, c.attr);
    char glyph[3];
    w.out.append(glyph, glyph_bytes(c.ch, w.mode.utf8, glyph));
    w.shown.cells[y - 1][x - 1] = c;
    // After the last column the terminal holds the cursor in a pending wrap: unknown.
    w.shown.cur_x = x < con_cols ? x + 1 : -1;
}

// Right after a cell has been put at column x - 1: the changed cells from x on that share
// its colours, up to to, go out as their glyphs alone, the cursor moving along with them.
// The last column is left to put_cell (the cursor then waits in a pending wrap). Returns
// the column after the run.
int put_run(writer& w, const con_cell* want, con_cell* have, int x, int to) {
    const int end = std::min(to, con_cols - 1), start = x, pen = w.shown.pen;
    const bool utf8 = w.mode.utf8;
    char glyphs[con_cols * 3]; // a row's glyphs, at most 3 bytes each in UTF-8
    size_t n = 0;
    for (; x <= end && want[x - 1].attr == pen && !same_look(want[x - 1], have[x - 1]); ++x) {
        n += glyph_bytes(want[x - 1].ch, utf8, glyphs + n);
        have[x - 1] = want[x - 1];
    }
    w.out.append(glyphs, n);
    if (x > start) w.shown.cur_x = x;
    return x;
}

// The first column of the run of like blanks that ends row, or con_cols + 1 if none.
int blank_run_start(const con_cell* row) {
    int x = con_cols;
    if (!is_blank(row[x - 1])) return con_cols + 1;
    while (x > 1 && is_blank(row[x - 2]) && blank_bg(row[x - 2].attr) == blank_bg(row[x - 1].attr))
        --x;
    return x;
}

// Writes the changed cells of row y in [from, to], rewriting short unchanged gaps in the
// colours in force rather than moving over them.
void write_cells(writer& w, const render_screen& next, int y, int from, int to) {
    const con_cell* want = next.cells[y - 1];
    con_cell* have = w.shown.cells[y - 1];
    for (int x = from; x <= to;) {
        if (!same_look(want[x - 1], have[x - 1])) {
            put_cell(w, next, x, y);
            x = put_run(w, want, have, x + 1, to);
            continue;
        }
        int gap_end = x;
        bool same_pen = true;
        for (; gap_end <= to && same_look(want[gap_end - 1], have[gap_end - 1]); ++gap_end)
            if (want[gap_end - 1].attr != w.shown.pen) same_pen = false;
        if (gap_end - x <= 3 && same_pen && w.shown.cur_x == x)
            while (x < gap_end) put_cell(w, next, x++, y);
        x = gap_end;
    }
}

// Brings row y up to date: its changed cells, and a trailing run of blanks erased to the
// end of the row where that is cheaper and shows the right background.
void write_row(writer& w, const render_screen& next, int y) {
    const con_cell* want = next.cells[y - 1];
    const con_cell* have = w.shown.cells[y - 1];
    if (same_row(want, have)) return;
    int first = 1, last = con_cols;
    while (first <= con_cols && same_look(want[first - 1], have[first - 1])) ++first;
    if (first > con_cols) return;
    while (same_look(want[last - 1], have[last - 1])) --last;
    uint8_t run_attr = want[con_cols - 1].attr;
    int erase_at = std::max(first, blank_run_start(want));
    bool erase = last >= erase_at && con_cols + 1 - erase_at >= 3 && erases_in(w.mode, run_attr);
    write_cells(w, next, y, first, erase ? erase_at - 1 : last);
    if (!erase) return;
    move_to(w, erase_at, y);
    set_pen(w, run_attr);
    w.out += "\x1b[K";
    std::copy(want + erase_at - 1, want + con_cols, w.shown.cells[y - 1] + erase_at - 1);
}

// --- Scrolling ------------------------------------------------------------------------

// The rows that scroll as a region: from top on (1-based), rows of them.
struct scroll_area {
    int top, rows;
};

scroll_area area_of(const render_mode& mode) {
    return {mode.scroll_top, mode.scroll_top > 0 ? mode.scroll_bottom - mode.scroll_top + 1 : 0};
}

// The rows of the scroll area of two screens, each with a hash of its cells, so that
// rows are compared in full only where their hashes agree.
struct area_rows {
    const render_screen& shown;
    const render_screen& next;
    scroll_area area;
    uint64_t shown_hash[con_rows];
    uint64_t next_hash[con_rows];
    bool in_place[con_rows]; // row i of next is row i of shown
};

uint64_t row_hash(const con_cell* row) {
    uint64_t h = 0;
    for (int i = 0; i < con_cols; i += 4) {
        uint64_t word;
        std::memcpy(&word, row + i, sizeof word);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    }
    return h;
}

// Whether row i of next (0 for the top of the scroll area) is row j of shown.
bool same_area_row(const area_rows& a, int i, int j) {
    return a.next_hash[i] == a.shown_hash[j] &&
           same_row(a.next.cells[a.area.top - 1 + i], a.shown.cells[a.area.top - 1 + j]);
}

// How many rows of the scroll area a move by k rows (up when positive) would spare
// from being rewritten, less those it would spoil.
int scroll_gain(const area_rows& a, int k) {
    int gain = 0;
    for (int i = 0; i < a.area.rows; ++i) {
        int from = i + k;
        bool moved = from >= 0 && from < a.area.rows && same_area_row(a, i, from);
        gain += moved && !a.in_place[i] ? 1 : !moved && a.in_place[i] ? -1 : 0;
    }
    return gain;
}

// Whether the scroll area of next is that of shown moved by k rows (up when positive)
// with none of its rows in place: the move then spares all the rows it keeps.
bool moved_whole(const render_screen& shown, const render_screen& next, scroll_area area, int k) {
    const con_cell(*have)[con_cols] = shown.cells + (area.top - 1);
    const con_cell(*want)[con_cols] = next.cells + (area.top - 1);
    const int rows = area.rows;
    for (int i = 0; i < rows; ++i)
        if (same_row(want[i], have[i])) return false;
    for (int i = std::max(0, -k); i < std::min(rows, rows - k); ++i)
        if (!same_row(want[i], have[i + k])) return false;
    return true;
}

// The move of the viewing area that spares the most rows (up when positive), or 0
// when no move spares at least two. The nearest moves are tried first: a move by k can
// spare no more than the rows - k rows it keeps, so the search ends once no farther
// move could do better. A move by one row that spares all it keeps, as after Down or
// Up, is found without hashing the rows: no other move can do better.
int find_scroll(const render_screen& shown, const render_screen& next, scroll_area area) {
    if (area.rows < 2) return 0;
    for (int k : {1, -1})
        if (moved_whole(shown, next, area, k)) return k;
    area_rows a{shown, next, area, {}, {}, {}};
    for (int i = 0; i < area.rows; ++i) {
        a.shown_hash[i] = row_hash(shown.cells[area.top - 1 + i]);
        a.next_hash[i] = row_hash(next.cells[area.top - 1 + i]);
        a.in_place[i] = same_area_row(a, i, i);
    }
    int best = 0, best_gain = 1;
    for (int k = 1; k < area.rows && area.rows - k > best_gain; ++k)
        for (int move : {k, -k}) {
            int gain = scroll_gain(a, move);
            if (gain > best_gain) {
                best = move;
                best_gain = gain;
            }
        }
    return best;
}

// Moves the rows of the scroll area in shown by k (up when positive); the rows that
// come in are blanks of attribute fill.
void shift_rows(render_screen& shown, scroll_area where, int k, uint8_t fill) {
    con_cell(*area)[con_cols] = shown.cells + (where.top - 1);
    const int n = std::abs(k), kept = where.rows - n;
    if (kept <= 0) return; // find_scroll never moves a whole area
    if (k > 0)
        std::memmove(area[0], area[n], sizeof area[0] * kept);
    else
        std::memmove(area[n], area[0], sizeof area[0] * kept);
    const int first_new = k > 0 ? kept : 0;
    for (int y = first_new; y < first_new + n; ++y)
        std::fill(area[y], area[y] + con_cols, con_cell{' ', fill});
}

// The colours a scroll by k (up when positive) is made in. The rows that come in are
// blanks in the colours in force, where those may colour them: then the colours the new
// rows end in.
uint8_t scroll_fill(const render_screen& next, const render_mode& mode, int k) {
    int new_row = k > 0 ? mode.scroll_bottom : mode.scroll_top;
    uint8_t fill = next.cells[new_row - 1][con_cols - 1].attr;
    return erases_in(mode, fill) ? fill : default_attr;
}

// Moves the cursor to row y, to whatever column is cheapest: ESC [ n A keeps the column
// when the cursor is below y, and cannot stop short at a scroll region's top margin,
// which is not below the rows the viewer scrolls in.
void move_to_row(writer& w, int y) {
    const int cy = w.shown.cur_y;
    if (cy == y) return;
    if (cy < y || y < w.mode.scroll_top) return move_to(w, 1, y);
    std::string up = "\x1b[";
    if (cy - y > 1) put_number(up, cy - y);
    up += 'A';
    std::string home = "\x1b[" + std::to_string(y) + "H";
    if (up.size() >= home.size()) return move_to(w, 1, y);
    w.out += up;
    w.shown.cur_y = y;
    if (w.shown.cur_x < 0) w.shown.cur_x = con_cols; // a pending wrap ends in column 80
}

// Scrolls the scroll area by k rows (up when positive) as a scroll region.
void scroll_region(writer& w, const render_screen& next, int k) {
    const int top = w.mode.scroll_top, bottom = w.mode.scroll_bottom;
    uint8_t fill = scroll_fill(next, w.mode, k);
    set_pen(w, fill);
    if (!w.shown.region) {
        w.out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
        w.shown.cur_x = w.shown.cur_y = 1; // setting the region homes the cursor
        w.shown.region = true;
    }
    if (k > 0 && w.mode.lf_returns)
        move_to_row(w, bottom);
    else
        move_to(w, 1, k > 0 ? bottom : top);
    for (int i = 0; i < std::abs(k); ++i) w.out += k > 0 ? "\n" : "\x1bM";
    if (k > 0 && w.mode.lf_returns) w.shown.cur_x = 1;
    shift_rows(w.shown, area_of(w.mode), k, fill);
}

// Ends the scroll region, if one is set, so the whole screen scrolls as the terminal's
// user and other programs expect.
void end_region(writer& w) {
    if (!w.shown.region) return;
    w.out += "\x1b[r";
    w.shown.cur_x = w.shown.cur_y = 1; // ending the region homes the cursor
    w.shown.region = false;
}

// --- The whole frame ------------------------------------------------------------------

// Clears the terminal and takes it as blank in its own colours.
void clear_all(writer& w) {
    w.out += "\x1b[r\x1b[m\x1b[2J"; // no region left by anyone; ESC [ r homes the cursor
    for (auto& row : w.shown.cells)
        for (auto& cell : row) cell = {' ', default_attr};
    w.shown.cur_x = w.shown.cur_y = 1;
    w.shown.pen = default_attr;
    w.shown.shape = -1;
    w.shown.region = false;
}

void place_cursor(writer& w, const render_screen& next) {
    if (next.shape == 0) return;
    move_to(w, std::clamp(next.cur_x, 1, con_cols), std::clamp(next.cur_y, 1, w.mode.rows));
    if (w.shown.shape != 2) w.out += "\x1b[?25h";
    w.shown.shape = 2;
}

} // namespace

void render_grid(render_screen& into) {
    std::memcpy(into.cells, con.cells, sizeof into.cells);
    into.cur_x = con.cur_x;
    into.cur_y = con.cur_y;
    into.shape = con.cursor_shape == 0 ? 0 : 2;
}

namespace {

// The first status row and the last; on a terminal of 23 rows two of them show.
constexpr int first_status_row = 22;
constexpr int rule_row = 24;
constexpr uint8_t rule_glyph = 0xCD; // the double rule under the counters

// Whether row y holds more than blanks of one colour and the double rule with the title.
bool row_carries(const render_screen& s, int y) {
    const con_cell* row = s.cells[y - 1];
    if (y == rule_row && row[0].ch == rule_glyph && row[con_cols - 1].ch == rule_glyph)
        return false;
    for (int x = 0; x < con_cols; ++x)
        if (!is_blank(row[x]) || row[x].attr != row[0].attr) return true;
    return false;
}

} // namespace

void render_fit(render_screen& screen, int rows) {
    if (rows >= con_rows - 1) return;
    int last = 0, before = 0; // the last two status rows that carry something
    for (int y = first_status_row; y <= con_rows; ++y)
        if (row_carries(screen, y)) {
            before = last;
            last = y;
        }
    if (last <= rows) return;
    const int from[2] = {before > 0 ? before : last - 1, last}, cursor_row = screen.cur_y;
    for (int i = 0; i < 2; ++i) {
        std::memmove(screen.cells[first_status_row - 1 + i], screen.cells[from[i] - 1],
                     sizeof screen.cells[0]);
        if (cursor_row == from[i]) screen.cur_y = first_status_row + i;
    }
}

void render(render_screen& shown, const render_screen& next, bool full, int bells,
            const render_mode& mode, std::string& out) {
    writer w{out, shown, mode};
    if (full) clear_all(w);
    if (next.shape == 0 && shown.shape != 0) {
        out += "\x1b[?25l"; // hidden first, so it does not flicker across the drawing
        shown.shape = 0;
    }
    int k = find_scroll(shown, next, area_of(mode));
    // The rows below the viewing area stay where they are in a scroll. When the colours in
    // force are not the scroll's, those rows go first: they may need the colours in force,
    // and the scroll's colours then serve the rows that come in.
    bool below_first = k != 0 && shown.pen != scroll_fill(next, mode, k);
    if (below_first)
        for (int y = mode.scroll_bottom + 1; y <= mode.rows; ++y) write_row(w, next, y);
    if (k != 0) scroll_region(w, next, k);
    if (!mode.keep_region) end_region(w);
    for (int y = 1; y <= (below_first ? mode.scroll_bottom : mode.rows); ++y) write_row(w, next, y);
    place_cursor(w, next);
    out.append(static_cast<size_t>(std::clamp(bells, 0, max_bells)), '\a');
}

std::string render_text_line(const con_cell* cells, int n, bool utf8) {
    while (n > 0 && (cells[n - 1].ch == ' ' || cells[n - 1].ch == 0)) --n; // glyph 0 is a blank
    std::string line;
    char glyph[3];
    for (int x = 0; x < n; ++x) line.append(glyph, glyph_bytes(cells[x].ch, utf8, glyph));
    return line;
}
