// Down, Up, PgUp and Home, scrolling past the end of the file to the end banner.
#include <string>

#include "commands/commands.h"
#include "console/console.h"
#include "console/palette.h"
#include "support/open_file.h"
#include "support/viewer_fixture.h"

namespace {

const char banner[] = "         ----- End of File -----       ";

struct movement_test : viewer_test {
    // Row r shows display line first + r - 1 for every row up to line `last`, blank after.
    void expect_page(int first, int last) {
        for (int r = 1; r <= 21; ++r) {
            int n = first + r - 1;
            EXPECT_EQ(shown_line(r), n <= last ? n : 0) << "row " << r;
        }
    }
};

TEST_F(movement_test, down_after_the_end_scrolls_row_by_row_to_the_banner) {
    file(numbered_lines(30));
    for (int downs = 1; downs <= 8; ++downs) {
        run(keys{}.press(key_pgdn).times(downs, key_down));
        EXPECT_EQ(status_t(), std::to_string(22 + downs)) << downs;
        EXPECT_EQ(vs.bottom_line, 42 + downs) << downs;
        expect_page(22 + downs, 30);
        EXPECT_EQ(status_message(), "(**EOF**)") << downs;
        EXPECT_EQ(con.bells_total, 0) << downs;
    }
    EXPECT_EQ(vs.top_line, 22); // scrolling draws no page
    EXPECT_EQ(screen_attr(1, 21), palette::text);

    for (int downs = 9; downs <= 10; ++downs) {
        run(keys{}.press(key_pgdn).times(downs, key_down));
        EXPECT_EQ(screen_text(20, 2, 39), banner);
        EXPECT_EQ(screen_attr(20, 2), palette::alert);
        EXPECT_EQ(screen_attr(58, 2), palette::alert);
        EXPECT_EQ(screen_attr(59, 2), palette::text);
        EXPECT_EQ(con.bells_total, downs - 8);
        EXPECT_EQ(vs.bottom_line, 50);
        EXPECT_EQ(status_t(), "30");
        EXPECT_EQ(shown_line(1), 30);
    }
}

TEST_F(movement_test, up_and_pgup_leave_the_scroll_past_the_end) {
    file(numbered_lines(30));
    keys at_banner = keys{}.press(key_pgdn).times(9, key_down);
    keys up = at_banner;
    run(up.press(key_up));
    expect_page(29, 30);
    EXPECT_EQ(vs.bottom_line, 49);
    EXPECT_EQ(vs.end_scroll, 1);

    keys page_up = at_banner;
    run(page_up.press(key_pgup));
    expect_page(1, 30);
    EXPECT_EQ(status_message(), "(**BOF**)");
    EXPECT_EQ(vs.bottom_line, 21);
}

TEST_F(movement_test, on_a_5_line_file_the_first_down_already_scrolls) {
    file(numbered_lines(5));
    run(keys{}.press(key_down));
    expect_page(2, 5);
    EXPECT_EQ(vs.bottom_line, 22);
    run(keys{}.times(4, key_down));
    expect_page(5, 5);
    EXPECT_EQ(con.bells_total, 0);
    run(keys{}.times(5, key_down));
    EXPECT_EQ(screen_text(20, 2, 39), banner);
    EXPECT_EQ(con.bells_total, 1);
}

TEST_F(movement_test, up_and_pgup_go_to_the_first_page_below_their_thresholds) {
    file(numbered_lines(300));
    struct {
        keys k;
        int first;
        const char* message;
    } cases[] = {
        {keys{}.times(3, key_down).press(key_up), 3, ""},                // top 4
        {keys{}.times(2, key_down).press(key_up), 1, "(**BOF**)"},       // top 3
        {keys{}.press(key_down).press(key_up), 1, "(**BOF**)"},          // top 2
        {keys{}.press(key_pgdn).press(key_down).press(key_pgup), 2, ""}, // top 23
        {keys{}.press(key_pgdn).press(key_pgup), 1, "(**BOF**)"},        // top 22
        {keys{}.times(2, key_pgdn).press(key_pgup), 22, ""},             // top 43
        {keys{}.times(2, key_pgdn).press(key_home), 1, "(**BOF**)"},
    };
    for (const auto& c : cases) {
        run(c.k);
        EXPECT_EQ(shown_line(1), c.first);
        EXPECT_EQ(shown_line(21), c.first + 20);
        EXPECT_EQ(vs.bottom_line, c.first + 20);
        EXPECT_EQ(status_message(), c.message) << c.first;
    }
}

TEST_F(movement_test, home_resets_the_position_and_the_failed_search) {
    file(numbered_lines(30));
    vs.search_failed = mode_on;
    run_orvo({path}, keys{}.press(key_pgdn).times(3, key_down).press(key_home).list);
    expect_page(1, 30);
    EXPECT_EQ(vs.search_failed, mode_off);
    EXPECT_EQ(vs.end_scroll, 0);
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(status_message(), "(**BOF**)");
}

// After the shell a shrunken file can leave a bottom line below a full page.
TEST_F(movement_test, down_with_a_bottom_line_of_20_or_less_draws_the_first_page) {
    file(numbered_lines(300));
    for (uint16_t bottom : std::initializer_list<uint16_t>{20, 19, 5, 0}) {
        reset_all();
        ASSERT_TRUE(open_view(path, kind_text));
        vs.ruler_row = 10;
        vs.bottom_line = bottom;
        line_down();
        EXPECT_EQ(vs.bottom_line, 21) << bottom;
        EXPECT_EQ(shown_line(1), 1) << bottom;
        EXPECT_EQ(shown_line(21), 21) << bottom;
    }
}

// The page after a marked run that reached the last line lies wholly past the end. Down
// shows the banner there at once instead of scrolling on, so the bottom line stays that
// page's, and a redraw shows the same page; at the line limit too.
class past_a_run_test : public sandbox_test {};

TEST_F(past_a_run_test, down_on_the_page_after_a_run_to_the_end_shows_the_banner) {
    for (int lines : {30, 70000}) {
        int last = lines < 65000 ? lines : 65000;
        std::string path = dir.file("view.txt", numbered_lines(lines));
        keys to_end = keys{}.press(key_M).press(key_ctrl_end).to_file("o.txt");
        reset_all();
        run_orvo({path}, keys{to_end}.times(3, key_down).list);
        EXPECT_EQ(vs.bottom_line, last + 21) << lines;
        EXPECT_EQ(screen_text(20, 2, 39), banner) << lines;
        reset_all();
        run_orvo({path}, keys{to_end}.times(3, key_down).press(key_grey_plus).list);
        EXPECT_EQ(vs.top_line, last + 1) << lines;
        EXPECT_EQ(vs.bottom_line, last + 21) << lines;
        EXPECT_EQ(shown_line(1), 0) << lines;
    }
}

} // namespace
