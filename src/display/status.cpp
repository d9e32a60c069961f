// The status area: the key help and the file name, the counters, the file date and the
// message field, the title rule and the blank bottom row.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/ascii.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/state.h"

namespace {

constexpr const char* title = " Orvo by Kirrowenna ";
constexpr size_t name_max = 14; // "[" name "]" from column 65 ends by column 80

// Row 25 blank on black, row 24 the double rule with the title centred on it, in the
// foreground current on entry.
void draw_title_rows() {
    con_whole_screen();
    con_bg(palette::black);
    con_goto(1, 25);
    con_clear_eol();
    con_bg(vs.text_bg);
    con_goto(1, 24);
    char rule[81];
    std::memset(rule, 0xCD, 80);
    con_write_n(rule, 80);
    con_goto(40 - static_cast<int>(std::strlen(title)) / 2, 24);
    con_write(title);
}

// Cuts show_name to the bare name, at most its last 14 characters, upper case. Once cut,
// it holds no '/' and is no longer than 14, so later calls leave it alone.
void cut_show_name() {
    std::string& name = vs.show_name;
    size_t slash = name.rfind('/');
    if (slash == std::string::npos && name.size() <= name_max) return;
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > name_max) name.erase(0, name.size() - name_max);
    name = ascii_upper(name);
}

// The decimal digits of a line number, or while End's line numbers are counted, the mark.
std::string_view number_text(int64_t value, char (&digits)[24]) {
    if (vs.lines_counting == mode_on) return counting_mark;
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return {digits, static_cast<size_t>(end - digits)};
}

// Writes the digits of value at the cursor.
void write_number(int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    con_write_n(digits, static_cast<size_t>(end - digits));
}

// "T" and the top line's number, to end by column 12: a number of more than five digits
// (with --no-limit, up to ten) moves T left into the blanks before it.
void write_top(line_no top) {
    char digits[24];
    std::string_view text = number_text(top, digits);
    if (text.size() <= 5) {
        con_write("     T ");
    } else {
        con_goto(static_cast<int>(11 - std::min<size_t>(text.size(), 10)), 2);
        con_write("T ");
    }
    con_write_n(text.data(), text.size());
}

// Writes n blanks at the cursor.
void write_blanks(size_t n) {
    static constexpr char blanks[] = "                 ";
    con_write_n(blanks, std::min(n, sizeof blanks - 1));
}

// "L" and the last line's number from column 22, the cursor there; a number of ten digits
// (with --no-limit) begins a column sooner, so that a blank stays before the date.
void write_last_line() {
    char digits[24];
    std::string_view text = number_text(vs.last_line, digits);
    if (text.size() >= 10) con_goto(21, 2);
    con_write("L ");
    con_write_n(text.data(), text.size());
    write_blanks(9);
}

// Row 22: the key help, then the file name in brackets from column 65.
void draw_keys_row() {
    con_goto(1, 1);
    con_write(keys_text);
    cut_show_name();
    char shown[name_max + 2];
    size_t n = 0;
    shown[n++] = '[';
    for (char c : vs.show_name) shown[n++] = c;
    // BEL, BS, LF and CR would ring or move the cursor instead of showing a glyph.
    blank_bytes(shown + 1, n - 1, acting_bytes);
    shown[n++] = ']';
    con_goto(65, 1);
    con_write_n(shown, n);
    // A 14-character name ends in column 80: nothing is left to clear, and the cursor
    // has already moved on to row 23, whose message field must stay.
    int after = 67 + static_cast<int>(vs.show_name.size());
    if (after <= 80) {
        con_goto(after, 1);
        con_clear_eol();
    }
}

// Row 23: T, H, L and the date, each written over the tail of the one before, then the
// message when it has two characters or more.
void draw_counters_row(line_no top, int16_t h, const char* message) {
    con_goto(1, 2);
    write_blanks(17);
    con_goto(1, 2);
    write_top(top);
    write_blanks(5);
    con_goto(13, 2);
    con_write(" H ");
    write_number(h);
    write_blanks(6);
    con_goto(22, 2);
    if (vs.last_line != 0 || vs.lines_counting == mode_on) {
        write_last_line();
    } else {
        write_blanks(13);
    }
    con_goto(34, 2);
    con_write(vs.date_text.c_str());
    if (std::strlen(message) >= 2) {
        con_goto(65, 2);
        con_write(message);
        con_clear_eol();
    }
}

} // namespace

void draw_status(line_no top, int16_t h, const char* message) {
    draw_title_rows();
    con_window(1, 22, 80, 25);
    con_bg(vs.keys_bg);
    con_fg(vs.keys_fg);
    draw_keys_row();
    draw_counters_row(top, h, message);
    con_bg(palette::black);
    con_window(1, 1, 80, page_rows);
}

const char clear_message[] = "           ";

void text_colours() {
    con_fg(vs.text_fg);
    con_bg(vs.text_bg);
}

void show_status(line_no top, int16_t h, const char* message) {
    draw_status(top, h, message);
    text_colours();
}

void clear_status_rows(uint8_t attr) {
    con_whole_screen();
    con_colours(attr);
    for (int row = 22; row <= 25; ++row) {
        con_goto(1, row);
        con_clear_eol();
    }
}

void plain_screen() {
    con_whole_screen();
    con_fg(vs.plain_color);
    con_bg(palette::black);
    con_clear();
}
