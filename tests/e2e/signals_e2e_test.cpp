// The real program and the signals that end a process: whichever one comes, the terminal
// is restored first (its mode, no scroll region, default colours, the cursor shown on the
// row below the page) and the process then ends by that same signal, also when the
// terminal has stopped reading. Child programs get none of the viewer's signal set-up or
// of its non-blocking terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdint>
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

using clock_type = std::chrono::steady_clock;

// The fields of /proc/pid/stat after the command name, from the state on (field 3).
std::vector<std::string> stat_fields(int pid) {
    std::string all = file_text("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = all.rfind(')');
    std::vector<std::string> fields;
    if (paren == std::string::npos) return fields;
    std::istringstream rest(all.substr(paren + 1));
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

// How a process that has ended but is not yet waited for ended, as waitpid reports it (the
// exit_code field of /proc/pid/stat); -1 when it has not ended within timeout_ms.
int zombie_status(int pid, int timeout_ms = 3000) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        std::vector<std::string> f = stat_fields(pid);
        if (f.size() >= 50 && f[0] == "Z") return std::stoi(f[49]);
        sleep_ms(10);
    }
    return -1;
}

std::string describe(int status) {
    if (status < 0) return "still running";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

struct named_signal {
    const char* name;
    int sig;
};

std::string signal_name(const ::testing::TestParamInfo<named_signal>& p) {
    return p.param.name;
}

// Waits until a shell stand-in has written `ran` and the viewer has the terminal back: the
// page is redrawn over the line shown before the shell started.
bool wait_back_from_shell(tmux_pane& pane, const std::string& ran) {
    return wait_file(ran) && pane.wait_gone("Type \"Exit\" to return");
}

class signals_e2e : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        dir.file("notes.txt", numbered_lines(5000, "\n", ": the quick brown fox"));
    }
    std::string orvo(const std::string& args) { return std::string(ORVO_BINARY) + " " + args; }
};

// --- Every signal that ends a process -----------------------------------------------------

// The asynchronous ones only set a flag the key wait sees; the faults restore the terminal
// from their handler, here sent with kill() while the viewer waits for a key.
const named_signal ending_signals[] = {
    {"term", SIGTERM},   {"hup", SIGHUP},           {"int", SIGINT},
    {"quit", SIGQUIT},   {"usr1", SIGUSR1},         {"usr2", SIGUSR2},
    {"alrm", SIGALRM},   {"vtalrm", SIGVTALRM},     {"prof", SIGPROF},
    {"xcpu", SIGXCPU},   {"xfsz", SIGXFSZ},         {"pipe", SIGPIPE},
    {"io", SIGIO},       {"pwr", SIGPWR},           {"stkflt", SIGSTKFLT},
    {"rtmin", SIGRTMIN}, {"rtmin_5", SIGRTMIN + 5}, {"rtmax", SIGRTMAX},
    {"segv", SIGSEGV},   {"bus", SIGBUS},           {"fpe", SIGFPE},
    {"ill", SIGILL},     {"abrt", SIGABRT},         {"trap", SIGTRAP},
    {"sys", SIGSYS},
};

class ending_signal_e2e : public signals_e2e, public ::testing::WithParamInterface<named_signal> {};

TEST_P(ending_signal_e2e, restores_the_terminal_then_ends_the_process_by_the_signal) {
    TMUX_OR_SKIP();
    const int sig = GetParam().sig;
    std::string d = dir.path;
    ASSERT_EQ(mkfifo((d + "/go").c_str(), 0600), 0);
    // The shell waits at the fifo before it waits for the viewer, so the ended process is
    // still there to be looked at; then it writes X where the terminal left the cursor.
    tmux_pane pane("ulimit -c 0; " + orvo("notes.txt") + " & echo $! > " + d + "/pid; read go < " +
                       d + "/go; wait $! 2>/dev/null; s=$?; printf X; exit $s",
                   d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"PageDown", "Down"}); // Down moves the rows in a scroll region
    ASSERT_TRUE(pane.wait_for("     T 23 ")) << pane.text();
    const std::string region = "display -p -t main '#{scroll_region_upper} #{scroll_region_lower}'";
    ASSERT_NE(pane.tmux(region), "0 24\n"); // a region is set: its end below is the viewer's
    std::vector<std::string> page = pane.rows();
    int pid = read_pid(d + "/pid");
    ASSERT_GT(pid, 0);

    kill(pid, sig);
    int status = zombie_status(pid);
    std::ofstream(d + "/go") << "\n";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << describe(status);
    EXPECT_EQ(pane.wait_exit(), 128 + sig) << pane.text();
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
    EXPECT_TRUE(pane.cursor_visible());
    EXPECT_EQ(pane.tmux(region), "0 24\n");
    tmux_cell x = pane.cell(1, 25); // the row below the page, in the terminal's own colours
    EXPECT_EQ(x.glyph, "X") << pane.text();
    EXPECT_EQ(x.fg, -1);
    EXPECT_EQ(x.bg, -1);
    std::vector<std::string> after = pane.rows();
    ASSERT_GE(after.size(), 24u);
    for (size_t r = 0; r < 24; ++r) EXPECT_EQ(after[r], page[r]) << "row " << r + 1;
}

INSTANTIATE_TEST_SUITE_P(signals, ending_signal_e2e, ::testing::ValuesIn(ending_signals),
                         signal_name);

// --- A terminal that stops reading --------------------------------------------------------

// The viewer on a pty of its own whose output nobody reads once the first page is there.
struct unread_pty {
    int master = -1;
    int slave = -1; // kept, to stop the viewer's output as a terminal's XOFF does
    pid_t pid = -1;
    termios mode{}; // the pty's mode before the viewer started
    bool reaped = false;
    std::string output; // every byte the viewer wrote that has been read

    explicit unread_pty(const std::string& cwd, const std::string& option = "") {
        winsize size{25, 80, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave, &mode);
        std::string binary = ORVO_BINARY;
        std::string first = option.empty() ? "notes.txt" : option;
        char* argv[] = {binary.data(), first.data(),
                        option.empty() ? nullptr : const_cast<char*>("notes.txt"), nullptr};
        char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LC_ALL=C.UTF-8"),
                        nullptr};
        pid = fork();
        if (pid == 0) {
            if (login_tty(slave) != 0 || chdir(cwd.c_str()) != 0) _exit(126);
            signal(SIGPIPE, SIG_DFL); // as a shell starts it; tests of outputs ignore it here
            execve(argv[0], argv, envp);
            _exit(127);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~unread_pty() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }

    // Reads the output until text has come; false after timeout_ms.
    bool read_until(const std::string& text, int timeout_ms = 5000) {
        const size_t from = output.size();
        auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        while (output.find(text, from) == std::string::npos) {
            if (clock_type::now() >= end) return false;
            read_some(20, 4096);
        }
        return true;
    }

    // Reads at most most bytes of output, waiting up to wait_ms for some; whether any came.
    bool read_some(int wait_ms, size_t most) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master, buf, std::min(sizeof buf, most));
        if (n <= 0) return false;
        output.append(buf, static_cast<size_t>(n));
        return true;
    }

    // Reads the output, at most bytes_per_second (0: as fast as it comes), until the viewer
    // has ended and then until nothing more comes; how the viewer ended, or -1 when it has
    // not within timeout_ms.
    int read_to_end(int timeout_ms, size_t bytes_per_second = 0) {
        auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        int status = -1;
        while (status == -1 && clock_type::now() < end) {
            if (bytes_per_second == 0)
                read_some(2, 4096);
            else if (read_some(10, bytes_per_second / 100))
                sleep_ms(10);
            if (waitpid(pid, &status, WNOHANG) == pid)
                reaped = true;
            else
                status = -1;
        }
        while (status != -1 &&
               read_some(200, bytes_per_second == 0 ? 4096 : bytes_per_second / 100))
            if (bytes_per_second != 0) sleep_ms(10);
        return status;
    }

    // Types bytes as far as the terminal takes them without waiting; returns how many.
    size_t type(const std::string& bytes) {
        size_t done = 0;
        auto end = clock_type::now() + std::chrono::seconds(2);
        while (done < bytes.size() && clock_type::now() < end) {
            ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                sleep_ms(5);
        }
        return done;
    }

    // Waits until the viewer waits, for a key or for the terminal, having written nothing
    // more for a while; returns what it wrote, -1 when it was still writing after a few
    // seconds.
    long wait_stalled() { return ::wait_stalled(pid); }

    // How the viewer ended, as waitpid reports it; -1 when it has not within timeout_ms.
    int wait_end(int timeout_ms) {
        auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        while (clock_type::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return status;
            }
            sleep_ms(2);
        }
        return -1;
    }
};

class unread_terminal_e2e : public signals_e2e,
                            public ::testing::WithParamInterface<named_signal> {};

// Fills the pty: 400 pages are far more than it holds, so the viewer has drawn some and is
// stuck in a write long before the last.
void fill_the_pty(unread_pty& pty) {
    ASSERT_GT(pty.pid, 0);
    ASSERT_TRUE(pty.read_until("Kirrowenna"));
    long first_page = pty.wait_stalled();
    std::string keys;
    for (int i = 0; i < 400; ++i) keys += "\x1b[6~"; // PgDn
    ASSERT_GT(pty.type(keys), 300u * 4);
    long stalled = pty.wait_stalled();
    ASSERT_GT(stalled, first_page + 4096);
    ASSERT_LT(stalled, 200 * 1024);
}

// The modes of a terminal that a byte stream leaves it in, as xterm takes the sequences
// that set them: mouse reporting (1000, 1006), Alt sending ESC (1036, with its save and
// restore), the keypad mode, the cursor shown or hidden, the colours and the scroll region.
// CAN or SUB ends any sequence, as ESC begins a new one.
struct terminal_modes {
    bool mouse = false, sgr_mouse = false, alt_esc = false, alt_saved = false;
    bool keypad_application = false, cursor_shown = true, default_colours = true;
    bool region = false;
    enum { ground, escape, csi, text_string } state = ground;
    std::string params;

    void feed(const std::string& bytes) {
        for (char c : bytes) step(static_cast<unsigned char>(c));
    }
    void step(unsigned char c) {
        if (c == 0x18 || c == 0x1a) {
            state = ground;
        } else if (c == 0x1b) {
            state = escape;
            params.clear();
        } else if (state == escape) {
            escape_final(c);
        } else if (state == csi && c >= 0x40 && c <= 0x7e) {
            csi_final(static_cast<char>(c));
            state = ground;
        } else if (state == csi && c >= 0x20) {
            params += static_cast<char>(c);
        } else if (state == text_string && c == 0x07) {
            state = ground;
        }
    }
    void escape_final(unsigned char c) {
        if (c >= 0x20 && c <= 0x2f) return; // an intermediate byte (ESC ( B): more follows
        state = ground;
        if (c == '[') state = csi;
        if (c == ']' || c == 'P' || c == '_' || c == '^') state = text_string;
        if (c == '=') keypad_application = true;
        if (c == '>') keypad_application = false;
    }
    std::vector<int> numbers(size_t from) const {
        std::vector<int> v;
        std::stringstream list(params.substr(from));
        for (std::string item; std::getline(list, item, ';');)
            v.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
        if (v.empty()) v.push_back(0);
        return v;
    }
    void csi_final(char final) {
        if (final == 'm' && params.find_first_not_of("0123456789;:") == std::string::npos)
            for (int n : numbers(0)) default_colours = n == 0;
        if (final == 'r' && params.empty()) region = false;
        if (final == 'r' && !params.empty() && params[0] != '?') region = true;
        if (params.empty() || params[0] != '?') return;
        for (int mode : numbers(1)) {
            bool* flag = mode == 1000   ? &mouse
                         : mode == 1006 ? &sgr_mouse
                         : mode == 1036 ? &alt_esc
                         : mode == 25   ? &cursor_shown
                                        : nullptr;
            if (!flag) continue;
            if (final == 'h' || final == 'l') *flag = final == 'h';
            if (mode == 1036 && final == 's') alt_saved = alt_esc;
            if (mode == 1036 && final == 'r') alt_esc = alt_saved;
        }
    }
};

struct behind_case {
    const char* name;
    int sig;
    size_t bytes_per_second; // how fast the terminal reads after the signal; 0: at once all
};

class behind_terminal_e2e : public signals_e2e,
                            public ::testing::WithParamInterface<behind_case> {};

// The terminal is behind when the signal comes: the viewer is stuck in a frame, which is
// cut short. Once the terminal reads on, a little later, it is left in the modes it had
// before: the bytes that restore them begin with CAN, which ends whatever sequence the
// frame left open.
TEST_P(behind_terminal_e2e, is_left_in_its_own_modes_after_the_signal) {
    unread_pty pty(dir.path, "--mouse");
    fill_the_pty(pty);
    kill(pty.pid, GetParam().sig);
    sleep_ms(100);
    int status = pty.read_to_end(3000, GetParam().bytes_per_second);
    ASSERT_NE(status, -1) << "still running after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().sig) << describe(status);
    EXPECT_NE(pty.output.find("\x18\x1b[r"), std::string::npos);
    terminal_modes t;
    t.feed(pty.output);
    EXPECT_EQ(t.state, terminal_modes::ground) << "a sequence is left open";
    EXPECT_FALSE(t.mouse);
    EXPECT_FALSE(t.sgr_mouse);
    EXPECT_FALSE(t.alt_esc);
    EXPECT_FALSE(t.keypad_application);
    EXPECT_TRUE(t.cursor_shown);
    EXPECT_TRUE(t.default_colours);
    EXPECT_FALSE(t.region);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.master, &after), 0);
    EXPECT_EQ(after.c_lflag, pty.mode.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(
    signals, behind_terminal_e2e,
    ::testing::Values(behind_case{"term", SIGTERM, 0}, behind_case{"hup", SIGHUP, 0},
                      behind_case{"int", SIGINT, 0}, behind_case{"pipe", SIGPIPE, 0},
                      behind_case{"segv", SIGSEGV, 0}, behind_case{"abrt", SIGABRT, 0},
                      behind_case{"rtmin", SIGRTMIN, 0},
                      behind_case{"term_read_at_200_kb_a_second", SIGTERM, 200 * 1024}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(unread_terminal_e2e, a_signal_ends_the_viewer_within_a_second) {
    unread_pty pty(dir.path);
    fill_the_pty(pty);

    kill(pty.pid, GetParam().sig);
    int status = pty.wait_end(1000);
    ASSERT_NE(status, -1) << "still running a second after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().sig) << describe(status);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.master, &after), 0);
    EXPECT_EQ(after.c_lflag, pty.mode.c_lflag); // the mode is back though no byte went out
    EXPECT_EQ(after.c_iflag, pty.mode.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(signals, unread_terminal_e2e,
                         ::testing::Values(named_signal{"term", SIGTERM},
                                           named_signal{"hup", SIGHUP}, named_signal{"int", SIGINT},
                                           named_signal{"quit", SIGQUIT},
                                           named_signal{"usr1", SIGUSR1},
                                           named_signal{"segv", SIGSEGV}),
                         signal_name);

// The way out makes one attempt at the terminal that does not wait: q on a terminal whose
// output is stopped ends the viewer at once, in the terminal's own mode.
TEST_F(signals_e2e, quitting_while_the_terminal_takes_no_output_ends_at_once) {
    unread_pty pty(dir.path);
    ASSERT_GT(pty.pid, 0);
    ASSERT_TRUE(pty.read_until("Kirrowenna"));
    ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
    ASSERT_EQ(pty.type("q"), 1u);
    int status = pty.wait_end(1000);
    tcflow(pty.slave, TCOON);
    ASSERT_NE(status, -1) << "still running a second after q";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.master, &after), 0);
    EXPECT_EQ(after.c_lflag, pty.mode.c_lflag);
    EXPECT_EQ(after.c_iflag, pty.mode.c_iflag);
}

// --- Child programs -----------------------------------------------------------------------

struct child_case {
    const char* name;
    const char* redirect; // of the viewer's standard streams
};

class child_signals_e2e : public signals_e2e, public ::testing::WithParamInterface<child_case> {};

// The mask of a SigBlk or SigIgn line of /proc/pid/status, from `report`.
uint64_t signal_mask(const std::string& report, const std::string& field) {
    size_t at = report.find(field + ":");
    if (at == std::string::npos) return ~0ull;
    return std::stoull(report.substr(at + field.size() + 1), nullptr, 16);
}

// The open flags of fd 0, 1 or 2 of the shell, from `report`.
int fd_flags(const std::string& report, int fd) {
    std::string key = "fdinfo/" + std::to_string(fd) + ":flags:";
    size_t at = report.find(key);
    if (at == std::string::npos) return -1;
    return std::stoi(report.substr(at + key.size()), nullptr, 8);
}

TEST_P(child_signals_e2e, the_shell_gets_blocking_streams_and_every_signal_at_its_default) {
    TMUX_OR_SKIP();
    std::string d = dir.path;
    std::string shell =
        dir.file("shell.sh", "#!/bin/sh\n"
                             "grep -H -E '^(SigBlk|SigIgn):|^flags:' /proc/self/status"
                             " /proc/$$/fdinfo/0 /proc/$$/fdinfo/1 /proc/$$/fdinfo/2"
                             " > " +
                                 d + "/report\n: > " + d + "/ran\n");
    chmod(shell.c_str(), 0755);
    // Started in the background of a shell without job control, the viewer has SIGINT and
    // SIGQUIT ignored from the start, and SIGURG ignored by the trap.
    tmux_pane pane("trap '' URG; env -u COMSPEC SHELL=" + shell + " " + orvo("notes.txt") + " " +
                       GetParam().redirect + " & wait",
                   d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    pane.keys({"M-d"});
    ASSERT_TRUE(wait_back_from_shell(pane, d + "/ran")) << pane.text();
    std::string report = file_text(d + "/report");
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(signal_mask(report, "SigBlk"), 0u) << report;
    // glibc keeps its own two signals (32 and 33, below SIGRTMIN) for itself.
    uint64_t glibc_own = (1ull << 31) | (1ull << 32);
    EXPECT_EQ(signal_mask(report, "SigIgn") & ~glibc_own, 0u) << report;
    for (int fd = 0; fd <= 2; ++fd) {
        int flags = fd_flags(report, fd);
        EXPECT_GE(flags, 0) << report;
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "fd " << fd << "\n" << report;
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
}

const child_case child_cases[] = {
    {"streams_on_the_terminal", ""},
    {"streams_redirected", "< /dev/null 2> /dev/null"},
};

INSTANTIATE_TEST_SUITE_P(streams, child_signals_e2e, ::testing::ValuesIn(child_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// SIGPIPE is one of the signals that end the viewer, yet a printer whose reader has gone
// gives a failed write and the viewer goes on, before a child program and after it.
TEST_F(signals_e2e, a_printer_whose_reader_has_gone_is_a_failed_write_not_the_end) {
    TMUX_OR_SKIP();
    std::string d = dir.path;
    dir.file("long.txt", numbered_lines(40000, "\n", ": the quick brown fox"));
    std::filesystem::create_directory(d + "/bin");
    std::string lp = dir.file("bin/lp", "#!/bin/sh\nexit 0\n");
    std::string shell = dir.file("bin/shell", "#!/bin/sh\n: > ran\n");
    chmod(lp.c_str(), 0755);
    chmod(shell.c_str(), 0755);
    tmux_pane pane("env -u COMSPEC SHELL=" + shell + " PATH=" + d + "/bin:/usr/bin:/bin " +
                       orvo("long.txt"),
                   d);
    ASSERT_TRUE(pane.wait_for(" Orvo by Kirrowenna ")) << pane.text();
    for (int round = 1; round <= 2; ++round) {
        pane.keys({"P"});
        ASSERT_TRUE(pane.wait_for("can't write lpt1 Press any key")) << "round " << round;
        pane.keys({"x"});
        ASSERT_TRUE(pane.wait_gone("can't write lpt1")) << pane.text();
        pane.keys({"M-d"}); // the shell stand-in ends at once
        ASSERT_TRUE(wait_back_from_shell(pane, d + "/ran")) << pane.text();
        std::filesystem::remove(d + "/ran");
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0) << pane.text();
    EXPECT_TRUE(pane.mode_restored()) << pane.stty_before() << " / " << pane.stty_after();
}

} // namespace
