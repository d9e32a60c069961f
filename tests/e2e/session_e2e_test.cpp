// The real program in an ordinary Linux session: a terminal of 80 by 24, Ctrl-Z and fg
// under a shell with job control, and a session without a controlling terminal.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

class session_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        dir.file("notes.txt", numbered_lines(300, "\n"));
    }
    std::string orvo(const std::string& args) const {
        return std::string(ORVO_BINARY) + " " + args;
    }
};

// Rows 1 to 24 of the grid: the 21 lines from top on, the status rows and the title rule.
void expect_page_at_24_rows(tmux_pane& pane, int top) {
    auto rows = pane.rows();
    ASSERT_EQ(rows.size(), 24u) << pane.text();
    for (int r = 1; r <= 21; ++r)
        EXPECT_EQ(rows[r - 1], "line " + std::to_string(top + r - 1)) << "row " << r;
    EXPECT_NE(rows[21].find("[NOTES.TXT]"), std::string::npos) << rows[21];
    EXPECT_EQ(rows[22].rfind("     T " + std::to_string(top) + " ", 0), 0u) << rows[22];
    EXPECT_NE(rows[23].find(" Orvo by Kirrowenna "), std::string::npos) << rows[23];
}

TEST_F(session_e2e, a_terminal_of_24_rows_shows_the_first_24_rows_of_the_screen) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path, 80, 24);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    expect_page_at_24_rows(pane, 1);
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    expect_page_at_24_rows(pane, 22);

    pane.keys({"F1"}); // the help page, its last line on row 24
    ASSERT_TRUE(pane.wait_for("[Press Any Key]")) << pane.text();
    EXPECT_NE(pane.row(24).find("[Press Any Key]"), std::string::npos) << pane.text();
    pane.keys({"x"});
    ASSERT_TRUE(pane.wait_gone("[Press Any Key]")) << pane.text();
    expect_page_at_24_rows(pane, 22);

    pane.keys({"M-l"}); // the prompt on rows 23 and 24, the cursor in its field
    ASSERT_TRUE(pane.wait_for("Go to What Line Number?")) << pane.text();
    EXPECT_EQ(pane.cursor_y(), 24);
    pane.type("150\r");
    ASSERT_TRUE(pane.wait_for("     T 150 ")) << pane.text();
    expect_page_at_24_rows(pane, 150);

    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
    for (const auto& row : pane.rows()) EXPECT_EQ(row, "");
    EXPECT_TRUE(pane.mode_restored());
}

// F10 keeps the page whole; what the shell writes next goes on the row under the status
// rows, the last one of the terminal.
TEST_F(session_e2e, f10_at_24_rows_keeps_the_page_and_the_shell_goes_on_below_it) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt") + "; printf 'AFTER'", dir.path, 80, 24);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"F10"});
    ASSERT_TRUE(pane.wait_for("AFTER")) << pane.text();
    auto rows = pane.rows();
    ASSERT_EQ(rows.size(), 24u);
    for (int r = 1; r <= 21; ++r) EXPECT_EQ(rows[r - 1], "line " + std::to_string(r)) << r;
    EXPECT_EQ(rows[21], "");
    EXPECT_EQ(rows[22], "");
    EXPECT_EQ(rows[23], "AFTER");
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// Ctrl-Z stops the viewer as it stops any job: the shell gets the terminal in its own mode,
// and fg brings the viewer back on its page, redrawn.
TEST_F(session_e2e, ctrl_z_suspends_the_job_and_fg_continues_it) {
    TMUX_OR_SKIP();
    std::string d = dir.path;
    dir.file("job.sh", "set -m\n" + orvo("notes.txt") + "\nstty -g > " + d + "/stty_stopped\n: > " +
                           d + "/stopped\nwhile [ ! -e " + d +
                           "/go ]; do sleep 0.02; done\nfg %1 >/dev/null\n");
    tmux_pane pane("sh " + d + "/job.sh 2>/dev/null", d, 80, 24);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    pane.keys({"C-z"});
    ASSERT_TRUE(wait_file(d + "/stopped")) << pane.text();
    EXPECT_EQ(dir.read("stty_stopped"), pane.stty_before());
    EXPECT_TRUE(pane.cursor_visible());

    std::filesystem::create_directory(d + "/go");
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 43 ")) << pane.text();
    expect_page_at_24_rows(pane, 43);
    pane.keys({"C-c"}); // a key, not a signal: nothing happens
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 64 ")) << pane.text();
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_TRUE(pane.mode_restored());
}

// In a session without a controlling terminal, the terminal that standard input and output
// both are serves instead.
TEST_F(session_e2e, without_a_controlling_terminal_stdin_and_stdout_serve) {
    TMUX_OR_SKIP();
    tmux_pane pane("setsid -w " + orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
