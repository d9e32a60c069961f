// --mouse in a real terminal: mouse reporting on only while the viewer draws, the wheel's
// reports scrolling the file, and no other report doing anything. tmux tells which mouse
// modes the program in its pane has asked for.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

class mouse_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        dir.file("notes.txt", numbered_lines(100));
    }
    std::string orvo(const std::string& args) const {
        return std::string(ORVO_BINARY) + " " + args;
    }
};

// The mouse modes the pane's program has on: 1000, 1006 and any mode at all, as "1 1 1"
// while the viewer draws with --mouse and "0 0 0" when none is on.
std::string mouse_modes(tmux_pane& pane) {
    std::string s = pane.tmux(
        "display -p -t main '#{mouse_standard_flag} #{mouse_sgr_flag} #{mouse_any_flag}'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Waits until the pane's mouse modes are want (tmux takes the program's output in its
// own time); returns the modes last seen.
std::string wait_modes(tmux_pane& pane, const std::string& want) {
    std::string seen;
    poll_until([&] { return (seen = mouse_modes(pane)) == want; }, 5000);
    return seen;
}

// bytes as the hex digits send_hex takes.
std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// The reports a terminal sends for one step of the wheel over column 10, row 5.
const std::string wheel_down = hex("\x1b[<65;10;5M");
const std::string wheel_up = hex("\x1b[<64;10;5M");

TEST_F(mouse_e2e, the_wheel_scrolls_three_lines_and_reporting_is_off_for_the_shell_and_at_q) {
    TMUX_OR_SKIP();
    tmux_pane pane("env -u COMSPEC SHELL=/bin/sh PS1='$ ' " + orvo("--mouse notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    pane.send_hex(wheel_down);
    ASSERT_TRUE(pane.wait_for("     T 25 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 25");
    EXPECT_EQ(pane.row(21), "line 45");
    // A click and its release, and an X10 report whose bytes would be q q if any leaked
    // out as keys; then the wheel with Ctrl held.
    pane.send_hex(hex("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[M qq\x1b[<81;10;5M"));
    ASSERT_TRUE(pane.wait_for("     T 28 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 28");
    pane.send_hex(wheel_up);
    ASSERT_TRUE(pane.wait_for("     T 25 ")) << pane.text();

    pane.keys({"M-d"});
    ASSERT_TRUE(pane.wait_for("Type \"Exit\" to return to \"ORVO\""));
    EXPECT_EQ(wait_modes(pane, "0 0 0"), "0 0 0");
    pane.type("exit\n");
    ASSERT_TRUE(pane.wait_gone("Type \"Exit\""));
    ASSERT_TRUE(pane.wait_for("line 45")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.send_hex(wheel_down + wheel_down);
    ASSERT_TRUE(pane.wait_for("     T 31 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 31");

    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_EQ(wait_modes(pane, "0 0 0"), "0 0 0");
    EXPECT_TRUE(pane.mode_restored());
}

TEST_F(mouse_e2e, a_stop_turns_reporting_off_and_fg_turns_it_on_again) {
    TMUX_OR_SKIP();
    std::string d = dir.path;
    dir.file("job.sh", "set -m\n" + orvo("--mouse notes.txt") + "\n: > " + d +
                           "/stopped\nwhile [ ! -e " + d +
                           "/go ]; do sleep 0.02; done\nfg %1 >/dev/null\n");
    tmux_pane pane("sh " + d + "/job.sh 2>/dev/null", d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.keys({"C-z"});
    ASSERT_TRUE(wait_file(d + "/stopped")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "0 0 0"), "0 0 0");
    std::filesystem::create_directory(d + "/go");
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.send_hex(wheel_down);
    ASSERT_TRUE(pane.wait_for("     T 4 ")) << pane.text();
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_EQ(wait_modes(pane, "0 0 0"), "0 0 0");
}

// A signal that ends the viewer, from outside (SIGTERM, through the key wait) or as a fault
// (SIGSEGV, whose handler writes the bytes prepared for it), turns reporting off too.
TEST_F(mouse_e2e, a_signal_that_ends_the_viewer_turns_reporting_off) {
    TMUX_OR_SKIP();
    for (int sig : {SIGTERM, SIGSEGV}) {
        std::string pid_file = dir.path + "/pid" + std::to_string(sig);
        tmux_pane pane("ulimit -c 0; " + orvo("--mouse notes.txt") + " & echo $! > " + pid_file +
                           "; wait $!",
                       dir.path);
        ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
        EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1") << sig;
        int pid = std::atoi(dir.read("pid" + std::to_string(sig)).value_or("0").c_str());
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        EXPECT_EQ(pane.wait_exit(), 128 + sig);
        EXPECT_EQ(wait_modes(pane, "0 0 0"), "0 0 0") << sig;
        EXPECT_TRUE(pane.mode_restored()) << sig;
    }
}

// The send-keys command of a burst that sends bytes.
std::string send_bytes(const std::string& bytes) {
    std::string command = "send-keys -t main -H";
    char two[6];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, " %02x", c);
        command += two;
    }
    return command;
}

// A wheel report, then one split after ESC [ < 65 ; 1 with a pause of GetParam() ms in
// between, as a report may come over ssh. Each case has a pane of its own, so that the
// pauses of the cases pass side by side.
class split_report_e2e : public mouse_e2e, public ::testing::WithParamInterface<int> {
  protected:
    const std::vector<std::string> split = {send_bytes("\x1b[<65;10;5M\x1b[<65;1"),
                                            send_bytes("0;5M")};
};

// On the page: two steps of the wheel (no M for mark mode).
TEST_P(split_report_e2e, is_one_step_of_the_wheel_on_the_page) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("--mouse notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.burst(split, GetParam());
    ASSERT_TRUE(pane.wait_for("     T 7 ")) << pane.text();
    EXPECT_EQ(pane.row(1), "line 7");
    EXPECT_EQ(pane.cell(1, 1).bg, 4) << "marked"; // the text colours, not mark mode's
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
}

// In a prompt: nothing typed.
TEST_P(split_report_e2e, types_nothing_in_a_prompt) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("--mouse notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("Enter the String to Find")) << pane.text();
    pane.burst(split, GetParam());
    pane.type("line 90\r");
    ASSERT_TRUE(pane.wait_for("line 90")) << pane.text();
    EXPECT_EQ(pane.row(8), "line 90") << pane.text();
    EXPECT_EQ(pane.text().find("0;5M"), std::string::npos) << pane.text();
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
}

INSTANTIATE_TEST_SUITE_P(pauses, split_report_e2e, ::testing::Values(50, 300),
                         [](const auto& p) { return std::to_string(p.param) + "_ms"; });

// A piece of a report that never ends is dropped once the wait for the rest of a sequence
// is over (half a second), and nothing typed either. The test waits 700 ms: the drop cannot
// be seen sooner.
TEST_F(mouse_e2e, a_report_that_never_ends_types_nothing_in_a_prompt) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("--mouse notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    EXPECT_EQ(wait_modes(pane, "1 1 1"), "1 1 1");
    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("Enter the String to Find")) << pane.text();
    pane.burst({send_bytes("\x1b[<65;1")});
    sleep_ms(700);
    pane.type("line 90\r");
    ASSERT_TRUE(pane.wait_for("line 90")) << pane.text();
    EXPECT_EQ(pane.row(8), "line 90") << pane.text();
    EXPECT_EQ(pane.text().find("65;1"), std::string::npos) << pane.text();
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
}

// Without --mouse the terminal is never asked for reports, so it keeps the mouse for
// itself (selecting text, its scrollback).
TEST_F(mouse_e2e, without_the_option_no_mouse_mode_is_turned_on) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"Down"});
    ASSERT_TRUE(pane.wait_for("     T 2 ")) << pane.text();
    EXPECT_EQ(mouse_modes(pane), "0 0 0");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
}

} // namespace
