// Searching the viewed file with F, S, backslash and F3, driven through the whole program
// with the scripted keyboard.
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/palette.h"
#include "search/search.h"
#include "support/viewer_fixture.h"

namespace {

// "line N" on every line up to n, except the lines given their own text; CR LF ends.
std::string lines_with(int n, const std::map<int, std::string>& own) {
    // Each line is stored with a two-byte CR LF end, so the size of such a string for n lines is
    // the file offset at which line n + 1 starts. The test of the 65000-line file relies on this.
    std::string s;
    for (int i = 1; i <= n; ++i) {
        // A line given in own replaces the whole "line N" text, not just its end. Line numbers
        // count from 1, and entries above n are ignored.
        auto it = own.find(i);
        s += (it != own.end() ? it->second : "line " + std::to_string(i)) + "\r\n";
    }
    return s;
}

// The tests compare this status field with vs.h_offset separately, because the two can differ:
// after a failed find again the screen says H 0 while the offset of the hit, 35, is kept.
struct find_text_test : viewer_test {
    // The sideways offset on status row 23 with its label, "H 35 ".
    std::string h_field() { return screen_text(14, 23, 5); }
};

// Row `row` shows line text from position h on in black on light grey, and its
// characters p to p + len - 1 in light grey on black.
void expect_highlight(int row, const std::string& text, int h, int p, int len) {
    // substr throws when h lies beyond the end of the text, so a line that ends left of the offset
    // is expected as an empty row.
    std::string shown = text.size() > static_cast<size_t>(h) ? text.substr(h) : "";
    // resize cuts text longer than the screen as well as padding short text with blanks, so the
    // comparison covers all 80 columns.
    shown.resize(80, ' ');
    EXPECT_EQ(screen_row(row), shown) << "row " << row;
    for (int col = 1; col <= 80; ++col) {
        // Columns count from 1 and text positions from 0. With h = 35 and p = 100, the five
        // characters of a match fall on columns 66 to 70.
        int pos = h + col - 1;
        uint8_t want = pos >= p && pos < p + len ? palette::match : palette::marked;
        // A failed ASSERT leaves only this helper, at the first wrong column, which avoids up to
        // 80 messages for one row. The calling test goes on.
        ASSERT_EQ(screen_attr(col, row), want) << "row " << row << " column " << col;
    }
}

// The page shows lines top to top + 20 of a lines_with file in the text colours.
void expect_plain_page(int top, const std::map<int, std::string>& own = {}) {
    // The page has 21 rows, so its last line is top + 20. The file must reach that far, as rows
    // past its end would fail the comparison.
    EXPECT_EQ(vs.top_line, top);
    EXPECT_EQ(vs.bottom_line, top + 20);
    for (int row = 1; row <= 21; ++row) {
        int n = top + row - 1;
        EXPECT_EQ(screen_line(row), own.count(n) ? own.at(n) : "line " + std::to_string(n))
            << "row " << row;
        // Looking at column 1 is enough to tell a plain row from a hit row, since a hit row is
        // coloured over its full width.
        EXPECT_EQ(screen_attr(1, row), palette::text) << "row " << row;
    }
}

// The script ends without Enter, so the prompt is still open when the screen is examined. Columns
// 24 and 53 both carry the field's colours although only two characters were typed.
TEST_F(find_text_test, prompt_asks_on_the_status_rows) {
    file(lines_with(30, {}));
    run(keys().press(key_F).type("ab"));
    EXPECT_EQ(screen_text(25, 22, 24), "Enter the String to Find");
    EXPECT_EQ(screen_attr(25, 22), palette::prompt);
    EXPECT_EQ(screen_text(24, 23, 3), "ab ");
    EXPECT_EQ(screen_attr(24, 23), palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(screen_attr(53, 23), palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(screen_line(24), "");
    EXPECT_EQ(con.cursor_shape, 2);
}

TEST_F(find_text_test, hit_is_shown_on_row_8_in_its_own_case_with_the_match_set_off) {
    file(lines_with(300, {{50, "a\tNeEdLe here"}}));
    run(keys().find(key_F, "needle"));
    EXPECT_EQ(vs.hit_line, 50);
    EXPECT_EQ(vs.resume_line, 50);
    EXPECT_EQ(vs.search_again, mode_on);
    EXPECT_STREQ(vs.search_text, "NEEDLE");
    EXPECT_EQ(vs.top_line, 43);
    EXPECT_EQ(vs.bottom_line, 63);
    EXPECT_EQ(vs.h_offset, 0);
    // The tab is its own glyph here; only draw_page expands tabs.
    expect_highlight(8, "a\tNeEdLe here", 0, 2, 6);
    EXPECT_EQ(screen_line(7), "line 49");
    EXPECT_EQ(screen_line(9), "line 51");
    EXPECT_EQ(screen_attr(1, 9), palette::text);
    // The highlight colours do not stay set in the console after the hit row is drawn; it is back
    // to yellow on blue.
    EXPECT_EQ(con.fg, palette::yellow);
    EXPECT_EQ(con.bg, palette::blue);
}

// The stored text is what vs.search_text holds afterwards: capitals for the commands that ignore
// case, the text as typed for S and s.
struct case_mode {
    uint16_t command;
    const char* typed;
    uint16_t hit;
    const char* stored;
};

TEST_F(find_text_test, letter_case_counts_only_for_s) {
    const case_mode cases[] = {
        {key_F, "foo", 30, "FOO"},     {key_f, "Foo", 30, "FOO"}, {key_backslash, "foo", 30, "FOO"},
        {key_slash, "fOo", 30, "FOO"}, {key_S, "foo", 60, "foo"}, {key_s, "FOO", 30, "FOO"},
    };
    file(lines_with(100, {{30, "FOO bar"}, {60, "foo bar"}}));
    for (const case_mode& c : cases) {
        run(keys().find(c.command, c.typed));
        EXPECT_EQ(vs.hit_line, c.hit) << c.typed;
        EXPECT_STREQ(vs.search_text, c.stored) << c.typed;
        EXPECT_EQ(vs.case_exact, c.command == key_S || c.command == key_s ? 1 : 0);
    }
}

// The position is the number of dots ahead of the match, counted from 0, and h is the sideways
// offset expected to bring the match into view.
struct offset_case {
    int position;
    int16_t h;
};

// The match is five characters long. At position 75 it ends on column 80 and needs no offset; at
// 76 it would end on column 81, so the offset becomes 15 and the match covers columns 62 to 66.
// Position 100 with offset 35 gives columns 66 to 70.
TEST_F(find_text_test, offset_brings_a_far_match_to_columns_62_to_70) {
    const offset_case cases[] = {{100, 35}, {101, 40}, {75, 0}, {76, 15}, {200, 135}};
    for (const offset_case& c : cases) {
        std::string line = std::string(c.position, '.') + "ABCDE" + std::string(20, '.');
        file(lines_with(100, {{40, line}}));
        run(keys().find(key_S, "ABCDE"));
        EXPECT_EQ(vs.h_offset, c.h) << c.position;
        // The number is padded to three places to fill the five-column field. An expected offset
        // of four digits would make the padding count negative, so the cases must stay below 1000.
        EXPECT_EQ(h_field(),
                  "H " + std::to_string(c.h) + std::string(3 - std::to_string(c.h).size(), ' '));
        expect_highlight(8, line.substr(0, c.h + 80), c.h, c.position, 5);
        // The page around it is drawn at the same offset.
        EXPECT_EQ(screen_line(7), c.h < 7 ? std::string("line 39").substr(c.h) : "");
    }
}

// The expected hit must be a key of own, because the loop looks up its text there, and that text
// must begin with the match.
struct start_case {
    const char* what;
    std::map<int, std::string> own;
    keys script;
    uint16_t hit;
};

// Where a search begins: the ninth row of the page shown, or after the last hit.
TEST_F(find_text_test, search_starts_near_the_top_of_the_page_or_after_the_last_hit) {
    const start_case cases[] = {
        {"first page, a match on line 1",
         {{1, "mark"}, {9, "mark"}},
         keys().find(key_F, "mark"),
         1},
        {"lines 80 to 100: 80 to 87 are skipped",
         {{85, "mark"}, {95, "mark"}},
         keys().go_to(80).find(key_F, "mark"),
         95},
        {"lines 80 to 100: line 88 is the first read",
         {{87, "mark"}, {88, "mark"}},
         keys().go_to(80).find(key_F, "mark"),
         88},
        {"F3 after line 50 goes on with line 51",
         {{50, "mark mark"}, {70, "mark"}},
         keys().find(key_F, "mark").press(key_f3),
         70},
        {"F3 after line 11 goes on with line 12",
         {{11, "mark"}, {12, "mark"}},
         keys().find(key_F, "mark").press(key_f3),
         12},
        {"F3 after moving on starts at the ninth row",
         {{50, "mark"}, {60, "mark"}, {75, "mark"}},
         keys().find(key_F, "mark").press(key_pgdn).press(key_f3),
         75},
        {"F3 after a hit on line 5 goes on with line 6",
         {{5, "mark"}, {7, "mark"}},
         keys().find(key_F, "mark").press(key_f3),
         7},
    };
    for (const start_case& c : cases) {
        file(lines_with(300, c.own));
        run(c.script);
        EXPECT_EQ(vs.hit_line, c.hit) << c.what;
        int row = c.hit > 8 ? 8 : c.hit;
        EXPECT_EQ(vs.bottom_line, c.hit > 8 ? c.hit + 13 : 21) << c.what;
        expect_highlight(row, c.own.at(c.hit), 0, 0, 4);
    }
}

// Row 8 is checked as well, to show that the highlight went to row 3 and not to the usual hit row.
TEST_F(find_text_test, hit_on_the_first_lines_is_highlighted_on_its_own_row_of_the_first_page) {
    file(lines_with(300, {{3, "x mark"}}));
    run(keys().find(key_F, "mark"));
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(vs.resume_line, 3);
    expect_highlight(3, "x mark", 0, 2, 4);
    EXPECT_EQ(screen_line(2), "line 2");
    EXPECT_EQ(screen_line(4), "line 4");
    EXPECT_EQ(screen_attr(1, 8), palette::text);
}

struct failed_case {
    const char* what;
    int lines;
    std::map<int, std::string> own;
    keys script;       // ends with the alert waiting for its key
    const char* alert; // as shown on row 1
    uint16_t top;      // first line of the page put back after the key
};

TEST_F(find_text_test, not_found_alerts_and_puts_the_view_back) {
    const failed_case cases[] = {
        {"new search from the first page",
         300,
         {},
         keys().find(key_F, "nothere"),
         "NOTHERE not found. Press any key",
         1},
        {"new search from lines 80 to 100",
         300,
         {},
         keys().go_to(80).find(key_F, "nothere"),
         "NOTHERE not found. Press any key",
         80},
        {"exact search keeps the case",
         300,
         {},
         keys().go_to(80).find(key_S, "foo"),
         "foo not found. Press any key",
         80},
        {"find again after a hit on line 200",
         300,
         {{200, "mark"}},
         keys().find(key_F, "mark").press(key_f3),
         "MARK not found. Press any key",
         198},
        {"find again after a hit on line 200 of a long file",
         10100,
         {{200, "mark"}},
         keys().find(key_F, "mark").press(key_f3),
         "MARK not found. Press any key",
         198},
    };
    for (const failed_case& c : cases) {
        file(lines_with(c.lines, c.own));
        run(c.script);
        // The fixed part " not found. Press any key" is 25 characters, which leaves the length of
        // the search text. For NOTHERE that is 7, and the alert starts at column 40 - 31 / 2 = 25.
        int len = static_cast<int>(std::strlen(c.alert)) - 25;
        EXPECT_TRUE(shows_alert_at(40 - (len + 24) / 2, c.alert)) << c.what;
        EXPECT_EQ(screen_text(65, 23, 9), "(**EOF**)") << c.what;
        EXPECT_EQ(vs.search_failed, mode_on);
        EXPECT_EQ(vs.search_again, mode_on);

        // The table entry stays as it is; a copy gets one more key and is played from the start,
        // so the second run goes past the alert.
        keys after = c.script;
        run(after.press(key_a));
        SCOPED_TRACE(c.what);
        expect_plain_page(c.top, c.own);
        EXPECT_EQ(screen_text(65, 23, 16), std::string(16, ' '));
    }
}

// The match at position 100 sets the offset to 35. The page put back after the failure shows H 0
// while vs.h_offset stays 35.
TEST_F(find_text_test, failed_find_again_shows_h_0_and_repeats_at_once) {
    file(lines_with(300, {{200, std::string(100, '.') + "MARK"}}));
    keys script = keys().find(key_F, "mark").press(key_f3).press(key_a);
    run(script);
    EXPECT_EQ(vs.h_offset, 35);
    EXPECT_EQ(h_field(), "H 0  ");
    EXPECT_EQ(vs.top_line, 198);
    EXPECT_EQ(screen_attr(1, 3), palette::text); // the last hit, not highlighted

    // F3 now repeats the message without reading the file again.
    run(keys(script).press(key_f3));
    EXPECT_TRUE(shows_alert_at(26, "MARK not found. Press any key", 2));
    EXPECT_EQ(vs.file_pos, vs.line_index.dense[218]);
    run(keys(script).press(key_f3).press(key_a));
    EXPECT_EQ(vs.top_line, 198);
    EXPECT_EQ(vs.bottom_line, 218);

    // The next page is drawn at the offset of the hit again.
    run(keys(script).press(key_pgdn));
    EXPECT_EQ(h_field(), "H 35 ");
}

struct stopped_case {
    const char* what;
    keys script;  // ends with a key typed during the search, then a key that is dropped
    uint16_t top; // first line of the page shown after Enter
};

TEST_F(find_text_test, key_during_the_search_stops_it) {
    const stopped_case cases[] = {
        {"new search, no hit yet", keys().find(key_F, "mark").during_read(key_x, 40).press(key_a),
         1},
        {"find again after a hit on line 200",
         keys().find(key_F, "mark").press(key_f3).during_read(key_x, 40).press(key_a), 194},
    };
    const std::map<int, std::string> own = {{200, "mark"}, {1900, "mark"}};
    file(lines_with(2000, own));
    for (const stopped_case& c : cases) {
        run(c.script);
        SCOPED_TRACE(c.what);
        // 40 - (4 + 35) / 2 = 21
        EXPECT_TRUE(shows_alert_at(21, " Search for MARK Aborted. Press Enter"));
        EXPECT_EQ(key_script_left(), 0u);

        keys after = c.script;
        run(after.press(key_enter));
        expect_plain_page(c.top, own);
        EXPECT_EQ(vs.hit_line, c.top == 1 ? 0 : 200);
    }
}

// A stopped new search leaves search_again off, so F3 opens the prompt. This differs from a search
// that ran to the end without a hit, after which F3 repeats the message.
TEST_F(find_text_test, stopped_new_search_asks_again_at_f3) {
    file(lines_with(2000, {}));
    run(keys().find(key_F, "mark").during_read(key_x, 5).press(key_enter).press(key_f3));
    EXPECT_EQ(vs.search_again, mode_off);
    EXPECT_EQ(screen_text(25, 22, 24), "Enter the String to Find");
}

// The screen after W alone is the reference. A prompt, an alert or a moved page would each change
// the grid, so equality shows that the command was ignored.
TEST_F(find_text_test, search_keys_do_nothing_in_wrap_mode) {
    file(lines_with(300, {{30, "mark"}}));
    grid before = grid_after(keys().press(key_W));
    for (uint16_t command : {key_F, key_S, key_backslash, key_f3}) {
        EXPECT_EQ(grid_after(keys().press(key_W).press(command)), before) << std::hex << command;
        EXPECT_EQ(vs.bottom_line, 21);
        EXPECT_EQ(vs.hit_line, 0);
    }
}

// The offset is moved to 5 first, to show that an empty answer leaves it alone although the status
// row says H 0. The cursor shape returns from 2 at the prompt to 0, and a later F3 asks for a text
// again.
TEST_F(find_text_test, empty_answer_searches_nothing) {
    file(lines_with(300, {{30, "mark"}}));
    run(keys().press(key_right).press(key_F).press(key_enter));
    EXPECT_EQ(h_field(), "H 0  ");
    EXPECT_EQ(vs.h_offset, 5);
    EXPECT_EQ(screen_text(65, 23, 16), std::string(16, ' '));
    EXPECT_EQ(screen_text(1, 22, 10), "    Keys: ");
    EXPECT_EQ(vs.search_again, mode_off);
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(con.cursor_shape, 0);
    run(keys().press(key_F).press(key_enter).press(key_f3));
    EXPECT_EQ(screen_text(25, 22, 24), "Enter the String to Find");
}

TEST_F(find_text_test, esc_at_the_prompt_searches_for_a_blank) {
    std::string content;
    for (int i = 1; i <= 40; ++i) content += (i == 25 ? "two words" : "word") + std::string("\n");
    file(content);
    run(keys().press(key_F).type("abc").press(key_esc));
    EXPECT_STREQ(vs.search_text, " ");
    EXPECT_EQ(vs.hit_line, 25);
    expect_highlight(8, "two words", 0, 3, 1);
}

// The second file ends the same way but lacks the text, so the unfinished last line must also lead
// to the normal not found message.
TEST_F(find_text_test, text_on_a_last_line_without_line_end_is_found) {
    file("one\ntwo\nthe needle");
    run(keys().find(key_F, "needle"));
    EXPECT_EQ(vs.hit_line, 3);
    expect_highlight(3, "the needle", 0, 4, 6);
    file("one\ntwo\nthree");
    run(keys().find(key_F, "needle"));
    EXPECT_TRUE(shows_alert_at(25, "NEEDLE not found. Press any key"));
}

TEST_F(find_text_test, new_file_searches_from_its_first_line) {
    // As left by a hit on line 250 of the previous file of a list.
    std::strcpy(vs.search_text, "MARK");
    vs.search_again = mode_on;
    vs.hit_line = vs.resume_line = 250;
    vs.search_from = 263;
    search_new_file();
    EXPECT_EQ(vs.hit_line, 0);
    EXPECT_EQ(vs.resume_line, 0);
    EXPECT_EQ(vs.search_from, 21);
    file(lines_with(300, {{5, "mark"}, {260, "mark"}}));
    run_orvo({path}, keys().press(key_f3).list); // with the search state set above
    EXPECT_EQ(vs.hit_line, 5);
}

TEST_F(find_text_test, new_file_without_the_text_goes_back_to_its_first_page) {
    std::strcpy(vs.search_text, "MARK");
    vs.search_again = mode_on;
    vs.hit_line = vs.resume_line = 250;
    search_new_file();
    file(lines_with(300, {}));
    run_orvo({path}, keys().press(key_f3).press(key_a).list); // with the search state set above
    expect_plain_page(1);
    EXPECT_EQ(vs.search_failed, mode_on);
}

TEST_F(find_text_test, find_again_in_the_next_file_of_a_pattern_starts_at_its_first_line) {
    dir.file("a.txt", lines_with(300, {{250, "mark"}}));
    dir.file("b.txt", lines_with(300, {{5, "mark"}, {260, "mark"}}));
    run_orvo({dir.path + "/*.txt"}, keys().find(key_F, "mark").press(key_esc).press(key_f3).list);
    EXPECT_EQ(vs.show_name, "B.TXT");
    EXPECT_EQ(vs.hit_line, 5);
    EXPECT_EQ(vs.bottom_line, 21);
}

TEST_F(find_text_test, text_on_the_last_of_65000_lines_is_found) {
    file(lines_with(65000, {{65000, "needle"}}));
    run(keys().find(key_F, "needle"));
    EXPECT_EQ(vs.hit_line, 65000);
    EXPECT_EQ(vs.top_line, 64993);
    EXPECT_EQ(vs.line_index.dense[64999], static_cast<int32_t>(lines_with(64999, {}).size()));
}

// The bell byte takes one column and appears as a blank, so "ring" is followed by two blanks: one
// for the byte and one for the real space.
TEST_F(find_text_test, bell_byte_in_the_hit_line_does_not_ring) {
    file(lines_with(30, {{12, "ring\a the needle"}}));
    run(keys().find(key_F, "needle"));
    EXPECT_EQ(vs.hit_line, 12);
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_EQ(screen_text(1, 8, 6), "ring  ");
}

} // namespace
