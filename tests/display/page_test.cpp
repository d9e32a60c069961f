// Drawing a page: the rows, the line index, the end of the file, wrap mode, the
// horizontal offset and tab expansion.
#include <string>

#include "console/palette.h"
#include "display/display.h"
#include "frame/dos.h"
#include "support/harness.h"
#include "support/open_file.h"

namespace {

// Draws pages of small files made for each test, then checks the screen cells and what the drawing
// leaves in vs, such as the top line, the last line and the line index. first_page writes the
// content, opens it and draws with no lines above; tests of later pages call it first, since it
// fills the index entries they start from. Entry n of the index is the offset where line n ends
// and line n + 1 begins. draw_page takes the count of lines above the page and returns it plus 21:
// 0 gives 21, 21 gives 42.
class draw_page_test : public orvo_test {
  protected:
    // Opens content as a text file and draws its first page at offset h.
    line_no first_page(const std::string& content, int16_t h = 0, int16_t kind = kind_text) {
        EXPECT_TRUE(open_view(dir.file("f", content), kind));
        vs.show_name = "F";
        return draw_page(h, 0, 10);
    }
    // The field is columns 65 to 80 of row 23, so a cleared one reads as 16 blanks, not as an
    // empty string.
    std::string message() { return screen_text(65, 23, 16); }
};

// The character at position i is i % 10, so a slice shows where it was cut: drawn from offset 90,
// a line must begin with 0.
std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

TEST_F(draw_page_test, short_file_fills_the_page_and_meets_the_end) {
    std::string content = numbered_lines(5);
    EXPECT_EQ(first_page(content), 21);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(screen_line(r), "line " + std::to_string(r));
    for (int r = 6; r <= 21; ++r) EXPECT_EQ(screen_line(r), "") << "row " << r;
    EXPECT_EQ(screen_attr(1, 1), palette::text);
    EXPECT_EQ(screen_attr(80, 21), palette::text);
    EXPECT_EQ(vs.last_line, 5);
    EXPECT_EQ(vs.end_scroll, 1);
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(message(), "(**EOF**)       ");
    EXPECT_EQ(vs.line_index.dense[1], 8);
    EXPECT_EQ(vs.line_index.dense[4], 32);
    for (int n = 5; n <= 21; ++n) EXPECT_EQ(vs.line_index.dense[n], 40) << "entry " << n;
    EXPECT_EQ(vs.file_pos, 40);
    EXPECT_EQ(screen_text(1, 23, 12), "     T 1    ");
}

TEST_F(draw_page_test, last_line_without_line_end_counts) {
    first_page("line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5");
    EXPECT_EQ(screen_line(5), "line 5");
    EXPECT_EQ(vs.last_line, 5);
}

// An empty file still counts as one line. A last_line of 0 is what a page leaves when it has not
// met the end.
TEST_F(draw_page_test, empty_file_gives_last_line_1) {
    EXPECT_EQ(first_page(""), 21);
    for (int r = 1; r <= 21; ++r) EXPECT_EQ(screen_line(r), "");
    EXPECT_EQ(vs.last_line, 1);
    EXPECT_EQ(message(), "(**EOF**)       ");
}

TEST_F(draw_page_test, text_is_not_read_past_the_page) {
    std::string content = numbered_lines(30);
    first_page(content);
    EXPECT_EQ(screen_line(21), "line 21");
    EXPECT_EQ(vs.last_line, 0);
    EXPECT_EQ(vs.end_scroll, 0);
    EXPECT_EQ(message(), std::string(16, ' '));
    EXPECT_EQ(dos_tell(vs.view_fp), vs.line_index.dense[21]);
}

TEST_F(draw_page_test, wrap_mode_cuts_lines_at_79) {
    vs.wrap_on = mode_on;
    std::string line = digits(200);
    first_page(line + "\r\n", 40);
    EXPECT_EQ(screen_line(1), line.substr(0, 79));
    EXPECT_EQ(screen_line(2), line.substr(79, 79));
    // The 200 digits fall into 79 + 79 + 42, so row 3 holds the last 42 and then blanks. The three
    // rows count as three lines, hence last_line 3.
    EXPECT_EQ(screen_text(1, 3, 45), line.substr(158) + "   ");
    EXPECT_EQ(screen_line(4), "");
    EXPECT_EQ(vs.last_line, 3);
    EXPECT_EQ(screen_text(13, 23, 4), " H 0"); // wrap mode draws from position 0
}

TEST_F(draw_page_test, offset_beyond_the_line_limit_draws_from_0) {
    vs.h_offset = 335;
    first_page(numbered_lines(5), 335);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(screen_text(13, 23, 9), " H 0     ");
    // Only the drawing falls back to 0: the stored offset keeps its 335, although the status row
    // shows H 0.
    EXPECT_EQ(vs.h_offset, 335);
}

TEST_F(draw_page_test, offset_shows_the_line_from_that_position) {
    std::string line = digits(100);
    first_page(line, 90);
    EXPECT_EQ(screen_line(1), line.substr(90));
    EXPECT_EQ(screen_text(13, 23, 5), " H 90");
    reset_all();
    first_page(line, 100);
    EXPECT_EQ(screen_line(1), "");
    reset_all();
    first_page(line, 330); // the largest offset kept for the page
    EXPECT_EQ(screen_line(1), "");
    EXPECT_EQ(screen_text(13, 23, 6), " H 330");
}

// Without wrap mode the rest of a long line is dropped: column 80 stays blank and nothing runs
// over into row 2.
TEST_F(draw_page_test, at_most_79_columns_are_written) {
    first_page(std::string(200, 'x') + "\r\n");
    EXPECT_EQ(screen_text(1, 1, 80), std::string(79, 'x') + " ");
    EXPECT_EQ(screen_line(2), "");
}

TEST_F(draw_page_test, tabs_expand_to_stops_of_8) {
    struct tab_case {
        std::string line;
        // Counted from 1, so a letter after a stop stands in column 8k + 1: "a" and a tab fill
        // columns 1 to 8, and b lands in 9. After eight letters the tab fills a whole further
        // stop, and x lands in 17.
        int col;   // column of the letter after the tabs
        char what; // the letter
    };
    const tab_case cases[] = {
        {"a\tb", 9, 'b'}, {"abcdefgh\tx", 17, 'x'}, {"\t\tx", 17, 'x'}, {"abcdefg\ty", 9, 'y'}};
    std::string content;
    for (const tab_case& c : cases) content += c.line + "\n";
    first_page(content);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(screen_text(cases[i].col, i + 1, 1), std::string(1, cases[i].what));
        EXPECT_EQ(screen_text(cases[i].col - 1, i + 1, 1), " ");
    }
    EXPECT_EQ(screen_line(1), "a       b");
}

TEST_F(draw_page_test, expanded_line_ends_at_298) {
    std::string content = std::string(36, '\t') + "x\n" + std::string(37, '\t') + "zwv\n" +
                          std::string(40, '\t') + "q\n";
    first_page(content, 250);
    EXPECT_EQ(screen_line(1), std::string(38, ' ') + "x");  // position 288
    EXPECT_EQ(screen_line(2), std::string(46, ' ') + "zw"); // 296, 297; v would be 298
    EXPECT_EQ(screen_line(3), "");
    // screen_line leaves out trailing blanks, so the cells are read as well. The q would be at
    // position 320, past the end of the expanded line.
    EXPECT_EQ(screen_text(1, 3, 48), std::string(48, ' '));
}

TEST_F(draw_page_test, raw_tabs_show_their_glyph) {
    vs.tabs_raw = mode_on;
    first_page("a\tb\n");
    // The tab byte takes a single cell here, so b stands in column 3 instead of 9.
    EXPECT_EQ(screen_text(1, 1, 4), "a\tb ");
}

TEST_F(draw_page_test, control_bytes_of_a_text_file_are_blanks) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    first_page("a\x07"
               "b\rc\n\nlast\n");
    EXPECT_EQ(screen_line(1), "a b c");
    EXPECT_EQ(screen_line(2), "");
    EXPECT_EQ(screen_line(3), "last");
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(draw_page_test, lone_line_feed_on_row_21_keeps_the_page) {
    first_page(numbered_lines(20, "\n") + "\n" + numbered_lines(3, "\n"));
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(screen_line(20), "line 20");
    EXPECT_EQ(screen_line(21), "");
    EXPECT_EQ(screen_text(1, 22, 9), "    Keys:");
    EXPECT_EQ(vs.line_index.dense[21], vs.line_index.dense[20] + 1);
}

// A display line takes at most 249 bytes here, so the line feed is left over and read as a line of
// its own. That gives the blank row 2 and puts "next" on row 3.
TEST_F(draw_page_test, line_cut_before_its_line_feed) {
    first_page(std::string(249, 'k') + "\nnext\n");
    EXPECT_EQ(screen_line(1), std::string(79, 'k'));
    EXPECT_EQ(screen_line(2), "");
    EXPECT_EQ(screen_line(3), "next");
}

// In a binary file a lone CR ends the row, whereas in a text file it is drawn as a blank.
TEST_F(draw_page_test, binary_line_end_returns_to_column_1) {
    first_page("AB\rCD\r\nEF", 0, kind_binary);
    EXPECT_EQ(screen_line(1), "AB");
    EXPECT_EQ(screen_line(2), "CD");
    EXPECT_EQ(screen_line(3), "EF");
    EXPECT_EQ(vs.last_line, 3);
}

TEST_F(draw_page_test, later_pages_start_from_the_line_index) {
    first_page(numbered_lines(30));
    EXPECT_EQ(draw_page(0, 21, 10), 42);
    EXPECT_EQ(screen_line(1), "line 22");
    EXPECT_EQ(screen_line(9), "line 30");
    EXPECT_EQ(screen_line(10), "");
    EXPECT_EQ(vs.top_line, 22);
    EXPECT_EQ(vs.last_line, 30);
    EXPECT_EQ(screen_text(1, 23, 12), "     T 22   ");
}

TEST_F(draw_page_test, start_above_65000_is_taken_as_1_without_a_seek) {
    first_page(numbered_lines(30));
    dos_seek(vs.view_fp, vs.line_index.dense[3]);
    EXPECT_EQ(draw_page(0, 65535, 10), 22);
    EXPECT_EQ(vs.top_line, 2);
    EXPECT_EQ(screen_line(1), "line 4"); // read where the stream stood
}

TEST_F(draw_page_test, page_after_a_line) {
    first_page(numbered_lines(30));
    EXPECT_EQ(draw_page_after(9, 0), 30);
    EXPECT_EQ(screen_line(1), "line 10");
    EXPECT_EQ(vs.top_line, 10);
    // A negative line is taken as 0, which draws the first page again.
    EXPECT_EQ(draw_page_after(-5, 0), 21);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(draw_page_after(1, 0), 22);
    EXPECT_EQ(screen_line(1), "line 2");
}

TEST_F(draw_page_test, ruler_is_drawn_over_its_row) {
    vs.ruler_on = mode_on;
    first_page(numbered_lines(30));
    EXPECT_EQ(screen_text(1, 10, 1), "\xC0");
    EXPECT_EQ(screen_attr(1, 10), palette::marked);
    EXPECT_EQ(screen_line(11), "line 11");
    EXPECT_EQ(con.fg, vs.text_fg);
    EXPECT_EQ(con.bg, vs.text_bg);
}

TEST_F(draw_page_test, alert_turns_row_1_red_and_beeps) {
    first_page(numbered_lines(30));
    show_alert(20, " Read to End of File aborted. Press Enter");
    EXPECT_TRUE(shows_alert_at(20, " Read to End of File aborted. Press Enter"));
    EXPECT_EQ(screen_attr(1, 1), palette::alert);
    EXPECT_EQ(screen_line(2), "line 2");
}

} // namespace
