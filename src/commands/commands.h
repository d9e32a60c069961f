// The key loop and the commands that move through the file, and the help screen. Every
// command works on the viewer state: it leaves the page it draws in bottom_line itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/line_index.h"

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

// Reads keys and runs their handlers until a quit key sets quit_asked (or an outside
// program finds the file gone).
void command_loop();

// Down: the page one line further, or one step of scrolling past the end.
void line_down();
// One step of Down at the end of the file: the view moves up a row, or the end banner
// shows once the last line is on row 1.
void scroll_past_end();
// Up and PgUp: the page one line or one page higher, or the first page near the top.
void line_up();
void page_up();
// Home: the first page with "(**BOF**)".
void go_home();
// Blanks rows 1 to 21 of the viewing area.
void clear_view_rows();
// End: the last page of the file, read to when its last line is not yet known or the
// file has grown since it was counted; a key typed during the reading stops it.
void read_to_end();
// With --no-limit End can show the last page before its line numbers are known (T and L
// show counting_mark meanwhile): settle_counted_end gives them their numbers once the
// count ahead has reached the end; finish_counted_end first counts to the end, for a
// command that needs them. A file changed meanwhile is read to its end afresh.
void settle_counted_end();
void finish_counted_end();
// What End does, telling whether it reached the end of the input (or of the spooled
// input that has come, when a key ended the wait for more): then lines is the number of
// display lines read, the last one perhaps still to be ended. False when a key stopped it.
bool go_to_end(line_no& lines);
// End's reading: on from the line after bottom_line, counting in bottom_line, with
// message in the message field, until the end of the input (true), or a key typed
// meanwhile or the end of the spooled input that has come (false; dos_end_pending tells).
bool read_rest(const char* message);
// The page that ends at the bottom line reading has reached, drawn afresh under the
// status: the last page of the file, or, when a key ended End's wait for spooled input
// still to come, of what has arrived (with no last line yet; the key is the next command).
void show_last_page_read(int16_t h);
// Ctrl-F: goes to the end and follows it, showing new lines as the input brings them,
// until a key, which is then the next command (Ctrl-F itself only stops following).
void follow_input();
// Alt-L: asks for a line number and shows the page that begins with it.
void go_to_line();
// What Alt-L does with the number n once it is typed: the page that begins with line n,
// the last page when the file ends first, or the first page for a number below 2.
void go_to_line_number(line_no n);
// F1: the help page until any key, then the screen as it was.
void show_help();
