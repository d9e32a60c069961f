// UTF-8 text shown as its characters: the code page 437 cells a line gives.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "display/display.h"

namespace {

// A character or a stray byte gives at most one cell, so a buffer of text.size() bytes is large
// enough. The count that utf8_cells returns then cuts off the unused tail.
std::string cells_of(const std::string& text) {
    std::string out(text.size(), '\0');
    out.resize(utf8_cells(text.data(), text.size(), out.data()));
    return out;
}

struct cells_case {
    const char* what;
    std::string text;
    std::string cells;
};

TEST(utf8_cells, each_character_is_one_cell) {
    // Three outcomes are told apart. A valid character gives its own cell, a look-alike or \xFE,
    // whatever its byte length; a zero-width one gives nothing, so the 8 bytes of the combining
    // case become 3 cells; bytes that form no valid character pass through one by one, so the cut
    // "\xE2\x80" stays two cells.
    const cells_case cases[] = {
        {"ASCII as it is", "plain text 123 ~{}", "plain text 123 ~{}"},
        {"accented letters", "R\xC3\xA9sum\xC3\xA9 caf\xC3\xA9 \xC3\xBC\xC3\xB1\xC3\x89",
         "R\x82sum\x82 caf\x82 \x81\xA4\x90"},
        {"signs code page 437 has", "\xC2\xA3\xC2\xBD\xC2\xB1\xC2\xB0\xC2\xA0",
         "\x9C\xAB\xF1\xF8\xFF"},
        {"box drawing and Greek", "\xE2\x95\x90\xE2\x94\x82\xCE\xB1\xCF\x80", "\xCD\xB3\xE0\xE3"},
        {"dashes and quotes look alike",
         "\xE2\x80\x94\xE2\x80\x93\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x98\xE2\x80\x99", "--\"\"''"},
        {"ellipsis, bullet, thin space", "\xE2\x80\xA6\xE2\x80\xA2\xE2\x80\x89", ".\xF9 "},
        {"a character without a glyph", "\xE4\xB8\xAD\xF0\x9F\x98\x80x", "\xFE\xFEx"},
        {"a combining mark takes no cell",
         "e\xCC\x81t\xE2\x80\x8B"
         "a",
         "eta"},
        {"bytes that are not UTF-8", "a\xFF\x80\xC3z", "a\xFF\x80\xC3z"},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "\xC0\xAF\xED\xA0\x80"},
        {"a character cut by the end", "ok\xE2\x80", "ok\xE2\x80"},
    };
    for (const cells_case& c : cases) EXPECT_EQ(cells_of(c.text), c.cells) << c.what;
}

// A letter with a diacritic that code page 437 lacks shows as its base letter, or as the
// letter with one of its marks where code page 437 has that.
TEST(utf8_cells, letters_code_page_437_lacks_show_as_their_base_letter) {
    const cells_case cases[] = {
        {"a with tilde", "S\xC3\xA3o", "Sao"},
        {"O with double acute, e acute kept", "\xC5\x90rs\xC3\xA9g", "Ors\x82g"},
        {"L with stroke, o acute kept, z acute",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "L\xA2"
         "dz"},
        {"s with cedilla, dotless i", "\xC5\x9F\xC4\xB1", "si"},
        {"o with stroke, D with stroke", "\xC3\xB8\xC4\x90", "oD"},
        {"u diaeresis acute: u diaeresis", "\xC7\x98", "\x81"},
        {"e circumflex dot below: e circumflex", "\xE1\xBB\x87", "\x88"},
        {"alpha with tonos", "\xCE\xAC", "\xE0"},
        {"a letter whose base code page 437 lacks", "\xD1\x91", "\xFE"}, // Cyrillic yo
        {"a sign that decomposes is no letter", "\xE2\x89\xA0", "\xFE"}, // not equal to
    };
    for (const cells_case& c : cases) EXPECT_EQ(cells_of(c.text), c.cells) << c.what;
}

// cp437_upper takes a code page 437 byte, not UTF-8, and returns a byte without a capital
// unchanged. '{' directly follows 'z', so it checks the upper end of the ASCII range.
TEST(utf8_cells, upper_case_folds_the_letters_with_both_cases) {
    EXPECT_EQ(cp437_upper('a'), 'A');
    EXPECT_EQ(cp437_upper(0x82), 0x90); // é É
    EXPECT_EQ(cp437_upper(0xA4), 0xA5); // ñ Ñ
    EXPECT_EQ(cp437_upper(0x81), 0x9A); // ü Ü
    EXPECT_EQ(cp437_upper(0x90), 0x90);
    EXPECT_EQ(cp437_upper(0xA0), 0xA0); // á has no capital in code page 437
    EXPECT_EQ(cp437_upper('{'), '{');
}

} // namespace
