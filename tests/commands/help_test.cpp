// The help screen: its page, and the screen put back cell for cell by any key.
#include <string>

#include "console/palette.h"
#include "support/viewer_fixture.h"

namespace {

using help_test = viewer_test;

TEST_F(help_test, the_page_covers_the_whole_screen_in_the_text_colours) {
    file(numbered_lines(30));
    run(keys{}.press(key_f1));
    EXPECT_EQ(screen_text(16, 2, 33), "Orvos Version 1.15c by Kirrowenna");
    EXPECT_EQ(screen_line(8),
              "    F or / to Find text(non-case sensitive), S for case sensitive search");
    EXPECT_EQ(screen_line(14),
              "    Use Dn Arrow, Up Arrow, Ctl End or PgDn to MARK the section you want");
    EXPECT_EQ(screen_line(20),
              "    Alt-R toggles Ruler. Grey + Ruler Down, Grey - Ruler up. Ctl-L repaints.");
    EXPECT_EQ(screen_line(24), std::string(32, ' ') + "[Press Any Key]");
    for (int row : {1, 3, 7, 13, 21, 23, 25}) EXPECT_EQ(screen_line(row), "") << row;
    for (int row = 1; row <= con_rows; ++row) {
        EXPECT_EQ(screen_attr(1, row), palette::text) << row;
        EXPECT_EQ(screen_attr(80, row), palette::text) << row;
    }
}

TEST_F(help_test, any_key_puts_back_every_cell_with_ruler_and_message) {
    file(numbered_lines(30));
    keys shown = keys{}.press(key_pgdn).press(key_alt_r);
    grid before = grid_after(shown);
    ASSERT_EQ(status_message(), "(**EOF**)");
    for (uint16_t key : {key_tab, key_enter, key_f1, key_Q}) {
        keys k = shown;
        EXPECT_EQ(run(k.press(key_f1).press(key)), status_script_end) << std::hex << key;
        EXPECT_EQ(screen_grid(), before) << std::hex << key;
        EXPECT_EQ(vs.file_kind, kind_text) << std::hex << key; // Q closed only the help
        EXPECT_EQ(vs.bottom_line, 42);
    }
    // The loop goes on after the help: the next q closes the file.
    EXPECT_EQ(run(keys{}.press(key_f1).press(key_Q).press(key_q)), 0);
    EXPECT_EQ(key_script_left(), 0u);
}

} // namespace
