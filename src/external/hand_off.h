// What the shell and the editor hand-off share: letting go of the viewed file while an
// outside program runs, taking it again afterwards and reading forward to the page to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "frame/line_index.h"

// The viewed file as it was let go: how it stood and its line index, kept while the outside
// program runs, and afterwards whether the file taken again is another than that one.
struct let_go_file {
    dos_file_stamp stamp; // the file as it was let go
    line_table index;     // its line index, put aside
    int64_t file_pos = 0; // the stream position after the latest line read
    bool changed = false; // the file taken again is another, or has been written
};

// What was known of the viewed file no longer holds, for it has changed: its line index
// is zero-filled, and its last line, whether the page met its end and the lines the search
// remembers (find again goes on from the page shown) are forgotten.
void forget_the_old_file();
// An outside program could not be started: says so on row 1 with a beep and waits for a
// key.
void report_not_run(const std::string& program);
// Clears "(*Reading*)" from the message field.
void clear_reading();
// Closes the viewed file (and the count ahead's stream on it) and puts its line index
// aside while an outside program runs. Returns how the file stood, for the calls that take
// it again. Spooled input stays open as it is: it cannot be read again.
let_go_file let_go_of_file();
// Opens the file again by its path as given. The same file, unwritten, gets its line index
// back; another or a changed one gets a new zero-filled index, and its last line, the end
// met and the search's remembered lines are forgotten. When the file has gone, reports it,
// leaves no file open (file_kind kind_none, so the command loop ends and the file is
// closed as by a quit key) and returns false. Notes in kept whether the file has changed.
bool take_file_again(let_go_file& kept);
// Brings count to target: straight from the line index when the file came back unchanged,
// else by reading the file forward from its start, counting and recording each display
// line. The line during which the end of the file is met is not counted. Returns false
// when the file ended first.
bool read_forward_to(const let_go_file& kept, line_no& count, line_no target);
// Clears "(*Reading*)" and draws the page after line target from column 1; after a change,
// a failed search comes back to that page. Returns the page's bottom line.
line_no show_page_after(const let_go_file& kept, line_no target);
