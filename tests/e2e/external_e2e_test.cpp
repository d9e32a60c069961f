// The shell and the editor in a real terminal: the child gets the terminal in its normal
// mode, and the viewer takes it back in raw mode with the page redrawn.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using external_e2e_test = orvo_test;

TEST_F(external_e2e_test, alt_d_gives_a_working_shell_and_exit_comes_back_to_the_page) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    tmux_pane pane("env -u COMSPEC SHELL=/bin/sh PS1='$ ' " + std::string(ORVO_BINARY) +
                       " notes.txt",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("line 42"));
    pane.keys({"M-d"});
    ASSERT_TRUE(pane.wait_for("Type \"Exit\" to return to \"ORVO\""));
    EXPECT_EQ(pane.row(12).substr(24), " Type \"Exit\" to return to \"ORVO\" $");
    pane.type("stty -g > shell.stty; echo typed in the shell\n");
    ASSERT_TRUE(pane.wait_for("typed in the shell"));
    pane.type("exit\n");
    ASSERT_TRUE(pane.wait_gone("typed in the shell"));
    ASSERT_TRUE(pane.wait_for("line 22"));
    EXPECT_EQ(pane.row(1), "line 22");
    EXPECT_EQ(pane.row(21), "line 42");
    pane.keys({"PageDown"}); // no Enter needed: the viewer is in raw mode again
    ASSERT_TRUE(pane.wait_for("line 63"));
    EXPECT_EQ(pane.row(1), "line 43");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
    EXPECT_EQ(file_text(dir.path + "/shell.stty"), pane.stty_before());
}

TEST_F(external_e2e_test, alt_e_runs_q_then_pauses_and_shows_the_file_again) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    mkdir((dir.path + "/bin").c_str(), 0755);
    std::string q = dir.file("bin/Q", "#!/bin/sh\n"
                                      "printf '%s|%s\\n' \"$1\" \"$2\" > q.args\n"
                                      "stty -g > q.stty\n"
                                      "printf 'edited %s\\n' 1 2 3 4 5 > \"$1\"\n");
    chmod(q.c_str(), 0755);
    tmux_pane pane("PATH=" + dir.path + "/bin:/usr/bin:/bin " + std::string(ORVO_BINARY) +
                       " notes.txt",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"M-e"});
    ASSERT_TRUE(pane.wait_for("Press any key to continue . . ."));
    EXPECT_EQ(file_text(dir.path + "/q.args"), "notes.txt|-N1\n");
    EXPECT_EQ(file_text(dir.path + "/q.stty"), pane.stty_before());
    pane.keys({"x"});
    ASSERT_TRUE(pane.wait_for("edited 2"));
    EXPECT_EQ(pane.row(1), "edited 2");
    EXPECT_TRUE(pane.wait_gone("Press any key"));
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// Started with its standard input and error closed, the viewer still hands the shell the
// terminal on all three: none of its own files (the terminal, the viewed file) lands on 0
// or 2.
TEST_F(external_e2e_test,
       a_shell_gets_the_terminal_even_when_the_viewer_had_closed_standard_streams) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    std::string shell =
        dir.file("shell.sh", "#!/bin/sh\n"
                             "exec 3> fds\n"
                             "for fd in 0 1 2; do\n"
                             "  if [ -t $fd ]; then echo tty >&3; else echo no >&3; fi\n"
                             "done\n");
    chmod(shell.c_str(), 0755);
    tmux_pane pane("env -u COMSPEC SHELL=" + shell + " " + std::string(ORVO_BINARY) +
                       " notes.txt <&- 2>&-",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"M-d"});
    ASSERT_TRUE(pane.wait_for("line 2")) << pane.text();
    EXPECT_EQ(file_text(dir.path + "/fds"), "tty\ntty\ntty\n");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
