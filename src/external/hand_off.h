// What the shell and the editor hand-off share: letting go of the viewed file while an
// outside program runs, taking it again afterwards and reading forward to the page to show.
#pragma once

#include <cstdint>

namespace hand_off {

// Clears "(*Reading*)" from the message field.
void clear_reading();
// The whole screen as window, cleared to light grey on black, for an outside program.
void plain_screen();
// Closes the viewed file and gives back the line index while an outside program runs.
void let_go_of_file();
// Opens the file again by its path as given, with a new zero-filled line index. When it
// has gone, reports it, leaves no file open (file_kind 3, so the command loop ends and the
// file is closed as by a quit key) and returns false.
bool take_file_again();
// Reads the reopened file forward from its start, counting and recording each display
// line in count, until count reaches target. The line during which the end of the file is
// met is not counted. Returns false when the file ended first.
bool read_forward_to(uint16_t& count, uint16_t target);
// Clears "(*Reading*)" and draws the page after line target from column 1. Returns the
// page's bottom line.
uint16_t show_page_after(uint16_t target);

} // namespace hand_off
