// The line input field: overwriting, the editing keys, their refusals and the answers
// of Enter and Esc.
#include <cstring>
#include <string>
#include <vector>

#include "console/palette.h"
#include "display/display.h"
#include "support/harness.h"

namespace {

constexpr int16_t field_col = 24;
constexpr int16_t field_row = 23;

class input_field_test : public orvo_test {
  protected:
    // Runs a field of width n on the buffer, typing keys (the last one Enter or Esc).
    void edit(int16_t n, const std::vector<uint16_t>& keys) {
        std::vector<script_key> script;
        for (uint16_t k : keys) script.push_back({k});
        key_script(script);
        con_window(1, 1, 80, 25);
        input_field(7, 14, field_col, field_row, n, buf);
        // No key may be left over: the field has to go on through every key before the last and
        // return on that one.
        EXPECT_EQ(key_script_left(), 0u);
    }
    void set(const char* text) {
        // Clearing all 40 bytes first keeps the tail of an earlier, longer text from lying behind
        // the new terminator, where some tests look.
        std::memset(buf, 0, sizeof buf);
        std::strcpy(buf, text);
    }
    std::string shown(int len) { return screen_text(field_col, field_row, len); }
    // Index 0 is the field's first cell, so a cursor in column 26 gives 2.
    int cursor_index() { return con_where_x() - field_col; }
    // Larger than the widest field here needs (n = 30 takes 31 characters and a terminator), which
    // leaves room to see writes past the end.
    char buf[40] = {};
};

std::vector<uint16_t> typed(const std::string& text) {
    std::vector<uint16_t> keys;
    // Without the cast a byte such as 0xE9 could be sign-extended to the key code 0xFFE9.
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

// A braced list cannot stand as an operand of +, so callers spell out the vector type for the keys
// they append.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(input_field_test, paints_the_field_and_shows_the_initial_text) {
    con_goto(field_col + 8, field_row);
    // A mark beyond the field's cells, columns 24 to 29 for n = 5, which painting must leave
    // alone.
    con_write("#");
    set("ab");
    edit(5, {key_enter});
    EXPECT_EQ(shown(6), "ab    ");
    EXPECT_EQ(screen_text(field_col + 8, field_row, 1), "#");
    EXPECT_EQ(screen_attr(field_col + 4, field_row),
              palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(cursor_index(), 0);
    EXPECT_EQ(con.fg, palette::yellow);
    EXPECT_EQ(con.bg, palette::light_grey);
}

TEST_F(input_field_test, holds_n_plus_1_characters) {
    // Indexes 0 to 5 take a to f; the g is refused with one beep and does not replace the f.
    edit(5, typed("abcdefg") + std::vector<uint16_t>{key_enter});
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(con.bells_total, 1);
    EXPECT_EQ(shown(8), "abcdef  ");
    EXPECT_EQ(screen_attr(field_col + 5, field_row),
              palette::attr(palette::yellow, palette::light_grey)); // just right of the blanks
}

TEST_F(input_field_test, enter_on_an_untouched_empty_field) {
    edit(30, {key_enter});
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(input_field_test, esc_answers_a_single_blank) {
    edit(30, typed("abc") + std::vector<uint16_t>{key_esc});
    // The blank tells Esc from Enter on an empty field, which leaves "". The b and c typed behind
    // it must be zeroed too.
    EXPECT_STREQ(buf, " ");
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(shown(4), "abc "); // the screen still shows what was typed
}

TEST_F(input_field_test, typing_overwrites_the_initial_text) {
    set("REPORT.TXT");
    // The first key does not clear the old text: A.B replaces REP and the remaining ORT.TXT stays.
    edit(28, typed("A.B") + std::vector<uint16_t>{key_enter});
    EXPECT_STREQ(buf, "A.BORT.TXT");
    EXPECT_EQ(shown(11), "A.BORT.TXT ");
}

TEST_F(input_field_test, right_stops_at_the_end_of_the_text) {
    set("ab");
    // Two moves reach index 2, the end of the text; the third beeps, and x is then appended there.
    edit(10, {key_right, key_right, key_right, 'x', key_enter});
    EXPECT_STREQ(buf, "abx");
    EXPECT_EQ(con.bells_total, 1);
    set("ab");
    edit(10, {key_end, key_right, key_enter});
    // The bell count runs on across both edits: one from the first, one from this Right at the
    // end.
    EXPECT_EQ(con.bells_total, 2);
    EXPECT_EQ(cursor_index(), 2);
}

TEST_F(input_field_test, left_and_backspace_at_the_first_cell_beep) {
    set("abc");
    edit(10, {key_left, key_backspace, key_enter});
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(con.bells_total, 2);
    EXPECT_EQ(cursor_index(), 0);
}

TEST_F(input_field_test, home_end_and_left_move_the_editing_index) {
    set("abcd");
    // End goes to 4 and Left to 3, so X replaces d; after Home, Y replaces a and leaves the index
    // at 1.
    edit(10, {key_end, key_left, 'X', key_home, 'Y', key_enter});
    EXPECT_STREQ(buf, "YbcX");
    EXPECT_EQ(cursor_index(), 1);
}

TEST_F(input_field_test, backspace_removes_the_character_before_the_cursor) {
    set("abcd");
    // From index 3 the c at index 2 goes, d moves left and the cell it frees is repainted blank.
    edit(10, {key_end, key_left, key_backspace, key_enter});
    EXPECT_STREQ(buf, "abd");
    EXPECT_EQ(shown(5), "abd  ");
    EXPECT_EQ(cursor_index(), 2);
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(input_field_test, del_removes_the_character_at_the_cursor) {
    set("abc");
    edit(10, {key_right, key_del, key_enter});
    EXPECT_STREQ(buf, "ac");
    EXPECT_EQ(shown(4), "ac  ");
    EXPECT_EQ(cursor_index(), 1);
    set("abc");
    // At the end of the text Del has nothing to remove and stays silent, unlike Backspace at the
    // first cell.
    edit(10, {key_end, key_del, key_enter});
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(shown(4), "abc ");
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(input_field_test, ins_opens_a_blank_at_the_cursor) {
    set("abc");
    // X overwrites the blank that Ins opened at index 1; without Ins it would replace the b.
    edit(10, {key_right, key_ins, 'X', key_enter});
    EXPECT_STREQ(buf, "aXbc");
    EXPECT_EQ(shown(5), "aXbc ");
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(input_field_test, ins_refusals) {
    set("abcde"); // n characters, index at n
    // Refused by position: the text has room for a sixth character, but the index is already at n.
    edit(5, {key_end, key_ins, key_enter});
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(con.bells_total, 1);
    set("abcdef"); // n + 1 characters
    // Refused by length: all n + 1 cells are in use, and opening a blank would push the f out.
    edit(5, {key_ins, key_enter});
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(con.bells_total, 2);
}

TEST_F(input_field_test, ignored_keys_are_silent) {
    set("ab");
    edit(10, {0x0000, key_shift_tab, key_tab, key_ctrl_c, key_f1, key_f5, key_f10, key_up, key_pgup,
              key_down, key_pgdn, key_enter});
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_EQ(cursor_index(), 0);
    EXPECT_EQ(shown(3), "ab ");
}

TEST_F(input_field_test, key_without_a_character_stores_a_zero) {
    set("ab");
    // The zero goes to index 0 and the index moves on like for any typed character, so the string
    // ends early while the b behind it stays.
    edit(10, {key_alt_d, key_enter});
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(buf[1], 'b');
    EXPECT_EQ(screen_text(field_col, field_row, 1), std::string(1, '\0'));
    EXPECT_EQ(cursor_index(), 1);
}

// A zero typed inside the text makes its length count only up to there; Ins then still
// moves nothing past the field's n + 1 characters.
TEST_F(input_field_test, ins_after_a_zero_inside_the_text_stays_in_the_field) {
    // The zero replaces b at index 1 and leaves the index at 2, while the string's length now
    // counts as 1.
    std::vector<uint16_t> keys =
        typed("abcd") + std::vector<uint16_t>{key_home, key_right, key_alt_d};
    // Far more than the nine cells from index 2 to 10, so c and d are pushed out and further
    // presses would show any write beyond the field.
    for (int i = 0; i < 40; ++i) keys.push_back(key_ins);
    keys.push_back(key_enter);
    edit(10, keys);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(std::string(buf + 2, 9), std::string(9, ' ')); // the blanks opened, to index 10
    for (size_t i = 11; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0) << i;
}

} // namespace
