// Marking lines, choosing where they go, and printing the whole file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/line_index.h"

// What a choice of the output prompt comes to. choose_mark_output never returns
// ask_again: the prompt asks again until another outcome.
enum class output_outcome {
    ask_again, // S)ame File before any F)ile
    open,      // vs.out_fp is open
    failed,    // the chosen destination could not be opened
    nothing,   // N)othing: the page on which marking began is back, unmarked
};

// The keys of mark mode, matched on all 16 bits; any other key is ignored. Each acts on
// the run of marked lines and answers whether mark mode ends (bottom_line is then the
// bottom line of the page shown).
struct mark_run;
struct mark_key {
    uint16_t code;
    bool (*run)(mark_run& m);
};
extern const mark_key mark_keys[];
extern const size_t mark_keys_size;

// M: marks lines from the top line of the page until U or M, then writes them.
void mark_section();
// Draws the page after line first again, unmarked, from column 1; sets bottom_line and
// top_line.
void unmark_section(line_no first);
// One choice of the output prompt: the capital letter that picks it (either case is
// typed) and what it does. choose returns the prompt's outcome.
struct output_choice {
    char letter;
    output_outcome (*choose)();
};
extern const output_choice output_choices[];
extern const size_t output_choices_size;

// Asks where the marked lines go and opens it as vs.out_fp: the outcome open, failed or
// nothing.
output_outcome choose_mark_output();
// P: prints the whole text file, then shows the first page.
void print_file();
