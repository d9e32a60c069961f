// Output streams: the files that marked lines are appended to, and the printer "lpt1",
// which is a pipe to the system print spooler. Both are text streams: every LF written
// goes out as CR LF. Bytes are gathered in a buffer and written in large pieces; the
// first failed write is remembered, and closing the stream reports it.
#include "frame/dos.h"
#include "frame/dos_spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

struct dos_out {
    int fd = -1;         // the file, or the writing end of the spooler's pipe
    pid_t spooler = -1;  // the print spooler reading the pipe; -1 for a file
    bool failed = false; // a write has failed; nothing more is written
    std::string pending; // bytes not yet written, line ends already CR LF
};

namespace {

constexpr size_t flush_size = 16384;

// The name with its trailing blanks dropped, as DOS takes a typed name.
std::string without_trailing_blanks(const char* name) {
    std::string s = name ? name : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Writes all n bytes, going on after partial writes and interruptions. False on an error
// (a full disk, a pipe whose reader has gone: SIGPIPE is ignored, so that is EPIPE).
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void flush_pending(dos_out* out) {
    if (!out->failed && !write_all(out->fd, out->pending.data(), out->pending.size()))
        out->failed = true;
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
    set_child_signals(&attr);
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
    pid_t pid = start_spooler(program, fds[0]);
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return nullptr;
    }
    return new dos_out{fds[1], pid, false, {}};
}

// Whether fd is the file the stream s reads, or the one its spooled input comes from.
bool same_file(int fd, dos_stream* s) {
    return s && dos_same_file(s, fd);
}

// A named file opened for appending, created if missing (mode 0666 less the umask).
// Without O_NONBLOCK a FIFO with no reader would hang the viewer; it fails instead. A
// terminal is refused: the marked text would reach it raw. So is the viewed file, which
// is only ever read; opening it to append writes nothing yet.
dos_out* open_file(const std::string& name, dos_stream* never_into) {
    int fd =
        open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    int flags = fcntl(fd, F_GETFL);
    if (isatty(fd) || same_file(fd, never_into) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        close(fd);
        return nullptr;
    }
    return new dos_out{fd, -1, false, {}};
}

// True when the spooler ended by itself with status 0.
bool spooler_succeeded(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

dos_out* dos_open_output(const char* name, dos_stream* never_into) {
    std::string s = without_trailing_blanks(name);
    if (s.empty()) return nullptr;
    // A reader that leaves early must give a failed write, not end the viewer.
    std::signal(SIGPIPE, SIG_IGN);
    if (strcasecmp(s.c_str(), "lpt1") == 0) return open_printer();
    return open_file(s, never_into);
}

void dos_write(dos_out* out, const char* data, size_t n) {
    if (out->failed) return;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') out->pending += '\r';
        out->pending += data[i];
    }
    if (out->pending.size() >= flush_size) flush_pending(out);
}

bool dos_close_output(dos_out* out) {
    flush_pending(out);
    bool ok = !out->failed;
    if (close(out->fd) != 0 && errno != EINTR) ok = false;
    if (out->spooler > 0 && !spooler_succeeded(out->spooler)) ok = false;
    delete out;
    return ok;
}
