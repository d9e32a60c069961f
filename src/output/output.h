// Marking lines, choosing where they go, and printing the whole file.
#pragma once

#include <cstdint>

// Outcomes of choose_mark_output besides an open stream.
constexpr int output_failed = 2;
constexpr int output_nothing = 3;

uint16_t mark_section(uint16_t bottom);
uint16_t unmark_section(uint16_t first);
int choose_mark_output();
uint16_t print_file();
