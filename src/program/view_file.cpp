// Opening one file for viewing, classifying it as text or binary, its date text, and
// closing it again: with a quit key (next file) or with F10 (page kept, program ends).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "console/ascii.h"
#include "console/console.h"
#include "console/tunables.h"
#include "console/utf8.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "program/program.h"
#include "search/search.h"

namespace {

constexpr int64_t sample_size = 1024;

bool is_binary_byte(int c) {
    return (c >= 0x7E && c <= 0xAF) || (c >= 0xE0 && c <= 0xFF);
}

bool is_line_byte(int c) {
    return c == 0x0D || c == 0x0A || c == 0x00;
}

// With --utf8, after the lead byte c: takes the rest of a well-formed sequence, which is
// then a text character. False, taking only continuation bytes, when there is none.
bool takes_utf8_rest(dos_stream* fp, int c, int64_t& count) {
    const size_t n = utf8_sequence_length(static_cast<unsigned char>(c));
    if (n == 0) return false;
    char seq[4] = {static_cast<char>(c)};
    for (size_t i = 1; i < n; ++i) {
        int next = dos_peek(fp);
        if (next < 0x80 || next > 0xBF) return false;
        seq[i] = static_cast<char>(dos_getc(fp));
        ++count;
    }
    return first_utf8_char(std::string_view(seq, n)).length == n;
}

// Reads the sample from the stream's position: true as soon as it holds a binary byte.
// CR, LF and NUL count towards the budget but the byte after a run of them is always
// classified; the end of the file reads as a text byte. With --utf8 a well-formed
// sequence of two to four bytes is a text character.
bool sample_has_binary(dos_stream* fp) {
    int64_t count = 0;
    while (count < sample_size && !dos_eof(fp)) {
        int c;
        do {
            c = dos_getc(fp);
            ++count;
        } while (is_line_byte(c) && count < sample_run_limit);
        // Only files on disk are sampled, so --utf8 alone says how they are shown.
        if (vs.utf8 && takes_utf8_rest(fp, c, count)) continue;
        if (is_binary_byte(c)) return true;
    }
    return false;
}

// Whether the file just opened shows its UTF-8 text as characters: a program's output
// (spooled input) as the locale writes it unless the command line said, a file on disk
// only with --utf8.
void choose_utf8() {
    const bool on = dos_spooled(vs.view_fp) ? vs.utf8_spooled : vs.utf8;
    vs.utf8_on = on ? mode_on : mode_off;
}

void obtain_line_buffers() {
    vs.line_buf.assign(vs.utf8_on == mode_on ? utf8_line_buf_size : line_buf_size, 0);
    vs.show_buf.assign(show_buf_size, 0);
}

void release(std::vector<char>& buffer) {
    buffer.clear();
    buffer.shrink_to_fit();
}

void release_line_index() {
    index_release(vs.line_index);
}

// The fields a closed file leaves behind, reset alike by both ways of closing.
void reset_file_fields() {
    forget_file_counts();
    vs.file_kind = kind_none;
    vs.utf8_on = mode_off;
    vs.bottom_line = 0;
    vs.file_pos = 0;
    vs.h_offset = 0;
}

// Closes the viewed file, and the count ahead's own stream on it with it; a read of it
// that failed, or input cut because its temporary file could not be written, is noted
// for standard error.
void close_view_fp() {
    note_input_failures();
    count_ahead_forget();
    dos_close(vs.view_fp);
    vs.view_fp = nullptr;
}

// Closes the file after a quit key: the screen cleared to light grey on black, the
// per-file fields reset, the buffers given back and the cursor shown.
void close_file() {
    close_view_fp();
    plain_screen();
    reset_file_fields();
    release_line_index();
    release(vs.line_buf);
    release(vs.show_buf);
    con_cursor(2);
}

// Sets up the state for the file just opened: its path, line index, kind and name.
void take_file(const char* path) {
    vs.full_path = path;
    open_line_index();
    vs.lines_indexed = 0;
    const bool spooled = dos_spooled(vs.view_fp);
    if (spooled) {
        // Input from a pipe or a decompressor is a program's text: read by the text rule,
        // and not sampled, for only its first lines may have arrived.
        vs.file_kind = kind_text;
        dos_input_rule(vs.view_fp, vs.file_kind);
    } else if (vs.text) {
        vs.file_kind = kind_text; // --text: the text rule for every file, unsampled
    } else {
        classify_file();
    }
    dos_count_chars(vs.view_fp, showing_utf8()); // --utf8 lines measured in characters
    vs.show_name = std::string(path) == "-" ? "STDIN" : ascii_upper(vs.full_path);
}

// Draws the status area and the first page of the file taken.
void show_first_page() {
    con_cursor(0);
    make_date_text();
    show_status(1, 0, "  ");
    // A page of spooled input first, its name and date shown while it comes; from a slow
    // producer what has come a moment after its first bytes, the rest row by row.
    if (dos_spooled(vs.view_fp)) dos_wait_for_lines(vs.view_fp, page_rows, first_page_wait_ms);
    vs.top_line = 0;
    search_new_file();
    count_ahead_forget();
    vs.bottom_line = draw_page(0, 0, 1);
    vs.ruler_row = 10;
}

// -F: when all of the file fits the first page, its page is drawn and its rows written to
// standard output as plain lines, and the file closed; the terminal is not taken. A
// damaged compressed input is noted for standard error, as no page shows its end.
bool printed_whole() {
    const int lines = whole_input_lines();
    if (lines < 0) return false;
    show_first_page();
    write_page_lines(lines);
    if (dos_input_damaged(vs.view_fp))
        note_unviewable(vs.full_path.c_str(), "damaged compressed data");
    close_file();
    return true;
}

} // namespace

void view_file(const char* path) {
    const bool one_screen = vs.one_screen;
    vs.one_screen = false;
    vs.view_fp = dos_open_view(path, vs.raw);
    if (!vs.view_fp) {
        if (one_screen) // said on standard error alone, as no screen is needed
            note_unviewable(path, dos_open_reason());
        else
            report_open_failure(path);
        return;
    }
    choose_utf8();
    obtain_line_buffers();
    take_file(path);
    if (one_screen && printed_whole()) return;
    take_terminal();
    show_first_page();
    if (line_no line = take_start_line(); line != 0) go_to_line_number(line);
    if (vs.follow) follow_input();
    command_loop();
    if (vs.quit_asked == quit_program) quit_keep_screen();
    close_file();
}

// Sets file_kind from about 1 KB of the file, taken from its middle when it has 2048
// bytes or more, and leaves the stream at offset 0.
void classify_file() {
    dos_stream* fp = vs.view_fp;
    dos_seek_end(fp);
    // 64-bit, so a file of more than 2 GB is sampled from its real middle.
    int64_t half = dos_tell(fp) / 2;
    dos_seek(fp, half >= sample_size ? half : 0);
    if (sample_has_binary(fp)) vs.file_kind = kind_binary;
    if (vs.file_kind != kind_binary) vs.file_kind = kind_text;
    dos_seek(fp, 0);
}

// Fills date_text with the file's modification time; left empty when the time cannot be
// read. Leaves the text colours set.
void make_date_text() {
    vs.date_text.clear();
    std::tm t{};
    char text[40];
    // Spooled input has no path to look at: its date is that of its file, or its start.
    bool known = vs.view_fp && dos_spooled(vs.view_fp) ? dos_stream_time(vs.view_fp, t)
                                                       : dos_file_time(vs.full_path.c_str(), t);
    if (known && std::strftime(text, sizeof text, "File Date: %m/%d/%y @ %H:%M:%S ", &t) > 0)
        vs.date_text = text;
    text_colours();
}

// F10: closes the file and ends the program with the page left on rows 1 to 21 and the
// four status rows cleared to light grey on black, the cursor shown at the bottom left.
void quit_keep_screen() {
    close_view_fp();
    reset_file_fields();
    release_line_index();
    clear_status_rows(palette::plain);
    con_cursor(2);
    dos_exit(0);
}
