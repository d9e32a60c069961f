// What the shell and the editor hand-off share: letting go of the viewed file while an
// outside program runs, taking it again afterwards and reading forward to the page to show.
#pragma once

#include <cstdint>
#include <string>

// An outside program could not be started: says so on row 1 with a beep and waits for a
// key.
void report_not_run(const std::string& program);
// Clears "(*Reading*)" from the message field.
void clear_reading();
// Closes the viewed file (and the count ahead's stream on it) and puts its line index
// aside while an outside program runs, noting how the file stood. Spooled input stays
// open as it is: it cannot be read again.
void let_go_of_file();
// Opens the file again by its path as given. The same file, unwritten, gets its line index
// back; another or a changed one gets a new zero-filled index, and its last line, the end
// met and the search's remembered lines are forgotten. When the file has gone, reports it,
// leaves no file open (file_kind 3, so the command loop ends and the file is closed as by
// a quit key) and returns false.
bool take_file_again();
// Brings count to target: straight from the line index when the file came back unchanged,
// else by reading the file forward from its start, counting and recording each display
// line. The line during which the end of the file is met is not counted. Returns false
// when the file ended first.
bool read_forward_to(uint16_t& count, uint16_t target);
// Clears "(*Reading*)" and draws the page after line target from column 1. Returns the
// page's bottom line.
uint16_t show_page_after(uint16_t target);
