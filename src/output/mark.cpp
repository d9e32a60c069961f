// Mark mode: a run of lines beginning with the top line of the page is shown in black on
// light grey, grown with Down, PgDn and Ctrl-End and shortened with Up (a step of the mouse
// wheel is three of Down or Up), then written to the destination chosen at the output
// prompt, or given up with U.
#include "output/output.h"

#include <cstring>
#include <iterator>
#include <string>

#include "console/ascii.h"
#include "console/console.h"
#include "console/keys.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "output/output_stream.h"

// The run of marked lines while mark mode lasts. last == mark_start + count. The row
// after the last of the viewing area is the first of the next page.
struct mark_run {
    line_no count = 1; // marked lines, at least 1
    uint16_t row = 1;  // viewing-area row of the last marked line
    line_no last = 0;  // number of the last marked line
};

namespace {

void marked_colours() {
    con_colours(palette::marked);
}

bool at_end() {
    return dos_eof(vs.view_fp);
}

// The part of line_buf shown on a marked row: its first 79 characters when it is longer
// than 80, ending before its first CR or LF. A BEL shows as a blank, as on the page,
// instead of sounding like the beep that means the end of the file.
std::string shown_text() {
    std::string s(vs.line_buf.data());
    s.resize(shown_cells(s.data(), s.size()));
    if (s.size() > 80) s.resize(79);
    s.resize(std::min(s.size(), s.find_first_of("\r\n")));
    blank_bytes(s.data(), s.size(), "\a");
    return s;
}

// Writes the line just read on `row` in the colours in force. The whole screen is the
// window meanwhile, so that a line of 80 characters on row 21 does not scroll the page.
void show_line(uint16_t row) {
    std::string s = shown_text();
    con_whole_screen();
    con_goto(1, row);
    con_clear_eol();
    con_write_n(s.data(), s.size());
    con_window(1, 1, 80, page_rows);
}

// Shows the 21 lines after line `start` in the marked colours: a whole page of the run.
void show_marked_page(line_no start) {
    marked_colours();
    draw_page_after(start, 0);
    marked_colours();
}

// The last marked line was on the bottom row: the next page is drawn unmarked, and the
// stream set back to the line that the step marks.
void turn_page(const mark_run& m) {
    text_colours();
    draw_page_after(m.last, 0);
    seek_entry(m.last);
    marked_colours();
}

// The first half of a marking step: counts the line, moves to its row (turning the page
// after the bottom row) and reads it. Returns whether the page was turned.
bool read_next(mark_run& m) {
    ++m.count;
    m.row = m.row == page_rows ? 1 : m.row + 1;
    bool turned = m.row == 1;
    if (turned) turn_page(m);
    next_line(vs.read_width);
    return turned;
}

// The second half: records the line read and shows it marked on its row.
void show_next(mark_run& m) {
    ++m.last;
    record_line(m.last);
    show_line(m.row);
}

void mark_one(mark_run& m) {
    read_next(m);
    show_next(m);
}

// Sets the stream again where line last + 1 begins, where it stands: each key reads the
// file as it is now, though another program may have changed it since the key before.
void read_afresh(const mark_run& m) {
    seek_entry(m.last);
}

// Down: one more line, even the empty one that a final line end leaves.
bool mark_down(mark_run& m) {
    if (at_end()) {
        con_beep();
        return false;
    }
    read_afresh(m);
    mark_one(m);
    return false;
}

// PgDn: up to 21 more lines, with one beep at the end of the file.
bool mark_page(mark_run& m) {
    if (!at_end()) read_afresh(m);
    for (int i = 0; i < page_rows; ++i) {
        if (at_end()) {
            con_beep();
            break;
        }
        mark_one(m);
    }
    return false;
}

// Ctrl-End met the end of the file at once, so the read gave no line: it is taken back.
// When that step had turned the page, the page of the run comes back, with its last
// line on row 21, so that the screen shows what is marked and Up acts on that line; the
// stream is left at the end of the file as it was.
void take_back(mark_run& m, bool turned) {
    --m.count;
    --m.row;
    if (!turned) return;
    m.row = page_rows;
    show_marked_page(as_line(m.last - page_rows));
    next_line(vs.read_width);
}

// Ctrl-End: marks on until the end of the file, or until a key is waiting. A last line
// without a line end is marked too; it belongs to the file as much as the others.
bool mark_to_end(mark_run& m) {
    if (at_end()) return false;
    read_afresh(m);
    progress_scope progress;
    while (!key_waiting()) {
        progress_show(vs.view_fp);
        bool turned = read_next(m);
        if (!at_end()) {
            show_next(m);
            continue;
        }
        con_beep();
        if (!read_met_end())
            show_next(m);
        else
            take_back(m, turned);
        break;
    }
    return false;
}

// Up: releases the last marked line, never leaving fewer than 4 marked. A line on row 1
// steps back to the previous page of the run, which is all marked.
bool release_line(mark_run& m) {
    if (m.count < 5) {
        marked_colours();
        return false;
    }
    if (m.row <= 1) {
        show_marked_page(as_line(m.last - 22));
        m.row = page_rows;
    } else {
        text_colours();
        seek_entry(as_line(m.last - 1));
        next_line(vs.read_width);
        show_line(m.row);
        --m.row;
        marked_colours();
    }
    seek_entry(as_line(m.last - 1));
    --m.last;
    --m.count;
    return false;
}

// Writes the line just read, which began at offset begin: every CR becomes a blank, and
// a binary file's line is followed by a line end. A text line goes out with every byte
// read, so that a NUL byte inside it does not cut it short.
void write_line(int64_t begin) {
    char* line = vs.line_buf.data();
    size_t n = std::strlen(line);
    if (vs.file_kind == kind_text) {
        size_t read = static_cast<size_t>(dos_tell(vs.view_fp) - begin);
        if (read > n && read < vs.line_buf.size() && line[read] == '\0') n = read;
    }
    for (size_t i = 0; i < n; ++i)
        if (line[i] == '\r') line[i] = ' ';
    dos_write(vs.out_fp, line, n);
    if (vs.file_kind == kind_binary) dos_write(vs.out_fp, "\n", 1);
}

// Writes the marked lines, read again from the first, whole as in the file, to the open
// output, and closes it. A key typed while the output takes no more stops the writing;
// the lines not yet written are left out, and the key is the next command.
void write_run(const mark_run& m) {
    con_cursor(0);
    con_window(1, 1, 80, page_rows);
    text_colours();
    seek_entry(vs.mark_start);
    progress_scope progress;
    for (line_no k = 1; k <= m.count && !at_end() && !dos_output_stopped(vs.out_fp); ++k) {
        progress_show(vs.view_fp);
        int64_t begin = dos_tell(vs.view_fp);
        next_line(vs.read_width);
        record_line(as_line(vs.mark_start + k));
        write_line(begin);
    }
    close_output();
}

// U: the page comes back as it was when M was pressed, unmarked.
bool unmark(mark_run&) {
    show_status(vs.top_line, vs.h_offset, clear_message);
    unmark_section(vs.mark_start);
    return true;
}

// M: asks where the run goes and writes it there, then shows the page after the run; for
// N)othing the prompt has put back the page marking began on.
bool end_marking(mark_run& m) {
    output_outcome outcome = choose_mark_output();
    if (outcome == output_outcome::nothing) return true;
    if (outcome == output_outcome::open) write_run(m);
    unmark_section(m.last);
    return true;
}

// Marks the top line of the page. False, with a beep, when the page begins at the end of
// the file. A last line without a line end can be marked like any other.
bool mark_top_line(mark_run& m) {
    vs.mark_start = as_line(vs.bottom_line - page_rows);
    seek_entry(vs.mark_start);
    con_window(1, 1, 80, page_rows);
    marked_colours();
    next_line(vs.read_width);
    if (read_met_end()) {
        con_beep();
        text_colours();
        return false;
    }
    m.last = as_line(vs.mark_start + 1);
    record_line(m.last);
    show_line(1);
    return true;
}

} // namespace

// clang-format off
extern const mark_key mark_keys[] = {
    {key_up,        release_line},
    {key_down,      mark_down},
    {key_pgdn,      mark_page},
    {key_ctrl_end,  mark_to_end},
    {key_U,         unmark},
    {key_u,         unmark},
    {key_M,         end_marking},
    {key_m,         end_marking},
};
// clang-format on
extern const size_t mark_keys_size = std::size(mark_keys);

namespace {

// Runs the action of a key; true when it ends mark mode. A step of the mouse wheel, which
// is no row of the table, runs the action of Down or Up wheel_lines times.
bool run_mark_key(mark_run& m, uint16_t code) {
    const key_presses k = presses_of(code);
    const mark_key* key = find_key_row(mark_keys, k.code);
    for (int i = 0; key && i < k.times; ++i)
        if (key->run(m)) return true;
    return false;
}

} // namespace

void mark_section() {
    if (vs.wrap_on != mode_off) return;
    mark_run m;
    if (!mark_top_line(m)) return;
    while (!run_mark_key(m, key_read())) {}
}

void unmark_section(line_no first) {
    text_colours();
    con_whole_screen();
    vs.bottom_line = draw_page_after(first, 0);
    vs.top_line = as_line(vs.bottom_line - 20);
    show_status(vs.top_line, 0, "  ");
}
