// The line limit: a file of more than 65000 display lines is shown up to the end of line
// 65000, which every reader takes for the end of the file, with "(**LIMIT**)" where the
// end of the file would say "(**EOF**)". Nothing counts past it and nothing wraps.
#include <string>

#include "console/palette.h"
#include "external/stand_ins.h"
#include "support/viewer_fixture.h"

namespace {

// The highest entry of the line index that holds anything; rows drawn past the end of a
// page that begins at the limit record up to entry 65021.
int highest_entry() {
    for (int n = static_cast<int>(vs.line_index.dense.size()) - 1; n > 0; --n)
        if (vs.line_index.dense[n] != 0) return n;
    return 0;
}

bool row_marked(int row) {
    for (int col = 1; col <= con_cols; ++col)
        if (screen_attr(col, row) != palette::marked) return false;
    return true;
}

// The shell and the editor are stand-ins; the viewed file has 70000 numbered lines.
struct limit_test : viewer_fixture<external_test> {
    void SetUp() override {
        viewer_fixture::SetUp();
        file(numbered_lines(70000), "big.txt");
    }
    // The page ends with line 65000 and says that the file goes on.
    void expect_last_page() {
        EXPECT_EQ(shown_line(1), 64980);
        EXPECT_EQ(shown_line(21), 65000);
        EXPECT_EQ(vs.top_line, 64980);
        EXPECT_EQ(vs.bottom_line, 65000);
        EXPECT_EQ(vs.last_line, 65000);
        EXPECT_EQ(status_l(), "L 65000");
        EXPECT_EQ(status_message(), "(**LIMIT**)");
    }
};

TEST_F(limit_test, end_stops_at_line_65000_and_says_limit) {
    run(keys{}.press(key_end));
    expect_last_page();
    EXPECT_EQ(vs.end_scroll, 1);
    EXPECT_EQ(highest_entry(), 65000);

    run(keys{}.press(key_end).press(key_home).press(key_end)); // last line known: one seek
    expect_last_page();
}

// PgDn from the first page to the page that holds line 65000.
constexpr int pages_to_the_end = 3095;

TEST_F(limit_test, pgdn_to_the_end_never_goes_back_to_the_top) {
    run(keys{}.times(pages_to_the_end, key_pgdn));
    EXPECT_EQ(vs.top_line, 64996);
    EXPECT_EQ(shown_line(5), 65000);
    for (int row = 6; row <= 21; ++row) EXPECT_EQ(screen_line(row), "") << row;
    EXPECT_EQ(vs.last_line, 65000);
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(highest_entry(), 65016);
    EXPECT_EQ(vs.line_index.dense[65016], vs.line_index.dense[65000]); // rows past it hold its end

    run(keys{}.times(pages_to_the_end + 100, key_pgdn)); // more PgDn change nothing
    EXPECT_EQ(vs.top_line, 64996);
    EXPECT_EQ(shown_line(5), 65000);
    EXPECT_EQ(highest_entry(), 65016);
}

TEST_F(limit_test, down_past_the_end_reaches_the_banner) {
    run(keys{}.press(key_end).times(21, key_down));
    EXPECT_EQ(shown_line(1), 65000);
    EXPECT_EQ(screen_text(20, 2, 39), "         ----- End of File -----       ");
    EXPECT_EQ(vs.bottom_line, 65020);
    EXPECT_EQ(status_t(), "65000");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(con.bells_total, 1);
}

TEST_F(limit_test, alt_l_beyond_the_limit_shows_the_last_page) {
    for (const char* answer : {"65001", "70000", "9999999"}) {
        SCOPED_TRACE(answer);
        run(keys{}.go_to(answer));
        expect_last_page();
    }
    run(keys{}.go_to(65000));
    EXPECT_EQ(shown_line(1), 65000);
    EXPECT_EQ(screen_line(2), "");
    EXPECT_EQ(vs.bottom_line, 65020);
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_LE(highest_entry(), 65021);
}

TEST_F(limit_test, search_finds_nothing_beyond_the_limit) {
    // The script ends while the message waits for its key.
    run(keys{}.find(key_F, "line 69000"));
    EXPECT_TRUE(shows_alert_at(23, "LINE 69000 not found. Press any key"));
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(vs.search_failed, mode_on);
    EXPECT_EQ(highest_entry(), 65000);

    run(keys{}.find(key_F, "line 69000").press(key_enter).press(key_f3)); // said again
    EXPECT_TRUE(shows_alert_at(23, "LINE 69000 not found. Press any key", 2));
    EXPECT_EQ(status_message(), "(**LIMIT**)");

    run(keys{}.find(key_S, "line 64999"));
    EXPECT_EQ(vs.hit_line, 64999);
    EXPECT_EQ(screen_line(8), "line 64999");
    EXPECT_EQ(shown_line(9), 65000);
    EXPECT_EQ(screen_line(10), "");
}

TEST_F(limit_test, ctrl_end_marks_up_to_line_65000) {
    run(keys{}.go_to(64990).press(key_M).press(key_ctrl_end));
    EXPECT_TRUE(row_marked(11)); // line 65000
    EXPECT_FALSE(row_marked(12));
    EXPECT_EQ(con.bells_total, 1);

    run(keys{}.go_to(64990).press(key_M).press(key_ctrl_end).to_file("out.txt"));
    std::string written;
    for (int n = 64990; n <= 65000; ++n) written += "line " + std::to_string(n) + " \r\n";
    EXPECT_EQ(read("out.txt"), written);
    // The page after the run begins at the limit: all its rows are past the end.
    EXPECT_EQ(vs.top_line, 65001);
    EXPECT_EQ(vs.bottom_line, 65021);
    EXPECT_EQ(screen_line(1), "");
    EXPECT_EQ(highest_entry(), 65021);
}

TEST_F(limit_test, down_in_mark_mode_stops_at_line_65000) {
    run(keys{}.go_to(64999).press(key_M).times(3, key_down));
    EXPECT_TRUE(row_marked(2)); // line 65000
    EXPECT_FALSE(row_marked(3));
    EXPECT_EQ(con.bells_total, 2);
}

TEST_F(limit_test, shell_and_editor_read_back_to_a_page_near_the_limit) {
    run(keys{}.press(key_end).press(key_alt_d));
    ASSERT_TRUE(args_of("shell"));
    expect_last_page();

    run(keys{}.times(pages_to_the_end, key_pgdn).press(key_alt_d));
    EXPECT_EQ(vs.top_line, 64996);
    EXPECT_EQ(shown_line(5), 65000);
    EXPECT_EQ(status_message(), "(**LIMIT**)");

    // The page after a marked run that ends at the limit lies wholly past the end.
    run(keys{}.go_to(64990).press(key_M).press(key_ctrl_end).to_file("out.txt").press(key_alt_d));
    EXPECT_EQ(vs.top_line, 65001);
    EXPECT_EQ(vs.bottom_line, 65021);
    EXPECT_EQ(screen_line(1), "");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(highest_entry(), 65021);

    stand_in_editor();
    run(keys{}.press(key_end).press(key_alt_e).press(key_enter));
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{path, "-N64980"}));
    EXPECT_EQ(shown_line(1), 64981);
    EXPECT_EQ(shown_line(20), 65000);
    EXPECT_EQ(screen_line(21), "");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
}

TEST_F(limit_test, wrap_mode_counts_its_own_display_lines_up_to_the_limit) {
    // Lines of 200 characters: one display line each at width 250, three at 80 and at 82.
    file(long_lines(30000), "long.txt");
    run(keys{}.press(key_end));
    EXPECT_EQ(status_l(), "L 30000");

    run(keys{}.press(key_w).press(key_end));
    EXPECT_EQ(status_l(), "L 65000");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(vs.bottom_line, 65000);

    run(keys{}.press(key_w).times(pages_to_the_end, key_pgdn));
    EXPECT_EQ(vs.top_line, 64996);
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(highest_entry(), 65016);

    // Back to width 250 with a last line counted in slices of 81: the pages stay within
    // the limit whatever the keys.
    run(keys{}
            .press(key_w)
            .press(key_end)
            .press(key_w)
            .press(key_end)
            .times(30, key_down)
            .press(key_up)
            .press(key_pgdn)
            .press(key_pgdn)
            .find(key_F, "nowhere")
            .press(key_enter)
            .press(key_M)
            .press(key_ctrl_end)
            .press(key_u));
    EXPECT_EQ(vs.top_line, vs.bottom_line - 20);
    EXPECT_LE(vs.bottom_line, 65021);
    EXPECT_LE(highest_entry(), 65021);
}

TEST_F(limit_test, print_sends_the_whole_file) {
    tool("lp", "exec /bin/cat > '" + dir.path + "/printed'");
    run(keys{}.press(key_end).press(key_P));
    auto printed = read("printed");
    ASSERT_TRUE(printed);
    EXPECT_NE(printed->find("line 69999\r\r\nline 70000\r\r\n"), std::string::npos);
}

TEST_F(limit_test, a_file_of_exactly_65000_lines_ends_with_eof) {
    for (const std::string& last : {std::string("\r\n"), std::string()}) {
        file(numbered_lines(64999) + "line 65000" + last, "exact.txt");
        run(keys{}.press(key_end).press(key_down));
        EXPECT_EQ(status_l(), "L 65000");
        EXPECT_EQ(status_message(), "(**EOF**)");

        run(keys{}.find(key_F, "nowhere"));
        EXPECT_EQ(status_message(), "(**EOF**)");

        run(keys{}.times(pages_to_the_end, key_pgdn));
        EXPECT_EQ(vs.top_line, 64996);
        EXPECT_EQ(status_message(), "(**EOF**)");
    }
}

} // namespace
