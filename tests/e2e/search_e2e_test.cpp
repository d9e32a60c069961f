// Searching in a real terminal: the prompt, the hit highlighted on row 8 and find again.
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using search_e2e_test = orvo_test;

std::string with_needles() {
    std::string s;
    for (int i = 1; i <= 300; ++i) {
        if (i == 50)
            s += "the Needle on fifty\r\n";
        else if (i == 120)
            s += "NEEDLE again\r\n";
        else
            s += "line " + std::to_string(i) + "\r\n";
    }
    return s;
}

TEST_F(search_e2e_test, f_finds_the_text_on_row_8_and_f3_finds_it_again) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", with_needles());
    tmux_pane pane(std::string(ORVO_BINARY) + " notes.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("Enter the String to Find"));
    pane.type("needle");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("the Needle on fifty"));
    EXPECT_EQ(pane.row(1), "line 43");
    EXPECT_EQ(pane.row(8), "the Needle on fifty");
    // The line in black on light grey, the match in the terminal's own colours
    // (light grey on black), the rest of the row light grey again.
    tmux_cell before = pane.cell(1, 8), match = pane.cell(5, 8), after = pane.cell(12, 8);
    EXPECT_EQ(before.fg, 0);
    EXPECT_EQ(before.bg, 7);
    EXPECT_EQ(match.glyph, "N");
    EXPECT_EQ(match.fg, -1);
    EXPECT_EQ(match.bg, -1);
    EXPECT_EQ(pane.cell(10, 8).fg, -1);
    EXPECT_EQ(after.fg, 0);
    EXPECT_EQ(after.bg, 7);
    EXPECT_EQ(pane.cell(19, 8).bg, 7);
    EXPECT_EQ(pane.cell(1, 9).bg, 4); // the next row in the text colours, on blue

    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for("NEEDLE again"));
    EXPECT_EQ(pane.row(1), "line 113");
    EXPECT_EQ(pane.row(8), "NEEDLE again");
    EXPECT_EQ(pane.cell(1, 8).fg, -1);
    EXPECT_EQ(pane.cell(7, 8).fg, 0);
    EXPECT_EQ(pane.cell(7, 8).bg, 7);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
