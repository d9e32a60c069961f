// --vga in a real terminal: the exact VGA colours in 24-bit form where COLORTERM says the
// terminal takes them, the sixteen colours as always elsewhere. tmux keeps a 24-bit colour
// as its red, green and blue.
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

struct vga_case {
    const char* name;
    const char* env;    // what env is given for COLORTERM
    const char* option; // --vga or nothing
    bool exact;         // the VGA colours are written
};

class vga_e2e : public orvo_test, public ::testing::WithParamInterface<vga_case> {};

TEST_P(vga_e2e, the_vga_colours_need_the_option_and_colorterm) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    const vga_case& c = GetParam();
    tmux_pane pane("env " + std::string(c.env) + " " + ORVO_BINARY + c.option + " notes.txt",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
    pane.keys({"F"});
    ASSERT_TRUE(pane.wait_for("Enter the String to Find"));
    pane.type("ne 50");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("     T 43 ")) << pane.text();
    tmux_cell text = pane.cell(1, 1), status = pane.cell(1, 23), hit = pane.cell(1, 8),
              match = pane.cell(3, 8);
    EXPECT_EQ(text.fg, c.exact ? tmux_rgb | 0xFFFF55 : 11);
    EXPECT_EQ(text.bg, c.exact ? tmux_rgb | 0x0000AA : 4);
    EXPECT_EQ(status.fg, c.exact ? tmux_rgb | 0x000000 : 0);
    EXPECT_EQ(status.bg, c.exact ? tmux_rgb | 0xAAAAAA : 7);
    EXPECT_EQ(hit.bg, status.bg);
    EXPECT_FALSE(text.bold || status.bold);
    // Light grey on black stays the terminal's own colours.
    EXPECT_EQ(match.glyph, "n");
    EXPECT_EQ(match.fg, -1);
    EXPECT_EQ(match.bg, -1);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(
    settings, vga_e2e,
    ::testing::Values(vga_case{"truecolor_vga", "COLORTERM=truecolor", " --vga", true},
                      vga_case{"24bit_vga", "COLORTERM=24bit", " --vga", true},
                      vga_case{"unset_vga", "-u COLORTERM", " --vga", false},
                      vga_case{"yes_vga", "COLORTERM=yes", " --vga", false},
                      vga_case{"truecolor_alone", "COLORTERM=truecolor", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
