// The real program in a real 80x25 terminal: what it draws, how it takes keys, and that
// the terminal is in its normal mode again afterwards, however the program ends.
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

// 60 numbered lines; line 25 is long enough to wrap twice in wrap mode.
std::string notes() {
    // Every line ends in a newline, and its number is what lets a test tell which line stands on a
    // row.
    std::string text;
    for (int n = 1; n <= 60; ++n) {
        text += "line " + std::to_string(n) + ": the quick brown fox";
        if (n == 25) text += " " + std::string(150, 'x') + " end";
        text += "\n";
    }
    return text;
}

// Gives each test its own notes.txt in the test directory. The panes start in that directory, so
// the bare file name in the command line is enough to find it.
class viewer_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        dir.file("notes.txt", notes());
    }
    std::string orvo(const std::string& args) { return std::string(ORVO_BINARY) + " " + args; }
};

bool starts_with(const std::string& s, const std::string& prefix) {
    // A search backwards from position 0 can only match at the very start, so a prefix found
    // further on does not count.
    return s.rfind(prefix, 0) == 0;
}

TEST_F(viewer_e2e, pages_shifts_wraps_shows_the_ruler_and_quits_to_a_cleared_screen) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();

    // The first page and its status rows, in their colours.
    EXPECT_EQ(pane.row(1), "line 1: the quick brown fox");
    EXPECT_EQ(pane.row(21), "line 21: the quick brown fox");
    EXPECT_NE(pane.row(22).find("[NOTES.TXT]"), std::string::npos) << pane.row(22);
    EXPECT_TRUE(starts_with(pane.row(23), "     T 1     H 0")) << pane.row(23);
    EXPECT_NE(pane.row(23).find("File Date:"), std::string::npos) << pane.row(23);
    // find counts bytes, not columns: each rule glyph takes three bytes in UTF-8, so the name
    // after 29 of them starts at byte 87.
    EXPECT_EQ(pane.row(24).find(" Orvo by Kirrowenna "), 29 * 3) << pane.row(24); // 29 rules
    tmux_cell text = pane.cell(1, 1), status = pane.cell(1, 23), rule = pane.cell(1, 24);
    EXPECT_EQ(text.fg, 11); // yellow
    EXPECT_EQ(text.bg, 4);  // on blue
    EXPECT_EQ(status.bg, 7);
    EXPECT_EQ(rule.glyph, "\u2550");
    EXPECT_EQ(rule.bg, 4);
    EXPECT_FALSE(pane.cursor_visible());

    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 22: the quick brown fox");

    pane.keys({"Right"});
    ASSERT_TRUE(pane.wait_for(" H 5")) << pane.text();
    // The shift of 5 hides "line ", the first five characters of each row.
    EXPECT_EQ(pane.row(1), "22: the quick brown fox");

    pane.keys({"W"}); // wrap mode: line 25 takes three rows, shown from column 1
    ASSERT_TRUE(pane.wait_for("line 26:")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 22: the quick brown fox");
    EXPECT_TRUE(starts_with(pane.row(4), "line 25:")) << pane.row(4);
    EXPECT_TRUE(starts_with(pane.row(5), "xxxxx")) << pane.row(5);
    EXPECT_TRUE(starts_with(pane.row(7), "line 26:")) << pane.row(7);

    pane.keys({"M-r"}); // the ruler on row 10, numbered from the offset 5
    ASSERT_TRUE(pane.wait_for("\u2514\u2534\u2534\u2534\u2191")) << pane.text();
    // The number ends on the column it names: eight glyphs, then 15 in columns 9 and 10, and
    // column 10 plus the offset 5 is 15. Wrap mode shows the text from column 1 but the ruler
    // keeps the offset.
    EXPECT_TRUE(starts_with(pane.row(10), "\u2514\u2534\u2534\u2534\u2191\u2534\u2534\u253415"))
        << pane.row(10);

    pane.keys({"q"});
    ASSERT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_EQ(pane.text(), std::string(25, '\n'));
    EXPECT_EQ(pane.cursor_x(), 1);
    EXPECT_EQ(pane.cursor_y(), 1);
    EXPECT_TRUE(pane.cursor_visible());
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
}

// The viewing area stays the terminal's scroll region between Down presses; it is the
// whole screen again before the terminal is handed to a shell and at the end.
TEST_F(viewer_e2e, the_scroll_region_is_the_whole_screen_again_for_a_shell_and_at_exit) {
    TMUX_OR_SKIP();
    // COMSPEC is removed and SHELL and PS1 are set so that the shell opened below does not depend
    // on the environment the tests run in.
    tmux_pane pane("env -u COMSPEC SHELL=/bin/sh PS1='$ ' " + orvo("notes.txt"), dir.path);
    auto region = [&] {
        // tmux counts rows from 0: "0 20" is the 21 text rows, "0 24" the whole screen of 25.
        return pane.tmux("display -p -t main '#{scroll_region_upper} #{scroll_region_lower}'");
    };
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"Down"});
    // The space after the number keeps 2 from matching 20 to 29.
    ASSERT_TRUE(pane.wait_for("     T 2 ")) << pane.text();
    pane.keys({"Down"});
    ASSERT_TRUE(pane.wait_for("     T 3 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 3: the quick brown fox");
    EXPECT_EQ(pane.row(21), "line 23: the quick brown fox");
    EXPECT_EQ(region(), "0 20\n");
    pane.keys({"M-d"});
    ASSERT_TRUE(pane.wait_for("Type \"Exit\" to return to \"ORVO\"")) << pane.text();
    EXPECT_EQ(region(), "0 24\n");
    pane.type("exit\n");
    ASSERT_TRUE(pane.wait_gone("Type \"Exit\"")) << pane.text();
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    // The top row is taken from the screen rather than assumed; once its text has gone, the Down
    // has been drawn.
    std::string top = pane.row(1);
    pane.keys({"Down"}); // scrolls within the viewing area again
    ASSERT_TRUE(pane.wait_gone(top)) << pane.text();
    int first = std::stoi(pane.row(1).substr(5));
    EXPECT_EQ(pane.row(21), "line " + std::to_string(first + 20) + ": the quick brown fox");
    EXPECT_EQ(region(), "0 20\n");
    pane.keys({"F10"});
    ASSERT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_EQ(region(), "0 24\n");
    EXPECT_EQ(pane.row(21), "line " + std::to_string(first + 20) + ": the quick brown fox");
}

// A file whose reads fail (the first page of /proc/self/mem is never mapped): the view
// says so, and once the terminal is back standard error says why, with status 1.
TEST_F(viewer_e2e, a_read_error_is_shown_then_reported_with_status_1) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("/proc/self/mem") + "; echo \"ended $?\"", dir.path);
    ASSERT_TRUE(pane.wait_for("(*READ ERROR*)")) << pane.text();
    pane.keys({"q"});
    ASSERT_TRUE(pane.wait_for("ended 1")) << pane.text();
    EXPECT_EQ(pane.row(1), "orvo: /proc/self/mem: Input/output error");
}

TEST_F(viewer_e2e, f10_leaves_the_page_on_the_screen) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"F10"});
    ASSERT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_EQ(pane.row(1), "line 1: the quick brown fox");
    EXPECT_EQ(pane.row(21), "line 21: the quick brown fox");
    // Only the text rows stay: the status rows are blanked, where q clears the whole screen.
    for (int row = 22; row <= 25; ++row) EXPECT_EQ(pane.row(row), "") << row;
    EXPECT_TRUE(pane.cursor_visible());
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
}

TEST_F(viewer_e2e, a_larger_terminal_shows_the_grid_in_its_top_left_corner) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path, 100, 30);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    // Scrolls once before looking, so the checks beyond the grid also cover what a scroll draws.
    pane.keys({"Down"});
    ASSERT_TRUE(pane.wait_for("     T 2 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 2: the quick brown fox");
    // -1 is the terminal's default colour, which the viewer's blue would have replaced.
    EXPECT_EQ(pane.cell(81, 1).bg, -1); // nothing drawn beyond the grid
    EXPECT_EQ(pane.cell(81, 21).bg, -1);
    EXPECT_EQ(pane.row(26), "");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

TEST_F(viewer_e2e, outside_a_utf8_locale_the_glyphs_are_ascii_stand_ins) {
    TMUX_OR_SKIP();
    tmux_pane pane("LC_ALL=C " + orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    // 29 rules, the 20 characters of the name with its spaces, and 31 rules fill the 80 columns.
    EXPECT_EQ(pane.row(24), std::string(29, '=') + " Orvo by Kirrowenna " + std::string(31, '='));
    EXPECT_NE(pane.row(22).find("Keys: > < ^v PgDn"), std::string::npos) << pane.row(22);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty names the locale.
TEST_F(viewer_e2e, the_locale_is_named_by_the_first_variable_set) {
    TMUX_OR_SKIP();
    struct locale_case {
        const char* env;
        bool utf8;
    };
    // In turn: empty variables are passed over and LANG decides; LC_CTYPE wins over a UTF-8 LANG;
    // LC_CTYPE wins over a plain LANG, in mixed case; nothing set means ASCII. The spellings utf8,
    // without the hyphen, and Utf-8 both count.
    const locale_case cases[] = {
        {"env LC_ALL= LC_CTYPE= LANG=en_US.utf8", true},
        {"env -u LC_ALL LC_CTYPE=POSIX LANG=C.UTF-8", false},
        {"env LC_ALL= LC_CTYPE=de_DE.Utf-8 LANG=C", true},
        {"env -u LC_ALL -u LC_CTYPE -u LANG", false},
    };
    for (const locale_case& c : cases) {
        tmux_pane pane(std::string(c.env) + " " + orvo("notes.txt"), dir.path);
        ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << c.env << "\n" << pane.text();
        EXPECT_EQ(pane.row(24).rfind(c.utf8 ? "\u2550" : "=", 0), 0u)
            << c.env << ": " << pane.row(24);
        pane.keys({"q"});
        EXPECT_EQ(pane.wait_exit(), 0);
    }
}

TEST_F(viewer_e2e, the_linux_console_gets_eight_colours_with_bright_as_bold) {
    TMUX_OR_SKIP();
    tmux_pane pane("TERM=linux " + orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    tmux_cell text = pane.cell(1, 1);
    // Yellow, 11 among sixteen colours, becomes 3 with bold standing for the missing 8.
    EXPECT_EQ(text.fg, 3);
    EXPECT_TRUE(text.bold);
    EXPECT_EQ(text.bg, 4);
    // Column 6 is the T after five spaces, so the cell holds a drawn character; its colour is not
    // a bright one and must not turn bold.
    EXPECT_FALSE(pane.cell(6, 23).bold); // black on light grey
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

} // namespace
