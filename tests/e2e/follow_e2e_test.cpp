// Lines as they come, in a real terminal: a slow producer's first line shows a moment after
// it was written, and a followed file shows each line appended to it every 50 ms soon after
// it was written; a key stops following, and a truncated file starts again.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using follow_e2e_test = orvo_test;

const std::string orvo = ORVO_BINARY;

// The sanitizers slow every step of the program several times over: there the figures only
// show that nothing waits for a page or for a second.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t slack = 3;
#else
constexpr std::int64_t slack = 1;
#endif
constexpr std::int64_t first_line_limit_ns = 150'000'000 * slack;
constexpr std::int64_t appended_line_limit_ns = 100'000'000 * slack;

std::int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The number a file holds as its first word, 0 while it has none.
std::int64_t number_in(const std::string& path) {
    std::ifstream in(path);
    std::int64_t n = 0;
    in >> n;
    return n;
}

// The shell words that wait until the file `name` (in the pane's directory) exists.
std::string until_file(const std::string& name) {
    return "while [ ! -e " + name + " ]; do sleep 0.01; done; ";
}

// A slow producer, whose lines the test lets go one at a time: the first one shows within
// 150 ms of being written, before the page is full, and the second below it as it comes,
// while the message field says the page waits and L waits for the end. The timing is
// tried again, up to three times in all, only when a try misses it.
TEST_F(follow_e2e_test, a_slow_producers_first_line_shows_within_150_ms) {
    TMUX_OR_SKIP();
    std::int64_t best = -1;
    for (int attempt = 0; attempt < 3 && (best < 0 || best >= first_line_limit_ns); ++attempt) {
        const std::string n = std::to_string(attempt);
        const std::string written = dir.path + "/written" + n;
        tmux_pane pane("{ " + until_file("go1_" + n) + "date +%s%N > " + written +
                           "; echo 'line 1'; " + until_file("go2_" + n) +
                           "echo 'line 2'; sleep 30; } | " + orvo,
                       dir.path);
        // The program waits for its first line, its page still empty.
        ASSERT_TRUE(pane.wait_for("(*Reading*)")) << pane.text();
        EXPECT_EQ(pane.row(1), "");
        std::ofstream(dir.path + "/go1_" + n).close();
        std::int64_t shown = 0;
        for (int i = 0; i < 1000 && shown == 0; ++i) {
            if (pane.row(1) == "line 1")
                shown = now_ns();
            else
                sleep_ms(2);
        }
        ASSERT_NE(shown, 0) << pane.text();
        const std::int64_t took = shown - number_in(written);
        if (best < 0 || took < best) best = took;
        EXPECT_EQ(pane.row(2), "");
        std::ofstream(dir.path + "/go2_" + n).close();
        ASSERT_TRUE(pane.wait_for("line 2", 3000)) << pane.text();
        EXPECT_EQ(pane.row(2), "line 2");
        EXPECT_NE(pane.row(23).find("(*Reading*)"), std::string::npos) << pane.row(23);
        EXPECT_EQ(pane.row(23).find(" L "), std::string::npos) << pane.row(23);
    }
    EXPECT_LT(best, first_line_limit_ns) << "the first line took " << best / 1000000 << " ms";
}

// Appends "tick 1" to "tick <count>" to path, one every 50 ms, noting in times_path the
// time just before each write as "N ns"; the child ends after the last.
pid_t start_writer(const std::string& path, const std::string& times_path, int count) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    FILE* log = std::fopen(path.c_str(), "a");
    FILE* times = std::fopen(times_path.c_str(), "w");
    for (int n = 1; log && times && n <= count; ++n) {
        if (n > 1) usleep(50'000);
        std::fprintf(times, "%d %lld\n", n, static_cast<long long>(now_ns()));
        std::fflush(times);
        std::fprintf(log, "tick %d\n", n);
        std::fflush(log);
    }
    _exit(log && times ? 0 : 1);
}

// The times noted by start_writer, by tick.
std::map<int, std::int64_t> writer_times(const std::string& times_path) {
    std::map<int, std::int64_t> times;
    std::ifstream in(times_path);
    int n;
    long long ns;
    while (in >> n >> ns) times[n] = ns;
    return times;
}

// The time from each tick written to its line on the bottom row, by tick, of the ticks
// seen there until tick `last` shows (or a few seconds have passed). A tick counts as
// shown when the capture that first saw it has returned.
std::map<int, std::int64_t> tick_delays(tmux_pane& pane, const std::string& times_path, int last) {
    std::map<int, std::int64_t> seen;
    const std::int64_t until = now_ns() + 5'000'000'000;
    while (!seen.count(last) && now_ns() < until) {
        const std::string bottom = pane.row(21);
        const std::int64_t at = now_ns();
        if (bottom.rfind("tick ", 0) == 0) seen.emplace(std::atoi(bottom.c_str() + 5), at);
        sleep_ms(2);
    }
    const std::map<int, std::int64_t> written = writer_times(times_path);
    std::map<int, std::int64_t> delays;
    for (const auto& [n, at] : seen)
        if (written.count(n)) delays[n] = at - written.at(n);
    return delays;
}

// A followed file of 30 lines: the last one on the bottom row, and following shown.
std::string followed_log(temp_dir& dir) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
    return dir.file("log.txt", text);
}

// A file appended to every 50 ms: while followed, each line shows on the bottom row within
// 100 ms of being written. A line can be missed between two looks at the pane, when the
// next one has come before a slow capture: most of them must be seen.
TEST_F(follow_e2e_test, a_followed_file_shows_each_appended_line_within_100_ms) {
    TMUX_OR_SKIP();
    const std::string log = followed_log(dir);
    const std::string times = dir.path + "/times";
    tmux_pane pane(orvo + " --follow log.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("(*Following*)")) << pane.text();
    EXPECT_EQ(pane.row(21), "line 30");
    constexpr int ticks = 7;
    const pid_t writer = start_writer(log, times, ticks);
    ASSERT_GT(writer, 0);
    const std::map<int, std::int64_t> delays = tick_delays(pane, times, ticks);
    int status = -1;
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_GE(delays.size(), 5u) << "too few lines were seen:\n" << pane.text();
    for (const auto& [n, delay] : delays)
        EXPECT_LT(delay, appended_line_limit_ns)
            << "tick " << n << " took " << delay / 1000000 << " ms";
    EXPECT_EQ(pane.row(21), "tick " + std::to_string(ticks));
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

// A key stops following and moves the page; Ctrl-F follows again, and a truncated file
// starts again from its first line.
TEST_F(follow_e2e_test, a_key_stops_following_and_a_truncated_file_starts_again) {
    TMUX_OR_SKIP();
    const std::string log = followed_log(dir);
    tmux_pane pane(orvo + " --follow log.txt", dir.path);
    ASSERT_TRUE(pane.wait_for("(*Following*)")) << pane.text();
    std::ofstream(log, std::ios::app) << "tick 1\n";
    ASSERT_TRUE(pane.wait_for("tick 1")) << pane.text();
    EXPECT_EQ(pane.row(21), "tick 1");

    // Up stops following and is taken as a command.
    pane.keys({"Up"});
    ASSERT_TRUE(pane.wait_gone("(*Following*)")) << pane.text();
    EXPECT_NE(pane.row(21), "tick 1");

    pane.keys({"C-f"});
    ASSERT_TRUE(pane.wait_for("(*Following*)")) << pane.text();
    EXPECT_EQ(pane.row(21), "tick 1");
    // The new text goes over the old and the file is then cut after it, so that the viewer
    // sees one truncation and never an empty file that grows again.
    const std::string fresh = "fresh 1\nfresh 2\n";
    const int fd = open(log.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, fresh.data(), fresh.size()), static_cast<ssize_t>(fresh.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(fresh.size())), 0);
    close(fd);
    ASSERT_TRUE(pane.wait_for("(*Restarted*)")) << pane.text();
    EXPECT_EQ(pane.row(1), "fresh 1");
    EXPECT_EQ(pane.row(2), "fresh 2");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

} // namespace
