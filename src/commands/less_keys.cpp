// The keys of less, which --less-keys lays over the command loop's own: a table whose rows
// call the viewer's commands, a number typed before a key, the ':' keys for the files of
// the list, the file's place shown on the status rows, and a question before printing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/ascii.h"
#include "console/console.h"
#include "console/keys.h"
#include "display/display.h"
#include "external/external.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "output/output.h"
#include "search/search.h"

namespace {

constexpr uint16_t half_page = page_rows / 2; // d and u
// A count has at most five digits (ten with --no-limit); before g or G it goes at most as
// far as a number typed at Alt-L.
size_t count_digits() {
    return vs.no_limit ? 10 : 5;
}

// --- The status rows, shown over and put back -----------------------------------------

constexpr size_t status_bytes = 80 * 4 * 2; // glyph and attribute of each cell of rows 22 to 25

std::vector<uint8_t> save_status_rows() {
    std::vector<uint8_t> saved(status_bytes);
    con_save(1, 22, 80, 25, saved.data());
    return saved;
}

// Puts the status rows back as they were saved, and the viewing area and its colours.
void put_back_status_rows(const std::vector<uint8_t>& saved) {
    con_restore(1, 22, 80, 25, saved.data());
    con_window(1, 1, 80, page_rows);
    text_colours();
}

// Writes text in the message field, in the status rows' colours, leaving the rest of the
// status area as it is.
void write_message_field(const char* text) {
    const con_pen pen = con_save_pen();
    con_whole_screen();
    con_colours(palette::attr(vs.keys_fg, vs.keys_bg));
    con_goto(65, 23);
    con_write(text);
    con_clear_eol();
    con_restore_pen(pen);
}

// Writes text centred on a row of the status area, cut to its last 78 characters, the bytes
// the console would act on shown as blanks.
void write_centred(int row, std::string text) {
    if (text.size() > 78) text.erase(0, text.size() - 78);
    blank_bytes(text.data(), text.size(), acting_bytes);
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write_n(text.data(), text.size());
}

// Shows lines on rows 23 and 24 in the prompts' colours until a key, then puts the status
// rows back. Returns the key.
uint16_t show_over_status(const std::string& upper, const std::string& lower) {
    const std::vector<uint8_t> saved = save_status_rows();
    clear_status_rows(palette::prompt);
    write_centred(23, upper);
    write_centred(24, lower);
    const uint16_t key = key_read();
    put_back_status_rows(saved);
    return key;
}

// --- Moving by a count ----------------------------------------------------------------

// Where the page stands, to tell whether a move changed it.
struct page_place {
    line_no top, bottom, end_scroll;
    bool operator==(const page_place&) const = default;
};

page_place place_now() {
    return {vs.top_line, vs.bottom_line, vs.end_scroll};
}

// Runs a move up to times times, one after the other as that many presses would, and
// stops once one changes nothing: at the first page, or when the end banner shows.
void repeat_move(void (*move)(), line_no times) {
    for (line_no i = 0; i < times; ++i) {
        const page_place before = place_now();
        move();
        if (place_now() == before) return;
    }
}

// --- Handlers -----------------------------------------------------------------------

void half_page_down() {
    repeat_move(line_down, half_page);
}

void half_page_up() {
    repeat_move(line_up, half_page);
}

// / and ?: a new search without regard to case, in the direction the key names, which n
// goes on in.
void find_forward() {
    vs.search_backward = mode_off;
    find_new_text(mode_off);
}

void find_backward() {
    vs.search_backward = mode_on;
    find_new_text(mode_off);
}

// N: the last search once more, the other way round; n keeps its direction.
void find_other_way() {
    toggle(vs.search_backward);
    find_text();
    toggle(vs.search_backward);
}

// The lines the page shows: its top line as T shows it (while Down scrolls past the end,
// the number the top row would have) and its bottom line, the end of the file not passed.
void shown_lines(line_no& first, line_no& last) {
    const bool scrolled = vs.end_scroll > end_on_page;
    first = scrolled ? as_line(vs.bottom_line - (page_rows - 1)) : vs.top_line;
    last = vs.bottom_line;
    if (vs.last_line != 0 && last > vs.last_line) last = vs.last_line;
    if (last < first) last = first;
}

// "lines 1-21/300 7%": the lines shown, out of the last line and as a share of it; while
// the last line is not known, out of "?", with the share of the bytes shown out of the
// file's bytes (or of the input that has come), when the size is known.
std::string place_text() {
    line_no first = 0;
    line_no last = 0;
    shown_lines(first, last);
    char text[80];
    if (vs.last_line != 0) {
        std::snprintf(text, sizeof text, "lines %lld-%lld/%lld  %lld%%",
                      static_cast<long long>(first), static_cast<long long>(last),
                      static_cast<long long>(vs.last_line),
                      static_cast<long long>(last * 100 / vs.last_line));
        return text;
    }
    const int64_t size = dos_stamp(vs.view_fp).size;
    const int64_t held = last <= vs.lines_indexed ? index_get(vs.line_index, last) : -1;
    const int64_t seen = held >= 0 ? held : vs.file_pos;
    if (size <= 0) {
        std::snprintf(text, sizeof text, "lines %lld-%lld/?", static_cast<long long>(first),
                      static_cast<long long>(last));
        return text;
    }
    std::snprintf(text, sizeof text, "lines %lld-%lld/?  byte %lld/%lld  %lld%%",
                  static_cast<long long>(first), static_cast<long long>(last),
                  static_cast<long long>(seen), static_cast<long long>(size),
                  static_cast<long long>(std::min<int64_t>(seen, size) * 100 / size));
    return text;
}

// = and Ctrl-G: the file's name, the lines shown and how far into the file they are, on the
// status rows, which the message field could not hold, until a key. The status rows then
// come back, and the key is the next command, Enter and Esc excepted, which only end it.
void show_place() {
    const std::string name = vs.full_path == "-" ? "standard input" : vs.full_path;
    const uint16_t key = show_over_status(name, place_text());
    if (key != key_enter && key != key_esc) key_unread(key);
}

// P and p: the whole file is printed only when the question is answered with y, for p is
// less's way to a percentage. A binary file, which is never printed, is not asked about.
void ask_print() {
    if (vs.file_kind == kind_binary) return;
    const uint16_t key = show_over_status("Print the whole file? y/n", "");
    if (ascii_upper(static_cast<char>(key & 0xFF)) == 'Y') print_file();
}

void close_file_key() {
    vs.quit_asked = quit_file;
}

// :n and :p: the next or the previous file of the list; a beep where there is none.
void next_file() {
    if (vs.files_after)
        vs.quit_asked = quit_file;
    else
        con_beep();
}

void previous_file() {
    if (vs.files_before > 0)
        vs.quit_asked = quit_back;
    else
        con_beep();
}

void read_colon_key(); // after the table of the keys it reads

} // namespace

// One row per key of less; a key not here keeps the meaning command_table gives it. The
// count column says what a number typed before the key does.
// clang-format off
extern const command_row less_key_table[] = {
    // code           refresh  handler          count
    {key_space,       true,    page_down,       count_use::lines_down},
    {key_f,           true,    page_down,       count_use::lines_down},
    {key_ctrl_f,      true,    page_down,       count_use::lines_down},
    {key_ctrl_v,      true,    page_down,       count_use::lines_down},
    {key_b,           true,    page_up,         count_use::lines_up},
    {key_ctrl_b,      true,    page_up,         count_use::lines_up},
    {key_j,           true,    line_down,       count_use::lines_down},
    {key_e,           true,    line_down,       count_use::lines_down},
    {key_enter,       true,    line_down,       count_use::lines_down},
    {key_ctrl_n,      true,    line_down,       count_use::lines_down},
    {key_ctrl_e,      true,    line_down,       count_use::lines_down},
    {key_k,           true,    line_up,         count_use::lines_up},
    {key_y,           true,    line_up,         count_use::lines_up},
    {key_ctrl_p,      true,    line_up,         count_use::lines_up},
    {key_ctrl_y,      true,    line_up,         count_use::lines_up},
    {key_d,           true,    half_page_down,  count_use::lines_down},
    {key_ctrl_d,      true,    half_page_down,  count_use::lines_down},
    {key_u,           true,    half_page_up,    count_use::lines_up},
    {key_ctrl_u,      true,    half_page_up,    count_use::lines_up},
    {key_g,           true,    go_home,         count_use::to_line},
    {key_less,        true,    go_home,         count_use::to_line},
    {key_G,           true,    read_to_end,     count_use::to_line},
    {key_greater,     true,    read_to_end,     count_use::to_line},
    {key_slash,       false,   find_forward},
    {key_question,    false,   find_backward},
    {key_n,           true,    find_text},
    {key_N,           true,    find_other_way},
    {key_h,           false,   show_help},
    {key_colon,       false,   read_colon_key},
    {key_v,           false,   run_editor},
    {key_F,           true,    follow_input},
    {key_equals,      false,   show_place},
    {key_ctrl_g,      false,   show_place},
    {key_r,           false,   con_repaint},
    {key_m,           false,   nullptr},        // less's mark of a place: none here
    {key_P,           false,   ask_print},
    {key_p,           false,   ask_print},
};

// The keys read after ':'.
extern const command_row colon_key_table[] = {
    {key_n,           false,   next_file},
    {key_p,           false,   previous_file},
    {key_q,           false,   close_file_key},
    {key_Q,           false,   close_file_key},
};
// clang-format on
extern const size_t less_key_table_size = std::size(less_key_table);
extern const size_t colon_key_table_size = std::size(colon_key_table);

namespace {

// ':' reads one more key, with ':' in the message field meanwhile: n, p or q. Any other
// key ends it with nothing done.
void read_colon_key() {
    const std::vector<uint8_t> saved = save_status_rows();
    write_message_field(":");
    const uint16_t key = key_read();
    put_back_status_rows(saved);
    if (const command_row* row = find_key_row(colon_key_table, key)) row->run();
}

} // namespace

const command_row* find_less_key(uint16_t code) {
    return find_key_row(less_key_table, code);
}

bool is_count_digit(uint16_t code) {
    const int c = code & 0xFF;
    if (c < '0' || c > '9') return false;
    // The digit row's scan codes: 1 to 9 are 0x02 to 0x0A, and 0 is 0x0B.
    return code >> 8 == (c == '0' ? 0x0B : c - '0' + 1);
}

line_no read_count(uint16_t first, uint16_t& key) {
    const std::vector<uint8_t> saved = save_status_rows();
    std::string digits(1, static_cast<char>(first & 0xFF));
    for (;;) {
        write_message_field(("Count " + digits).c_str());
        key = key_read();
        if (is_count_digit(key)) {
            if (digits.size() < count_digits()) digits += static_cast<char>(key & 0xFF);
            continue;
        }
        if (key == key_backspace) digits.pop_back();
        if (key == key_esc || digits.empty()) {
            key = 0;
            put_back_status_rows(saved);
            return 0;
        }
        if (key != key_backspace) break;
    }
    put_back_status_rows(saved);
    return static_cast<line_no>(std::stoull(digits));
}

void run_counted(const command_row& row, line_no count) {
    switch (row.count) {
    case count_use::to_line:
        go_to_line_number(std::min<line_no>(count, typed_line_most()));
        return;
    case count_use::lines_down:
        repeat_move(line_down, count);
        return;
    case count_use::lines_up:
        repeat_move(line_up, count);
        return;
    case count_use::none:
        row.run();
        return;
    }
}
