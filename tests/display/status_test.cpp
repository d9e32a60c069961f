// The status rows: their texts, columns and colours, the message field and the name.
#include <cstring>
#include <string>

#include "console/palette.h"
#include "display/display.h"
#include "support/harness.h"

namespace {

class draw_status_test : public orvo_test {
  protected:
    void SetUp() override {
        // The base set-up runs first, so nothing it does can overwrite the values given here.
        orvo_test::SetUp();
        vs.show_name = "README.TXT";
        vs.date_text = "File Date: 01-02-2024  10:11:12";
        con_fg(vs.text_fg);
        con_bg(vs.text_bg);
    }
    // The message field is the last 16 columns of row 23, right below the bracketed name.
    std::string message() { return screen_text(65, 23, 16); }
};

TEST_F(draw_status_test, rows_and_colours) {
    vs.last_line = 5;
    draw_status(1, 0, "");
    EXPECT_EQ(screen_text(1, 22, 64), std::string(keys_text, 64));
    EXPECT_EQ(screen_text(65, 22, 16), "[README.TXT]    ");
    EXPECT_EQ(screen_text(1, 23, 12), "     T 1    ");
    EXPECT_EQ(screen_text(13, 23, 9), " H 0     ");
    EXPECT_EQ(screen_text(22, 23, 12), "L 5         ");
    EXPECT_EQ(screen_text(34, 23, 31), vs.date_text);
    std::string rule = std::string(29, '\xCD') + " Orvo by Kirrowenna " + std::string(31, '\xCD');
    EXPECT_EQ(screen_row(24), rule);
    EXPECT_EQ(screen_row(25), std::string(80, ' '));
    for (int col = 1; col <= 80; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(screen_attr(col, 22), palette::attr(palette::black, palette::light_grey));
        EXPECT_EQ(screen_attr(col, 24), palette::text); // the foreground of the caller, on blue
        EXPECT_EQ(screen_attr(col, 25) >> 4, 0);        // black background
    }
    for (int col = 1; col <= 64; ++col)
        EXPECT_EQ(screen_attr(col, 23), palette::attr(palette::black, palette::light_grey)) << col;
}

TEST_F(draw_status_test, leaves_the_viewing_area_active_on_black) {
    draw_status(1, 0, "");
    EXPECT_EQ(con.win_left, 1);
    EXPECT_EQ(con.win_top, 1);
    EXPECT_EQ(con.win_right, 80);
    EXPECT_EQ(con.win_bottom, 21);
    EXPECT_EQ(con.bg, palette::black);
    EXPECT_EQ(con.fg, vs.keys_fg);
    con_goto(1, 1);
    con_write("x");
    EXPECT_EQ(screen_attr(1, 1), palette::attr(palette::black, palette::black));
}

TEST_F(draw_status_test, short_messages_keep_the_field) {
    draw_status(1, 0, "(**EOF**)");
    EXPECT_EQ(message(), "(**EOF**)       ");
    EXPECT_EQ(screen_attr(80, 23), palette::attr(palette::black, palette::light_grey));
    draw_status(2, 0, "");
    draw_status(2, 0, "x");
    EXPECT_EQ(message(), "(**EOF**)       ");
    draw_status(2, 0, "  ");
    EXPECT_EQ(message(), std::string(16, ' '));
    draw_status(2, 0, "(*Reading*)");
    draw_status(2, 0, "           ");
    EXPECT_EQ(message(), std::string(16, ' '));
}

TEST_F(draw_status_test, unknown_last_line_is_blank) {
    draw_status(1, 0, "");
    EXPECT_EQ(screen_text(22, 23, 12), std::string(12, ' '));
    EXPECT_EQ(screen_text(34, 23, 10), "File Date:");
}

// Five digits use up the T field exactly: 5 blanks, "T " and 65535 make 12 cells, leaving no blank
// before the H field.
TEST_F(draw_status_test, largest_counters) {
    vs.last_line = 65535;
    draw_status(65535, 335, "");
    EXPECT_EQ(screen_text(1, 23, 12), "     T 65535");
    EXPECT_EQ(screen_text(13, 23, 9), " H 335   ");
    EXPECT_EQ(screen_text(22, 23, 12), "L 65535     ");
}

// Numbers of more than five digits, with --no-limit: T moves left so that its number
// still ends in column 12, L has room for nine digits before the date and begins a column
// sooner for ten, so that a blank stays before it; the H, date and message fields stay
// whole and in place.
TEST_F(draw_status_test, numbers_past_65535_keep_every_field_whole) {
    vs.no_limit = true;
    struct number_case {
        line_no n;
        const char* t;
        const char* l; // columns 22 to 33
    };
    const number_case cases[] = {
        {65535, "     T 65535", "L 65535     "},     {65536, "     T 65536", "L 65536     "},
        {99999, "     T 99999", "L 99999     "},     {100000, "    T 100000", "L 100000    "},
        {999999999, " T 999999999", "L 999999999 "}, {4294967295, "T 4294967295", "4294967295 "},
    };
    const std::string date(vs.date_text);
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.n);
        vs.last_line = c.n;
        draw_status(c.n, 335, "(*Reading 99%*)");
        // A ten-digit L stands in column 21.
        const std::string h = std::strlen(c.l) == 11 ? " H 335  L " : " H 335   ";
        EXPECT_EQ(screen_row(23), std::string(c.t) + h + c.l + date + "(*Reading 99%*) ");
        // From a wide number back to a short one: nothing of it is left.
        vs.last_line = 7;
        show_status(3, 0, "(**EOF**)");
        EXPECT_EQ(screen_row(23), "     T 3     H 0     L 7         " + date + "(**EOF**)       ");
        for (int col = 1; col <= 64; ++col)
            ASSERT_EQ(screen_attr(col, 23), palette::attr(palette::black, palette::light_grey))
                << col;
    }
}

// While End's line numbers are counted, T and L show the mark in their fields; H is a
// number all the same.
TEST_F(draw_status_test, counting_mark_in_t_and_l) {
    vs.no_limit = true;
    vs.lines_counting = mode_on;
    vs.last_line = 0; // not known yet
    draw_status(4294967295, 12, "");
    const std::string date(vs.date_text);
    EXPECT_EQ(screen_row(23).substr(0, 64), "  T counting H 12    L counting  " + date);
    vs.lines_counting = mode_off;
    vs.last_line = 300000;
    draw_status(299980, 0, "");
    EXPECT_EQ(screen_row(23).substr(0, 64), "    T 299980 H 0     L 300000    " + date);
}

TEST_F(draw_status_test, name_is_cut_to_its_bare_last_14_characters) {
    struct name_case {
        std::string given, shown;
    };
    // The part after the last slash is upper-cased and its last 14 characters are kept, which with
    // two brackets fill the 16 columns. A-VERY-LONG-FILE-NAME.TXT has 25 characters, so the first
    // 11 go. A backslash does not separate directories.
    const name_case cases[] = {
        {"/HOME/KIM/DOCS/README.TXT", "README.TXT"},
        {"README.TXT", "README.TXT"},
        {"docs/notes.txt", "NOTES.TXT"},
        {"/TMP/A-VERY-LONG-FILE-NAME.TXT", "-FILE-NAME.TXT"},
        {"ABCDEFGHIJKLMNOPQRST.TXT", "KLMNOPQRST.TXT"},
        {"C:\\DOCS\\X.TXT", "C:\\DOCS\\X.TXT"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.given);
        vs.show_name = c.given;
        draw_status(1, 0, "");
        EXPECT_EQ(vs.show_name, c.shown);
        std::string bracketed = "[" + c.shown + "]";
        // Needs shown to be at most 14 characters, or the unsigned subtraction wraps round.
        EXPECT_EQ(screen_text(65, 22, 16), bracketed + std::string(16 - bracketed.size(), ' '));
        draw_status(1, 0, "");
        EXPECT_EQ(vs.show_name, c.shown); // cut once, for good
    }
}

TEST_F(draw_status_test, control_bytes_of_the_name_do_not_act) {
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \x07 escape.
    vs.show_name = "A\x07"
                   "B\nC\rD\bE";
    draw_status(1, 0, "");
    EXPECT_EQ(screen_text(65, 22, 16), "[A B C D E]     ");
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_EQ(screen_text(1, 23, 8), "     T 1");
    // The blanks are put in for the screen only; the stored name keeps its control bytes.
    EXPECT_EQ(vs.show_name, "A\x07"
                            "B\nC\rD\bE");
}

// The closing bracket lands in column 80, where a wrapping write would run on into row 23. The
// second call has an empty message, so it would not repair a damaged field.
TEST_F(draw_status_test, longest_name_keeps_the_message_field) {
    vs.show_name = "/TMP/A-VERY-LONG-FILE-NAME.TXT";
    draw_status(1, 0, "(**EOF**)");
    draw_status(1, 0, "");
    EXPECT_EQ(screen_text(65, 22, 16), "[-FILE-NAME.TXT]");
    EXPECT_EQ(message(), "(**EOF**)       ");
    EXPECT_EQ(screen_text(1, 23, 8), "     T 1");
}

} // namespace
