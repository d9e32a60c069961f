// Finding a text: the prompt, reading forward line by line until a line holds the text
// (or, with --less-keys, back from the page until one above it does), showing the hit
// highlighted on its row, and putting the view back after a search that was stopped by a
// key or reached the end of the file.
#include "search/search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/ascii.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/tunables.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "search/pattern.h"

namespace {

// The row of the viewing area on which a hit is shown, when the file has lines enough.
constexpr line_no hit_row = 8;

int16_t text_length() {
    return static_cast<int16_t>(std::strlen(vs.search_text));
}

bool case_blind() {
    return vs.case_exact <= mode_off;
}

// The text searched for is a regular expression (--regex), compiled; set for each search.
bool by_pattern = false;

bool backward() {
    return vs.search_backward == mode_on;
}

// Upper-cases the letters a to z of the n bytes of text in place, leaving every other
// byte alone; with --utf8 the accented letters code page 437 has in both cases too.
void upper_case(char* text, size_t n) {
    if (!showing_utf8()) {
        ascii_upper_n(text, n);
    } else {
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char>(cp437_upper(static_cast<uint8_t>(text[i])));
    }
}

// The answer was empty, or did not compile: the status area comes back in place of the
// prompt, with message in its field.
void put_status_back(const char* message = "   ") {
    con_whole_screen();
    text_colours();
    show_status(vs.top_line, 0, message);
}

// The columns of the message field.
constexpr size_t message_width = 16;

// The typed text is a pattern that does not compile: a beep, and the reason, cut to the
// message field, in place of the prompt.
void show_pattern_error(const std::string& reason) {
    con_beep();
    put_status_back(reason.substr(0, message_width).c_str());
}

// A new text was typed: a new search sequence begins from the page ending at bottom.
void accept_text() {
    vs.hit_line = 0;
    vs.search_from = vs.bottom_line;
    // A pattern is matched without regard to case by the library, as it was typed.
    if (case_blind() && !by_pattern) upper_case(vs.search_text, std::strlen(vs.search_text));
    con_whole_screen();
    text_colours();
    con_goto(1, 21);
    con_clear_eol();
    draw_status(vs.top_line, 0, "  ");
    con_cursor(0);
}

// Shows the prompt in place of the status rows and lets the user edit the text in buffer.
void prompt_for_text(char* buffer) {
    clear_status_rows(palette::prompt);
    con_cursor(2);
    con_goto(25, 22);
    con_write("Enter the String to Find");
    con_bg(vs.plain_color);
    con_goto(24, 23);
    input_field(palette::light_grey, palette::yellow, 24, 23, 30, buffer);
}

// Asks for the text and stores the answer. Returns false when the answer is empty, or a
// pattern that does not compile, which searches nothing.
bool ask_for_text() {
    char buffer[sizeof search_blank];
    std::memcpy(buffer, search_blank, sizeof buffer);
    prompt_for_text(buffer);
    std::memset(vs.search_text, 0, sizeof vs.search_text);
    std::memcpy(vs.search_text, buffer, strnlen(buffer, sizeof vs.search_text - 1));
    con_cursor(0);
    if (vs.search_text[0] == '\0') {
        put_status_back();
        return false;
    }
    by_pattern = is_pattern(vs.search_text);
    if (by_pattern) {
        if (std::string reason = pattern_compile(vs.search_text, case_blind()); !reason.empty()) {
            show_pattern_error(reason);
            return false;
        }
    }
    accept_text();
    return true;
}

// Chooses the line after which the search reads and sets the stream there: near the top
// of the page shown, or after the last hit (find again) or from the file's start when
// the page is near the top of the file. Returns that line's number.
line_no where_search_starts() {
    line_no k = vs.bottom_line;
    if (k > 13) {
        k = as_line(k - 13);
        vs.top_line = as_line(vs.bottom_line - 21);
    }
    if (k <= 13) k = vs.search_again == mode_on ? vs.resume_line : 0;
    seek_entry(k);
    show_status(vs.top_line, vs.h_offset, "(*Reading*)");
    return k;
}

// The horizontal offset that brings a match at position p of length len on screen:
// 0 when it ends within 80 columns, else so that it ends in column 66 to 70.
int16_t hit_offset(size_t p, size_t len) {
    int h = p + len > 80 ? static_cast<int>(p + len) - 70 : 0;
    return static_cast<int16_t>((h + 4) / 5 * 5);
}

// Writes text from its position h on at the start of a viewing-area row.
void write_from(const std::string& text, int row, size_t h) {
    con_goto(1, row);
    if (h < text.size()) con_write_n(text.data() + h, text.size() - h);
}

// Shows the hit line on row in black on light grey with the match in light grey on
// black, from position h of the line on.
void highlight(const std::string& line, int row, size_t h, size_t p, size_t len) {
    std::string shown = line.substr(0, h + 80);
    con_colours(palette::marked);
    con_goto(1, row);
    con_clear_eol();
    write_from(shown, row, h);
    con_colours(palette::match);
    write_from(shown.substr(0, p + len), row, h);
    con_colours(palette::marked);
    write_from(line.substr(0, p), row, h);
}

// Display line k holds the text at position p: shows the page with it on row 8 (or on
// its own row near the top of the file), highlighted. Returns the page's bottom line.
line_no show_hit(line_no k, size_t p, size_t len) {
    show_status(vs.top_line, vs.h_offset, clear_message);
    seek_entry(k - 1);
    vs.resume_line = k;
    next_line(vs.read_width); // the line again, in its own letter case
    std::string line(vs.line_buf.data());
    line.resize(shown_cells(line.data(), line.size()));
    // The line's own bytes are shown, but a BEL in the file must not ring the terminal.
    blank_bytes(line.data(), line.size(), "\a");
    int16_t h = hit_offset(p, len);
    vs.h_offset = h;
    const auto row = static_cast<int>(k > hit_row ? hit_row : k);
    line_no bottom = draw_page_after(k - row, h);
    highlight(line, row, static_cast<size_t>(h), p, len);
    text_colours();
    vs.search_again = mode_on;
    return bottom;
}

// A key was pressed while reading: says so, waits for Enter and shows the first page,
// or the page with the last hit on row 7; a search backward shows the page ending at
// bottom again, where it began. Returns the page's bottom line.
line_no stopped_by_key(line_no bottom) {
    std::string message = std::string(" Search for ") + vs.search_text + " Aborted. Press Enter";
    show_alert(static_cast<int16_t>(40 - (text_length() + 35) / 2), message.c_str());
    show_status(vs.top_line, vs.h_offset, clear_message);
    while (key_read() != key_enter) {}
    text_colours();
    if (backward()) return draw_page_after(bottom - 21, 0);
    if (vs.hit_line == 0) return draw_page_after(0, 0);
    line_no k = reread_to_line(vs.hit_line);
    return draw_page_after(k - 7, 0);
}

// After a failed search: the page shown when the text was typed, or the page with the
// last hit on row 3. k is the count reached at the end of the file; after a search
// backward, the bottom line of the page it began from, which is shown again. Returns the
// bottom line of the page shown.
line_no go_back(line_no k) {
    if (backward()) return draw_page_after(k - 21, 0);
    if (vs.hit_line == 0) {
        k = reread_to_line(vs.search_from);
        return draw_page_after(k > 21 ? k - 21 : 0, 0);
    }
    if (k > 10000) reread_to_line(vs.hit_line);
    return draw_page_after(vs.hit_line - 3, 0);
}

// The end of the file (or going backward, its start) came without a hit: says so, waits
// for a key and puts the view back. Returns the bottom line of the page shown.
line_no not_found(line_no k) {
    std::string message = std::string(vs.search_text) + " not found. Press any key";
    show_alert(static_cast<int16_t>(40 - (text_length() + 24) / 2), message.c_str());
    vs.search_again = mode_on;
    vs.search_failed = mode_on;
    vs.failed_backward = vs.search_backward;
    show_status(vs.top_line, vs.h_offset, backward() ? "(**BOF**)" : end_message());
    key_read();
    con_goto(1, 1);
    con_clear_eol();
    show_status(vs.top_line, vs.h_offset, clear_message);
    return go_back(k);
}

// What examining lines came to: nothing yet, the text found, a key typed before a line
// was examined, the end of the file, or the end of the spooled input that has arrived,
// where a key ended the wait for more.
enum class examined { none, hit, key, end, arrived };

// Where a match lies in its line: its position and length.
struct match_place {
    size_t pos = 0;
    size_t len = 0;
};

// Whether the display line just read into line_buf holds the text, and where: the first
// match, as the line is shown.
bool line_holds_text(match_place& at) {
    char* line = vs.line_buf.data();
    // With --utf8 the text is looked for among the line's characters, as they are shown.
    const size_t cells = shown_cells(line, std::strlen(line));
    line[cells] = 0;
    if (by_pattern) return pattern_find(line_text({line, cells}), at.pos, at.len);
    if (case_blind()) upper_case(line, cells);
    at.pos = std::string_view(line, cells).find(vs.search_text);
    at.len = static_cast<size_t>(text_length());
    return at.pos != std::string_view::npos;
}

// Which of the first k lines look_ahead found, from the first-th on, holds the text first.
ahead_match match_ahead(int k, int first) {
    if (by_pattern) return pattern_find_ahead(k, first);
    return find_ahead(k, vs.search_text, case_blind(), first);
}

// Reads the next display line and examines it: the line is counted in k and top_line and
// recorded unless a key is waiting or the read met the end at once. At a hit `at` is
// where the match lies in the line.
examined examine_next_line(line_no& k, match_place& at) {
    next_line(vs.read_width);
    if (dos_end_pending(vs.view_fp)) return examined::arrived;
    if (key_waiting()) return examined::key;
    const bool at_end = dos_eof(vs.view_fp);
    if (read_met_end()) return examined::end;
    ++vs.top_line;
    ++k;
    record_line(k);
    text_colours();
    if (line_holds_text(at)) return examined::hit;
    return at_end ? examined::end : examined::none;
}

// Examines at once the lines that end inside the stream's buffer: the text is looked for
// in the buffer itself, and the lines up to the first that holds it are counted and
// recorded as examine_next_line would, one key poll each, stopping before the line at
// which a key is seen. Without such lines, the next line is read and examined.
examined examine_held_lines(line_no& k, match_place& at) {
    // With --utf8 the bytes in the buffer are not the characters the text is compared with.
    const int m = showing_utf8() ? 0 : look_ahead_counted(k, line_limit());
    if (m <= 0) return examine_next_line(k, at);
    const ahead_match hit = match_ahead(m, 0);
    const int n = hit.line >= 0 ? hit.line + 1 : m;
    const int free = key_free_polls(n);
    pass_ahead(k, free);
    vs.top_line = as_line(vs.top_line + free);
    text_colours();
    if (free < n) return examined::key;
    at = {static_cast<size_t>(hit.pos), static_cast<size_t>(hit.len)};
    return hit.line >= 0 ? examined::hit : examined::none;
}

// A key came while the search waited for spooled input that had not arrived: the page is
// shown again as it was when the search began, drawn from column 1, and the key is left
// to be the next command; find again goes on from there.
line_no stopped_by_wait() {
    show_status(vs.top_line, vs.h_offset, clear_message);
    vs.search_again = mode_on;
    return draw_page_after(vs.bottom_line - 21, 0);
}

// Reads on after display line k until a line holds the text, a key is waiting or the
// file ends. Returns the bottom line of the page shown afterwards.
line_no search_lines(line_no k) {
    count_ahead_check();
    progress_scope progress;
    for (;;) {
        progress_show(vs.view_fp);
        match_place at;
        switch (examine_held_lines(k, at)) {
        case examined::none:
            continue;
        case examined::hit:
            vs.hit_line = k;
            return show_hit(k, at.pos, at.len);
        case examined::key:
            return stopped_by_key(vs.bottom_line);
        case examined::end:
            return not_found(k);
        case examined::arrived:
            return stopped_by_wait();
        }
    }
}

// --- Searching backward ---------------------------------------------------------------

// The line a search backward reads back from: the line above the page, or for find again
// while the last hit is on the page, the line above that hit.
line_no where_back_search_starts() {
    const line_no top = vs.bottom_line - 20;
    const bool hit_shown = vs.hit_line >= top && vs.hit_line <= vs.bottom_line;
    const line_no s =
        vs.search_again == mode_on && vs.hit_line != 0 && hit_shown ? vs.hit_line - 1 : top - 1;
    show_status(vs.top_line, vs.h_offset, "(*Reading*)");
    return std::max<line_no>(s, 0);
}

// The last of a stretch of lines that holds the text, or that a key came first.
struct stretch_hit {
    line_no line = 0; // 0 while no line of the stretch holds it
    match_place at;
    bool key = false;
};

// Reads lines from + 1 to to forward from entry from, as the forward search reads them
// (the lines the stream's buffer holds examined at once, one key poll each), and finds
// the last of them that holds the text.
stretch_hit last_hit_in_stretch(line_no from, line_no to) {
    stretch_hit hit;
    seek_entry(from);
    for (line_no k = from; k < to;) {
        // With --utf8 the bytes in the buffer are not the characters the text is compared with.
        const int m = showing_utf8() ? 0 : look_ahead_counted(k, to - k);
        if (m > 0) {
            if (key_free_polls(m) < m) return {0, {}, true};
            for (ahead_match a = match_ahead(m, 0); a.line >= 0; a = match_ahead(m, a.line + 1))
                hit = {k + a.line + 1, {static_cast<size_t>(a.pos), static_cast<size_t>(a.len)}};
            pass_ahead(k, m);
            continue;
        }
        next_line(vs.read_width);
        if (key_waiting()) return {0, {}, true};
        if (read_met_end()) break;
        record_line(++k);
        if (match_place at; line_holds_text(at)) hit = {k, at};
        if (dos_eof(vs.view_fp)) break;
    }
    return hit;
}

// Reads back from display line s, a stretch of lines at a time, until a line holds the
// text, a key is waiting or the file's start is passed. Returns the bottom line of the
// page shown afterwards.
line_no search_lines_back(line_no s) {
    const line_no began = vs.bottom_line;
    count_ahead_check();
    progress_scope progress;
    for (line_no to = s; to > 0;) {
        progress_show(vs.view_fp);
        // Stretches begin at a multiple of their length, where a sparse index holds the entry.
        const line_no from = (to - 1) / back_search_lines * back_search_lines;
        vs.top_line = from + 1;
        const stretch_hit hit = last_hit_in_stretch(from, to);
        text_colours();
        if (hit.key) return stopped_by_key(began);
        if (hit.line != 0) {
            vs.hit_line = hit.line;
            return show_hit(hit.line, hit.at.pos, hit.at.len);
        }
        to = from;
    }
    return not_found(began);
}

} // namespace

void find_text() {
    if (vs.wrap_on != mode_off) return;
    // A search that ran to one end of the file in one direction does not stop one that
    // goes the other way.
    if (vs.search_failed == mode_on && vs.failed_backward != vs.search_backward)
        vs.search_failed = mode_off;
    if (vs.search_failed == mode_on) {
        vs.bottom_line = not_found(vs.bottom_line);
        return;
    }
    by_pattern =
        is_pattern(vs.search_text) && pattern_compile(vs.search_text, case_blind()).empty();
    if (vs.search_again != mode_on && !ask_for_text()) return;
    if (backward())
        vs.bottom_line = search_lines_back(where_back_search_starts());
    else
        vs.bottom_line = search_lines(where_search_starts());
}

void search_new_file() {
    vs.hit_line = 0;
    vs.resume_line = 0;
    vs.search_from = 21;
}
