// The command interpreter and the editor: the few DOS commands the viewer runs are done
// here, the user's shell and the editor are started as child programs with the terminal
// handed over to them, and the current directory is taken and put back.
//
// Where the text of the built-in commands goes: "dir /w" writes to standard output, since
// it is part of the usage text, printed before any terminal is attached; its columns are
// padded with blanks. "cls", "echo." and "pause" run around the editor while the viewer
// holds the terminal in raw mode (the editor alone gets it in normal mode and hands it
// back), so they write into the console grid like all other screen output. The wait for
// a key in "pause" flushes the grid, and because the terminal is fully redrawn after a
// child program, the prompt shows on the cleared screen instead of being written over.
#include "frame/dos.h"
#include "frame/dos_spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"

extern char** environ;

namespace {

// --- The wide directory listing ("dir /w") ---------------------------------------------

constexpr size_t line_width = 80; // the listing fits names into lines shorter than this
constexpr size_t column_gap = 2;  // blanks after each name but those of the last column
constexpr size_t min_column = 3;  // the narrowest column: one character and the gap

// One name of the listing, made safe to write to a terminal, and how many columns it takes.
struct shown_name {
    std::string text;
    size_t width;
};

// Length of the UTF-8 sequence that byte b begins, 0 when b cannot begin one.
size_t utf8_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The code point of the well-formed UTF-8 sequence of n bytes at s, or -1 when it is not.
long utf8_code(const unsigned char* s, size_t n) {
    static const long lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    long cp = s[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp < lowest[n] || cp > 0x10FFFF || surrogate ? -1 : cp;
}

// A directory entry's name as the listing shows it: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 become '?', so no name can send a control sequence.
shown_name make_shown(const std::string& name) {
    shown_name out{"", 0};
    auto s = reinterpret_cast<const unsigned char*>(name.data());
    size_t i = 0;
    while (i < name.size()) {
        size_t n = s[i] >= 0x20 && s[i] < 0x7F ? 1 : utf8_length(s[i]);
        bool shown = n == 1 || (n > 1 && i + n <= name.size() && utf8_code(s + i, n) >= 0xA0);
        if (shown) {
            out.text.append(name, i, n);
            i += n;
        } else {
            out.text += '?';
            ++i;
        }
        ++out.width;
    }
    return out;
}

// The names of the current directory without the hidden (dot) ones, sorted bytewise.
std::vector<std::string> directory_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Column widths for the names laid out down then across in `cols` columns, each but the
// last holding its widest name and the gap; empty when such lines would not fit.
std::vector<size_t> column_widths(const std::vector<shown_name>& names, size_t cols) {
    size_t rows = (names.size() + cols - 1) / cols;
    std::vector<size_t> widths((names.size() + rows - 1) / rows, min_column);
    for (size_t i = 0; i < names.size(); ++i) {
        size_t col = i / rows;
        size_t need = names[i].width + (col == cols - 1 ? 0 : column_gap);
        widths[col] = std::max(widths[col], need);
    }
    size_t total = 0;
    for (size_t w : widths) total += w;
    return total < line_width ? widths : std::vector<size_t>{};
}

// The widths of the most columns that fit, {0} for a single column.
std::vector<size_t> fitting_columns(const std::vector<shown_name>& names) {
    for (size_t cols = std::min(names.size(), line_width / min_column); cols > 1; --cols) {
        std::vector<size_t> widths = column_widths(names, cols);
        if (!widths.empty()) return widths;
    }
    return {0};
}

// Writes the names in as many columns as fit, one row of names per output line.
void write_columns(const std::vector<shown_name>& names) {
    std::vector<size_t> widths = fitting_columns(names);
    size_t rows = (names.size() + widths.size() - 1) / widths.size();
    for (size_t row = 0; row < rows; ++row) {
        std::string line;
        for (size_t i = row; i < names.size(); i += rows) {
            line += names[i].text;
            if (i + rows < names.size()) line.append(widths[i / rows] - names[i].width, ' ');
        }
        line += '\n';
        fwrite(line.data(), 1, line.size(), stdout);
    }
}

void list_wide() {
    std::vector<shown_name> names;
    for (const auto& name : directory_names()) names.push_back(make_shown(name));
    if (!names.empty()) write_columns(names);
    fflush(stdout);
}

// --- Child programs ----------------------------------------------------------------------

// The viewer's handlers of the keyboard signals, kept while a child program runs.
struct keyboard_signals {
    struct sigaction intr, quit;
};

keyboard_signals ignore_keyboard_signals() {
    keyboard_signals saved{};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved.intr);
    sigaction(SIGQUIT, &ignore, &saved.quit);
    return saved;
}

void restore_keyboard_signals(const keyboard_signals& saved) {
    sigaction(SIGINT, &saved.intr, nullptr);
    sigaction(SIGQUIT, &saved.quit, nullptr);
}

} // namespace

// Every signal the viewer catches, ignores or was started ignoring goes back to its
// default action in the child: the handlers would go with the exec, the ignored ones not.
void set_child_signals(posix_spawnattr_t* attr) {
    sigset_t defaults, none;
    sigfillset(&defaults); // SIGKILL and SIGSTOP too, which cannot be anything else
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setsigmask(attr, &none);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

namespace {

// Gives the child the terminal for each standard stream of the viewer that is not one, so
// that an interactive shell or editor works even when the viewer's input or output was
// redirected (as xargs does with its input); the keys come from /dev/tty all the same.
void hand_terminal(posix_spawn_file_actions_t* actions, int tty) {
    for (int fd = 0; fd <= 2; ++fd)
        if (tty >= 0 && !isatty(fd)) posix_spawn_file_actions_adddup2(actions, tty, fd);
}

// Starts the program with argv and waits for it to end; with search_path a name without
// a slash is looked for along PATH. Returns false when it could not be started.
bool spawn_and_wait(const char* program, char* const argv[], bool search_path) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    set_child_signals(&attr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    hand_terminal(&actions, tty);
    pid_t pid = 0;
    int rc = search_path ? posix_spawnp(&pid, program, &actions, &attr, argv, environ)
                         : posix_spawn(&pid, program, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (tty >= 0) close(tty);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return true;
}

// Runs a child program with the terminal in normal mode, the viewer ignoring Ctrl-C and
// Ctrl-\ while it waits; the terminal is raw again and fully redrawn afterwards.
void run_child(const char* program, char* const argv[], bool search_path) {
    fflush(stdout);
    con_flush();
    con_suspend();
    keyboard_signals saved = ignore_keyboard_signals();
    spawn_and_wait(program, argv, search_path);
    restore_keyboard_signals(saved);
    con_resume();
}

// The user's interactive shell: COMSPEC when set, else SHELL, else /bin/sh.
std::string user_shell() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

void run_shell() {
    std::string shell = user_shell();
    char* argv[] = {shell.data(), nullptr};
    run_child(shell.c_str(), argv, true);
}

// --- The console commands ----------------------------------------------------------------

void clear_screen() {
    con_window(1, 1, 80, 25);
    con_clear();
    con_flush();
}

void echo_empty_line() {
    con_print("\r\n");
}

void pause_for_key() {
    con_print("Press any key to continue . . .");
    key_read();
    con_print("\r\n");
}

void do_nothing() {}

struct builtin_command {
    const char* text;
    void (*run)();
};

const builtin_command builtin_commands[] = {
    {"", run_shell},          {"dir /w", list_wide},   {"cls", clear_screen},
    {"echo off", do_nothing}, {"echo on", do_nothing}, {"echo.", echo_empty_line},
    {"pause", pause_for_key},
};

} // namespace

void run_command(const char* command) {
    fflush(stdout);
    for (const auto& builtin : builtin_commands)
        if (std::strcmp(command, builtin.text) == 0) return builtin.run();
}

// --- The current directory and the editor ------------------------------------------------

std::string dos_current_dir() {
    std::string buf(256, '\0');
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// A directory that has gone leaves the viewer where it is; there is nothing to report.
void dos_change_dir(const std::string& dir) {
    if (dir.empty()) return;
    [[maybe_unused]] int rc = chdir(dir.c_str());
}

// Only absolute PATH entries count: an empty or relative entry would name the current
// directory, where a planted program must not be run.
std::string dos_find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (size_t from = 0; from <= rest.size();) {
        size_t colon = std::min(rest.find(':', from), rest.size());
        std::string dir = rest.substr(from, colon - from);
        from = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;
        std::string candidate = dir + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::string dos_find_editor() {
    return dos_find_on_path("Q");
}

void dos_run_editor(const std::string& editor, const std::string& path, unsigned line) {
    std::string name = "Q";
    std::string file = path;
    std::string at_line = "-N" + std::to_string(line);
    char* argv[] = {name.data(), file.data(), at_line.data(), nullptr};
    run_child(editor.c_str(), argv, false);
}
