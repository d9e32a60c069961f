// Where marked lines go: the F)ile, P)rinter, S)ame File or N)othing prompt on the status
// rows, the file name field, and opening the chosen destination as vs.out_fp.
#include "output/output.h"

#include <iterator>

#include "console/ascii.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "output/output_stream.h"

namespace {

void clear_row(int row) {
    con_goto(1, row);
    con_clear_eol();
}

void write_at(int column, int row, const char* text) {
    con_goto(column, row);
    con_write(text);
}

// Leaves the prompt: the cursor hidden, the whole screen as window, the text colours.
output_outcome leave_prompt(output_outcome outcome) {
    con_cursor(0);
    con_whole_screen();
    text_colours();
    return outcome;
}

// The destination named `name` could not be opened: says so and waits for a key, in the
// colours in force. Returns the outcome failed.
output_outcome failed_open(const char* name) {
    clear_row(23);
    clear_row(24);
    con_goto(25, 23);
    con_print("can't open %s Press any key", name);
    key_read();
    clear_row(23);
    return leave_prompt(output_outcome::failed);
}

// Opens name as the output: the outcome open, or the failed open with its message.
output_outcome open_or_fail(const char* name) {
    if (!open_output(name)) return failed_open(name);
    return leave_prompt(output_outcome::open);
}

// Reads characters until one upper-cases to the letter of a choice, and returns that
// choice.
const output_choice& read_choice() {
    for (;;) {
        con_goto(63, 22);
        char c = ascii_upper(static_cast<char>(key_char()));
        for (size_t i = 0; i < output_choices_size; ++i)
            if (output_choices[i].letter == c) return output_choices[i];
    }
}

output_outcome choose_printer() {
    con_goto(10, 24);
    return open_or_fail("lpt1");
}

// Asks for the file name, starting from the one typed the time before, and opens it.
output_outcome choose_file() {
    clear_row(22);
    write_at(31, 22, "enter the filename");
    con_bg(vs.plain_color);
    con_cursor(2);
    con_goto(26, 23);
    input_field(palette::light_grey, palette::yellow, 26, 23, 28, vs.out_name);
    vs.out_named = mode_on;
    con_cursor(0);
    return open_or_fail(vs.out_name);
}

// S)ame File before any F)ile: says a name is needed and waits for a key.
output_outcome no_file_yet() {
    con_cursor(0);
    for (int row = 22; row <= 24; ++row) clear_row(row);
    write_at(17, 23, "You must Enter a File Name First. Press any key");
    key_read();
    clear_row(23);
    return output_outcome::ask_again;
}

// Shows the file used last, waits for a key and opens it again.
output_outcome choose_same_file() {
    if (vs.out_named == mode_off) return no_file_yet();
    con_cursor(0);
    write_at(16, 23, "Using File ");
    con_bg(vs.plain_color);
    write_at(28, 23, "                           ");
    write_at(28, 23, vs.out_name);
    con_bg(palette::black);
    write_at(57, 23, "Press any Key");
    key_read();
    return open_or_fail(vs.out_name);
}

// N)othing: the page on which marking began comes back, unmarked.
output_outcome choose_nothing() {
    leave_prompt(output_outcome::nothing);
    unmark_section(vs.mark_start);
    return output_outcome::nothing;
}

} // namespace

extern const output_choice output_choices[] = {
    {'F', choose_file},
    {'P', choose_printer},
    {'S', choose_same_file},
    {'N', choose_nothing},
};
extern const size_t output_choices_size = std::size(output_choices);

output_outcome choose_mark_output() {
    clear_status_rows(palette::prompt);
    con_cursor(2);
    for (;;) {
        con_cursor(2);
        write_at(22, 22, "F)ile, P)rinter, S)ame File or N)othing");
        if (output_outcome outcome = read_choice().choose(); outcome != output_outcome::ask_again)
            return outcome;
    }
}
