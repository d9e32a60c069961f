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

// Down: the page one line further, or one step of scrolling past the end. Returns the
// new bottom line.
uint16_t line_down(int16_t h);
uint16_t scroll_past_end(int16_t h, uint16_t bottom);
uint16_t line_up(int16_t h, uint16_t bottom);
uint16_t page_up(int16_t h, uint16_t bottom);
uint16_t go_home(int16_t h);
int clear_view_rows();
uint16_t read_to_end(int16_t h);
uint16_t go_to_line(uint16_t bottom);
int show_help();
