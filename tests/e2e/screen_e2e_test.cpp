// The screen kept whole in a real terminal: Ctrl-L puts back what a producer wrote over
// the page and over a prompt, and a terminal of 80 by 23 (tmux's pane in a terminal of
// 24 rows) shows the page and every prompt, typed into as on 25 rows.
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using screen_e2e_test = orvo_test;

const std::string orvo = ORVO_BINARY;

// Whether the pane shows exactly these rows.
void expect_rows(tmux_pane& pane, const std::vector<std::string>& want) {
    std::vector<std::string> rows = pane.rows();
    ASSERT_EQ(rows.size(), want.size()) << pane.text();
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], want[r]) << "row " << r + 1;
}

// A producer writes its 100 lines, then, each time the file "go1" or "go2" appears, a
// complaint on its standard error, which is the terminal: over the page, then over the
// prompt. Ctrl-L puts the screen back each time, and the prompt goes on.
TEST_F(screen_e2e_test, ctrl_l_puts_back_what_a_producer_wrote_over_the_page_and_a_prompt) {
    TMUX_OR_SKIP();
    const std::string wait_for = "until [ -e go1 ]; do sleep 0.02; done; ";
    const std::string complain = "printf 'Traceback (most recent call last):\\n  File "
                                 "\"<string>\", line 1\\nBrokenPipeError: [Errno 32]\\n' >&2; ";
    tmux_pane pane("(seq 1 100; " + wait_for + complain +
                       "until [ -e go2 ]; do sleep 0.02; done; echo warning >&2) | " + orvo,
                   dir.path);
    ASSERT_TRUE(pane.wait_for("[STDIN]")) << pane.text();
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    const std::vector<std::string> page = pane.rows();
    dir.file("go1", "");
    ASSERT_TRUE(pane.wait_for("BrokenPipeError")) << pane.text();
    pane.keys({"C-l"});
    ASSERT_TRUE(pane.wait_gone("BrokenPipeError")) << pane.text();
    expect_rows(pane, page);

    pane.keys({"M-l", "5"});
    ASSERT_TRUE(pane.wait_for("Go to What Line Number?")) << pane.text();
    const std::vector<std::string> prompt = pane.rows();
    const int cursor_x = pane.cursor_x(), cursor_y = pane.cursor_y();
    dir.file("go2", "");
    ASSERT_TRUE(pane.wait_for("warning")) << pane.text();
    pane.keys({"C-l"});
    ASSERT_TRUE(pane.wait_gone("warning")) << pane.text();
    expect_rows(pane, prompt);
    EXPECT_EQ(pane.cursor_x(), cursor_x);
    EXPECT_EQ(pane.cursor_y(), cursor_y);
    pane.keys({"0", "Enter"}); // Ctrl-L typed nothing into the field
    ASSERT_TRUE(pane.wait_for("     T 50 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "50");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// 80 by 23: the page on rows 1 to 21, the keys on row 22 and the counters on row 23; the
// help screen and the line number each show on rows 22 and 23 while they are asked for,
// and the line number is typed into.
TEST_F(screen_e2e_test, a_terminal_of_80_by_23_shows_the_page_and_every_prompt) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(200));
    tmux_pane pane(orvo + " notes.txt", dir.path, 80, 23);
    ASSERT_TRUE(pane.wait_for("[NOTES.TXT]")) << pane.text();
    std::vector<std::string> rows = pane.rows();
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows[0], "line 1");
    EXPECT_EQ(rows[20], "line 21");
    EXPECT_EQ(rows[21].rfind("    Keys: ", 0), 0u) << rows[21];
    EXPECT_EQ(rows[22].rfind("     T 1 ", 0), 0u) << rows[22];
    const std::vector<std::string> first_page = rows;

    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("[Press Any Key]")) << pane.text();
    EXPECT_EQ(pane.row(22),
              "    T means Top line #, H means Horizontal Pos, and L means last line #");
    EXPECT_EQ(pane.row(23), std::string(32, ' ') + "[Press Any Key]");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_gone("[Press Any Key]")) << pane.text();
    expect_rows(pane, first_page);

    pane.keys({"M-l"});
    ASSERT_TRUE(pane.wait_for("Go to What Line Number?")) << pane.text();
    EXPECT_EQ(pane.row(22), std::string(27, ' ') + "Go to What Line Number?");
    pane.keys({"5", "0"});
    ASSERT_TRUE(pane.wait_for(std::string(32, ' ') + "50")) << pane.text();
    EXPECT_EQ(pane.row(23), std::string(32, ' ') + "50");
    EXPECT_EQ(pane.cursor_y(), 23);
    EXPECT_EQ(pane.cursor_x(), 35);
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("     T 50 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 50");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// 80 by 23: the search text and where marked lines go show on rows 22 and 23 while they
// are asked for, and are typed into.
TEST_F(screen_e2e_test, a_terminal_of_80_by_23_shows_the_find_and_mark_prompts) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(200));
    tmux_pane pane(orvo + " notes.txt", dir.path, 80, 23);
    ASSERT_TRUE(pane.wait_for("[NOTES.TXT]")) << pane.text();
    pane.keys({"M-l", "5", "0", "Enter"});
    ASSERT_TRUE(pane.wait_for("     T 50 ")) << pane.text();

    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("Enter the String to Find")) << pane.text();
    pane.type("line 99");
    ASSERT_TRUE(pane.wait_for(std::string(23, ' ') + "line 99")) << pane.text();
    EXPECT_EQ(pane.cursor_y(), 23);
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("     T 92 ")) << pane.text(); // the hit on row 8
    EXPECT_EQ(pane.row(8), "line 99");

    pane.keys({"M", "Down", "M"});
    ASSERT_TRUE(pane.wait_for("F)ile, P)rinter, S)ame File or N)othing")) << pane.text();
    EXPECT_EQ(pane.row(22), std::string(21, ' ') + "F)ile, P)rinter, S)ame File or N)othing");
    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("enter the filename")) << pane.text();
    EXPECT_EQ(pane.row(22), std::string(30, ' ') + "enter the filename");
    pane.type("out.txt");
    ASSERT_TRUE(pane.wait_for(std::string(25, ' ') + "out.txt")) << pane.text();
    EXPECT_EQ(pane.cursor_y(), 23);
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("    Keys: ")) << pane.text();
    EXPECT_EQ(dir.read("out.txt"), "line 92 \r\nline 93 \r\n");

    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
