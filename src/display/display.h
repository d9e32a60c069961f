// Reading display lines, drawing the page and keeping the line index, the status area,
// the ruler, the one-row input field, the alerts, and the count ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/state.h"

struct dos_stream;

// --- The viewing area ----------------------------------------------------------------

// The viewing area: rows 1 to 21 of the screen, the console window (1, 1, 80, 21).
constexpr uint16_t page_rows = 21;

// The viewer shows a file's first 65000 display lines. The end of line 65000 acts as the
// end of the file for every reader, so no line number goes past it (rows drawn past the
// end number up to 65021, and the line index holds them all). With --no-limit the bound
// lies beyond the lines of any file.
constexpr line_no default_line_limit = 65000;
constexpr line_no unlimited_lines = line_no{1} << 60;
inline line_no line_limit() {
    return vs.no_limit ? unlimited_lines : default_line_limit;
}

// --- The line reader (line_reader.cpp) -------------------------------------------------

// Reads one display line from the viewed file into line_buf.
void next_line(int16_t width);
// Reads one display line as next_line does, for a reader that only counts and records
// lines: the stream, the end-of-file flag and read_met_end come out the same, but a
// text line is not stored (line_buf is left empty; a binary line is stored all the same).
void pass_line(int16_t width);
// Records that display line n has just been read: file_pos and line-index entry n get
// the stream position after it. Every reader of the file records its lines through this.
// At line_limit the stream ends there, as at the end of the file.
void record_line(line_no n);
// Sets the stream to entry n of the line index, where display line n + 1 begins (entry 0
// is offset 0). An entry not read since the file opened is reached by reading on from the
// last one that was. From line_limit on the stream is at the end of what is shown.
void seek_entry(line_no n);
// A new line index for the file just opened, all of its entries 0: a dense one, or with
// --no-limit a sparse one of at most index_blocks_most blocks of entries near the page
// (64: 512 KiB; the tests make it smaller so that blocks are let go of sooner).
extern size_t index_blocks_most;
void open_line_index();
// Entry n of the line index; one that a sparse index no longer holds is found by reading
// on to it, which moves the stream.
int64_t entry_offset(line_no n);
// Whether the latest read met the end of the file at once: the end-of-file flag is set and
// the read took no byte. A line that begins with a NUL byte is a line all the same.
bool read_met_end();
// Whether the end of the file met last was the line limit, with more of the file after
// it. The message shown at the end: "(*READ ERROR*)" once a read of the file has failed,
// else "(**LIMIT**)" then, "(**CUT**)" at the end of spooled input whose temporary file
// could not hold it all, "(**DAMAGED**)" at the end of a damaged compressed stream, else
// "(**EOF**)".
bool at_line_limit();
const char* end_message();
// Notes for standard error, once each for the path, why a read of the viewed file failed
// and why its spooled input was cut, if either was; before the stream is closed.
void note_input_failures();
// Whether the stream has met the end of the file, and not only of the spooled input that
// has arrived so far: only then is the last line known.
bool at_end_of_input();
// Going on reading: passes over the next display line with read_width (pass_line, so
// line_buf is not to be looked at afterwards). A read that meets the end of the file at
// once yields no line and returns false; any other read counts one line (count + 1),
// records its entry and returns true. After a true answer the caller ends its loop when
// the stream's end-of-file flag is set.
bool read_on(line_no& count);
// Going on reading many lines at once, for the lines that end inside the stream's
// buffer: look_ahead finds up to most of those read_on would pass next (fewer near
// line_limit, whose line is left to read_on); pass_ahead(count, k) then passes the
// first k of them and records them exactly as k calls of read_on would.
int look_ahead(line_no count, line_no most);
void pass_ahead(line_no& count, int k);
// Which of the first k lines look_ahead found, from the first-th on, holds text first, as
// a search that reads them one by one would find it: within a display line, up to its
// first NUL, with fold the line's letters a to z taken as A to Z. line is its place among
// the k (0 the first), pos the text's position in it and len its length; line is -1 when
// none holds it. The stream does not move.
struct ahead_match {
    int line = -1;
    int pos = 0;
    int len = 0;
};
ahead_match find_ahead(int k, std::string_view text, bool fold, int first = 0);
// look_ahead for a reader that has called count_ahead_check: the lines after count come
// from the count ahead where it has them (all but its last line counted, which is left
// to be read), as far as they end inside the stream's buffer; else look_ahead finds them.
int look_ahead_counted(line_no count, line_no most);
// What look_ahead and pass_ahead do, for any stream of text lines read with width and
// any table of entries: scan_lines finds up to most of the lines after line count that
// end inside the stream's buffer (none from line_limit - 1 on); take_lines passes the
// first k of them, records where each ends in entries count + 1 on and counts them, and
// returns where the last one ends (-1 for none).
int scan_lines(dos_stream* s, int16_t width, line_no count, line_no most);
int64_t take_lines(dos_stream* s, int k, line_table& entries, line_no& count);

// How read_to_line treats a last line without a line end, which meets the end of the file
// while it is read: counted like any other, or not (the shell and the editor hand-off).
enum class last_line_rule { counted, not_counted };
// Reads on from line count, the stream standing at entry count, with read_width and no
// check for keys, counting and recording each line, until count is target or the file
// ends; takes the lines counted ahead where it can. Returns whether target was reached.
bool read_to_line(line_no& count, line_no target, last_line_rule rule);
// Reads the file again from its start until display line target has been read or the
// file ends, with "(*Reading*)" in the message field meanwhile. Returns the number of
// lines read.
line_no reread_to_line(line_no target);

// --- The page (page.cpp) ---------------------------------------------------------------

// Draws 21 display lines after `start`, recording their line-index entries, then the
// status area and the ruler. Returns the number of the line on row 21.
line_no draw_page(int16_t h, line_no start, uint16_t ruler_row);
// The horizontal offset draw_page draws a page at for h: 0 in wrap mode, and beyond the
// widest line shown; else h.
int16_t page_offset(int16_t h);
// Draws the page after line s (s below 0 counts as 0): the stream goes to entry s, then
// draw_page(h, s, ruler_row). Returns the page's bottom line.
line_no draw_page_after(line_no s, int16_t h);
// Whether all of the input fits the first page: it ends within 21 display lines (read with
// wrap off), each of which shows whole in the row's 79 columns. Reads from offset 0, waiting
// for spooled input as any read does, up to the line that decides it, and leaves the
// stream at offset 0 again. Returns the number of lines, or -1 when it does not fit.
int whole_input_lines();
// Draws the first page of the file, from offset 0. Returns its bottom line.
line_no draw_first_page(int16_t h, uint16_t ruler_row);
// Called, when set, after each page draw_page draws (the fuzzers count pages with it).
extern void (*page_drawn_watch)();
// The status area with message for the screen as it stands, as a read that waits for
// spooled input shows it: for the page last drawn, or, while draw_page is drawing one,
// for that page, whose rows not drawn yet are blanked first in the current colours.
void draw_status_so_far(const char* message);
// Shows "(*Reading*)" while a read waits for spooled input (waiting true), and clears it
// when it has come; the pen is left as it was.
void show_input_wait(bool waiting);

// --- The status area and the screen's colours (status.cpp) -----------------------------

// Redraws the four status rows. Leaves the viewing area active on a black background.
void draw_status(line_no top, int16_t h, const char* message);
// What T and L show while End's line numbers are still being counted.
constexpr std::string_view counting_mark = "counting";
// Eleven blanks: the message that clears the message field.
extern const char clear_message[];
// The viewing area's colours, text_fg on text_bg, which every command ends with.
void text_colours();
// draw_status followed by the text colours, as every command but the ruler keys does.
void show_status(line_no top, int16_t h, const char* message);
// The whole screen as window and rows 22 to 25 blanked in `attr`, for a prompt.
void clear_status_rows(uint8_t attr);
// The whole screen as window, cleared to light grey on black.
void plain_screen();

// --- The ruler (ruler.cpp) and the input field (input_field.cpp) -----------------------

void draw_ruler(int16_t h, uint16_t row);
// Edits the text in buffer on one row until Enter or Esc (Esc leaves a single blank).
void input_field(int16_t background, int16_t foreground, int16_t column, int16_t row, int16_t n,
                 char* buffer);
// The editing keys of the input field: a key code, matched on all 16 bits; whether the
// key ends the editing; and its action on the field. Any other key but a few ignored
// ones is typed as a character.
struct field_edit;
struct field_key {
    uint16_t code;
    bool ends;
    void (*run)(field_edit& f);
};
extern const field_key field_keys[];
extern const size_t field_keys_size;

// --- Alerts (alerts.cpp) ---------------------------------------------------------------

// Row 1 of the viewing area turns black on red, a beep sounds and text is written at
// column. The colours stay black on red.
void show_alert(int16_t column, const char* text);
// Shows text centred on row 1 of the viewing area in black on red with a beep, waits for
// a key and sets the text colours again.
void alert_and_wait(const std::string& text);
// The file could not be opened: noted for standard error with dos_open_reason, then
// "Can't read" with the upper-cased name in the middle of a cleared screen, a beep, one
// key, and a plain cleared screen again.
void report_open_failure(const char* path);

// --- Progress (progress.cpp) -----------------------------------------------------------

// With --no-limit, long work on the file shows its progress: progress_begin notes when it
// begins; progress_show, called as it goes (it costs a look at the clock), shows how far
// the stream s has read as "(*Reading N%*)" once it has taken progress_after_ms, a few
// times a second; progress_end ends it. Without --no-limit nothing is shown.
void progress_begin();
void progress_show(dos_stream* s);
void progress_end();
// progress_begin and progress_end around a block.
struct progress_scope {
    progress_scope() { progress_begin(); }
    ~progress_scope() { progress_end(); }
    progress_scope(const progress_scope&) = delete;
    progress_scope& operator=(const progress_scope&) = delete;
};

// --- Counting ahead (count_ahead.cpp) --------------------------------------------------

// While no key has been typed, the command loop goes on counting the display lines of a
// text file as End reads them with wrap off, for End and Alt-L. count_ahead_forget drops
// the count and closes its stream: when a file is opened or closed, and while an outside
// program has the file.
void count_ahead_forget();
void count_ahead_while_idle();
// Counts on to the end of the file without looking at the keyboard, showing its progress.
void count_ahead_to_end();
// The width the count ahead reads lines with: End's read width with wrap off.
constexpr int16_t count_ahead_width = unwrapped_width;
// Drops the count when the file has been written since it began, so that a reader that
// takes what is left of it piece by piece (look_ahead_counted) need not ask again.
void count_ahead_check();
// Going on reading from line count, at most to line most: takes the lines counted ahead,
// when the file has not been written since and the count agrees with the line index at
// count, as reading them would record them (with count_ahead_width only). The stream is
// set after the last line taken; the last line counted is left to the caller's own reading.
void take_counted_lines(line_no& count, line_no most);
// Whether the count ahead can serve a reader going on from line count: a text file read
// with the count's width, lines counted beyond the next one, and the count's entry at
// count the line index's.
bool count_ahead_agrees(line_no count);

// --- UTF-8 text (utf8_cells.cpp) --------------------------------------------------------

// The cells n bytes of UTF-8 text show in with --utf8, written to out (room for n): the
// code page 437 cell of each well-formed character (console/cp437.h), none for a
// combining mark, and each byte that is not part of one as its own glyph. Returns how
// many.
size_t utf8_cells(const char* in, size_t n, char* out);
// With --utf8 on a text file, turns the n bytes of a line at text into its cells in
// place (utf8_cells); else leaves them. Returns the line's length in cells.
size_t shown_cells(char* text, size_t n);
// Whether lines are shown and counted as UTF-8 characters: --utf8, and a text file.
bool showing_utf8();
