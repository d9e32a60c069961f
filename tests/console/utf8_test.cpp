// Reading UTF-8: the length a lead byte gives and the well-formed character a sequence
// begins.
#include <gtest/gtest.h>

#include <string>

#include "console/utf8.h"

namespace {

TEST(utf8, sequence_length_of_every_lead_byte) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        // C0 and C1 could only begin overlong forms of ASCII, and F5 to FF would lead past
        // U+10FFFF, so they give 0, as do ASCII and the continuation bytes 80 to BF.
        const size_t want = b >= 0xC2 && b <= 0xDF   ? 2
                            : b >= 0xE0 && b <= 0xEF ? 3
                            : b >= 0xF0 && b <= 0xF4 ? 4
                                                     : 0;
        EXPECT_EQ(utf8_sequence_length(static_cast<unsigned char>(b)), want) << "byte " << b;
    }
}

struct char_case {
    const char* what;
    std::string bytes;
    char32_t code;
    // 0 covers plain ASCII and empty input as well as malformed bytes, so it alone does not mean
    // an error.
    size_t length;
};

TEST(utf8, first_char) {
    // In the first case C3 A9 gives (0x03 << 6) + 0x29 = 0xE9, and the z after it must not count
    // towards the length.
    const char_case cases[] = {
        {"two bytes", "\xC3\xA9z", 0xE9, 2},
        {"three bytes", "\xE2\x80\x94", 0x2014, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"the lowest of two bytes", "\xC2\x80", 0x80, 2},
        {"the highest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"ASCII is no sequence", "a", 0, 0},
        {"nothing", "", 0, 0},
        {"a continuation byte alone", "\x80", 0, 0},
        {"overlong in two bytes", "\xC0\xAF", 0, 0},
        {"overlong in three bytes", "\xE0\x9F\xBF", 0, 0},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"a lead byte that leads none", "\xF5\x80\x80\x80", 0, 0},
        {"cut short", "\xE2\x80", 0, 0},
        {"a byte that does not continue", "\xE2\x80z", 0, 0},
    };
    for (const char_case& c : cases) {
        const utf8_char got = first_utf8_char(c.bytes);
        EXPECT_EQ(got.length, c.length) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(got.code), static_cast<uint32_t>(c.code)) << c.what;
    }
}

} // namespace
