// The top of the program: its entry, the files of the command line viewed in turn, and
// the opening and closing of each file around the command loop.
#pragma once

#include <cstdint>

#include "frame/line_index.h"

// The whole program: the command line, the usage text or the files viewed in turn.
// Returns the exit status. Expects the console backend to be attached already.
int orvo_main(int argc, char** argv);
// Views every file that matches a pattern holding '*'; ends the program when none does.
void view_file_list(const char* pattern);
// Opens one file, shows it and runs the command loop until a quit key closes it (F10
// ends the program there with quit_keep_screen).
void view_file(const char* path);
void classify_file();
void make_date_text();
[[noreturn]] void quit_keep_screen();

// The program as main runs it: attaches the terminal when a file is to be viewed (or,
// when standard output is not a terminal, copies the files to it), runs orvo_main,
// restores the terminal on every way out and then says on standard error what could not
// be viewed. Returns the exit status.
int orvo_program(int argc, char** argv);

// The line the first file viewed opens at (+N), once; 0 when it opens at its first page.
line_no take_start_line();
// Takes the terminal for the first file viewed, when -F left that until its first page was
// known not to hold all of it; throws std::runtime_error when there is none.
void take_terminal();
// Writes rows 1 to rows of the screen to standard output as plain lines, each glyph as the
// terminal shows it (in UTF-8, or as its ASCII stand-in outside a UTF-8 locale), blanks at
// their ends left out.
void write_page_lines(int rows);
