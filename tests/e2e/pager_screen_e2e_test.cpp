// Orvo as a pager that leaves the shell's screen as it was: -F prints an input that fits
// the first page and ends at once, the terminal untouched; --alt-screen views on the
// alternate screen and gives the shell's lines back on every way out, and runs the shell
// of Alt-D and the editor on the shell's screen.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

using pager_screen_e2e_test = orvo_test;

const std::string orvo = ORVO_BINARY;

// Whether the pane shows the terminal's alternate screen.
bool alternate_on(tmux_pane& pane) {
    return pane.tmux("display -p -t main '#{alternate_on}'") == "1\n";
}

// The pane's rows up to its last one that shows anything.
std::vector<std::string> rows_shown(tmux_pane& pane) {
    std::vector<std::string> rows = pane.rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

struct short_case {
    const char* name;
    std::string producer;             // what writes the input
    std::vector<std::string> printed; // the rows it leaves between "before" and "after 0"
    bool viewed;                      // it does not fit: the viewer shows it instead
};

void PrintTo(const short_case& c, std::ostream* os) {
    *os << c.name;
}

class one_screen : public pager_screen_e2e_test,
                   public ::testing::WithParamInterface<short_case> {};

// What fits is written below the shell's lines and the shell goes on at once, the terminal
// neither cleared nor switched to another mode or screen; what does not is viewed.
TEST_P(one_screen, prints_a_short_input_below_the_shell_and_views_a_longer_one) {
    TMUX_OR_SKIP();
    const short_case& c = GetParam();
    tmux_pane pane("echo before; " + c.producer + " | " + orvo + " -F; echo \"after $?\"",
                   dir.path);
    if (c.viewed) {
        ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna")) << pane.text();
        EXPECT_NE(pane.row(1), "before"); // the viewer's screen
        pane.keys({"q"});
    }
    ASSERT_TRUE(pane.wait_for("after 0")) << pane.text();
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
    EXPECT_FALSE(alternate_on(pane));
    if (c.viewed) return;
    std::vector<std::string> want = {"before"};
    want.insert(want.end(), c.printed.begin(), c.printed.end());
    want.push_back("after 0");
    EXPECT_EQ(rows_shown(pane), want);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, one_screen,
    ::testing::Values(short_case{"two_lines", "printf 'a\\nb\\n'", {"a", "b"}, false},
                      short_case{"empty", "true", {}, false},
                      short_case{"slow", "(echo a; sleep 0.3; echo b)", {"a", "b"}, false},
                      short_case{"hostile",
                                 "printf 'x\\033[2Jy\\033]0;t\\007\\n'",
                                 {"x\u2190[2Jy\u2190]0;t"},
                                 false},
                      short_case{"twenty_two_lines", "seq 22", {}, true},
                      short_case{"a_line_of_80", "printf '%080d\\n' 0", {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Runs a shell command in the directory; false when it fails.
bool shell(const std::string& command, const std::string& cwd) {
    return std::system(("cd '" + cwd + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// GIT_PAGER='orvo -F --alt-screen': git branch prints its branch and returns.
TEST_F(pager_screen_e2e_test, git_branch_with_one_screen_prints_and_returns) {
    TMUX_OR_SKIP();
    if (std::system("command -v git >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git";
    std::filesystem::create_directory(dir.path + "/repo");
    ASSERT_TRUE(shell("git init -q -b trunk && git -c user.name=t -c user.email=t@t commit -q "
                      "--allow-empty -m first",
                      dir.path + "/repo"));
    tmux_pane pane("echo before; HOME=" + dir.path + " GIT_PAGER='" + orvo +
                       " -F --alt-screen' git -c pager.branch=true branch; echo \"after $?\"",
                   dir.path + "/repo");
    ASSERT_TRUE(pane.wait_for("after 0")) << pane.text();
    EXPECT_EQ(rows_shown(pane), (std::vector<std::string>{"before", "* trunk", "after 0"}));
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// A quit key gives the shell's screen back as it was, the cursor below its lines.
TEST_F(pager_screen_e2e_test, alt_screen_gives_the_shells_lines_back) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    tmux_pane pane("echo shell line 1; echo shell line 2; " + orvo +
                       " --alt-screen notes.txt; echo \"after $?\"",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    EXPECT_TRUE(alternate_on(pane));
    EXPECT_EQ(pane.row(1), "line 1");
    pane.keys({"PageDown", "q"});
    ASSERT_TRUE(pane.wait_for("after 0")) << pane.text();
    EXPECT_EQ(rows_shown(pane),
              (std::vector<std::string>{"shell line 1", "shell line 2", "after 0"}));
    EXPECT_FALSE(alternate_on(pane));
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// SIGTERM ends the viewer with the shell's screen back, as a quit key does.
TEST_F(pager_screen_e2e_test, alt_screen_gives_the_shells_lines_back_after_sigterm) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    tmux_pane pane("echo shell line 1; " + orvo + " --alt-screen notes.txt & echo $! > pid; " +
                       "wait $! 2>/dev/null; echo \"after $?\"",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    EXPECT_TRUE(alternate_on(pane));
    int pid = read_pid(dir.path + "/pid");
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(pane.wait_for("after 143")) << pane.text();
    EXPECT_EQ(rows_shown(pane), (std::vector<std::string>{"shell line 1", "after 143"}));
    EXPECT_FALSE(alternate_on(pane));
    EXPECT_TRUE(pane.mode_restored());
}

// F10 keeps the page: once the shell's screen is back, the page's lines are written below
// its lines.
TEST_F(pager_screen_e2e_test, f10_with_alt_screen_writes_the_page_below_the_shells_lines) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    tmux_pane pane("echo before; " + orvo + " --alt-screen notes.txt; echo \"after $?\"", dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"Down", "F10"});
    ASSERT_TRUE(pane.wait_for("after 0")) << pane.text();
    std::vector<std::string> want = {"before"};
    for (int n = 2; n <= 22; ++n) want.push_back("line " + std::to_string(n));
    want.push_back("after 0");
    EXPECT_EQ(rows_shown(pane), want);
    EXPECT_FALSE(alternate_on(pane));
    EXPECT_TRUE(pane.mode_restored());
}

// Alt-D's shell runs on the shell's screen, below its lines and the way back; the viewer
// comes back on the alternate screen with its page.
TEST_F(pager_screen_e2e_test, alt_d_runs_the_shell_on_the_shells_screen) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    tmux_pane pane("echo shell line 1; env -u COMSPEC SHELL=/bin/sh PS1='$ ' " + orvo +
                       " --alt-screen notes.txt; echo \"after $?\"",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("line 42"));
    pane.keys({"M-d"});
    ASSERT_TRUE(pane.wait_for("Type \"Exit\" to return to \"ORVO\"")) << pane.text();
    EXPECT_FALSE(alternate_on(pane));
    EXPECT_EQ(pane.row(1), "shell line 1");
    EXPECT_EQ(pane.row(2), std::string(24, ' ') + " Type \"Exit\" to return to \"ORVO\"");
    pane.type("echo typed in the shell\n");
    ASSERT_TRUE(pane.wait_for("typed in the shell"));
    pane.type("exit\n");
    ASSERT_TRUE(pane.wait_for("line 22"));
    EXPECT_TRUE(alternate_on(pane));
    EXPECT_EQ(pane.row(1), "line 22");
    pane.keys({"q"});
    ASSERT_TRUE(pane.wait_for("after 0")) << pane.text();
    std::vector<std::string> rows = rows_shown(pane);
    ASSERT_GE(rows.size(), 3u) << pane.text();
    EXPECT_EQ(rows.front(), "shell line 1");
    EXPECT_EQ(rows[rows.size() - 2], "$ exit");
    EXPECT_EQ(rows.back(), "after 0");
    EXPECT_TRUE(pane.mode_restored());
}

// The editor too runs on the shell's screen; Q's pause and the page are the viewer's again.
TEST_F(pager_screen_e2e_test, alt_e_runs_the_editor_on_the_shells_screen) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    mkdir((dir.path + "/bin").c_str(), 0755);
    std::string q = dir.file("bin/Q", "#!/bin/sh\necho in the editor\nread x\n");
    chmod(q.c_str(), 0755);
    tmux_pane pane("echo shell line 1; PATH=" + dir.path + "/bin:/usr/bin:/bin " + orvo +
                       " --alt-screen notes.txt",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"M-e"});
    ASSERT_TRUE(pane.wait_for("in the editor")) << pane.text();
    EXPECT_FALSE(alternate_on(pane));
    EXPECT_EQ(rows_shown(pane), (std::vector<std::string>{"shell line 1", "in the editor"}));
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("Press any key to continue . . ."));
    EXPECT_TRUE(alternate_on(pane));
    pane.keys({"x"});
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_EQ(rows_shown(pane), (std::vector<std::string>{"shell line 1", "in the editor"}));
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
