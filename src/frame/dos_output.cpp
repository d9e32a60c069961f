// Output streams: the files that marked lines are appended to, and the printer "lpt1",
// which is a pipe to the system print spooler. Both are text streams: every LF written
// goes out as CR LF. Bytes are gathered in a buffer and written in large pieces; the
// first failed write is remembered, and closing the stream reports it.
//
// Neither waits for its reader without the keyboard: a pipe or a FIFO that takes no more,
// and the spooler that has not ended, are waited for in the key wait, where a key stops
// the waiting and a signal that ends the program comes in.
#include "frame/dos.h"

#include "console/console.h"
#include "console/signals.h"
#include "console/tunables.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct dos_out {
    int fd = -1;          // the file, or the writing end of the spooler's pipe; non-blocking
    pid_t spooler = -1;   // the print spooler reading the pipe; -1 for a file
    bool failed = false;  // a write has failed; nothing more is written
    bool stopped = false; // a key came while a write waited; nothing more is written
    std::string pending;  // bytes not yet written, line ends already CR LF
};

namespace {

// Spoolers a key stopped waiting for: they finish on their own and are reaped later.
std::vector<pid_t> spoolers_left;

// The name with its trailing blanks dropped, as DOS takes a typed name.
std::string without_trailing_blanks(const char* name) {
    std::string s = name ? name : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Writes all n bytes, going on after partial writes and interruptions. An output that
// takes no more for now (a pipe or FIFO whose reader is behind) is waited for with the
// keyboard: a key, or one already waiting, stops the writing (stopped). An error (a full
// disk, a pipe whose reader has gone: SIGPIPE is ignored, so that is EPIPE) sets failed.
void write_all(dos_out* out, const char* p, size_t n) {
    while (n > 0 && !out->failed && !out->stopped) {
        ssize_t w = ::write(out->fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            out->stopped = key_typed_or_ready(out->fd, POLLOUT, -1, true);
        } else if (w == 0 || errno != EINTR) {
            out->failed = true;
        }
    }
}

void flush_pending(dos_out* out) {
    write_all(out, out->pending.data(), out->pending.size());
    out->pending.clear();
}

// Starts the spooler at `program` reading from fd `input`; its own messages ("request
// id is ...") go to /dev/null, since the viewer owns the terminal. Its pid, or -1.
pid_t start_spooler(const std::string& program, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sig_child_defaults(&attr);
    std::string name = program.substr(program.rfind('/') + 1);
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The printer: a pipe to lp, or else lpr. nullptr when neither is on PATH or the pipe
// or the spooler cannot be started.
dos_out* open_printer() {
    std::string program = dos_find_on_path("lp");
    if (program.empty()) program = dos_find_on_path("lpr");
    if (program.empty()) return nullptr;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    // Only the writing end: the spooler reads as usual. A pipe that would block the writes
    // would keep the keys and the signals out, so there is no printer without it.
    if (fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    pid_t pid = start_spooler(program, fds[0]);
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return nullptr;
    }
    return new dos_out{fds[1], pid, false, false, {}};
}

// Whether fd is the file the stream s reads, or the one its spooled input comes from.
bool same_file(int fd, dos_stream* s) {
    return s && dos_same_file(s, fd);
}

// A named file opened for appending, created if missing (mode 0666 less the umask).
// Without O_NONBLOCK a FIFO with no reader would hang the viewer; it fails instead, and
// one whose reader does not read is waited for with the keyboard. A terminal is refused:
// the marked text would reach it raw. So is the viewed file, which is only ever read;
// opening it to append writes nothing yet.
dos_out* open_file(const std::string& name, dos_stream* never_into) {
    int fd =
        open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    if (isatty(fd) || same_file(fd, never_into)) {
        close(fd);
        return nullptr;
    }
    return new dos_out{fd, -1, false, false, {}};
}

// A descriptor that becomes readable when the child pid ends; -1 on a kernel without one.
// (The C library's own wrapper is declared without C linkage in some versions.)
int child_end_fd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Reaps the spoolers left to finish that have ended.
void reap_spoolers_left() {
    std::erase_if(spoolers_left, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Waits for the spooler to end, with the keyboard: a key typed meanwhile, or one that
// stopped a write before, ends the wait and leaves the spooler to finish on its own. False
// when it ended with a failure.
bool spooler_succeeded(const dos_out* out) {
    reap_spoolers_left();
    int watch = out->stopped ? -1 : child_end_fd(out->spooler);
    int status = 0;
    pid_t ended = 0;
    bool left = false;
    while (!left) {
        ended = waitpid(out->spooler, &status, WNOHANG);
        if (ended < 0 && errno == EINTR) continue;
        if (ended != 0) break;
        // Without a pidfd (an old kernel) the end is looked for now and then.
        left = out->stopped ||
               key_typed_or_ready(watch, POLLIN, watch < 0 ? spooler_look_ms : -1, false);
    }
    if (watch >= 0) close(watch);
    if (left) spoolers_left.push_back(out->spooler);
    return left || (ended == out->spooler && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

dos_out* dos_open_output(const char* name, dos_stream* never_into) {
    std::string s = without_trailing_blanks(name);
    if (s.empty()) return nullptr;
    // A reader that leaves early must give a failed write, not end the viewer.
    sig_ignore_broken_pipe();
    if (strcasecmp(s.c_str(), "lpt1") == 0) return open_printer();
    return open_file(s, never_into);
}

void dos_write(dos_out* out, const char* data, size_t n) {
    if (out->failed || out->stopped) return;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') out->pending += '\r';
        out->pending += data[i];
    }
    if (out->pending.size() >= flush_size) flush_pending(out);
}

bool dos_output_stopped(const dos_out* out) {
    return out->stopped;
}

bool dos_close_output(dos_out* out) {
    flush_pending(out);
    bool ok = !out->failed;
    if (close(out->fd) != 0 && errno != EINTR) ok = false;
    if (out->spooler > 0 && !spooler_succeeded(out)) ok = false;
    delete out;
    return ok;
}
