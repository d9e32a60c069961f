// The viewer state: everything the viewer knows about the file on screen, the position
// in it, the modes in force, the last search and the last output destination. There is
// one instance, `vs`, and every procedure reads and sets its fields directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct dos_stream;
struct dos_out;

// Room in the line index: every 16-bit line number names an entry.
constexpr size_t line_index_entries = 65536;
constexpr size_t line_buf_size = 270;
constexpr size_t show_buf_size = 300;

struct viewer_state {
    // Colours, never changed while the program runs.
    int16_t text_fg = 14;    // viewing area foreground (yellow)
    int16_t text_bg = 1;     // viewing area and title row background (blue)
    int16_t plain_color = 7; // input field background; F10 and "Can't read" foreground
    int16_t keys_fg = 0;     // status rows 22 and 23 foreground (black)
    int16_t keys_bg = 7;     // status rows 22 and 23 background (light grey)

    // The file on screen.
    dos_stream* view_fp = nullptr;   // the viewed file, open for shared binary reading
    int16_t file_kind = 3;           // 0 text, 1 binary, 3 no file open
    std::string full_path;           // the path as handed to view_file
    std::string show_name;           // full_path upper-cased, later cut to the bare name
    std::string date_text;           // "File Date: ..." shown on status row 23
    std::vector<char> line_buf;      // one display line as read by next_line (270 bytes)
    std::vector<char> show_buf;      // the display line after tab expansion (300 bytes)
    std::vector<int32_t> line_index; // entry n: offset at which display line n + 1 begins
    int32_t file_pos = 0;            // stream position after the latest display line read
    uint16_t lines_indexed = 0;      // entries 1 to this hold the file's own offsets; the
                                     // ones above it have not been read since the file opened

    // Position in the file.
    uint16_t top_line = 0;    // display line on row 1 after the latest page drawn
    uint16_t bottom_line = 0; // display line on row 21, counting rows past the end
    uint16_t last_line = 0;   // last display line of the file, 0 while unknown
    uint16_t end_scroll = 0;  // 0 before the end is met, 1 after; the bottom row's number
                              // while Down scrolls past the end
    int16_t h_offset = 0;     // position of the expanded line shown in column 1
    int16_t limit_met = 0;    // 1 when the end met last was the line limit, not the file's

    // Modes.
    int16_t wrap_on = 0;      // 1 while wrap mode is on (W, w)
    int16_t tabs_raw = 0;     // 1 while tab expansion is off (Ctrl-T)
    int16_t ruler_on = 0;     // 1 while the ruler is shown (Alt-R)
    uint16_t ruler_row = 0;   // viewing-area row of the ruler, 1 to 20; 0 before any page
    int16_t read_width = 250; // width every reader but draw_page hands to next_line

    // Search.
    int16_t case_exact = 0;           // 1: letter case counts (S, s); 0: it does not
    int16_t search_failed = 0;        // 1 after a search has run to the end of the file
    int16_t search_again = 0;         // 1 after a hit or a failed search: F3 goes on
    char search_text[36] = {};        // the text searched for, upper-cased when case-blind
    const char* search_ptr = nullptr; // search_text once a text has been typed
    uint16_t hit_line = 0;            // latest hit line, 0 while the text has no hit
    uint16_t resume_line = 0;         // latest hit line, for find again near the top
    uint16_t search_from = 0;         // bottom_line when the current text was typed

    // Mark and output.
    uint16_t mark_start = 0;   // display lines before the first marked line
    dos_out* out_fp = nullptr; // printer or file receiving marked lines
    char out_name[40] = {};    // the file name typed at F)ile
    char* out_path = nullptr;  // out_name once F)ile has been chosen
};

extern viewer_state vs;

// Constant texts.
extern const char ruler_text[81];
extern const char keys_text[69];
extern const char search_blank[36];
extern const char goto_blank[10];

// Puts the viewer state back to its values at program start, closing what is open.
void reset_viewer_state();
