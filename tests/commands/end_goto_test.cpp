// End and Alt-L: reading to the end of the file, stopping the reading with a key, and
// going to a typed line number.
#include <algorithm>
#include <string>
#include <vector>

#include "console/palette.h"
#include "support/viewer_fixture.h"

namespace {

using end_goto_test = viewer_test;

// A file for End to read to its end, and the number of its last line.
struct end_case {
    const char* name;
    std::string content;
    int last;
};

class end_on_a_file : public viewer_test, public ::testing::WithParamInterface<end_case> {};

TEST_P(end_on_a_file, reads_to_the_end_and_shows_the_last_21_lines) {
    file(GetParam().content);
    run(keys{}.press(key_end));
    int last = GetParam().last;
    EXPECT_EQ(vs.last_line, last);
    EXPECT_EQ(status_l(), "L " + std::to_string(last));
    EXPECT_EQ(shown_line(1), last - 20);
    EXPECT_EQ(shown_line(21), last);
    EXPECT_EQ(vs.bottom_line, last);
    EXPECT_EQ(vs.read_width, 250);
}

INSTANTIATE_TEST_SUITE_P(files, end_on_a_file,
                         ::testing::Values(end_case{"cr_lf_ends", numbered_lines(30), 30},
                                           end_case{"lf_ends", numbered_lines(30, "\n"), 30},
                                           // the last line is counted without a line end
                                           end_case{"no_final_line_end",
                                                    numbered_lines(29) + "line 30", 30},
                                           // lines 2 to 22
                                           end_case{"22_lines", numbered_lines(22), 22}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(end_goto_test, a_second_end_goes_straight_to_the_last_page) {
    file(numbered_lines(300));
    // A key typed during a read would stop it; with the last line known nothing is read,
    // so the loop takes the key (Tab, no command) instead.
    run(keys{}.press(key_end).press(key_home).press(key_end).during_read(key_tab, 0));
    EXPECT_EQ(shown_line(1), 280);
    EXPECT_EQ(vs.bottom_line, 300);
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(end_goto_test, end_in_wrap_mode_counts_the_file_afresh_in_slices) {
    file(long_lines(10));
    // Without wrap the file has 10 display lines; End in wrap mode counts 30 slices.
    run(keys{}.press(key_end).press(key_right).press(key_W).press(key_end));
    EXPECT_EQ(vs.last_line, 30);
    EXPECT_EQ(vs.read_width, 82);
    EXPECT_EQ(status_l(), "L 30");
    EXPECT_EQ(status_h(), "0");
    EXPECT_EQ(vs.h_offset, 5);
    EXPECT_EQ(screen_text(1, 1, 8), "line 4 x"); // slice 10 begins file line 4
}

TEST_F(end_goto_test, a_key_during_end_stops_it_with_a_message_on_row_1) {
    file(numbered_lines(300));
    run(keys{}.press(key_end).during_read(key_tab, 5));
    EXPECT_TRUE(shows_alert_at(20, " Read to End of File aborted. Press Enter"));
    EXPECT_EQ(status_message(), "");

    // Keys other than Enter are dropped, q included; Enter shows the last lines read.
    EXPECT_EQ(run(keys{}.press(key_end).during_read(key_tab, 5).press(key_q).press(key_enter)),
              status_script_end);
    EXPECT_EQ(shown_line(1), 6);
    EXPECT_EQ(shown_line(21), 26);
    EXPECT_EQ(vs.bottom_line, 26);
    EXPECT_EQ(vs.last_line, 0);
    EXPECT_EQ(status_l(), "");
    EXPECT_EQ(screen_attr(1, 1), palette::text);
}

TEST_F(end_goto_test, a_key_during_end_stops_it_at_the_line_it_came_before) {
    // The key comes at the poll before line 5022, in the middle of a later block of the
    // stream (the lines are about 10 bytes, about 6500 to a block).
    file(numbered_lines(20000));
    run(keys{}.press(key_end).during_read(key_tab, 5000).press(key_enter));
    EXPECT_EQ(vs.bottom_line, 5021);
    EXPECT_EQ(shown_line(1), 5001);
    EXPECT_EQ(vs.line_index.dense[5021], vs.file_pos);
    EXPECT_EQ(vs.last_line, 0);
}

TEST_F(end_goto_test, alt_l_shows_the_page_that_begins_with_the_line) {
    // The first page of go_home keeps the offset; every other page is drawn at offset 0.
    struct {
        int lines;
        const char* answer;
        int first;
        int16_t h;
        const char* message;
    } cases[] = {
        {300, "100", 100, 0, ""},        {300, "2", 2, 0, ""},
        {300, "12abc", 12, 0, ""},       {300, "  12", 12, 0, ""},
        {300, "+40", 40, 0, ""},         {300, "65538", 280, 0, ""},
        {300, "500", 280, 0, ""},        {300, "-5", 280, 0, ""},
        {10, "500", 1, 0, "(**EOF**)"},  {300, "0", 1, 5, "(**BOF**)"},
        {300, "1", 1, 5, "(**BOF**)"},   {300, "", 1, 5, "(**BOF**)"},
        {300, "abc", 1, 5, "(**BOF**)"}, {300, "65537", 280, 0, ""},
    };
    for (const auto& c : cases) {
        file(numbered_lines(c.lines));
        // From a later page, shifted by Right.
        run(keys{}.press(key_pgdn).press(key_right).go_to(c.answer));
        std::string first = "line " + std::to_string(c.first);
        EXPECT_EQ(screen_line(1), first.substr(c.h)) << c.answer;
        EXPECT_EQ(vs.top_line, c.first) << c.answer;
        EXPECT_EQ(vs.bottom_line, c.first + 20) << c.answer;
        EXPECT_EQ(status_h(), std::to_string(c.h)) << c.answer;
        EXPECT_EQ(vs.h_offset, 5) << c.answer;
        EXPECT_EQ(status_message(), c.message) << c.answer;
        EXPECT_EQ(con.cursor_shape, 0) << c.answer;
    }
}

TEST_F(end_goto_test, alt_l_beyond_the_end_learns_the_last_line) {
    file(numbered_lines(300));
    run(keys{}.go_to("500"));
    EXPECT_EQ(vs.last_line, 300);
    EXPECT_EQ(status_l(), "L 300");
    run(keys{}.go_to("100"));
    EXPECT_EQ(vs.last_line, 0); // the end was not reached
}

TEST_F(end_goto_test, alt_l_prompt_and_esc) {
    file(numbered_lines(300));
    run(keys{}.press(key_alt_l).type("12"));
    EXPECT_EQ(screen_text(28, 23, 23), "Go to What Line Number?");
    EXPECT_EQ(screen_attr(28, 23), palette::prompt);
    EXPECT_EQ(screen_text(33, 24, 6), "12    ");
    EXPECT_EQ(screen_attr(33, 24), palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(screen_line(22), "");
    EXPECT_EQ(screen_attr(1, 25), palette::prompt);
    EXPECT_EQ(con.cursor_shape, 2);

    run(keys{}.press(key_pgdn).press(key_alt_l).type("12").press(key_esc));
    EXPECT_EQ(shown_line(1), 1);
    EXPECT_EQ(status_message(), "(**BOF**)");
}

// Alt-L reads without a look at the keyboard, which is what shows the screen during
// End's read: the status area with "(*Reading*)" is shown before the read all the same,
// in place of the prompt, with the page as it was.
TEST_F(end_goto_test, alt_l_shows_the_status_area_while_it_reads) {
    file(numbered_lines(3000));
    struct shown {
        std::string row22, row24, message, top;
        line_no lines_indexed;
    };
    static std::vector<shown> flushes;
    flushes.clear();
    key_script_flush_watch([] {
        flushes.push_back(
            {screen_line(22), screen_line(24), status_message(), screen_line(1), vs.lines_indexed});
    });
    run(keys{}.go_to("2500"));
    key_script_flush_watch(nullptr);
    EXPECT_EQ(shown_line(1), 2500);
    auto reading = std::find_if(flushes.begin(), flushes.end(),
                                [](const shown& f) { return f.message == "(*Reading*)"; });
    ASSERT_NE(reading, flushes.end()) << "no flush showed (*Reading*)";
    EXPECT_LT(reading->lines_indexed, 2500); // before the read was done
    EXPECT_NE(reading->row22.find("Keys:"), std::string::npos) << reading->row22;
    EXPECT_NE(reading->row24.find(" Orvo by Kirrowenna "), std::string::npos) << reading->row24;
    EXPECT_EQ(reading->top, "line 1");
}

// A last line counted in wrap mode lies beyond the end met when reading with width 250:
// the last lines actually read are shown.
TEST_F(end_goto_test, alt_l_below_a_last_line_counted_under_another_width) {
    file(long_lines(40));
    keys k = keys{}.press(key_W).press(key_end).press(key_W).press(key_end);
    run(k.go_to("100"));
    EXPECT_EQ(vs.last_line, 120);
    EXPECT_EQ(screen_text(1, 1, 8), "line 20 ");
    EXPECT_EQ(screen_text(1, 21, 8), "line 40 ");
    EXPECT_EQ(vs.bottom_line, 40);

    file(long_lines(10));
    run(keys{}.press(key_W).press(key_end).press(key_W).press(key_end).go_to("20"));
    EXPECT_EQ(screen_text(1, 1, 8), "line 1 x");
    EXPECT_EQ(vs.bottom_line, 21);
}

} // namespace
