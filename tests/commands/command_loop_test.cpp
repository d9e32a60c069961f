// The command loop: the key table, the sideways keys, the wrap, tab and ruler switches,
// PgDn and the quit keys, driven through the whole program with the scripted keyboard.
#include <cstring>
#include <set>
#include <span>
#include <string>

#include "commands/commands.h"
#include "console/palette.h"
#include "support/viewer_fixture.h"

namespace {

using command_loop_test = viewer_test;

TEST(command_table, every_code_has_one_row) {
    std::set<uint16_t> codes;
    // The set rejects a code it already holds, so a repeated code fails here instead of hiding the
    // later row from the lookup.
    for (const command_row& row : std::span(command_table, command_table_size)) {
        EXPECT_TRUE(codes.insert(row.code).second) << std::hex << row.code;
        EXPECT_NE(row.run, nullptr);
        // Comparing addresses, not contents, shows that the lookup returns this very row of the
        // table.
        EXPECT_EQ(find_command(row.code), &row);
    }
    EXPECT_EQ(find_command(key_tab), nullptr);
    // Only all 16 bits match: Grey + without its character is no command.
    EXPECT_EQ(find_command(0x4E00), nullptr);
}

TEST_F(command_loop_test, keys_not_in_the_table_change_nothing) {
    file(numbered_lines(30));
    // The empty script gives the untouched first page as the yardstick; the grid covers the status
    // row too, so a changed counter or message would also show.
    grid first = grid_after({});
    EXPECT_EQ(grid_after(keys{}.press(key_tab).press(key_a).press(0x0000)), first);
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(command_loop_test, right_steps_by_five_up_to_335_then_back_to_0) {
    file(numbered_lines(30));
    // A run starts again from offset 0, so the counts are totals: 66 * 5 = 330, 67 * 5 = 335, and
    // the 68th press wraps to 0.
    run(keys{}.times(66, key_right));
    EXPECT_EQ(vs.h_offset, 330);
    EXPECT_EQ(screen_line(1), ""); // beyond every line
    run(keys{}.times(67, key_right));
    EXPECT_EQ(vs.h_offset, 335);
    // The counter shows the stored offset 335 even though the page is drawn from column 0.
    EXPECT_EQ(status_h(), "335");
    EXPECT_EQ(screen_line(1), "line 1"); // past 330 the page is drawn from column 0
    run(keys{}.times(68, key_right));
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(screen_line(1), "line 1");
}

TEST_F(command_loop_test, right_on_the_first_page_shifts_lines_1_to_21) {
    file(numbered_lines(30));
    run(keys{}.press(key_right));
    // Offset 5 cuts the five characters of "line " off the row, so the bare number is left.
    EXPECT_EQ(screen_line(1), "1");
    EXPECT_EQ(screen_line(21), "21");
    EXPECT_EQ(status_t(), "1");
    EXPECT_EQ(status_h(), "5");
}

TEST_F(command_loop_test, right_after_one_down_redraws_from_line_1) {
    file(numbered_lines(30));
    run(keys{}.press(key_down).press(key_right));
    EXPECT_EQ(screen_line(1), "1");
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(status_t(), "1");
}

TEST_F(command_loop_test, left_after_ctrl_left_steps_down_to_2_and_stays) {
    file(numbered_lines(30));
    // End in wrap mode leaves read_width 82 for Ctrl-Left.
    keys far = keys{}.press(key_W).press(key_end).press(key_W).press(key_ctrl_left);
    struct {
        // Ctrl-Left sets the offset to the read width, 82. Sixteen steps of 5 give 82 - 80 = 2; a
        // 17th would give -3, so the offset stays at 2.
        int lefts;
        int16_t h;
    } cases[] = {{0, 82}, {1, 77}, {16, 2}, {17, 2}, {30, 2}};
    for (auto c : cases) {
        // The key calls append to the script they are called on, so a copy keeps the shared prefix
        // unchanged for the next case.
        keys k = far;
        run(k.times(c.lefts, key_left));
        EXPECT_EQ(vs.h_offset, c.h) << c.lefts << " lefts";
        EXPECT_EQ(status_h(), std::to_string(c.h)) << c.lefts << " lefts";
    }
    keys k = far;
    run(k.times(3, key_left).press(key_ctrl_right));
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(screen_line(1), "line 10");
}

TEST_F(command_loop_test, grey_plus_and_minus_keep_the_ruler_row_within_1_and_20) {
    file(numbered_lines(30));
    // The ruler first appears on row 10, so 10 presses down reach row 20 and 9 up reach row 1; the
    // larger counts press on against the limit.
    struct {
        uint16_t key;
        int presses;
        uint16_t row;
    } cases[] = {{key_grey_plus, 10, 20},
                 {key_grey_plus, 14, 20},
                 {key_grey_minus, 9, 1},
                 {key_grey_minus, 12, 1},
                 // the main-row keys act as the keypad's
                 {key_plus, 10, 20},
                 {key_minus, 9, 1}};
    for (auto c : cases) {
        // After Down the page shows lines 2 to 22: a redraw brings back the first page.
        run(keys{}.press(key_alt_r).press(key_down).times(c.presses, c.key));
        EXPECT_EQ(vs.ruler_row, c.row) << c.presses;
        EXPECT_EQ(vs.bottom_line, 21) << c.presses;
        EXPECT_EQ(screen_attr(1, c.row), palette::marked) << c.presses;
        EXPECT_EQ(screen_text(1, c.row, 1), "\xC0") << c.presses;
    }
}

TEST_F(command_loop_test, alt_r_draws_only_the_ruler_row_and_again_removes_it) {
    file(numbered_lines(30));
    grid before = grid_after(keys{}.press(key_down));
    grid after = grid_after(keys{}.press(key_down).press(key_alt_r));
    for (int row = 1; row <= con_rows; ++row) {
        bool same =
            std::memcmp(before.cells[row - 1], after.cells[row - 1], sizeof before.cells[0]) == 0;
        EXPECT_EQ(same, row != 10) << "row " << row;
    }
    EXPECT_EQ(screen_text(1, 10, 10), "\xC0\xC1\xC1\xC1\x18\xC1\xC1\xC1"
                                      "10");
    EXPECT_EQ(vs.bottom_line, 22);

    run(keys{}.press(key_down).press(key_alt_r).press(key_alt_r));
    EXPECT_EQ(vs.ruler_on, mode_off);
    EXPECT_EQ(screen_line(10), "line 10");
    EXPECT_EQ(vs.bottom_line, 21);
}

TEST_F(command_loop_test, ctrl_t_shows_only_at_the_next_page) {
    file("a\tb\r\n");
    grid first = grid_after({});
    EXPECT_EQ(screen_text(9, 1, 1), "b");
    EXPECT_EQ(grid_after(keys{}.press(key_ctrl_t)), first);
    EXPECT_EQ(vs.tabs_raw, mode_on);
    run(keys{}.press(key_ctrl_t).press(key_grey_plus));
    EXPECT_EQ(screen_text(1, 1, 3), "a\tb");
    run(keys{}.press(key_ctrl_t).press(key_ctrl_t).press(key_grey_plus));
    EXPECT_EQ(screen_text(9, 1, 1), "b");
}

TEST_F(command_loop_test, pgdn_at_the_end_only_clears_the_message) {
    file(numbered_lines(30));
    run(keys{}.press(key_pgdn));
    EXPECT_EQ(screen_line(1), "line 22");
    EXPECT_EQ(status_message(), "(**EOF**)");
    // The bottom line is counted as 22 + 20 = 42, past the 30 lines the file has.
    EXPECT_EQ(vs.bottom_line, 42);
    run(keys{}.press(key_pgdn).press(key_pgdn));
    EXPECT_EQ(screen_line(1), "line 22");
    EXPECT_EQ(status_message(), "");
    EXPECT_EQ(vs.bottom_line, 42);
    EXPECT_EQ(vs.top_line, 22);
}

TEST_F(command_loop_test, in_wrap_mode_left_right_and_ctrl_right_only_zero_the_offset) {
    file(numbered_lines(30));
    // W leaves the offset of 10 from the two Rights in place. A normal step would make it 15 or 5,
    // so the 0 expected below shows that the keys reset it.
    keys wrapped = keys{}.times(2, key_right).press(key_W);
    grid shown = grid_after(wrapped);
    EXPECT_EQ(vs.h_offset, 10);
    for (uint16_t key : {key_right, key_left, key_ctrl_right}) {
        keys k = wrapped;
        EXPECT_EQ(grid_after(k.press(key)), shown) << std::hex << key;
        EXPECT_EQ(vs.h_offset, 0) << std::hex << key;
    }
}

TEST_F(command_loop_test, ctrl_left_in_wrap_mode_draws_from_column_0_and_shows_the_offset) {
    file(numbered_lines(30));
    run(keys{}.press(key_W).press(key_ctrl_left));
    // The read width is still 250 here, as no End in wrap mode has set it to 82.
    EXPECT_EQ(vs.h_offset, 250);
    EXPECT_EQ(status_h(), "250");
    EXPECT_EQ(screen_line(1), "line 1");
}

TEST_F(command_loop_test, w_shows_the_first_page_from_bottom_21_or_22_and_keeps_a_later_page) {
    file(numbered_lines(300));
    for (const keys& k : {keys{}.press(key_W), keys{}.press(key_down).press(key_w)}) {
        run(k);
        EXPECT_EQ(vs.wrap_on, mode_on);
        EXPECT_EQ(screen_line(1), "line 1");
        EXPECT_EQ(vs.bottom_line, 21);
    }
    run(keys{}.go_to("80").press(key_W));
    EXPECT_EQ(screen_line(1), "line 80");
    EXPECT_EQ(vs.bottom_line, 100);
    EXPECT_EQ(vs.wrap_on, mode_on);
}

TEST_F(command_loop_test, the_quit_keys_all_close_the_file_the_same_way) {
    file(numbered_lines(30));
    for (uint16_t key : {key_esc, key_Q, key_q, key_X, key_x}) {
        EXPECT_EQ(run(keys{}.press(key_pgdn).press(key)), 0) << std::hex << key;
        EXPECT_EQ(vs.file_kind, kind_none);
        EXPECT_EQ(vs.bottom_line, 0);
        EXPECT_EQ(vs.last_line, 0);
        for (int row = 1; row <= con_rows; ++row) {
            EXPECT_EQ(screen_line(row), "") << row;
            EXPECT_EQ(screen_attr(1, row), palette::plain) << row;
        }
        EXPECT_EQ(con.cur_x, 1);
        EXPECT_EQ(con.cur_y, 1);
    }
}

TEST_F(command_loop_test, f10_ends_the_program_at_once_with_the_page_kept) {
    file(numbered_lines(30));
    EXPECT_EQ(run(keys{}.press(key_f10).press(key_q)), 0);
    EXPECT_EQ(key_script_left(), 1u);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(screen_line(22), "");
    EXPECT_EQ(vs.file_kind, kind_none);
}

// The keys that still act while the terminal is too small to show the page are the
// command table's quit keys: each ends the viewing of a file, and no other key does.
TEST_F(command_loop_test, the_keys_a_small_terminal_lets_through_are_the_quit_keys) {
    file(numbered_lines(30));
    for (const command_row& row : std::span(command_table, command_table_size)) {
        keys k;
        k.press(row.code);
        // Following waits for the file to grow: the key after Ctrl-F comes while it waits.
        if (row.code == key_ctrl_f)
            k.during_read(key_pgdn, at_input_wait);
        else
            k.press(key_pgdn);
        run(k.press(key_pgdn));
        const bool ended = key_script_left() == 2;
        EXPECT_EQ(ended, is_quit_key(row.code)) << std::hex << row.code;
    }
}

// Ctrl-L is no key of the viewer's wherever a key is read: typed anywhere in these
// scripts, on the page, in a prompt, in marking or on the help screen, it leaves the
// screen and the outcome as they are without it, and asks for the terminal to be drawn
// afresh.
TEST_F(command_loop_test, ctrl_l_anywhere_only_asks_for_a_repaint) {
    file(numbered_lines(100));
    const keys scripts[] = {
        keys{}.press(key_pgdn).press(key_down),
        keys{}.press(key_alt_l).type("50").press(key_enter),
        keys{}.press(key_F).type("77").press(key_enter),
        keys{}.press(key_M).press(key_down).press(key_M).press(key_N),
        keys{}.press(key_M).press(key_M).press(key_S).press(key_a).press(key_N),
        keys{}.press(key_f1).press(key_q).press(key_pgdn),
        keys{}.press(key_end).press(key_q),
    };
    for (const keys& script : scripts) {
        const int status = run(script);
        const size_t script_left = key_script_left();
        const grid without = screen_grid_without_date();
        for (size_t at = 0; at <= script.list.size(); ++at) {
            keys with = script;
            with.list.insert(with.list.begin() + static_cast<std::ptrdiff_t>(at), {key_ctrl_l});
            EXPECT_EQ(run(with), status) << at;
            EXPECT_EQ(screen_grid_without_date(), without)
                << std::hex << script.list[0].code << " Ctrl-L at " << at;
            // Taken unless the script's own keys ended the program before it.
            const bool taken = key_script_left() == script_left;
            EXPECT_EQ(con.repaint, taken) << " Ctrl-L at " << at;
        }
    }
}

} // namespace
