#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/render.h"

namespace {

// --- A small terminal that understands exactly the sequences a renderer may send --------

// A 24-bit colour of a cell: this bit and 0xRRGGBB, where others are SGR numbers.
constexpr int direct = 1 << 24;

struct vt_cell {
    std::string glyph = " ";
    int fg = 39, bg = 49;
    bool bold = false;
};

struct vt {
    int cols = con_cols, rows = con_rows;
    bool bce = true;
    std::vector<std::vector<vt_cell>> cells;
    int x = 1, y = 1, top = 1, bottom = con_rows;
    bool pending_wrap = false, cursor_on = true;
    bool lf_returns = false; // output processing puts a CR before each LF
    vt_cell pen;
    int bells = 0;
    std::string error; // the first thing it could not take

    vt(int c = con_cols, int r = con_rows) : cols(c), rows(r), bottom(r) {
        cells.assign(rows, std::vector<vt_cell>(cols));
    }
    vt_cell blank() const {
        vt_cell b;
        if (bce) b.bg = pen.bg;
        return b;
    }
    void scroll(int from, int to, int dir) { // dir 1: rows move up
        if (dir > 0) {
            cells.erase(cells.begin() + from - 1);
            cells.insert(cells.begin() + to - 1, std::vector<vt_cell>(cols, blank()));
        } else {
            cells.erase(cells.begin() + to - 1);
            cells.insert(cells.begin() + from - 1, std::vector<vt_cell>(cols, blank()));
        }
    }
    void sgr(std::vector<int> p) {
        if (p.empty()) p = {0};
        for (size_t i = 0; i < p.size(); ++i) {
            int n = p[i];
            if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                int rgb = direct | p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
                (n == 38 ? pen.fg : pen.bg) = rgb;
                i += 4;
            } else if (n == 0)
                pen = vt_cell{};
            else if (n == 1)
                pen.bold = true;
            else if (n == 22)
                pen.bold = false;
            else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97))
                pen.fg = n;
            else if (n >= 40 && n <= 49)
                pen.bg = n;
            else
                error = "SGR " + std::to_string(n);
        }
    }
    void csi(const std::string& params, char final) {
        if (params == "?25" && (final == 'h' || final == 'l')) {
            cursor_on = final == 'h';
            return;
        }
        std::vector<int> p;
        size_t i = 0;
        while (i < params.size()) {
            size_t j = params.find(';', i);
            if (j == std::string::npos) j = params.size();
            p.push_back(j > i ? std::stoi(params.substr(i, j - i)) : 0);
            i = j + 1;
        }
        auto arg = [&](size_t k, int d) { return k < p.size() && p[k] ? p[k] : d; };
        pending_wrap = false;
        switch (final) {
        case 'H':
            y = arg(0, 1);
            x = arg(1, 1);
            break;
        case 'G':
            x = arg(0, 1);
            break;
        case 'C':
            x = std::min(cols, x + arg(0, 1));
            break;
        case 'A': // stops at the top margin, or at row 1 from above it
            y = std::max(y - arg(0, 1), y >= top ? top : 1);
            break;
        case 'm':
            sgr(p);
            break;
        case 'K':
            if (!p.empty() && p[0] != 0) error = "EL " + params;
            for (int c = x; c <= cols; ++c) cells[y - 1][c - 1] = blank();
            break;
        case 'J':
            if (params != "2") error = "ED " + params;
            for (auto& row : cells)
                for (auto& c : row) c = blank();
            break;
        case 'r':
            top = arg(0, 1);
            bottom = arg(1, rows);
            x = y = 1;
            break;
        default:
            error = "CSI " + params + final;
        }
    }
    void glyph(const std::string& g) {
        if (pending_wrap) error = "wrote past the last column";
        vt_cell c = pen;
        c.glyph = g;
        cells[y - 1][x - 1] = c;
        if (x < cols)
            ++x;
        else
            pending_wrap = true;
    }
    // Takes the bytes; ESC sequences, BEL, LF and UTF-8 glyphs, nothing else.
    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size() && error.empty();) {
            auto b = static_cast<unsigned char>(s[i]);
            if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
                size_t j = i + 2;
                while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?'))
                    ++j;
                if (j == s.size()) {
                    error = "cut sequence";
                    return;
                }
                csi(s.substr(i + 2, j - i - 2), s[j]);
                i = j + 1;
            } else if (b == 0x1B && i + 1 < s.size() && s[i + 1] == 'M') {
                pending_wrap = false;
                if (y == top)
                    scroll(top, bottom, -1);
                else if (y > 1)
                    --y;
                i += 2;
            } else if (b == '\n') {
                pending_wrap = false;
                if (lf_returns) x = 1;
                if (y == bottom)
                    scroll(top, bottom, 1);
                else if (y < rows)
                    ++y;
                ++i;
            } else if (b == '\a') {
                ++bells;
                ++i;
            } else if (b == '\b') {
                pending_wrap = false;
                if (x > 1) --x;
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                error = "control byte " + std::to_string(b);
            } else {
                size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
                if (len == 0 || i + len > s.size()) {
                    error = "bad UTF-8";
                    return;
                }
                std::string g = s.substr(i, len);
                if (len == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0)
                    error = "C1 control";
                glyph(g);
                i += len;
            }
        }
    }
};

// The VGA palette by DOS colour number, as the terminal's 24-bit colours.
constexpr int vga_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// What a cell must look like on the terminal: the colours through the DOS to ANSI
// swap, or with vga the VGA palette's own; light grey on black as the terminal's own
// colours.
vt_cell expected(const con_cell& c, bool utf8, bool colors8, bool with_vga = false) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    vt_cell e;
    e.glyph = utf8 ? std::string(cp437_utf8(c.ch)) : std::string(1, cp437_ascii(c.ch));
    if (c.attr == 0x07) return e;
    int fg = c.attr & 15, bg = c.attr >> 4 & 7;
    if (with_vga) {
        e.fg = direct | vga_palette[fg];
        e.bg = direct | vga_palette[bg];
        return e;
    }
    e.fg = fg < 8 || colors8 ? 30 + ansi[fg & 7] : 90 + ansi[fg - 8];
    e.bold = colors8 && fg >= 8;
    e.bg = 40 + ansi[bg];
    return e;
}

// Checks that the terminal shows the frame, cell by cell (a blank only by its background).
void expect_shows(const vt& term, const render_screen& frame, bool utf8 = true,
                  bool colors8 = false, bool with_vga = false) {
    ASSERT_EQ(term.error, "");
    int wrong = 0;
    for (int y = 1; y <= con_rows; ++y)
        for (int x = 1; x <= con_cols; ++x) {
            vt_cell want = expected(frame.cells[y - 1][x - 1], utf8, colors8, with_vga);
            const vt_cell& got = term.cells[y - 1][x - 1];
            bool blank = want.glyph == " " || want.glyph == "\xC2\xA0";
            bool ok = got.glyph == want.glyph && got.bg == want.bg &&
                      (blank || (got.fg == want.fg && got.bold == want.bold));
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << "cell " << x << "," << y << ": shows '" << got.glyph << "' "
                              << got.fg << "/" << got.bg << ", wanted '" << want.glyph << "' "
                              << want.fg << "/" << want.bg;
        }
    if (frame.shape == 2) {
        EXPECT_TRUE(term.cursor_on);
        EXPECT_EQ(term.x, frame.cur_x);
        EXPECT_EQ(term.y, frame.cur_y);
    } else {
        EXPECT_FALSE(term.cursor_on);
    }
}

render_screen blank_frame(uint8_t attr = 0x07) {
    render_screen f;
    for (auto& row : f.cells)
        for (auto& c : row) c = {' ', attr};
    f.shape = 0;
    return f;
}

void put_text(render_screen& f, int x, int y, const std::string& text, uint8_t attr) {
    for (char ch : text) f.cells[y - 1][x++ - 1] = {static_cast<uint8_t>(ch), attr};
}

// The viewer's usual screen: numbered lines in yellow on blue, status rows below.
render_screen page(int first_line, uint8_t attr = 0x1E) {
    render_screen f = blank_frame(attr);
    for (int y = 1; y <= 21; ++y)
        put_text(f, 1, y, "line " + std::to_string(first_line + y - 1), attr);
    for (int y = 22; y <= 23; ++y)
        for (int x = 1; x <= con_cols; ++x) f.cells[y - 1][x - 1] = {' ', 0x70};
    put_text(f, 1, 23, "T 1", 0x70);
    return f;
}

// Renders frames in turn on one terminal; returns the bytes of the last render.
struct session {
    render_mode mode;
    render_screen shown;
    vt term;
    std::string show(const render_screen& next, bool full = false, int bells = 0) {
        std::string out;
        render_mode viewer = mode; // the viewing area, rows 1 to 21, scrolls as a region
        viewer.scroll_top = 1;
        viewer.scroll_bottom = 21;
        render(shown, next, full, bells, viewer, out);
        term.bce = mode.bce;
        term.lf_returns = mode.lf_returns;
        term.feed(out);
        return out;
    }
};

TEST(render, the_first_frame_clears_and_draws_everything) {
    session s;
    render_screen f = page(1);
    std::string out = s.show(f, true);
    EXPECT_EQ(out.rfind("\x1b[r\x1b[m\x1b[2J", 0), 0u);
    expect_shows(s.term, f);
}

TEST(render, an_unchanged_frame_writes_nothing) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    EXPECT_EQ(s.show(f), "");
}

// Another program wrote over the terminal behind the renderer's back: the changes alone
// leave its text there, a full render (Ctrl-L) draws every cell again.
TEST(render, a_full_render_puts_back_what_another_program_wrote_over) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    s.term.feed("\x1b[20;1HTraceback (most recent call last):\x1b[21;1H  BrokenPipeError"
                "\x1b[23;4Hwarning");
    render_screen next = page(2);
    s.show(next);
    EXPECT_EQ(s.term.cells[22][3].glyph, "w"); // row 23 did not change on the grid
    s.show(next, true);
    expect_shows(s.term, next);
}

TEST(render, only_changed_cells_are_written) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    put_text(f, 3, 23, "42", 0x70); // status row: the pen is still black on light grey
    EXPECT_EQ(s.show(f), "\x1b[23;3H\x1b[30;47m42");
    f.cells[4][9] = {'x', 0x1E};
    f.cells[4][11] = {'y', 0x1E}; // a one-cell gap is rewritten rather than jumped
    EXPECT_EQ(s.show(f), "\x1b[5;10H\x1b[93;44mx y");
    expect_shows(s.term, f);
}

TEST(render, blanks_to_the_end_of_a_row_are_erased) {
    session s;
    render_screen f = page(1);
    put_text(f, 1, 3, std::string(60, 'w'), 0x1E);
    s.show(f, true);
    put_text(f, 6, 3, std::string(55, ' '), 0x1E);
    std::string out = s.show(f);
    EXPECT_EQ(out, "\x1b[3;6H\x1b[K");
    expect_shows(s.term, f);
}

TEST(render, erasing_in_colour_needs_a_terminal_that_erases_in_colour_at_width_80) {
    for (render_mode mode :
         {render_mode{true, false, false, true}, render_mode{true, false, true, false}}) {
        session s;
        s.mode = mode;
        render_screen f = page(1);
        put_text(f, 1, 3, std::string(60, 'w'), 0x1E);
        s.show(f, true);
        put_text(f, 6, 3, std::string(55, ' '), 0x1E);
        std::string out = s.show(f);
        EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
        expect_shows(s.term, f);
    }
    session s;
    s.mode.bce = false;
    render_screen f = blank_frame();
    put_text(f, 1, 3, "some words", 0x07);
    s.show(f, true);
    put_text(f, 1, 3, "so        ", 0x07);
    EXPECT_EQ(s.show(f), "\x1b[3G\x1b[K"); // the terminal's own colours erase anywhere
}

TEST(render, colours_go_through_the_dos_to_ansi_swap) {
    struct colour_case {
        uint8_t attr;
        bool colors8;
        std::string sgr;
    };
    std::vector<colour_case> cases = {
        {0x1E, false, "\x1b[93;44m"}, // yellow on blue
        {0x01, false, "\x1b[34;40m"}, // DOS 1 blue is ANSI 4
        {0x04, false, "\x1b[31;40m"}, // DOS 4 red is ANSI 1
        {0x0C, false, "\x1b[91;40m"}, // light red
        {0x70, false, "\x1b[30;47m"}, // black on light grey
        {0x4F, false, "\x1b[97;41m"}, // white on red
        {0x17, false, "\x1b[37;44m"},
        {0x00, false, "\x1b[30;40m"}, // black on black is not the default pair
        {0x03, false, "\x1b[36;40m"},
        {0x06, false, "\x1b[33;40m"},
        {0x1E, true, "\x1b[1;33;44m"}, // 8 colours: bright is bold
        {0x4F, true, "\x1b[1;37;41m"},
        {0x70, true, "\x1b[30;47m"},
    };
    for (const colour_case& c : cases) {
        session s;
        s.mode.colors8 = c.colors8;
        render_screen f = blank_frame();
        s.show(f, true);
        f.cells[0][0] = {'A', c.attr};
        EXPECT_EQ(s.show(f), c.sgr + "A") << "attribute " << int(c.attr);
        expect_shows(s.term, f, true, c.colors8);
    }
}

// With vga each colour is the exact VGA one in 24-bit form; a background takes the low
// three bits, and bright colours are never bold, even where only eight colours are named.
TEST(render, vga_colours_are_written_as_the_exact_palette) {
    struct colour_case {
        uint8_t attr;
        std::string sgr;
    };
    std::vector<colour_case> cases = {
        {0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},   // yellow on blue
        {0x70, "\x1b[38;2;0;0;0;48;2;170;170;170m"},    // black on light grey
        {0x4F, "\x1b[38;2;255;255;255;48;2;170;0;0m"},  // white on red
        {0x06, "\x1b[38;2;170;85;0;48;2;0;0;0m"},       // brown, not dark yellow
        {0x08, "\x1b[38;2;85;85;85;48;2;0;0;0m"},       // dark grey
        {0x00, "\x1b[38;2;0;0;0;48;2;0;0;0m"},          // black on black is not the default
        {0xC9, "\x1b[38;2;85;85;255;48;2;170;0;0m"},    // light red behind shows as red
        {0x3D, "\x1b[38;2;255;85;255;48;2;0;170;170m"}, // light magenta on cyan
    };
    for (bool colors8 : {false, true})
        for (const colour_case& c : cases) {
            session s;
            s.mode.vga = true;
            s.mode.colors8 = colors8;
            render_screen f = blank_frame();
            s.show(f, true);
            f.cells[0][0] = {'A', c.attr};
            EXPECT_EQ(s.show(f), c.sgr + "A") << "attribute " << int(c.attr);
            expect_shows(s.term, f, true, colors8, true);
        }
}

// A change of colours writes only the colour that changes; light grey on black stays the
// terminal's own colours, so the screen left behind at the end looks like the terminal's.
TEST(render, vga_writes_only_the_colour_that_changes) {
    session s;
    s.mode.vga = true;
    render_screen f = page(1);
    s.show(f, true);
    put_text(f, 3, 23, "42", 0x70);
    EXPECT_EQ(s.show(f), "\x1b[23;3H\x1b[38;2;0;0;0;48;2;170;170;170m42");
    put_text(f, 1, 5, "a", 0x1F); // both change
    put_text(f, 2, 5, "b", 0x1E); // the foreground alone
    put_text(f, 3, 5, "c", 0x7E); // the background alone
    put_text(f, 4, 5, "d", 0x07); // the terminal's own colours
    EXPECT_EQ(s.show(f), "\x1b[5H\x1b[38;2;255;255;255;48;2;0;0;170ma\x1b[38;2;255;255;85mb"
                         "\x1b[48;2;170;170;170mc\x1b[md");
    expect_shows(s.term, f, true, false, true);
    session unknown; // after a hand back the colours in force are unknown: reset first
    unknown.mode.vga = true;
    unknown.show(blank_frame(), true);
    unknown.shown.pen = -1;
    render_screen g = blank_frame();
    put_text(g, 1, 1, "x", 0x1E);
    EXPECT_EQ(unknown.show(g), "\x1b[0;38;2;255;255;85;48;2;0;0;170mx");
}

// The 24-bit colours change nothing of where colours are written: a frame that needs a
// change of colours in one mode needs it at the same place in the other.
TEST(render, vga_changes_colours_exactly_where_the_16_colours_do) {
    auto sgr_count = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1))
            n += out.find_first_not_of("0123456789;", at + 2) == out.find('m', at + 2);
        return n;
    };
    session plain, vga;
    vga.mode.vga = true;
    std::vector<render_screen> frames = {page(1), page(22), page(23), page(22), page(40, 0x07)};
    frames.push_back(page(41));
    put_text(frames.back(), 1, 8, "hit", 0x70);
    put_text(frames.back(), 5, 8, "match", 0x07);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string p = plain.show(frames[i], i == 0), v = vga.show(frames[i], i == 0);
        EXPECT_EQ(sgr_count(v), sgr_count(p)) << "frame " << i;
        EXPECT_EQ(v.find("38;2;170;170;170;48;2;0;0;0"), std::string::npos) << "frame " << i;
        expect_shows(vga.term, frames[i], true, false, true);
    }
}

TEST(render, light_grey_on_black_is_written_as_the_default_colours) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    put_text(f, 1, 5, "ok", 0x07);
    EXPECT_EQ(s.show(f), "\x1b[5H\x1b[mok");
    session s8;
    s8.mode.colors8 = true;
    render_screen g = blank_frame();
    put_text(g, 1, 1, "B", 0x1E);
    put_text(g, 2, 1, "n", 0x12);
    s8.show(g, true);
    expect_shows(s8.term, g, true, true); // bold turned off again for a dim colour
}

TEST(render, a_viewing_area_moved_by_one_row_is_scrolled) {
    session s;
    s.show(page(1), true);
    std::string up = s.show(page(2));
    EXPECT_NE(up.find("\x1b[1;21r\x1b[21H\n"), std::string::npos);
    EXPECT_EQ(up.find("line 3"), std::string::npos); // moved, not rewritten
    EXPECT_LT(up.size(), 60u);
    expect_shows(s.term, page(2));
    // The region stays set: the next scrolls only move the cursor and scroll.
    std::string down = s.show(page(1));
    EXPECT_EQ(down.find('r'), std::string::npos);
    EXPECT_NE(down.find("\x1bM"), std::string::npos) << down;
    EXPECT_LT(down.size(), 40u);
    expect_shows(s.term, page(1));
    std::string three = s.show(page(4));
    EXPECT_NE(three.find("\n\n\n"), std::string::npos);
    expect_shows(s.term, page(4));
    EXPECT_EQ(s.term.bottom, 21);
}

// As after Down: the viewing area moves up a row and the top line's number on the status
// row goes up by one.
render_screen page_counted(int first_line) {
    render_screen f = page(first_line);
    put_text(f, 1, 23, "T " + std::to_string(first_line), 0x70);
    return f;
}

TEST(render, a_scroll_where_each_lf_comes_with_a_cr_moves_only_as_far_as_it_must) {
    session s;
    s.mode.lf_returns = true;
    s.show(page_counted(11), true);
    s.show(page_counted(12));
    // The text colours are in force: the scroll and the new row come first, then the
    // status digit; the next frame begins with the digit, one column back.
    EXPECT_EQ(s.show(page_counted(13)), "\b3\x1b[93;44m\x1b[2A\nline 33");
    EXPECT_EQ(s.show(page_counted(14)), "\nline 34\x1b[23;4H\x1b[30;47m4");
    expect_shows(s.term, page_counted(14));
    // Without the CR the scroll begins in column 1.
    session plain;
    plain.show(page_counted(11), true);
    plain.show(page_counted(12));
    plain.show(page_counted(13));
    EXPECT_EQ(plain.show(page_counted(14)), "\x1b[1G\nline 34\x1b[23;4H\x1b[30;47m4");
    expect_shows(plain.term, page_counted(14));
}

TEST(render, no_scroll_region_is_left_set_for_a_hand_back) {
    session s;
    s.show(page(1), true);
    s.mode.keep_region = false;
    std::string up = s.show(page(2));
    EXPECT_NE(up.find("\n\x1b[r"), std::string::npos);
    expect_shows(s.term, page(2));
    EXPECT_EQ(s.term.bottom, con_rows);
    // A region left by an earlier frame ends even when nothing scrolls now.
    s.mode.keep_region = true;
    s.show(page(3));
    EXPECT_EQ(s.term.bottom, 21);
    s.mode.keep_region = false;
    render_screen f = page(3);
    f.shape = 2;
    f.cur_x = 5;
    f.cur_y = 23;
    EXPECT_EQ(s.show(f), "\x1b[r\x1b[23;5H\x1b[?25h");
    EXPECT_EQ(s.term.bottom, con_rows);
    expect_shows(s.term, f);
}

TEST(render, a_scroll_on_a_terminal_without_colour_erase_still_shows_the_frame) {
    session s;
    s.mode.bce = false;
    s.show(page(1), true);
    s.show(page(2));
    expect_shows(s.term, page(2));
}

TEST(render, the_cursor_is_hidden_or_shown_at_the_grid_cursor) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    f.shape = 2;
    f.cur_x = 10;
    f.cur_y = 22;
    EXPECT_EQ(s.show(f), "\x1b[22;10H\x1b[?25h");
    f.shape = 0;
    EXPECT_EQ(s.show(f), "\x1b[?25l");
}

TEST(render, bells_are_bel_bytes_at_the_end) {
    session s;
    render_screen f = page(1);
    s.show(f, true);
    EXPECT_EQ(s.show(f, false, 2), "\a\a");
    EXPECT_EQ(s.term.bells, 2);
}

// Every byte value, in every colour pair, goes out as a glyph: the terminal sees only
// the renderer's own sequences and printable characters.
TEST(render, no_cell_byte_reaches_the_terminal_as_a_control_byte) {
    for (bool utf8 : {true, false}) {
        session s;
        s.mode.utf8 = utf8;
        render_screen f = blank_frame();
        for (int i = 0; i < con_rows * con_cols; ++i)
            f.cells[i / con_cols][i % con_cols] = {static_cast<uint8_t>(i),
                                                   static_cast<uint8_t>(i * 7)};
        std::string out = s.show(f, true);
        expect_shows(s.term, f, utf8);
        if (!utf8) {
            for (unsigned char c : out) EXPECT_TRUE(c == 0x1B || (c >= 0x20 && c < 0x7F)) << int(c);
        }
    }
}

TEST(render, glyph_table_keeps_every_glyph_printable) {
    for (int b = 0; b < 256; ++b) {
        std::string_view g = cp437_utf8(static_cast<uint8_t>(b));
        ASSERT_FALSE(g.empty());
        auto first = static_cast<unsigned char>(g[0]);
        EXPECT_TRUE(first >= 0x20 && first != 0x7F) << b;
        if (g.size() == 2) {
            EXPECT_FALSE(first == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0) << b;
        }
        char a = cp437_ascii(static_cast<uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    }
    for (int b = 0x20; b < 0x7F; ++b) { // printable ASCII shows as itself
        EXPECT_EQ(cp437_utf8(static_cast<uint8_t>(b)), std::string(1, static_cast<char>(b)));
        EXPECT_EQ(cp437_ascii(static_cast<uint8_t>(b)), static_cast<char>(b));
    }
    EXPECT_EQ(cp437_utf8(0x10), "\u25BA");
    EXPECT_EQ(cp437_utf8(0x11), "\u25C4");
    EXPECT_EQ(cp437_utf8(0x18), "\u2191");
    EXPECT_EQ(cp437_utf8(0x19), "\u2193");
    EXPECT_EQ(cp437_utf8(0xCD), "\u2550");
    EXPECT_EQ(cp437_utf8(0x00), " ");
    EXPECT_EQ(cp437_from_unicode(0x2550), 0xCD);
    EXPECT_EQ(cp437_from_unicode(0x20AC), -1);
}

// Random edits, scrolls, colours and cursor moves: after each render the terminal shows
// exactly the frame.
TEST(render, any_sequence_of_frames_is_shown_exactly) {
    render_mode vga_mode;
    vga_mode.vga = true;
    render_mode vga_no_bce = vga_mode;
    vga_no_bce.bce = false;
    render_mode lf_returns;
    lf_returns.lf_returns = true;
    for (render_mode mode :
         {render_mode{}, render_mode{true, true, false, true},
          render_mode{false, false, true, true}, vga_mode, vga_no_bce, lf_returns}) {
        std::mt19937 rng(1234);
        session s;
        s.mode = mode;
        render_screen f = page(1);
        s.show(f, true);
        for (int step = 0; step < 300; ++step) {
            int what = static_cast<int>(rng() % 4);
            if (what == 0) f = page(static_cast<int>(rng() % 40) + 1, rng() % 2 ? 0x1E : 0x07);
            for (int n = static_cast<int>(rng() % 20); n > 0; --n) {
                int x = static_cast<int>(rng() % con_cols), y = static_cast<int>(rng() % con_rows);
                f.cells[y][x] = {static_cast<uint8_t>(rng() % 4 ? ' ' : rng()),
                                 static_cast<uint8_t>(rng() % 3 ? f.cells[y][x].attr : rng())};
            }
            f.shape = rng() % 3 ? 0 : 2;
            f.cur_x = static_cast<int>(rng() % con_cols) + 1;
            f.cur_y = static_cast<int>(rng() % con_rows) + 1;
            s.mode.keep_region = step % 7 != 0;
            s.show(f, step % 97 == 0);
            expect_shows(s.term, f, mode.utf8, mode.colors8, mode.vga);
            if (!s.mode.keep_region) {
                EXPECT_EQ(s.term.bottom, con_rows);
            }
            if (HasFailure()) {
                ADD_FAILURE() << "step " << step << " colors8 " << mode.colors8 << " bce "
                              << mode.bce << " vga " << mode.vga;
                return;
            }
        }
    }
}

TEST(render, a_wider_terminal_stays_blank_beyond_column_80) {
    session s;
    s.mode.exact_width = false;
    s.term = vt(100, 30);
    s.show(page(1), true);
    s.show(page(2));
    render_screen f = page(2);
    put_text(f, 1, 4, "x", 0x1E);
    s.show(f);
    expect_shows(s.term, f);
    for (int y = 1; y <= 30; ++y)
        for (int x = 81; x <= 100; ++x)
            EXPECT_EQ(s.term.cells[y - 1][x - 1].bg, 49) << x << "," << y;
}

} // namespace
