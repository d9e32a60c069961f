// The real program in a real xterm, as installed (Alt sets the eighth bit), on a private
// Xvfb display, with keys typed by xdotool as a person types them: X key events that
// xterm turns into the bytes it sends. The screen is read back from xterm itself: its
// print-immediate action, bound to F12 for the test, writes what the window shows to a
// file. Skipped where Xvfb, xterm or xdotool is missing or no X server can start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool x_tools_installed() {
    return std::system("{ command -v Xvfb && command -v xterm && command -v xdotool; } "
                       ">/dev/null 2>&1") == 0;
}

// Starts args[0] with args, standard output and error to /dev/null, the environment
// variables env ({name, value} pairs) set, and keep_fd (when not -1) as its descriptor 3.
// Returns the pid, -1 on failure.
pid_t start(const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env, int keep_fd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (keep_fd >= 0) dup2(keep_fd, 3);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Whether process pid has the file at path open.
bool holds_open(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(fd.path(), ec) == path) return true;
    return false;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A private X server: Xvfb picks a free display number itself (-displayfd) and writes it
// once it takes clients.
struct x_server {
    pid_t pid = -1;
    std::string display; // ":N", empty when no server could start

    x_server() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = start({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    {}, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto end = steady_clock::now() + milliseconds(10000);
        char c = 0;
        while (pid > 0 && steady_clock::now() < end && poll(&p, 1, 100) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (c == '\n' && !number.empty()) display = ":" + number;
    }
    ~x_server() { stop(pid); }
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;
};

// An 80x25 xterm running the viewer on notes.txt twice, with the first two bytes typed
// between the two runs kept: the script it runs writes its window and its tty first,
// then each run's exit status.
class xterm_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        if (!x_tools_installed()) GTEST_SKIP() << "Xvfb, xterm or xdotool is not installed";
        if (x.display.empty()) GTEST_SKIP() << "no X server could start (Xvfb)";
        std::string text;
        for (int n = 1; n <= 100; ++n) text += "line " + std::to_string(n) + "\n";
        dir.file("notes.txt", text);
        std::string d = dir.path;
        // Each file is written under another name and then renamed: once it is there, it
        // is whole.
        std::string orvo = std::string(ORVO_BINARY) + " notes.txt\n";
        dir.file("run.sh", "echo \"$WINDOWID\" > w.tmp && mv w.tmp window\n"
                           "tty > t.tmp && mv t.tmp tty\n" +
                               orvo +
                               "echo $? > s.tmp && mv s.tmp status1\n"
                               "stty raw -echo && : > raw\n"
                               "dd bs=1 count=2 of=b.tmp 2>/dev/null && mv b.tmp between\n"
                               "stty sane\n" +
                               orvo +
                               "echo $? > s.tmp && mv s.tmp status2\n"
                               "exec sleep 1000\n");
        term = start({"xterm", "-geometry", "80x25+0+0", "-xrm",
                      "XTerm*printFileImmediate: " + d + "/screen", "-xrm",
                      "XTerm*printOptsImmediate: 1", "-xrm",
                      "XTerm*VT100.translations: #override <Key>F12: print-immediate()", "-e", "sh",
                      "-c", "cd \"$0\" && . ./run.sh", d},
                     {{"DISPLAY", x.display}, {"LC_ALL", "C.UTF-8"}});
        ASSERT_TRUE(poll_until([&] { return fs::exists(d + "/window"); }, 10000))
            << "xterm did not start";
        window = file_text(d + "/window");
        window.erase(window.find_last_not_of("\n") + 1);
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    }
    void TearDown() override {
        stop(term);
        orvo_test::TearDown();
    }

    // Runs xdotool on the private display with these arguments, itself and not through a
    // shell; returns its exit status, -1 when it had not ended within 10 s.
    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        pid_t pid = start(args, {{"DISPLAY", x.display}});
        if (pid < 0) return -1;
        int status = 0;
        if (!poll_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000, 1)) {
            stop(pid);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Types keys by their X names ("alt+l", "KP_Up", "Next", "4"), separated by blanks, in
    // one xdotool call. X delivers the events in order, so no pause between them is needed.
    int type_keys(const std::string& names) {
        std::vector<std::string> args{"key", "--delay", "1"};
        std::stringstream s(names);
        for (std::string name; s >> name;) args.push_back(name);
        return xdotool(args);
    }
    void keys(const std::string& names) { ASSERT_EQ(type_keys(names), 0); }

    // The rows xterm shows, from its print-immediate file; empty when none was written.
    std::vector<std::string> screen() {
        for (const auto& f : fs::directory_iterator(dir.path))
            if (f.path().filename().string().starts_with("screen")) fs::remove(f.path());
        if (type_keys("F12") != 0) return {};
        std::string printed;
        poll_until(
            [&] {
                for (const auto& f : fs::directory_iterator(dir.path))
                    if (f.path().filename().string().starts_with("screen"))
                        printed = f.path().string();
                return !printed.empty();
            },
            2000, 5);
        // Written whole once xterm has closed it.
        poll_until([&] { return !holds_open(term, printed); }, 1000, 2);
        std::vector<std::string> rows;
        std::stringstream s(printed.empty() ? "" : file_text(printed));
        for (std::string row; std::getline(s, row);) rows.push_back(row);
        return rows;
    }
    // Waits until row n (1-based) of the screen holds text (from its first column with
    // at_start); false after timeout_ms. The screen last read is kept in shown.
    bool row_shows(int n, const std::string& text, bool at_start = false, int timeout_ms = 5000) {
        return poll_until(
            [&] {
                shown = screen();
                std::string row = shown.size() >= static_cast<size_t>(n) ? shown[n - 1] : "";
                size_t at = row.find(text);
                return at_start ? at == 0 : at != std::string::npos;
            },
            timeout_ms, 5);
    }
    // The screen last read, for the messages of failed checks.
    std::string last_screen() const {
        std::string all;
        for (const std::string& row : shown) all += row + "\n";
        return all;
    }
    // Waits for a file of the script, and returns what it holds.
    std::string file_of_script(const std::string& name) {
        std::string path = dir.path + "/" + name;
        poll_until([&] { return fs::exists(path); }, 5000, 2);
        return file_text(path);
    }

    x_server x;
    pid_t term = -1;
    std::string window;
    std::vector<std::string> shown;
};

constexpr const char* ruler_start = "\u2514\u2534\u2534\u2534\u2191"; // the glyphs C0 C1 C1 C1 18

TEST_F(xterm_e2e, alt_keys_the_keypad_and_pgdn_as_xterm_sends_them) {
    ASSERT_TRUE(row_shows(24, " Orvo by Kirrowenna ")) << last_screen();

    // Alt with ESC, as the viewer asks xterm to send it.
    keys("alt+l 4 0 Return");
    EXPECT_TRUE(row_shows(23, " T 40 ")) << last_screen();
    keys("KP_Up"); // NumLock is off
    EXPECT_TRUE(row_shows(23, " T 39 ")) << last_screen();
    keys("Next");
    EXPECT_TRUE(row_shows(23, " T 60 ")) << last_screen();
    keys("alt+r");
    EXPECT_TRUE(row_shows(10, ruler_start, true)) << last_screen();
    keys("q");
    EXPECT_EQ(file_of_script("status1"), "0\n");
}

// Once the viewer has ended, xterm's own setting is back; and where the terminal goes on
// setting the eighth bit, the Alt keys act all the same.
TEST_F(xterm_e2e, alt_is_xterm_s_own_again_after_and_its_eighth_bit_form_acts_too) {
    ASSERT_TRUE(row_shows(24, " Orvo by Kirrowenna ")) << last_screen();
    keys("q");
    EXPECT_EQ(file_of_script("status1"), "0\n");

    // xterm's own setting is back: Alt-L sets the eighth bit again.
    ASSERT_TRUE(poll_until([&] { return fs::exists(dir.path + "/raw"); }, 5000, 2));
    keys("alt+l");
    EXPECT_EQ(file_of_script("between"), "\xC3\xAC");

    // Where the terminal goes on setting the eighth bit (here told to behind the viewer's
    // back), Alt-L and Alt-R arrive as U+00EC and U+00F2 and act all the same.
    ASSERT_TRUE(row_shows(24, " Orvo by Kirrowenna ")) << last_screen();
    std::string tty = file_of_script("tty");
    tty.erase(tty.find_last_not_of("\n") + 1);
    int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0) << tty;
    const std::string eighth_bit = "\x1b[?1036l";
    EXPECT_EQ(write(fd, eighth_bit.data(), eighth_bit.size()),
              static_cast<ssize_t>(eighth_bit.size()));
    close(fd);
    keys("alt+l 3 0 Return");
    EXPECT_TRUE(row_shows(23, " T 30 ")) << last_screen();
    keys("alt+r");
    EXPECT_TRUE(row_shows(10, ruler_start, true)) << last_screen();
    keys("q");
    EXPECT_EQ(file_of_script("status2"), "0\n");
}

} // namespace
