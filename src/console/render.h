// The renderer: what the terminal shows and what it should show, turned into the bytes
// that take it from one to the other. A pure function: tests compare its bytes.
#pragma once

#include <string>

#include "console/console.h"

// A screen as the terminal shows it: the grid's cells, the cursor, and the colours the
// terminal writes with.
struct render_screen {
    con_cell cells[con_rows][con_cols];
    int cur_x = 1, cur_y = 1; // cursor, 1-based screen cells
    int shape = -1;           // cursor 0 hidden, 2 shown, -1 unknown
    int pen = -1;             // attribute in force, -1 unknown
    bool region = false;      // the viewing area is the terminal's scroll region
};

// How to write for this terminal.
struct render_mode {
    bool utf8 = true;        // glyphs in UTF-8, else ASCII stand-ins
    bool colors8 = false;    // only 8 colours: a bright foreground is bold
    bool bce = true;         // erasing fills with the background colour in force
    bool exact_width = true; // the terminal is 80 columns wide, so rows end at the grid's
    bool keep_region = true; // a scroll region may stay set after the frame, for the next
    bool lf_returns = false; // the terminal's output processing puts a CR before each LF
    // The rows that may scroll as a region (1-based, inclusive), given by the program
    // above; none while scroll_top is 0.
    int scroll_top = 0, scroll_bottom = 0;
    // The rows of the terminal: all 25 of the grid, or 24 on a terminal of 24 rows, where
    // the last row of the grid stays in the grid only, or 23 (render_fit).
    int rows = con_rows;
    // The sixteen colours as the exact VGA palette in 24-bit colour (ESC [ 38 ; 2 ; r ; g ;
    // b m), where the terminal takes it; colors8 then has no part.
    bool vga = false;
};

// Takes into it the screen the grid shows now: its cells, cursor and cursor shape.
void render_grid(render_screen& into);

// Fits a screen to a terminal of rows rows, 23 (tmux's pane in a terminal of 24): rows 22
// and 23 show the grid's rows 22 and 23, the keys and the counters, unless row 24 or 25
// holds more than blanks and the double rule with the title, as while the line number is
// asked for; they then show the last two of rows 22 to 25 that hold more than blanks, and
// the cursor goes with its row. A screen of 24 rows or more is left as it is.
void render_fit(render_screen& screen, int rows);

// Appends to out the bytes that turn the terminal from shown into next, and makes shown
// what the terminal then shows. With full, what the terminal shows is unknown: it is
// cleared and everything is written. Each bell is a BEL at the end. Unless mode says
// keep_region, no scroll region is left set afterwards.
void render(render_screen& shown, const render_screen& next, bool full, int bells,
            const render_mode& mode, std::string& out);

// The cells as a line of plain text, each glyph as a frame writes it (UTF-8, or its ASCII
// stand-in), without the blanks that end them: a row of the grid written out of it.
std::string render_text_line(const con_cell* cells, int n, bool utf8);
