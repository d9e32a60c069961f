// The key loop and the commands that move through the file, and the help screen.
#pragma once

#include <cstdint>

// Reads keys and runs their handlers until a quit key.
void command_loop();
uint16_t line_down(int16_t h);
uint16_t scroll_past_end(int16_t h, uint16_t bottom);
uint16_t line_up(int16_t h, uint16_t bottom);
uint16_t page_up(int16_t h, uint16_t bottom);
uint16_t go_home(int16_t h);
int clear_view_rows();
uint16_t read_to_end(int16_t h);
uint16_t go_to_line(uint16_t bottom);
int show_help();
