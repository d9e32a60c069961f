// The key loop and the commands that move through the file, and the help screen. Every
// command works on the viewer state: it leaves the page it draws in bottom_line itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/line_index.h"

// What a number typed before a key does with it (only the keys of less take one): nothing,
// go to that line, or move that many lines down or up.
enum class count_use : uint8_t { none, to_line, lines_down, lines_up };

// One row of the command loop's key table: a key code, matched on all 16 bits; whether
// the message field is cleared first; the handler; and what a count typed before it does.
struct command_row {
    uint16_t code;
    bool refresh;
    void (*run)();
    count_use count = count_use::none;
};
extern const command_row command_table[];
extern const size_t command_table_size;
// The keys of less that --less-keys adds, looked at before command_table; a row without a
// handler takes the key's meaning away. The keys read after ':' are a table of their own.
extern const command_row less_key_table[];
extern const size_t less_key_table_size;
extern const command_row colon_key_table[];
extern const size_t colon_key_table_size;
// The row for a key code of the table in use (less_key_table's, with --less-keys, over
// command_table), or nullptr when the key is not a command.
const command_row* find_command(uint16_t code);
// The row of less_key_table for a key code, or nullptr when it has none.
const command_row* find_less_key(uint16_t code);

// Reads keys and runs their handlers until a quit key sets quit_asked (or an outside
// program finds the file gone).
void command_loop();

// The message field cleared, as before every command whose row says so.
void status_refresh();
// PgDn: the next 21 lines, unless the end of the file is on the page.
void page_down();
// A new search, with letter case counting (exact on) or not: asks for the text.
void find_new_text(int16_t exact);

// --- The keys of less (less_keys.cpp) ------------------------------------------------

// Whether a key is a digit of the main row, which with --less-keys begins a count.
bool is_count_digit(uint16_t code);
// Reads the rest of a count begun with the digit `first`, shown in the message field as it
// is typed; Backspace takes back a digit and Esc, or taking back the last, drops it. The
// key typed after the digits comes back in key, with the count; key is 0 when the count
// was dropped.
line_no read_count(uint16_t first, uint16_t& key);
// Runs the command of row with a count typed before it, as the row's count_use says.
void run_counted(const command_row& row, line_no count);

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
// The largest line number Alt-L takes (65535, with --no-limit 4294967295); a larger one
// counts as that.
line_no typed_line_most();
// F1: the help page until any key, then the screen as it was.
void show_help();
