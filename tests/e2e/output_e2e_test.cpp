// Marking lines in a real terminal and sending them to a new file; outputs that do not
// read, which a key and a signal still get the program out of.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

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

    EXPECT_EQ(dir.read("out.txt"), "line 1\r\nline 2\r\nline 3\r\n");
}

// --- Outputs that do not read -------------------------------------------------------------

struct stalled_case {
    const char* name;
    int lines;                      // of the file, 200 characters each
    std::vector<std::string> start; // the keys that begin the output, from the second page
    const char* file;               // the name then typed at F)ile, or nullptr
    std::string after_key;          // the status row's T once Down has acted after the key
};

const std::vector<std::string> mark_many = [] {
    std::vector<std::string> k{"m"};
    for (int i = 0; i < 40; ++i) k.push_back("PageDown");
    return k;
}();

std::vector<std::string> with(std::vector<std::string> k, const std::vector<std::string>& more) {
    k.insert(k.end(), more.begin(), more.end());
    return k;
}

const stalled_case stalled_cases[] = {
    // Printing stops, and the first page comes back; the wait is in a write.
    {"print_a_large_file", 2000, {"P"}, nullptr, "     T 2 "},
    // All of it is in the pipe: the wait is for the spooler to end.
    {"print_a_small_file", 50, {"P"}, nullptr, "     T 2 "},
    // The page after the marked line comes back.
    {"marked_line_to_the_printer", 50, {"m", "m", "P"}, nullptr, "     T 24 "},
    {"marked_lines_to_a_fifo", 2000, with(mark_many, {"m", "f"}), "fifo", "     T 864 "},
};

class stalled_output_e2e : public orvo_test, public ::testing::WithParamInterface<stalled_case> {
  protected:
    void TearDown() override {
        std::ifstream pids(dir.path + "/lp.pids");
        for (pid_t pid = 0; pids >> pid;) kill(pid, SIGKILL);
        if (reader >= 0) close(reader);
        orvo_test::TearDown();
    }
    int reader = -1; // of the FIFO, never read
};

// The keys that begin the output, typed by one tmux command as a fast typist's come, and
// the file's name where the case has one.
void start_output(tmux_pane& pane, const stalled_case& c) {
    std::string send = "send-keys -t main";
    for (const std::string& key : c.start) send += " " + key;
    pane.tmux(send);
    if (c.file) {
        pane.type(c.file);
        pane.keys({"Enter"});
    }
}

TEST_P(stalled_output_e2e, a_key_then_sigterm_each_act_within_a_second) {
    TMUX_OR_SKIP();
    const stalled_case& c = GetParam();
    std::string d = dir.path;
    std::filesystem::create_directory(d + "/bin");
    std::string lp =
        dir.file("bin/lp", "#!/bin/sh\necho $$ >> " + d + "/lp.pids\nexec sleep 1000\n");
    chmod(lp.c_str(), 0755);
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    reader = open((d + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    dir.file("big.txt", long_lines(c.lines, 200, "\n"));
    tmux_pane pane("echo $$ > " + d + "/pid; PATH=" + d + "/bin:/usr/bin:/bin exec " + ORVO_BINARY +
                       " big.txt",
                   d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"PageDown"});
    ASSERT_TRUE(pane.wait_for("     T 22 ")) << pane.text();
    int pid = read_pid(d + "/pid");
    ASSERT_GT(pid, 0);

    // Once its keys are typed, the viewer has begun the output when it has written more,
    // and is stuck in it when it then sleeps writing nothing.
    long before = wait_stalled(pid);
    start_output(pane, c);
    ASSERT_GT(wait_stalled(pid, before), before) << pane.text();
    pane.keys({"Down"});
    EXPECT_TRUE(pane.wait_for(c.after_key, 1000)) << pane.text();

    before = wait_stalled(pid);
    start_output(pane, c);
    ASSERT_GT(wait_stalled(pid, before), before) << pane.text();
    kill(pid, SIGTERM);
    EXPECT_EQ(pane.wait_exit(1000), 128 + SIGTERM) << pane.text();
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
    EXPECT_TRUE(pane.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(outputs, stalled_output_e2e, ::testing::ValuesIn(stalled_cases),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
