#include <cstring>
#include <string>

#include "support/harness.h"

namespace {

using grid_test = orvo_test;

TEST_F(grid_test, print_wraps_at_the_right_edge_and_scrolls_below_the_bottom) {
    con_window(1, 1, 80, 21);
    con_fg(14);
    con_bg(1);
    con_goto(1, 1);
    con_write("top");
    con_goto(80, 21);
    con_write("Z");                // the last cell of the window: the window scrolls up one row
    EXPECT_EQ(screen_line(1), ""); // "top" scrolled away
    EXPECT_EQ(screen_text(80, 20, 1), "Z");
    EXPECT_EQ(screen_line(21), "");
    EXPECT_EQ(screen_attr(1, 21), 0x1E);
    EXPECT_EQ(con_where_y(), 21);
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(screen_line(22), ""); // rows outside the window never move
}

TEST_F(grid_test, control_bytes_move_the_cursor_and_bell_writes_nothing) {
    con_goto(5, 3);
    con_write("ab\x08"
              "c\rd\n\x07");
    EXPECT_EQ(screen_text(1, 3, 8), "d   ac  ");
    EXPECT_EQ(con_where_x(), 2);
    EXPECT_EQ(con_where_y(), 4);
    EXPECT_EQ(con.bells_total, 1);
}

// A text written at once lands exactly as the same bytes written one at a time: runs of
// glyphs, control bytes, the wrap at the window's right edge and the scroll below it.
TEST_F(grid_test, a_text_at_once_equals_its_bytes_one_by_one) {
    // Control bytes and glyphs below 14 every 7 bytes, then at uneven distances among
    // runs of letters and bytes from 0x80 up.
    std::string text;
    for (int i = 0; i < 700; ++i)
        text += i % 7 == 6 ? "\a\b\n\r\0\t"[i % 6] : static_cast<char>('a' + i % 26);
    text += std::string(45, 'z'); // a run longer than the window is wide
    for (int i = 0; i < 700; ++i)
        text += i * i % 29 == 3 ? "\a\x0b\n\x0e\r\x0c\b"[i % 7] : static_cast<char>(0x7A + i % 40);
    auto written = [&](bool at_once) {
        con_reset();
        con_window(10, 3, 50, 9);
        con_fg(14);
        con_bg(1);
        con_goto(38, 6);
        if (at_once)
            con_write_n(text.data(), text.size());
        else
            for (char c : text) con_write_n(&c, 1);
        return con;
    };
    con_screen once = written(true), bytewise = written(false);
    EXPECT_EQ(std::memcmp(once.cells, bytewise.cells, sizeof once.cells), 0);
    EXPECT_EQ(once.cur_x, bytewise.cur_x);
    EXPECT_EQ(once.cur_y, bytewise.cur_y);
    EXPECT_EQ(once.bells, bytewise.bells);
    EXPECT_GT(once.bells, 0);
}

TEST_F(grid_test, window_relative_positions_and_ignored_gotos) {
    con_window(1, 22, 80, 25);
    con_goto(65, 2);
    EXPECT_EQ(con.cur_y, 23);
    con_goto(1, 5); // outside the window: ignored
    EXPECT_EQ(con.cur_y, 23);
    con_window(0, 1, 80, 25); // off the screen: ignored
    EXPECT_EQ(con.win_top, 22);
}

TEST_F(grid_test, background_keeps_only_three_bits) {
    con_bg(12);
    EXPECT_EQ(con.bg, 4);
}

TEST_F(grid_test, save_and_restore_copy_cells) {
    std::vector<uint8_t> saved(4000);
    con_goto(1, 1);
    con_fg(14);
    con_write("hello");
    con_save(1, 1, 80, 25, saved.data());
    con_clear();
    EXPECT_EQ(screen_line(1), "");
    con_restore(1, 1, 80, 25, saved.data());
    EXPECT_EQ(screen_line(1), "hello");
    EXPECT_EQ(screen_attr(1, 1), 0x0E);
}

} // namespace
