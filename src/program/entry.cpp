// The program's entry: the command line, the usage text, and the files of a pattern
// viewed one after the other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/safe_text.h"
#include "console/terminal.h"
#include "display/display.h"
#include "frame/dos.h"
#include "program/program.h"

namespace {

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

// Nothing matched the pattern: the message under the cleared screen, one key, and the
// program ends with status 1.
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

} // namespace

int orvo_main(int argc, char** argv) {
    term_scroll_area(1, page_rows);
    con_clear();
    if (argc < 2) {
        show_usage(argv[0]);
        return 0;
    }
    con_window(1, 1, 80, 25);
    // Only '*' makes a pattern, and only when it is the one argument.
    if (argc == 2 && std::strchr(argv[1], '*'))
        view_file_list(argv[1]);
    else
        view_file(argv[1]);
    return 0;
}

// Views every regular file the pattern matches, in name order.
void view_file_list(const char* pattern) {
    std::vector<std::string> matches = dos_find_files(pattern);
    if (matches.empty()) report_no_match(pattern);
    for (const std::string& path : matches) view_file(path.c_str());
    con_window(1, 1, 80, 25);
    con_fg(7);
    con_bg(0);
    con_cursor(2);
    con_clear();
}

int orvo_program(int argc, char** argv) {
    dos_open_standard_streams();
    if (argc >= 2 && !term_open()) {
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
        return 2;
    }
    term_close();
    term_end_by_signal();
    return status;
}
