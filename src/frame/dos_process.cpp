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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"
#include "console/safe_text.h"
#include "console/signals.h"
#include "console/terminal.h"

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

// Lists the names of the current directory, each made safe for the terminal in the
// user's locale, so that no name can send a control sequence. Always done.
bool list_wide() {
    bool utf8 = locale_is_utf8();
    std::vector<shown_name> names;
    for (const auto& name : dos_directory_names(".")) {
        std::string text = outside_text(name, utf8);
        names.push_back({text, outside_text_columns(text)});
    }
    if (!names.empty()) write_columns(names);
    fflush(stdout);
    return true;
}

// --- Child programs ----------------------------------------------------------------------

// Gives the child the terminal for each standard stream of the viewer that is not one, so
// that an interactive shell or editor works even when the viewer's input or output was
// redirected (as xargs does with its input); the keys come from the terminal all the same.
void hand_terminal(posix_spawn_file_actions_t* actions, int tty) {
    for (int fd = 0; fd <= 2; ++fd)
        if (tty >= 0 && !isatty(fd)) posix_spawn_file_actions_adddup2(actions, tty, fd);
}

// Starts the program at the path `program` with argv and waits for it to end. Returns
// false when it could not be started.
bool spawn_and_wait(const char* program, char* const argv[]) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sig_child_defaults(&attr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int tty = term_child_tty();
    hand_terminal(&actions, tty);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (tty >= 0) close(tty);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return true;
}

// Runs a child program with the terminal in normal mode, the viewer ignoring Ctrl-C and
// Ctrl-\ while it waits (con_suspend sees to that); the terminal is raw again and fully
// redrawn afterwards. Returns false when the program could not be started.
bool run_child(const char* program, char* const argv[]) {
    fflush(stdout);
    con_flush();
    con_suspend();
    bool started = spawn_and_wait(program, argv);
    con_resume();
    return started;
}

// A program named by the user as a path to start: a name with a slash as it stands, any
// other looked for in the absolute directories of PATH only; empty when there is none.
std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return dos_find_on_path(name.c_str());
}

bool run_shell() {
    std::string shell = dos_user_shell();
    std::string program = program_path(shell);
    if (program.empty()) return false;
    char* argv[] = {shell.data(), nullptr};
    return run_child(program.c_str(), argv);
}

// --- The console commands ----------------------------------------------------------------

bool clear_screen() {
    con_whole_screen();
    con_clear();
    con_flush();
    return true;
}

bool echo_empty_line() {
    con_print("\r\n");
    return true;
}

bool pause_for_key() {
    con_print("Press any key to continue . . .");
    key_read();
    con_print("\r\n");
    return true;
}

bool do_nothing() {
    return true;
}

struct builtin_command {
    const char* text;
    bool (*run)();
};

const builtin_command builtin_commands[] = {
    {"", run_shell},          {"dir /w", list_wide},   {"cls", clear_screen},
    {"echo off", do_nothing}, {"echo on", do_nothing}, {"echo.", echo_empty_line},
    {"pause", pause_for_key},
};

} // namespace

bool run_command(const char* command) {
    fflush(stdout);
    for (const auto& builtin : builtin_commands)
        if (std::strcmp(command, builtin.text) == 0) return builtin.run();
    return false;
}

std::string dos_user_shell() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

void dos_open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is fd itself, so the open fills it.
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) close(null_fd);
    }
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

std::vector<std::string> dos_words(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n') {
            word += *p;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::vector<std::string> dos_variable_words(const char* name) {
    return dos_words(std::getenv(name));
}

dos_editor dos_find_editor() {
    std::string q = dos_find_on_path("Q");
    if (!q.empty()) return {q, {"Q"}, true};
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        std::vector<std::string> words = dos_variable_words(variable);
        if (!words.empty()) return {program_path(words[0]), words, false};
    }
    return {};
}

// Editors take "+..." as a command to run (vim's "+!cmd") and "-..." as an option.
std::string dos_path_argument(const std::string& path) {
    return path.starts_with('-') || path.starts_with('+') ? "./" + path : path;
}

bool dos_run_editor(const dos_editor& editor, const std::string& path, int64_t line) {
    if (editor.program.empty()) return false;
    std::vector<std::string> words = editor.words;
    if (editor.is_q) {
        words.push_back(dos_path_argument(path));
        words.push_back("-N" + std::to_string(line));
    } else {
        words.push_back("+" + std::to_string(line));
        words.push_back(dos_path_argument(path));
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return run_child(editor.program.c_str(), argv.data());
}
