// Alt with a letter from a terminal that sets the eighth bit for Alt (xterm as installed,
// mlterm): the character arrives as typed text, the viewer's commands take it as the Alt
// key, and the prompts keep it as the character it is.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "console/cp437.h"
#include "support/viewer_fixture.h"

namespace {

// The UTF-8 of a character from U+0080 to U+07FF.
std::string utf8(uint32_t cp) {
    return {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
}

// Every letter whose character with the eighth bit set is in code page 437, as the
// keyboard decodes that character, reaches the command of Alt with the letter, as the
// keyboard decodes ESC and the letter. The others give no command, as their Alt keys
// give none.
TEST(eighth_bit_alt, each_letter_reaches_the_command_of_its_alt_key) {
    int commands = 0;
    for (char letter : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        uint32_t cp = static_cast<uint8_t>(letter) + 0x80u;
        std::string bytes = utf8(cp);
        uint16_t code = key_decode(bytes, true).code;
        if (cp437_from_unicode(cp) < 0) {
            EXPECT_EQ(code, 0) << letter; // dropped by the keyboard
            continue;
        }
        EXPECT_EQ(code, cp437_from_unicode(cp)) << letter;
        std::string alt = std::string("\x1b") + letter;
        const command_row* want = find_command(key_decode(alt, true).code);
        EXPECT_EQ(find_command(code), want) << letter;
        commands += want != nullptr;
    }
    // Alt-D, Alt-E, Alt-L and Alt-R, and Alt-Shift-D and Alt-Shift-E.
    EXPECT_EQ(commands, 6);
    // Just outside the letters: U+00E0 (Alt with the backquote) and U+00FB.
    EXPECT_EQ(find_command(key_decode(utf8(0xE0), true).code), nullptr);
    EXPECT_EQ(find_command(key_decode(utf8(0xFB), true).code), nullptr);
}

using eighth_bit_alt_test = viewer_test;

constexpr uint16_t i_grave = 0x008D; // U+00EC: Alt-L with the eighth bit
constexpr uint16_t o_grave = 0x0095; // U+00F2: Alt-R with the eighth bit

TEST_F(eighth_bit_alt_test, alt_l_and_alt_r_act_in_the_viewer) {
    file(numbered_lines(100));
    run(keys{}.press(i_grave).type("40").press(key_enter));
    EXPECT_EQ(vs.top_line, 40);
    EXPECT_EQ(status_t(), "40");
    run(keys{}.press(o_grave));
    EXPECT_EQ(vs.ruler_on, mode_on);
    EXPECT_EQ(screen_text(1, 10, 3), "\xC0\xC1\xC1");
}

TEST_F(eighth_bit_alt_test, the_prompts_keep_them_as_characters) {
    file(numbered_lines(100));
    run(keys{}.press(key_s).press(i_grave).press(o_grave).press(key_enter));
    EXPECT_STREQ(vs.search_text, "\x8D\x95");
    EXPECT_EQ(vs.ruler_on, mode_off);

    run(keys{}.press(key_alt_l).press(o_grave).press(i_grave));
    EXPECT_EQ(screen_text(33, 24, 2), "\x95\x8D");
    EXPECT_EQ(screen_text(28, 23, 23), "Go to What Line Number?");
    EXPECT_EQ(vs.ruler_on, mode_off);
}

} // namespace
