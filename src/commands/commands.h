// The key loop and the commands that move through the file, and the help screen.
#pragma once

#include <cstddef>
#include <cstdint>

// One row of the command loop's key table: a key code, matched on all 16 bits; whether
// the message field is cleared first; and the handler.
struct command_row {
    uint16_t code;
    bool refresh;
    void (*run)();
};
extern const command_row command_table[];
extern const size_t command_table_size;
// The table's row for a key code, or nullptr when the key is not a command.
const command_row* find_command(uint16_t code);

// Reads keys and runs their handlers until a quit key.
void command_loop();
// Called, when set, each time the loop is about to read the next command key: tests look
// at the state between two commands through it.
extern void (*command_loop_watch)();

// Down: the page one line further, or one step of scrolling past the end. Returns the
// new bottom line.
uint16_t line_down(int16_t h);
// One step of Down at the end of the file: the view moves up a row, or the end banner
// shows once the last line is on row 1. Returns the bottom row's number.
uint16_t scroll_past_end(int16_t h, uint16_t bottom);
// Up and PgUp: the page one line or one page higher, or the first page near the top.
// Return the new bottom line.
uint16_t line_up(int16_t h, uint16_t bottom);
uint16_t page_up(int16_t h, uint16_t bottom);
// Home: the first page with "(**BOF**)". Returns its bottom line.
uint16_t go_home(int16_t h);
// Blanks rows 1 to 21 of the viewing area. Returns 0.
int clear_view_rows();
// End: the last page, reading on to the end of the file unless a key stops it. Sets
// bottom_line and returns it.
uint16_t read_to_end(int16_t h);
// Alt-L: asks for a line number and shows the page that begins with it. Returns the new
// bottom line.
uint16_t go_to_line(uint16_t bottom);
// Counting ahead, for End and Alt-L: while no key has been typed, the command loop goes
// on counting the display lines of a text file as End reads them with wrap off.
// count_ahead_forget drops the count and closes its stream: when a file is opened or
// closed, and while an outside program has the file.
void count_ahead_forget();
void count_ahead_while_idle();
// Going on reading from line count, at most to line most: takes the lines counted ahead,
// when the file has not been written since and the count agrees with the line index at
// count, as reading them would record them (the read width 250 only). The stream is set
// after the last line taken; the last line counted is left to the caller's own reading.
void take_counted_lines(uint16_t& count, uint16_t most);
// F1: the help page until any key, then the screen as it was. Returns 0.
int show_help();
