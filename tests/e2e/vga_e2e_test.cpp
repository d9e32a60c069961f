// --vga in a real terminal: the exact VGA colours in 24-bit form where COLORTERM says the
// terminal takes them, the sixteen colours as always elsewhere. tmux keeps a 24-bit colour
// as its red, green and blue.
#include <string>

#include "support/harness.h"
#include "support/tmux.h"

namespace {

using vga_e2e = orvo_test;

struct vga_case {
    const char* env;    // what env is given for COLORTERM
    const char* option; // --vga or nothing
    bool exact;         // the VGA colours are written
};

TEST_F(vga_e2e, the_vga_colours_need_the_option_and_colorterm) {
    TMUX_OR_SKIP();
    dir.file("notes.txt", numbered_lines(100));
    const vga_case cases[] = {
        {"COLORTERM=truecolor", " --vga", true}, {"COLORTERM=24bit", " --vga", true},
        {"-u COLORTERM", " --vga", false},       {"COLORTERM=yes", " --vga", false},
        {"COLORTERM=truecolor", "", false},
    };
    for (const vga_case& c : cases) {
        std::string setting = std::string(c.env) + c.option;
        tmux_pane pane("env " + std::string(c.env) + " " + ORVO_BINARY + c.option + " notes.txt",
                       dir.path);
        ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna")) << setting;
        pane.keys({"F"});
        ASSERT_TRUE(pane.wait_for("Enter the String to Find")) << setting;
        pane.type("ne 50");
        pane.keys({"Enter"});
        ASSERT_TRUE(pane.wait_for("     T 43 ")) << setting << "\n" << pane.text();
        tmux_cell text = pane.cell(1, 1), status = pane.cell(1, 23), hit = pane.cell(1, 8),
                  match = pane.cell(3, 8);
        EXPECT_EQ(text.fg, c.exact ? tmux_rgb | 0xFFFF55 : 11) << setting;
        EXPECT_EQ(text.bg, c.exact ? tmux_rgb | 0x0000AA : 4) << setting;
        EXPECT_EQ(status.fg, c.exact ? tmux_rgb | 0x000000 : 0) << setting;
        EXPECT_EQ(status.bg, c.exact ? tmux_rgb | 0xAAAAAA : 7) << setting;
        EXPECT_EQ(hit.bg, status.bg) << setting;
        EXPECT_FALSE(text.bold || status.bold) << setting;
        // Light grey on black stays the terminal's own colours.
        EXPECT_EQ(match.glyph, "n") << setting;
        EXPECT_EQ(match.fg, -1) << setting;
        EXPECT_EQ(match.bg, -1) << setting;
        pane.keys({"q"});
        EXPECT_EQ(pane.wait_exit(), 0) << setting;
        EXPECT_TRUE(pane.mode_restored()) << setting;
    }
}

} // namespace
