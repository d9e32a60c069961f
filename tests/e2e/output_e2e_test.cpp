// Marking lines in a real terminal and sending them to a new file.
#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using output_e2e_test = orvo_test;

TEST_F(output_e2e_test, three_marked_lines_reach_the_file_with_cr_lf_ends) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(40, "\n"));
    tmux_pane pane(std::string(ORVO_BINARY) + " notes.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"m", "Down", "Down", "m"});
    ASSERT_TRUE(pane.wait_for("F)ile, P)rinter, S)ame File or N)othing"));
    // The run in black on light grey, the next row in the text colours. tmux writes a
    // colour only where it changes, so rows 2 and 3 carry row 1's colours unchanged.
    EXPECT_EQ(pane.cell(1, 1).fg, 0);
    EXPECT_EQ(pane.cell(1, 1).bg, 7);
    std::istringstream colour_rows(pane.colours());
    std::string row_text;
    for (int row = 1; row <= 3 && std::getline(colour_rows, row_text); ++row)
        if (row > 1) {
            EXPECT_EQ(row_text.find('\x1b'), std::string::npos) << row_text;
        }
    EXPECT_EQ(pane.cell(1, 4).bg, 4);
    pane.keys({"f"});
    ASSERT_TRUE(pane.wait_for("enter the filename"));
    pane.type("out.txt");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("Keys:"));
    ASSERT_TRUE(pane.wait_for("T 4"));
    EXPECT_EQ(pane.row(1), "line 4");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());

    std::ifstream in(dir.path + "/out.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "line 1\r\nline 2\r\nline 3\r\n");
}

} // namespace
