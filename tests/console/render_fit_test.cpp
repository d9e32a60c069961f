// The screen fitted to a terminal of 23 rows: the keys and the counters on rows 22 and 23,
// and every prompt's rows brought up there while it is open, the cursor with them.
#include <cstring>
#include <ostream>
#include <string>

#include "console/palette.h"
#include "console/render.h"
#include "support/viewer_fixture.h"

namespace {

using render_fit_test = viewer_test;

// What rows 22 and 23 of a terminal of 23 rows show, and the cursor's row (0: hidden).
struct fitted_rows {
    std::string row22, row23;
    int cursor_row;
    bool operator==(const fitted_rows&) const = default;
};

std::ostream& operator<<(std::ostream& out, const fitted_rows& f) {
    return out << "'" << f.row22 << "' / '" << f.row23 << "', cursor row " << f.cursor_row;
}

// Row y's text, blanks trimmed, and cut after "File Date:", whose date is the file's.
std::string row_text(const render_screen& s, int y) {
    std::string text;
    for (const con_cell& c : s.cells[y - 1]) text += static_cast<char>(c.ch);
    const std::string date = "File Date:";
    if (size_t at = text.find(date); at != std::string::npos) text.resize(at + date.size());
    return trimmed(text);
}

fitted_rows fitted_now(int rows) {
    static render_screen s;
    render_grid(s);
    render_fit(s, rows);
    return {row_text(s, 22), row_text(s, 23), s.shape == 0 ? 0 : s.cur_y};
}

fitted_rows seen; // as the screen stood when the script's last key was read

struct fit_case {
    const char* name;
    keys typed; // up to the prompt and into it; the screen is taken before the last key
    fitted_rows want;
};

TEST_F(render_fit_test, every_prompt_shows_on_rows_22_and_23) {
    file(numbered_lines(100));
    const std::string counters = "T 22    H 0                 File Date:";
    const fit_case cases[] = {
        {"the page",
         keys{}.press(key_pgdn).press(key_q),
         {"Keys: \x10 \x11 \x18\x19 PgDn PgUp End Home M)ark F)ind Q)uit-F1 Help   [VIEW.TXT]",
          counters, 0}},
        {"go to a line",
         keys{}.press(key_alt_l).type("50").press(key_enter),
         {"Go to What Line Number?", "50", 23}},
        {"find",
         keys{}.press(key_F).type("ab").press(key_enter),
         {"Enter the String to Find", "ab", 23}},
        {"where marked lines go",
         keys{}.press(key_M).press(key_M).press(key_N),
         {"F)ile, P)rinter, S)ame File or N)othing", "", 22}},
        {"the file name",
         keys{}.press(key_M).press(key_M).press(key_F).type("x").press(key_esc),
         {"enter the filename", "x", 23}},
        {"no file yet",
         keys{}.press(key_M).press(key_M).press(key_S).press(key_N),
         {"", "You must Enter a File Name First. Press any key", 0}},
        {"help",
         keys{}.press(key_f1).press(key_q),
         {"T means Top line #, H means Horizontal Pos, and L means last line #", "[Press Any Key]",
          0}},
    };
    key_script_watch([] {
        if (key_script_left() == 1) seen = fitted_now(23);
    });
    for (const fit_case& c : cases) {
        seen = {};
        run(c.typed);
        EXPECT_EQ(seen, c.want) << c.name;
    }
    key_script_watch(nullptr);
}

// The fitted rows are the grid's rows on a terminal of 24 rows or more, whatever they hold.
TEST_F(render_fit_test, a_terminal_of_24_rows_or_more_shows_the_grid_as_it_is) {
    file(numbered_lines(100));
    static render_screen grid_now, fitted;
    key_script_watch([] {
        if (key_script_left() != 1) return;
        render_grid(grid_now);
        fitted = grid_now;
        render_fit(fitted, 24);
    });
    run(keys{}.press(key_alt_l).press(key_enter));
    key_script_watch(nullptr);
    EXPECT_EQ(std::memcmp(fitted.cells, grid_now.cells, sizeof fitted.cells), 0);
    EXPECT_EQ(fitted.cur_y, 24);
}

// Only row 25 holds something, a blank of its own colour: it shows on row 23, below row
// 24.
TEST(render_fit, a_last_row_alone_comes_up_with_the_row_above_it) {
    render_screen s;
    for (auto& row : s.cells)
        for (auto& c : row) c = {' ', palette::prompt};
    s.cells[24][1] = {' ', palette::marked};
    s.cur_y = 25;
    render_fit(s, 23);
    EXPECT_EQ(s.cells[21][1].attr, palette::prompt);
    EXPECT_EQ(s.cells[22][1].attr, palette::marked);
    EXPECT_EQ(s.cur_y, 23);
}

} // namespace
