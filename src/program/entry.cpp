// The program's entry: the command line, the usage text, the files named viewed one after
// the other (or copied to standard output when that is not a terminal), and what is said
// on standard error afterwards.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/render.h"
#include "console/safe_text.h"
#include "console/terminal.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "program/options.h"
#include "program/program.h"

namespace {

// -F left the terminal to be taken once the first page is known not to hold all the input.
bool terminal_left = false;

// The program's own name: the invocation path after a '/' found among its last 13
// characters (the whole path when there is none), cut at its first '.'.
std::string program_name(const char* invocation) {
    std::string name = invocation ? invocation : "";
    size_t tail = name.size() > 13 ? name.size() - 13 : 0;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash >= tail) name.erase(0, slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The usage text on standard output: the screen cleared when it is a terminal, a blank
// line, the wide listing of the current directory, and the four ways of calling the program.
void show_usage(const char* invocation) {
    std::string name = outside_text(program_name(invocation));
    clear_stdout_terminal();
    std::fputs("\n", stdout);
    std::fflush(stdout);
    run_command("dir /w");
    std::fflush(stdout);
    std::fputs(" Usage\n", stdout);
    for (const char* form : {"FILE.EXT", "*.EXT", "FILE.*", "*.*"})
        std::printf(" %s %s \n", name.c_str(), form);
    std::fflush(stdout);
}

// Nothing matched the one pattern given: the message under the cleared screen, one key,
// and the program ends with status 1.
[[noreturn]] void report_no_match(const char* pattern) {
    con_flush(); // the cleared screen first, so the message stays on it
    std::string line = "    The file " + outside_text(pattern) + " was not found";
    std::printf("\n\n%s\n    Press any Key\n", line.c_str());
    std::fflush(stdout);
    // The terminal's cursor is left under the message, where the text ended.
    int rows = static_cast<int>(outside_text_columns(line) + con_cols - 1) / con_cols;
    con_goto(1, std::min(con_rows, 4 + rows));
    key_read();
    con_cursor(2);
    dos_exit(1);
}

bool is_pattern(const std::string& arg) {
    return arg.find('*') != std::string::npos;
}

// The paths an argument names: the files a pattern matches, or the argument itself.
// A pattern that matches nothing is reported and names none.
std::vector<std::string> paths_of(const std::string& arg) {
    if (!is_pattern(arg)) return {arg};
    std::vector<std::string> matches = dos_find_files(arg.c_str());
    if (matches.empty()) note_unviewable(arg.c_str(), "no file matches");
    return matches;
}

// The files to view: the paths of the arguments taken so far, a pattern's matches taken
// when it is reached, and the arguments still to take.
struct file_list {
    std::vector<std::string> paths;
    std::vector<std::string> args;
    size_t next_arg = 0;
};

// Whether the list has a path at place i, the paths of further arguments taken as needed.
bool has_path(file_list& list, size_t i) {
    while (list.paths.size() <= i && list.next_arg < list.args.size())
        for (const std::string& path : paths_of(list.args[list.next_arg++]))
            list.paths.push_back(path);
    return i < list.paths.size();
}

// Views the files of the list one after the other. A file closed with :p (--less-keys)
// is followed by the one before it; a file that cannot be opened is passed over in the
// direction the list was going, forward from the first.
void view_list(file_list& list) {
    bool back = false;
    for (size_t i = 0; has_path(list, i); i = back && i > 0 ? i - 1 : i + 1) {
        vs.files_before = static_cast<uint32_t>(i);
        vs.files_after = vs.less_keys && has_path(list, i + 1); // for :n, which beeps at the last
        vs.quit_asked = quit_none;
        view_file(list.paths[i].c_str());
        if (vs.quit_asked != quit_none) back = vs.quit_asked == quit_back;
    }
}

// Views the files of the command line in turn. One pattern alone is viewed as a list,
// with its own message when nothing matches.
void view_arguments(const std::vector<std::string>& files) {
    if (files.size() == 1 && is_pattern(files[0])) return view_file_list(files[0].c_str());
    file_list list;
    list.args = files;
    view_list(list);
}

// The files' bytes unchanged on standard output, one after the other, as cat writes them.
void copy_arguments(const std::vector<std::string>& files) {
    for (const std::string& arg : files)
        for (const std::string& path : paths_of(arg))
            if (!dos_copy_view(path.c_str(), vs.raw))
                note_unviewable(path.c_str(), dos_open_reason());
}

// Writes what is to be said on standard error and forgets it. Returns whether there was
// anything.
bool flush_reports() {
    const std::vector<std::string> lines = take_reports();
    for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return !lines.empty();
}

// Whether the options end the program before any file: --help, --version, a wrong one,
// or standard input named while it is a terminal.
bool ends_early(const program_options& options) {
    return options.help || options.version || !options.wrong.empty() ||
           (dos_stdin_is_terminal() &&
            std::find(options.files.begin(), options.files.end(), "-") != options.files.end());
}

// Answers the options that end the program before any file. Returns the exit status, or
// -1 when the files are to be viewed.
int answer_options(const program_options& options, const char* invocation) {
    if (!options.wrong.empty()) {
        std::fprintf(stderr, "orvo: unknown option '%s'%s\nTry 'orvo --help'.\n",
                     outside_text(options.wrong).c_str(),
                     options.wrong_in_defaults ? " in ORVO" : "");
        return 2;
    }
    if (options.help) {
        std::fputs(help_text(outside_text(program_name(invocation))).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    if (ends_early(options)) {
        std::fputs("orvo: standard input (-) is a terminal: pipe something into it, or name a "
                   "file\n",
                   stderr);
        return 2;
    }
    return -1;
}

// Whether -F has its say: the command line names one file, not a pattern (standard input
// when it names none). Several files are all viewed, as without it, and so is a file to
// follow, whose end is still to come.
bool one_screen_applies(const program_options& options) {
    return options.one_screen && !options.follow && options.files.size() == 1 &&
           !is_pattern(options.files[0]);
}

// The settings of the options, for the whole run.
void take_settings(const program_options& options) {
    vs.utf8 = options.utf8;
    vs.utf8_spooled = options.utf8_chosen ? options.utf8 : locale_is_utf8();
    vs.text = options.text;
    vs.raw = options.raw;
    vs.follow = options.follow;
    vs.no_limit = options.no_limit;
    vs.less_keys = options.less_keys;
    vs.regex = options.regex;
    vs.one_screen = one_screen_applies(options);
}

// F10 with --alt-screen: the page it keeps is written below the shell's screen once that
// shows again, its blank rows at the end left out, as the page would have stayed on the
// screen.
void keep_page_below(const program_options& options) {
    if (!options.alt_screen || vs.quit_asked != quit_program) return;
    int rows = page_rows;
    while (rows > 0 && render_text_line(con.cells[rows - 1], con_cols, false).empty()) --rows;
    write_page_lines(rows);
}

// The command line read, with standard input as the one file when none is named and
// standard input is a pipe or a file (as when the program is a pager).
program_options read_command_line(int argc, char** argv) {
    program_options options =
        parse_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                      dos_variable_words("ORVO"));
    if (options.files.empty() && !options.help && !options.version && options.wrong.empty() &&
        dos_stdin_is_input())
        options.files.push_back("-");
    return options;
}

} // namespace

void take_terminal() {
    if (!terminal_left) return;
    terminal_left = false;
    if (!term_open()) throw std::runtime_error("viewing a file needs a terminal");
}

void write_page_lines(int rows) {
    const bool utf8 = locale_is_utf8();
    for (int r = 1; r <= rows; ++r) {
        std::string line = render_text_line(con.cells[r - 1], con_cols, utf8) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
}

line_no take_start_line() {
    line_no line = vs.start_line;
    vs.start_line = 0;
    return line;
}

int orvo_main(int argc, char** argv) {
    program_options options = read_command_line(argc, argv);
    if (int status = answer_options(options, argv[0]); status >= 0) return status;
    term_scroll_area(1, page_rows);
    dos_waiting_for_input = show_input_wait;
    con_clear();
    if (options.files.empty()) {
        show_usage(argv[0]);
        return 0;
    }
    con_whole_screen();
    take_settings(options);
    vs.start_line = options.start_line;
    take_reports();
    int status = 0;
    try {
        view_arguments(options.files);
    } catch (const program_end& end) {
        status = end.status;
    }
    if (status == 0 && reports_noted()) status = 1;
    return status;
}

// Views every regular file the pattern matches, in name order.
void view_file_list(const char* pattern) {
    file_list list;
    list.paths = dos_find_files(pattern);
    if (list.paths.empty()) report_no_match(pattern);
    view_list(list);
    plain_screen();
    con_cursor(2);
}

int orvo_program(int argc, char** argv) {
    dos_open_standard_streams();
    program_options options = read_command_line(argc, argv);
    bool viewing = !options.files.empty() && !ends_early(options);
    if (viewing && !isatty(STDOUT_FILENO)) { // as cat: the terminal is not touched
        vs.raw = options.raw;
        copy_arguments(options.files);
        dos_let_go_of_inputs();
        return flush_reports() ? 1 : 0;
    }
    term_mouse(options.mouse);
    term_vga(options.vga);
    term_alt_screen(options.alt_screen);
    // With -F the terminal is left as it is until the first page is known not to hold all.
    terminal_left = viewing && one_screen_applies(options);
    if (viewing && !terminal_left && !term_open()) {
        std::fputs("orvo: viewing a file needs a terminal\n", stderr);
        return 2;
    }
    int status = 0;
    try {
        status = orvo_main(argc, argv);
    } catch (const program_end& end) {
        status = end.status;
    } catch (const std::exception& failure) {
        term_close(); // the terminal back to normal before the message
        std::fprintf(stderr, "orvo: %s\n", failure.what());
        dos_let_go_of_inputs();
        return 2;
    }
    term_close();
    keep_page_below(options);
    flush_reports();
    dos_let_go_of_inputs(); // a producer's complaint goes below the viewer's last screen
    term_end_by_signal();
    return status;
}
