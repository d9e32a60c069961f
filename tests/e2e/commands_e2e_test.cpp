// Moving through a file in a real terminal: End with the last line counted, Alt-L with a
// typed number, and the help screen leaving the screen as it found it.
#include <chrono>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using commands_e2e_test = orvo_test;

// A few columns of every row, the ruler's numbers and the status fields among them.
std::vector<tmux_cell> sample_cells(tmux_pane& pane) {
    std::vector<std::vector<tmux_cell>> all = pane.cells();
    std::vector<tmux_cell> cells;
    for (size_t row = 0; row < 25; ++row)
        for (size_t col : {1, 5, 10, 40, 66, 80})
            cells.push_back(row < all.size() && col <= all[row].size()
                                ? all[row][col - 1]
                                : tmux_cell{" ", -1, -1, false});
    return cells;
}

TEST_F(commands_e2e_test, end_counts_a_long_file_at_once_and_shows_l_on_the_status_row) {
    TMUX_OR_SKIP();
    dir.file("big.txt", numbered_lines(65000));
    tmux_pane pane(std::string(ORVO_BINARY) + " big.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    auto start = std::chrono::steady_clock::now();
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_for("L 65000"));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(pane.row(1), "line 64980");
    EXPECT_EQ(pane.row(21), "line 65000");
    EXPECT_EQ(pane.row(23).substr(0, 28), "     T 64980 H 0     L 65000");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

TEST_F(commands_e2e_test, alt_l_goes_to_the_typed_line) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(300));
    tmux_pane pane(std::string(ORVO_BINARY) + " notes.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"M-l"});
    ASSERT_TRUE(pane.wait_for("Go to What Line Number?"));
    EXPECT_TRUE(pane.cursor_visible());
    pane.type("100");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("line 120"));
    EXPECT_EQ(pane.row(1), "line 100");
    EXPECT_EQ(pane.row(21), "line 120");
    EXPECT_FALSE(pane.cursor_visible());
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

TEST_F(commands_e2e_test, f1_and_any_key_leave_the_screen_as_it_was) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(30));
    tmux_pane pane(std::string(ORVO_BINARY) + " notes.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"PageDown", "M-r"});
    ASSERT_TRUE(pane.wait_for("(**EOF**)"));
    ASSERT_TRUE(pane.wait_for("\u2514")); // the ruler's left corner
    std::string text = pane.text();
    std::vector<tmux_cell> before = sample_cells(pane);
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("[Press Any Key]"));
    EXPECT_EQ(pane.row(2), "               Orvos Version 1.15c by Kirrowenna");
    pane.keys({"Q"}); // closes only the help
    ASSERT_TRUE(pane.wait_gone("[Press Any Key]"));
    EXPECT_EQ(pane.text(), text);
    std::vector<tmux_cell> after = sample_cells(pane);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].glyph, before[i].glyph) << i;
        // A blank's colours depend on how the terminal was told to clear it.
        if (before[i].glyph == " " || before[i].glyph.empty()) continue;
        EXPECT_EQ(after[i].fg, before[i].fg) << i;
        EXPECT_EQ(after[i].bg, before[i].bg) << i;
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

} // namespace
