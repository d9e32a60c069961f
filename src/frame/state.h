// The viewer state: everything the viewer knows about the file on screen, the position
// in it, the modes in force, the last search and the last output destination. There is
// one instance, `vs`, and every procedure reads and sets its fields directly. Each field
// says which part of the program sets it; reset_viewer_state puts them all back.
//
// Fields of each kind take one form. A switch the viewer turns while it runs (a mode, a
// search's state, the line limit met) is a 16-bit value, mode_off or mode_on, compared
// by those names; a field of more values (file_kind, quit_asked) is 16-bit with named
// values. A display-line number or count is a line_no (end_scroll too, whose values
// below 2 are named). A setting the command line fixes for the whole run is a bool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/palette.h"
#include "frame/dos.h"
#include "frame/line_index.h"

constexpr size_t line_buf_size = 270;
// With --utf8 a display line is as many characters, of up to four bytes each.
constexpr size_t utf8_line_buf_size = 4 * (line_buf_size - 1) + 1;
constexpr size_t show_buf_size = 300;

// Lines look_ahead finds at once at most; the scan may write 64 entries past them.
constexpr int ahead_most = 1024;
constexpr int ahead_room = ahead_most + 64;

// The width lines are read with while wrap is off: read_width's value at start and after
// End, and the width draw_page reads each row with.
constexpr int16_t unwrapped_width = 250;

// file_kind: which rule the line reader reads the file by, or that no file is open.
constexpr int16_t kind_text = 0;
constexpr int16_t kind_binary = 1;
constexpr int16_t kind_none = 3;

// The switches (wrap_on, tabs_raw, ruler_on, case_exact, search_failed, search_again,
// out_named, limit_met, and the count ahead's done) are off or on.
constexpr int16_t mode_off = 0;
constexpr int16_t mode_on = 1;
// Turns a switch over.
inline void toggle(int16_t& mode) {
    mode = mode == mode_off ? mode_on : mode_off;
}

// end_scroll: the end of the file not yet met on the page, met on it; any larger value
// is the number the bottom row has while Down scrolls past the end.
constexpr line_no end_unmet = 0;
constexpr line_no end_on_page = 1;

// quit_asked: whether and how a quit key ends the command loop.
constexpr int16_t quit_none = 0;    // no quit key since the command loop began
constexpr int16_t quit_file = 1;    // Esc, Q, q, X, x: the file is closed, the next follows
constexpr int16_t quit_program = 2; // F10: the program ends with the page left on the screen
constexpr int16_t quit_back = 3;    // :p with --less-keys: the file before it follows

// Lines counted ahead while the viewer waits for a key (display/count_ahead.cpp), on a
// stream of their own, as End reads them with wrap off.
struct counted_lines {
    dos_stream* fp = nullptr; // a stream of its own on the viewed file
    dos_file_stamp stamp;     // the file as it was when the count began
    line_table entries;       // with --no-limit its checkpoints (entry n: where line
                              // n + 1 begins); without, it writes into line_index
    line_no count = 0;        // display lines counted
    int16_t done = mode_off;  // on when the end of the file or the line limit is met
};

// The page draw_page is drawing, for a status shown while it waits for input.
struct page_in_progress {
    line_no top = 0;  // the line on its row 1
    int16_t h = 0;    // its horizontal offset
    uint16_t row = 0; // the row being drawn; 0 while no page is being drawn
};

struct viewer_state {
    // Colours, never changed while the program runs.
    static constexpr int16_t text_fg = palette::yellow;         // viewing area foreground
    static constexpr int16_t text_bg = palette::blue;           // viewing area and title row
    static constexpr int16_t plain_color = palette::light_grey; // field background; F10 and
                                                                // "Can't read" foreground
    static constexpr int16_t keys_fg = palette::black;          // status rows 22 and 23
    static constexpr int16_t keys_bg = palette::light_grey;

    // The file on screen: set by view_file when it opens it, reset when it closes it.
    dos_stream* view_fp = nullptr; // the viewed file, open for shared binary reading
    int16_t file_kind = kind_none; // kind_text, kind_binary, or kind_none
    std::string full_path;         // the path as handed to view_file
    std::string show_name;         // full_path upper-cased, later cut to the bare name
    std::string date_text;         // "File Date: ..." shown on status row 23
    int16_t utf8_on = mode_off;    // its text's UTF-8 characters take one cell each: utf8
                                   // for a file on disk, utf8_spooled for spooled input
    std::vector<char> line_buf;    // one display line as read by next_line (line_buf_size
                                   // bytes, utf8_line_buf_size with utf8_on)
    std::vector<char> show_buf;    // the display line after tab expansion (300 bytes)
    line_table line_index;         // entry n: offset at which display line n + 1 begins
    int64_t file_pos = 0;          // stream position after the latest display line read
    line_no lines_indexed = 0;     // entries 1 to this hold the file's own offsets; the
                                   // ones above it have not been read since the file opened
    int16_t bytes_read = 0;        // bytes the latest read of a line took, a NUL counted
    counted_lines ahead;           // the count ahead, for End and Alt-L

    // The lines scan_lines found ahead in a stream's buffer, as byte counts from its read
    // position to each end, for the calls that take them or search them.
    int32_t ahead_ends[ahead_room] = {};

    // Position in the file: set by the commands and by every page drawn.
    line_no top_line = 0;           // display line on row 1 after the latest page drawn
    line_no bottom_line = 0;        // display line on row 21, counting rows past the end
    line_no last_line = 0;          // last display line of the file, 0 while unknown
    line_no end_scroll = end_unmet; // end_unmet, end_on_page, or the bottom row's number
                                    // while Down scrolls past the end
    int16_t h_offset = 0;           // position of the expanded line shown in column 1
    int16_t limit_met = mode_off;   // on when the end met last was the line limit
    // With --no-limit End shows the last page before its line numbers are known: while
    // they are counted this is on, T and L show counting_mark, and end_entries holds where
    // each line of the page begins and where the file ends, for the line index then, as
    // the file was when the page was read (end_stamp).
    int16_t lines_counting = mode_off;
    std::vector<int64_t> end_entries;
    dos_file_stamp end_stamp;
    page_in_progress drawing; // the page being drawn, set by draw_page

    // Modes: switched by the command loop, kept from one file to the next.
    int16_t wrap_on = mode_off;  // wrap mode (W, w)
    int16_t tabs_raw = mode_off; // tab expansion off (Ctrl-T)
    int16_t ruler_on = mode_off; // the ruler shown (Alt-R)
    uint16_t ruler_row = 0;      // viewing-area row of the ruler, 1 to 20; 0 before any page
    int16_t read_width = unwrapped_width; // width every reader but draw_page hands to next_line
    int16_t quit_asked = quit_none;       // set by a quit key: quit_file or quit_program

    // Search: set by the search and the keys that start one.
    int16_t case_exact = mode_off;    // letter case counts (S, s)
    int16_t search_failed = mode_off; // the last search ran to the end of the file
    int16_t search_again = mode_off;  // after a hit or a failed search: F3 goes on
    char search_text[36] = {};        // the text searched for, upper-cased when case-blind
    line_no hit_line = 0;             // latest hit line, 0 while the text has no hit
    line_no resume_line = 0;          // latest hit line, for find again near the top
    line_no search_from = 0;          // bottom_line when the current text was typed
    // The direction / (off) or ? (on) chose, which n goes on in and N turns round once.
    int16_t search_backward = mode_off;
    // The search that set search_failed went backward and met the file's start: only a
    // search in the same direction repeats its message at once.
    int16_t failed_backward = mode_off;

    // Settings from the command line (and ORVO), for the whole run. --mouse and --vga are
    // the terminal's, which acts on them.
    bool utf8 = false;         // --utf8: a text file's UTF-8 characters each take one cell
    bool utf8_spooled = false; // spooled input shown so: --utf8, or a UTF-8 locale where
                               // neither --utf8 nor --no-utf8 was given
    bool text = false;         // --text: every file is read by the text rule, unclassified
    bool raw = false;          // --raw: a compressed file is shown as its own bytes
    // -F, for the one file of the command line: printed as plain lines instead of viewed
    // when all of it fits the first page; taken by that file.
    bool one_screen = false;
    // --follow: each file opens following its end, as after Ctrl-F.
    bool follow = false;
    // --no-limit: display lines are numbered past 65000 to any number, the line index is
    // sparse, End reads back from the end of the file, and long work shows its progress.
    bool no_limit = false;
    // --less-keys: the command loop takes the keys of less before its own.
    bool less_keys = false;
    // --regex: a typed search text that holds a metacharacter is a regular expression.
    bool regex = false;

    // The file's place among the files to view, set by the program before it views each:
    // how many come before it, and, with --less-keys (for :n), whether another follows.
    uint32_t files_before = 0;
    bool files_after = false;

    // The line the first file viewed opens at (+N), taken by it; 0 for its first page.
    line_no start_line = 0;

    // Mark and output: set by mark mode and the output prompt, kept for the whole run.
    line_no mark_start = 0;       // display lines before the first marked line
    dos_out* out_fp = nullptr;    // printer or file receiving marked lines
    std::string out_opened;       // the destination as its messages name it
    char out_name[40] = {};       // the file name typed at F)ile
    int16_t out_named = mode_off; // F)ile has been chosen: S)ame File takes out_name

    // Set by whatever finds a file it cannot view, taken once the terminal is the user's.
    std::vector<std::string> reports; // the lines for standard error, "orvo: PATH: reason"
};

extern viewer_state vs;

// A line number computed from others, as the viewer keeps it: without --no-limit to 16
// bits, as every line number and count has always been kept; with it, as it is, but never
// below 0 (a page's top computed from a bottom line of less than a page).
inline line_no as_line(int64_t value) {
    if (vs.no_limit) return value < 0 ? 0 : value;
    return static_cast<uint16_t>(value);
}

// Constant texts.
extern const char ruler_text[81];
extern const char keys_text[69];
extern const char search_blank[36];
extern const char goto_blank[12];

// Puts the viewer state back to its values at program start, closing what is open.
void reset_viewer_state();
// Notes that path could not be viewed, or not wholly, and why, for standard error once
// the terminal is the user's again: the line "orvo: PATH: reason"; the exit status is
// then 1. With once, a line already noted is not noted again.
void note_unviewable(const char* path, const char* reason, bool once = false);
// Whether lines are noted and not yet taken.
bool reports_noted();
// The lines noted for standard error and not yet taken, which are then forgotten.
std::vector<std::string> take_reports();

// Forgets what reading the file has found out: its last line, whether a page met its end
// or the line limit, which line-index entries hold, and that a search ran to its end.
// Closing a file does this, and so does taking back a file that changed meanwhile.
void forget_file_counts();
