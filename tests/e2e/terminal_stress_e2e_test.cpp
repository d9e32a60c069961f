// The real program in a real terminal under stress: sizes that change under it, signals,
// no standard input, and keys typed faster than it draws. Each test shows that the
// terminal comes back in its normal mode and that nothing stray was written to it.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

std::string line_text(int n) {
    return "line " + std::to_string(n) + ": the quick brown fox";
}

class terminal_stress_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        dir.file("notes.txt", numbered_lines(5000, "\n", ": the quick brown fox"));
    }
    std::string orvo(const std::string& args) { return std::string(ORVO_BINARY) + " " + args; }

    // What differs from the page whose top line is top in the pane's text: the 21 lines
    // and the status rows with that T, and nothing below. Empty when it is that page.
    static std::string page_mismatch(const std::string& text, int top) {
        std::vector<std::string> rows;
        for (size_t at = 0; at <= text.size();) {
            size_t end = std::min(text.find('\n', at), text.size());
            rows.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        rows.resize(std::max<size_t>(rows.size(), 25));
        for (int r = 1; r <= 21; ++r)
            if (rows[r - 1] != line_text(top + r - 1)) return "row " + std::to_string(r);
        if (rows[21].find("[NOTES.TXT]") == std::string::npos) return "row 22";
        if (rows[22].rfind("     T " + std::to_string(top) + " ", 0) != 0) return "row 23";
        if (rows[23].find(" Orvo by Kirrowenna ") == std::string::npos) return "row 24";
        for (size_t r = 24; r < rows.size(); ++r)
            if (!rows[r].empty()) return "row " + std::to_string(r + 1);
        if (text.find(term_too_small_text) != std::string::npos) return "the message";
        return "";
    }

    // The page whose top line is top, as the terminal shows it.
    static void expect_page(tmux_pane& pane, int top) {
        const std::string text = pane.text();
        EXPECT_EQ(page_mismatch(text, top), "") << text;
    }

    // The same once the program has drawn it, within a few seconds.
    static void wait_page(tmux_pane& pane, int top) {
        poll_until([&] { return page_mismatch(pane.text(), top).empty(); }, 5000);
        expect_page(pane, top);
    }

    // Quits with the key, q unless told, within timeout_ms: status 0, a cleared screen, the
    // terminal's own mode.
    static void quit_cleanly(tmux_pane& pane, const std::string& key = "q", int timeout_ms = 5000) {
        pane.keys({key});
        ASSERT_EQ(pane.wait_exit(timeout_ms), 0) << pane.text();
        for (const auto& row : pane.rows()) EXPECT_EQ(row, "");
        EXPECT_TRUE(pane.cursor_visible());
        EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
    }
};

// Only the message shows on a terminal too small for the grid, and nothing else.
void expect_only_the_message(tmux_pane& pane) {
    ASSERT_TRUE(pane.wait_for(term_too_small_text)) << pane.text();
    auto rows = pane.rows();
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], r == 0 ? term_too_small_text : "") << "row " << r + 1;
}

// A terminal too small, then another size still too small (GetParam(): wide enough but
// one row short, or tall enough but one column short), then 80 by 25. Each new size is
// drawn afresh: once the screen is blanked before the change, what shows after it is what
// the program drew for the new size. tmux holds back a resize that follows another
// closely (about a quarter of a second), so each case makes only two.
class small_terminal_e2e : public terminal_stress_e2e,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(small_terminal_e2e, shows_the_page_only_while_it_is_80_by_23_or_more) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path, 70, 20);
    expect_only_the_message(pane);
    ASSERT_TRUE(pane.blank()) << pane.text();
    pane.resize(GetParam().first, GetParam().second);
    expect_only_the_message(pane);
    pane.resize(80, 25);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    expect_page(pane, 1);
}

INSTANTIATE_TEST_SUITE_P(sizes, small_terminal_e2e,
                         ::testing::Values(std::pair{100, 22}, std::pair{79, 40}),
                         [](const auto& p) {
                             return std::to_string(p.param.first) + "_by_" +
                                    std::to_string(p.param.second);
                         });

// While the message shows, only the quit keys act: PgDn would move the page unseen and P
// would print it; the page comes back as it was.
TEST_F(terminal_stress_e2e, a_terminal_made_small_loses_the_page_and_only_the_quit_keys_act) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    expect_page(pane, 1);
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    pane.resize(79, 20); // smaller again: the page goes, keys do nothing
    expect_only_the_message(pane);
    pane.keys({"PageDown", "P", "M-l", "5", "Enter", "End"});
    ASSERT_TRUE(pane.wait_read()) << pane.unread() << " bytes unread";
    pane.resize(80, 30);
    ASSERT_TRUE(pane.wait_size(80, 30));
    wait_page(pane, 22);
    quit_cleanly(pane);
}

// A quit key quits while the message shows, and leaves a cleared screen.
TEST_F(terminal_stress_e2e, a_terminal_made_small_quits_with_a_quit_key) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.resize(50, 10);
    expect_only_the_message(pane);
    quit_cleanly(pane);
}

// The resize-window command of tmux for a size.
std::string resize_command(const int* size) {
    return "resize-window -t main -x " + std::to_string(size[0]) + " -y " + std::to_string(size[1]);
}

// Sizes that show the page, with keys among them: every key counts. The last size, 80 by
// 26, is none of the others, so that once the terminal has it tmux has made every change.
TEST_F(terminal_stress_e2e, a_burst_of_resizes_and_keys_ends_on_the_right_page) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    const int sizes[][2] = {{80, 23}, {80, 25},  {120, 40}, {81, 23},
                            {80, 24}, {200, 60}, {100, 23}};
    std::vector<std::string> commands;
    for (int i = 0; i < 60; ++i) {
        commands.push_back(resize_command(sizes[i % 7]));
        if (i % 6 == 0) commands.push_back("send-keys -t main PageDown");
    }
    commands.push_back("resize-window -t main -x 80 -y 26");
    pane.burst(commands, 2);
    ASSERT_TRUE(pane.wait_size(80, 26));
    // Ten pages on, and the title: 23 rows show the page without it.
    wait_page(pane, 211);
    quit_cleanly(pane);
}

// Sizes too small among those that show the page (where keys would do nothing): the same
// page comes back.
TEST_F(terminal_stress_e2e, a_burst_of_resizes_too_small_among_others_brings_the_page_back) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    std::string ten_pages = "send-keys -t main";
    for (int i = 0; i < 10; ++i) ten_pages += " PageDown";
    pane.tmux(ten_pages);
    ASSERT_TRUE(pane.wait_for("     T 211 ")) << pane.text();
    const int mixed[][2] = {{70, 20}, {80, 25}, {79, 25}, {80, 22}, {120, 40}, {20, 5}, {80, 23}};
    std::vector<std::string> commands;
    for (int i = 0; i < 60; ++i) commands.push_back(resize_command(mixed[i % 7]));
    commands.push_back("resize-window -t main -x 80 -y 26");
    pane.burst(commands, 2);
    ASSERT_TRUE(pane.wait_size(80, 26));
    wait_page(pane, 211);
    quit_cleanly(pane);
}

// A fatal signal ends the program with 128 + its number, the terminal in its own mode and
// the last page left on the screen as it was; Ctrl-C typed before it is only a key.
class fatal_signal_e2e : public terminal_stress_e2e, public ::testing::WithParamInterface<int> {};

TEST_P(fatal_signal_e2e, ends_with_the_terminal_restored_and_the_page_as_it_was) {
    TMUX_OR_SKIP();
    std::string pid_file = dir.path + "/pid";
    // The shell's report of a job a signal ended ("Terminated") goes to /dev/null: the
    // page is compared as the viewer left it.
    tmux_pane pane(orvo("notes.txt") + " & echo $! > " + pid_file + "; wait $! 2>/dev/null",
                   dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"C-c", "PageDown"}); // Ctrl-C is a key, not the end: PgDn is still taken
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    std::string shown = pane.text();
    int pid = read_pid(pid_file);
    ASSERT_GT(pid, 0);
    kill(pid, GetParam());
    EXPECT_EQ(pane.wait_exit(), 128 + GetParam()) << pane.text();
    EXPECT_EQ(pane.text(), shown);
    EXPECT_TRUE(pane.cursor_visible());
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
}

INSTANTIATE_TEST_SUITE_P(signals, fatal_signal_e2e,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT), [](const auto& p) {
                             switch (p.param) {
                             case SIGTERM:
                                 return std::string("term");
                             case SIGHUP:
                                 return std::string("hup");
                             case SIGINT:
                                 return std::string("int");
                             default:
                                 return std::string("quit");
                             }
                         });

TEST_F(terminal_stress_e2e, sigtstp_gives_the_terminal_back_and_sigcont_takes_it_again) {
    TMUX_OR_SKIP();
    // A shell with job control, as the user's is: the viewer runs as its job, the shell
    // takes the terminal back while the job is stopped and fg continues it.
    std::string d = dir.path;
    std::string script = "set -m\n" + orvo("notes.txt") + " &\necho $! > " + d +
                         "/pid\nfg %1 >/dev/null\nstty -g > " + d + "/stty_stopped\n: > " + d +
                         "/stopped\nwhile [ ! -e " + d +
                         "/go ]; do sleep 0.02; done\nfg %1 >/dev/null\n";
    dir.file("job.sh", script);
    tmux_pane pane("sh " + d + "/job.sh 2>/dev/null", d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    int pid = read_pid(d + "/pid");
    ASSERT_GT(pid, 0);

    kill(pid, SIGTSTP);
    ASSERT_TRUE(wait_file(d + "/stopped")) << pane.text();
    EXPECT_EQ(process_state(pid), 'T');
    EXPECT_EQ(file_text(d + "/stty_stopped"),
              pane.stty_before()); // the shell has the terminal as it was
    EXPECT_TRUE(pane.cursor_visible());
    EXPECT_EQ(pane.cursor_y(), 25); // below the page, where the shell goes on
    EXPECT_EQ(pane.row(1), line_text(22));

    std::ofstream(d + "/go").close(); // fg: the terminal back to the viewer, and SIGCONT
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 43 ")) << pane.text();
    expect_page(pane, 43);
    EXPECT_FALSE(pane.cursor_visible());
    quit_cleanly(pane);
}

// Keys come from the terminal itself, whatever standard input (and output) are: sequences
// are decoded, and a lone Esc quits at once as q does.
struct redirection {
    const char* name;
    const char* shell; // appended to the command line
    const char* quit;  // the key that ends the viewer
};
const redirection redirections[] = {
    {"stdin_closed", "<&-", "q"},
    {"stdin_null", "</dev/null", "q"},
    {"stdin_null_esc_quits", "</dev/null", "Escape"},
    // Standard output stays the terminal: to another output the files are copied to it.
    {"stdin_and_stderr_closed", "<&- 2>&-", "q"},
    {"stdin_and_stderr_null", "</dev/null 2>/dev/null", "q"},
};

class closed_stdin_e2e : public terminal_stress_e2e,
                         public ::testing::WithParamInterface<redirection> {};

TEST_P(closed_stdin_e2e, keys_come_from_the_terminal_and_it_is_restored) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt") + " " + GetParam().shell, dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.send_hex("1b5b36307e"); // ESC [ 6 0 ~, an unknown key: swallowed whole
    pane.send_hex("1b4f6b");     // ESC O k, keypad + in application mode: ruler row down
    pane.keys({"PageDown", "Down"});
    ASSERT_TRUE(pane.wait_for("     T 23 ")) << pane.text();
    expect_page(pane, 23);
    EXPECT_EQ(pane.text().find("60~"), std::string::npos);
    quit_cleanly(pane, GetParam().quit, 2000);
}

INSTANTIATE_TEST_SUITE_P(redirections, closed_stdin_e2e, ::testing::ValuesIn(redirections),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(terminal_stress_e2e, a_burst_of_500_keys_split_across_reads_is_taken_key_by_key) {
    TMUX_OR_SKIP();
    tmux_pane pane(orvo("notes.txt"), dir.path);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    // Ten keys, fifty times: Down in its CSI and SS3 forms, PgDn, Up, and an unknown
    // sequence that is swallowed whole.
    const char* ten = "1b5b42"
                      "1b4f42"
                      "1b5b42"
                      "1b4f42"
                      "1b5b42"
                      "1b4f42" // 6 Down
                      "1b5b367e"
                      "1b5b367e"    // 2 PgDn
                      "1b5b41"      // Up
                      "1b5b36307e"; // unknown
    std::string all;
    for (int i = 0; i < 50; ++i) all += ten;
    // Pieces of 7 bytes: most sequences are cut, some just after their ESC.
    std::vector<std::string> commands;
    for (size_t at = 0; at < all.size(); at += 14) {
        std::string piece;
        for (size_t i = at; i < std::min(all.size(), at + 14); i += 2)
            piece += " " + all.substr(i, 2);
        commands.push_back("send-keys -t main -H" + piece);
    }
    pane.burst(commands, 1);
    int top = 1 + 50 * (6 + 2 * 21 - 1);
    ASSERT_TRUE(pane.wait_for("     T " + std::to_string(top) + " ", 15000)) << pane.text();
    wait_page(pane, top);
    EXPECT_EQ(pane.text().find('~'), std::string::npos);
    quit_cleanly(pane);
}

} // namespace
