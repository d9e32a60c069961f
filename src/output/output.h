// Marking lines, choosing where they go, and printing the whole file.
#pragma once

#include <cstddef>
#include <cstdint>

// Outcomes of choose_mark_output besides an open stream.
constexpr int output_failed = 2;
constexpr int output_nothing = 3;

// What a key of mark mode does to the run of marked lines.
enum mark_action : uint8_t {
    mark_act_release, // Up: the last marked line is let go
    mark_act_one,     // Down: one more line
    mark_act_page,    // PgDn: up to 21 more lines
    mark_act_to_end,  // Ctrl-End: on to the end of the file, until a key
    mark_act_unmark,  // U: the page comes back unmarked
    mark_act_write,   // M: the output prompt, then the lines are written
};
// The keys of mark mode, matched on all 16 bits; any other key is ignored.
struct mark_key {
    uint16_t code;
    mark_action action;
};
extern const mark_key mark_keys[];
extern const size_t mark_keys_size;

uint16_t mark_section(uint16_t bottom);
uint16_t unmark_section(uint16_t first);
// One choice of the output prompt: the capital letter that picks it (either case is
// typed) and what it does. choose returns the prompt's outcome, or 0 to ask again.
struct output_choice {
    char letter;
    int (*choose)();
};
extern const output_choice output_choices[];
extern const size_t output_choices_size;

int choose_mark_output();
uint16_t print_file();
