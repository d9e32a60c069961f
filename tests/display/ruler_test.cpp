// The ruler row and where its column numbers stand.
#include <string>
#include <vector>

#include "console/palette.h"
#include "display/display.h"
#include "support/harness.h"

namespace {

// Draws the ruler at several horizontal offsets and looks for given pieces of text at given
// columns, then checks that a ruler near the bottom of the window leaves the other rows and the
// current colours alone. A number normally ends in the column it labels, with the offset added: at
// offset 20, "30" fills columns 9 and 10, and "100" fills 78 to 80.
struct placed {
    int col;
    std::string text;
};

struct ruler_case {
    int16_t h;
    std::vector<placed> marks;
};

const ruler_case ruler_cases[] = {
    {0,
     {{9, "10"},
      {19, "20"},
      {29, "30"},
      {69, "70"},
      {79, "80"},
      {1, "\xC0"},
      {5, "\x18\xC1"},
      {75, "\x18"},
      {71, "\xC1"}}},
    {20, {{9, "30"}, {19, "40"}, {69, "90"}, {78, "100"}, {71, "\xC1\xC1\xC1\xC1\x18\xC1\xC1"}}},
    {15, {{9, "25"}, {69, "85"}, {77, "\xC1"}, {78, "95"}, {80, "\xD9"}}},
    {250, {{8, "260"}, {18, "270"}, {68, "320"}, {78, "330"}, {7, "\xC1"}}},
};

// Adds nothing to orvo_test; it gives these tests a group name of their own.
class draw_ruler_test : public orvo_test {};

TEST_F(draw_ruler_test, numbers_show_the_text_column_under_every_tenth_column) {
    for (const ruler_case& c : ruler_cases) {
        SCOPED_TRACE(c.h);
        con_window(1, 1, 80, 21);
        draw_ruler(c.h, 5);
        for (const placed& m : c.marks)
            EXPECT_EQ(screen_text(m.col, 5, static_cast<int>(m.text.size())), m.text) << m.col;
    }
}

TEST_F(draw_ruler_test, bottom_ruler_row_moves_nothing) {
    con_window(1, 1, 80, 21);
    // Each row carries its own number, so a scroll by even one line would show in rows 1, 19 and
    // 21.
    for (int r = 1; r <= 21; ++r) {
        con_goto(1, r);
        con_write(("row " + std::to_string(r)).c_str());
    }
    // The text colours are set first so that the checks at the end can tell whether draw_ruler put
    // them back after drawing in its own.
    con_fg(vs.text_fg);
    con_bg(vs.text_bg);
    draw_ruler(0, 20);
    EXPECT_EQ(screen_line(1), "row 1");
    EXPECT_EQ(screen_line(19), "row 19");
    EXPECT_EQ(screen_line(21), "row 21");
    EXPECT_EQ(screen_text(1, 20, 1), "\xC0");
    EXPECT_EQ(screen_text(79, 20, 2), "80");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen_attr(col, 20), palette::marked) << col;
    EXPECT_EQ(con.fg, vs.text_fg);
    EXPECT_EQ(con.bg, vs.text_bg);
}

} // namespace
