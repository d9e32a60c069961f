// Mark mode driven through the whole program: growing and shrinking the marked run, the
// page turns, Ctrl-End, giving up, and the bytes that reach the output file.
#include <cstdio>
#include <string>
#include <vector>

#include "output/output_support.h"

namespace {

using mark_test = output_test;

// "line 1\n" ... "line n\n": line ends of a single LF, written out as CR LF.
std::string lf_lines(int n) {
    return numbered_lines(n, "\n");
}

// What writing lines first to last of an lf_lines file gives.
std::string written_lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

// The run shown: rows 1 to count marked with lines 1 to count, the next row unmarked.
void expect_marked_rows(int count, int first_line = 1) {
    for (int row = 1; row <= count; ++row) {
        EXPECT_EQ(screen_line(row), "line " + std::to_string(first_line + row - 1)) << row;
        EXPECT_TRUE(row_has_attr(row, palette::marked)) << "row " << row;
    }
    // A run of 21 fills the whole text area, so there is no text row below it to check.
    if (count < 21) {
        EXPECT_EQ(screen_attr(1, count + 1), palette::text) << "row " << count + 1;
    }
}

struct up_case {
    // The numbers of Down and Up keys pressed after M, and the lines that must still be marked
    // then.
    int downs, ups, marked;
};

class up_rule : public mark_test, public ::testing::WithParamInterface<up_case> {};

// M marks one line and each Down one more, so 10 downs give 11 lines and 2 ups leave 9. Up does
// nothing once the run is at four or fewer: 7 lines and 3 ups stop at 4, and a run of 1 stays 1.
TEST_P(up_rule, releases_one_line_per_key_but_never_leaves_fewer_than_four) {
    std::string path = dir.file("f.txt", lf_lines(60));
    keys k;
    k.press(key_M).times(GetParam().downs, key_down).times(GetParam().ups, key_up);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    expect_marked_rows(GetParam().marked);
    // Releasing a line changes its colour only; its text stays on the row below the run.
    EXPECT_EQ(screen_line(GetParam().marked + 1), "line " + std::to_string(GetParam().marked + 1));

    reset_all();
    // Calls on k add to the keys it already holds, so this run replays the whole marking from the
    // start and then writes the file.
    ASSERT_EQ(run_orvo({path}, k.to_file("o.txt").list), status_script_end);
    EXPECT_EQ(read("o.txt"), written_lines(1, GetParam().marked));
}

INSTANTIATE_TEST_SUITE_P(counts, up_rule,
                         ::testing::Values(up_case{0, 1, 1}, up_case{3, 1, 4}, up_case{4, 1, 4},
                                           up_case{5, 1, 5}, up_case{6, 3, 4}, up_case{10, 2, 9}));

TEST_F(mark_test, down_on_the_bottom_row_turns_the_page_and_up_steps_back_a_page) {
    std::string path = dir.file("f.txt", lf_lines(60));
    keys k;
    k.press(key_M).times(21, key_down);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    expect_marked_rows(1, 22);
    EXPECT_EQ(screen_line(2), "line 23");
    EXPECT_EQ(screen_line(21), "line 42");
    EXPECT_EQ(vs.top_line, 22);

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_up).list), status_script_end);
    expect_marked_rows(21, 1);

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_down).list), status_script_end);
    expect_marked_rows(1, 22);

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.to_file("o.txt").list), status_script_end);
    EXPECT_EQ(read("o.txt"), written_lines(1, 22));
    // After writing, the view starts at the line that follows the run, here 23, and ends 20 lines
    // further on at 43.
    EXPECT_EQ(screen_line(1), "line 23");
    EXPECT_EQ(vs.top_line, 23);
    EXPECT_EQ(vs.bottom_line, 43);
}

TEST_F(mark_test, up_then_down_marks_the_same_line_again_on_the_same_row) {
    std::string path = dir.file("f.txt", lf_lines(60));
    keys k;
    k.press(key_M).times(6, key_down).press(key_up).press(key_down);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    expect_marked_rows(7);

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.to_file("o.txt").list), status_script_end);
    // The line that was released and marked again must be in the output once, not twice or
    // missing.
    EXPECT_EQ(read("o.txt"), written_lines(1, 7));
}

TEST_F(mark_test, pgdn_marks_21_more_lines_and_beeps_once_at_the_end) {
    std::string path = dir.file("f.txt", lf_lines(30));
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_pgdn).list), status_script_end);
    expect_marked_rows(1, 22);
    EXPECT_EQ(con.bells_total, 0);

    reset_all();
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).times(2, key_pgdn).to_file("o.txt").list),
              status_script_end);
    EXPECT_EQ(con.bells_total, 1);
    // The empty row after the last line end is marked too; it adds nothing to the file.
    EXPECT_EQ(read("o.txt"), written_lines(1, 30));
}

TEST_F(mark_test, ctrl_end_is_stopped_by_m_and_goes_straight_to_the_prompt) {
    std::string path = dir.file("f.txt", lf_lines(3000));
    keys k;
    k.press(key_M).press(key_ctrl_end).during_read(key_M, 50);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(screen_text(22, 22, 39), "F)ile, P)rinter, S)ame File or N)othing");

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_F).type("o.txt").press(key_enter).list),
              status_script_end);
    EXPECT_EQ(read("o.txt"), written_lines(1, 51));
    EXPECT_EQ(screen_line(1), "line 52");
}

// content is the file to be marked, written the bytes expected in the output. A last line without
// a line end must not gain one.
struct end_case {
    const char* name;
    std::string content;
    std::string written;
};

class ctrl_end_to_the_end : public mark_test, public ::testing::WithParamInterface<end_case> {};

TEST_P(ctrl_end_to_the_end, marks_every_line_of_the_file_and_beeps) {
    std::string path = dir.file("f.txt", GetParam().content);
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_ctrl_end).list), status_script_end);
    for (int row = 1; row <= 3; ++row) EXPECT_TRUE(row_has_attr(row, palette::marked)) << row;
    // Row 4 stays unmarked in both cases: a line end after c does not make Ctrl-End mark the empty
    // row that follows.
    EXPECT_EQ(screen_attr(1, 4), palette::text);
    EXPECT_EQ(con.bells_total, 1);

    reset_all();
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_ctrl_end).to_file("o.txt").list),
              status_script_end);
    EXPECT_EQ(read("o.txt"), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(last_lines, ctrl_end_to_the_end,
                         ::testing::Values(end_case{"line_end", "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
                                           end_case{"no_line_end", "a\nb\nc", "a\r\nb\r\nc"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(mark_test, ctrl_end_that_turns_the_page_at_the_end_keeps_the_run_on_screen) {
    // Both sizes are whole pages of 21, so the run ends exactly on row 21. The last page then
    // begins at line lines - 20: 1 for 21 lines, 22 for 42.
    for (int lines : {21, 42}) {
        SCOPED_TRACE(lines);
        reset_all();
        std::string path = dir.file("f.txt", lf_lines(lines));
        keys k;
        k.press(key_M).press(key_ctrl_end);
        ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
        expect_marked_rows(21, lines - 20);

        // Down at the end beeps and changes nothing, as after any Ctrl-End.
        reset_all();
        // A copy takes the extra Down, so that k itself still ends with Ctrl-End for the Up case
        // below.
        ASSERT_EQ(run_orvo({path}, keys(k).press(key_down).list), status_script_end);
        expect_marked_rows(21, lines - 20);
        // One beep from Ctrl-End reaching the end and one from the Down after it.
        EXPECT_EQ(con.bells_total, 2);

        // Up releases the last line shown, on row 21.
        reset_all();
        ASSERT_EQ(run_orvo({path}, k.press(key_up).list), status_script_end);
        expect_marked_rows(20, lines - 20);
        EXPECT_EQ(screen_line(21), "line " + std::to_string(lines));

        reset_all();
        ASSERT_EQ(run_orvo({path}, k.to_file("o.txt").list), status_script_end);
        EXPECT_EQ(read("o.txt"), written_lines(1, lines - 1));
        // Output is appended to an existing file, so the next size would otherwise find this one's
        // lines in front of its own.
        std::remove((dir.path + "/o.txt").c_str());
    }
}

TEST_F(mark_test, a_page_at_the_end_of_the_file_cannot_be_marked) {
    std::string path = dir.file("f.txt", "");
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).list), status_script_end);
    EXPECT_EQ(con.bells_total, 1);
    EXPECT_TRUE(row_has_attr(1, palette::text));
    // The drawing colours must be those of text again, or whatever is written next would come out
    // in the marking colours.
    EXPECT_EQ(con.fg, vs.text_fg);
    EXPECT_EQ(con.bg, vs.text_bg);
}

TEST_F(mark_test, a_single_line_without_a_line_end_can_be_marked_and_written) {
    std::string path = dir.file("f.txt", "only line");
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).list), status_script_end);
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_TRUE(row_has_attr(1, palette::marked));

    reset_all();
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_down).to_file("o.txt").list),
              status_script_end);
    EXPECT_EQ(con.bells_total, 1); // Down at the end
    EXPECT_EQ(read("o.txt"), "only line");
}

TEST_F(mark_test, wrap_mode_refuses_marking) {
    std::string path = dir.file("f.txt", lf_lines(60));
    ASSERT_EQ(run_orvo({path}, keys().press(key_W).list), status_script_end);
    grid before = screen_grid();

    reset_all();
    ASSERT_EQ(run_orvo({path}, keys().press(key_W).press(key_M).list), status_script_end);
    EXPECT_EQ(screen_grid(), before);
    EXPECT_EQ(vs.mark_start, 0);
    EXPECT_EQ(vs.bottom_line, 21);
}

// pages is the number of PgDn keys before marking starts; ending holds the keys that give the run
// up.
struct back_case {
    const char* name;
    int pages;
    std::vector<uint16_t> ending;
};

class page_put_back : public mark_test, public ::testing::WithParamInterface<back_case> {};

TEST_P(page_put_back, shows_the_page_marking_began_on_unmarked_from_column_1) {
    std::string path = dir.file("f.txt", lf_lines(80));
    keys k;
    // Right is pressed first so that the page is scrolled sideways when marking begins.
    k.times(GetParam().pages, key_pgdn).press(key_right).press(key_M).times(3, key_down);
    for (uint16_t code : GetParam().ending) k.press(code);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    uint16_t top = static_cast<uint16_t>(1 + 21 * GetParam().pages);
    EXPECT_EQ(vs.top_line, top);
    EXPECT_EQ(vs.bottom_line, top + 20);
    // The sideways offset is kept in the state, although the rows and the H field of row 23 show
    // the page from column 1.
    EXPECT_EQ(vs.h_offset, 5);
    for (int row = 1; row <= 21; ++row) EXPECT_TRUE(row_has_attr(row, palette::text)) << row;
    EXPECT_EQ(screen_line(1), "line " + std::to_string(top));
    EXPECT_NE(screen_row(23).find("T " + std::to_string(top)), std::string::npos);
    EXPECT_NE(screen_row(23).find(" H 0 "), std::string::npos) << screen_row(23);
    // This constructor takes the string from position 64 to its end, which is the last 16 columns
    // of the row; they must be blank.
    EXPECT_EQ(std::string(screen_row(23), 64), std::string(16, ' '));
    EXPECT_EQ(con.cursor_shape, 0);
}

// U or u gives up at once. M or m ends the marking and N then declines the output; the x between
// them must be ignored by the prompt.
INSTANTIATE_TEST_SUITE_P(
    endings, page_put_back,
    ::testing::Values(back_case{"first_page_u", 0, {key_U}},
                      back_case{"first_page_u_lower", 0, {key_u}},
                      back_case{"first_page_n", 0, {key_M, key_N}},
                      back_case{"later_page_u", 1, {key_U}},
                      back_case{"later_page_n_after_other_keys", 1, {key_m, key_x, key_N}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(mark_test, long_lines_are_cut_on_screen_but_written_whole) {
    std::string x80(80, 'x'), y81(81, 'y'), z100(100, 'z');
    std::string content = x80 + "\n" + "short\n" + z100 + "\r\n" + y81;
    std::string path = dir.file("f.txt", content);
    keys k;
    k.press(key_M).times(3, key_down);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    // The line end counts towards the width of 80, so 80 characters and an LF are too long and are
    // cut to 79.
    EXPECT_EQ(screen_line(1), std::string(79, 'x')); // 81 with its line end
    EXPECT_EQ(screen_line(3), std::string(79, 'z'));
    EXPECT_EQ(screen_line(4), std::string(79, 'y'));

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.to_file("o.txt").list), status_script_end);
    // The CR of a CR LF is written as a blank and the LF as CR LF, hence the blank after the z's.
    // The last line has no line end and gets none.
    EXPECT_EQ(read("o.txt"), x80 + "\r\nshort\r\n" + z100 + " \r\n" + y81);
}

TEST_F(mark_test, a_line_of_80_characters_on_row_21_is_shown_whole_without_scrolling) {
    // Without a line end the last line is exactly 80 wide, so it is not cut. It fills the last
    // column of the bottom text row, where a cursor moving on could scroll the page; rows 1 to 20
    // are checked for that.
    std::string content = lf_lines(20) + std::string(80, 'w');
    std::string path = dir.file("f.txt", content);
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).times(20, key_down).list), status_script_end);
    for (int row = 1; row <= 20; ++row) EXPECT_EQ(screen_line(row), "line " + std::to_string(row));
    EXPECT_EQ(screen_row(21), std::string(80, 'w'));
    EXPECT_TRUE(row_has_attr(21, palette::marked));
}

TEST_F(mark_test, control_bytes_of_a_text_line_do_not_sound_or_reach_the_row) {
    std::string path = dir.file("f.txt", "one\ntw\ao\nthree\n");
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_down).list), status_script_end);
    // The BEL byte becomes a blank on the row instead of a beep.
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_EQ(screen_line(2), "tw o");
}

struct bytes_case {
    const char* name;
    std::string content;
    std::string written;
};

class bytes_written : public mark_test, public ::testing::WithParamInterface<bytes_case> {};

// M alone marks a single line, so the output shows where that line ends and which of its bytes are
// changed.
TEST_P(bytes_written, for_the_first_marked_line) {
    std::string path = dir.file("f.bin", GetParam().content);
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).to_file("o.txt").list), status_script_end);
    EXPECT_EQ(read("o.txt"), GetParam().written);
}

// In the text cases an LF ends the line, a CR before it turns blank, and tab and NUL are kept. In
// the binary cases a bare LF does not end the line: LF, NUL and CR inside it each turn blank, and
// CR LF follows even where the input has no line end. Strings with a NUL need their lengths given.
INSTANTIATE_TEST_SUITE_P(
    lines, bytes_written,
    ::testing::Values(
        bytes_case{"text_cr_lf", "abc\r\nnext\r\n", "abc \r\n"},
        bytes_case{"text_lf", "abc\nnext\n", "abc\r\n"},
        bytes_case{"text_cr_inside", "a\rb\nnext\n", "a b\r\n"},
        bytes_case{"text_tab_kept", "a\tb\n", "a\tb\r\n"},
        bytes_case{"text_nul_inside", std::string("ab\0cd\nx\n", 8), std::string("ab\0cd\r\n", 7)},
        bytes_case{"binary_cr_lf", "AB\x80\r\nCD", "AB\x80 \r\n"},
        bytes_case{"binary_lf_inside", std::string("A\nB\x80\0\r", 6), "A B\x80  \r\n"},
        bytes_case{"binary_no_line_end", "\x80xyz", "\x80xyz\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
