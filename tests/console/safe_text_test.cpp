// Texts from outside made safe for standard output: every byte value alone, the controls
// beyond ASCII, valid and broken UTF-8, in a UTF-8 locale and in others.
#include "console/safe_text.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// Each byte becomes four characters, such as \xC3, so a failure message shows control bytes as
// text and doesn't send them to the terminal. Reading the bytes as unsigned char matters: a
// negative char would print as eight hex digits and be cut off by the 8-byte buffer.
std::string hex(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        out += buf;
    }
    return out;
}

// The UTF-8 encoding of a code point (no check that it is a valid one).
std::string utf8_of(char32_t code) {
    std::string out;
    auto put = [&](unsigned v) { out += static_cast<char>(v); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        // Shifts bind tighter than |, so no parentheses are needed here. For U+00E9, 0xE9 >> 6 is
        // 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
        put(0xC0 | code >> 6);
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+202E becomes E2 80 AE: the top four bits are 2, the middle six are 0 and the low six
        // are 0x2E.
        put(0xE0 | code >> 12);
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | code >> 18);
        put(0x80 | (code >> 12 & 0x3F));
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return out;
}

TEST(safe_text, every_byte_alone_is_kept_only_when_printable_ascii) {
    for (bool utf8 : {true, false}) {
        for (int b = 0; b < 256; ++b) {
            // Built with a count, because a string made from a pointer would stop at byte 0 and
            // test an empty text instead.
            std::string byte(1, static_cast<char>(b));
            // The same answer is expected in both locales: a byte from 0x80 up is never a complete
            // UTF-8 sequence on its own. Tab, newline and DEL fall outside the range too and
            // become "?".
            std::string expected = b >= 0x20 && b <= 0x7E ? byte : "?";
            EXPECT_EQ(outside_text(byte, utf8), expected)
                << "byte " << hex(byte) << (utf8 ? " in a UTF-8 locale" : " in the C locale");
        }
    }
}

// The C1 controls and the bidirectional controls.
std::vector<char32_t> dropped_code_points() {
    // The first loop and U+061C give two-byte encodings, the others three-byte ones, so both
    // lengths are tested.
    std::vector<char32_t> codes;
    for (char32_t c = 0x80; c <= 0x9F; ++c) codes.push_back(c);
    for (char32_t c : {0x061C, 0x200E, 0x200F}) codes.push_back(c);
    for (char32_t c = 0x202A; c <= 0x202E; ++c) codes.push_back(c);
    for (char32_t c = 0x2066; c <= 0x2069; ++c) codes.push_back(c);
    return codes;
}

TEST(safe_text, encoded_controls_become_one_question_mark_or_one_per_byte) {
    for (char32_t code : dropped_code_points()) {
        std::string encoded = utf8_of(code);
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X ", static_cast<unsigned>(code));
        SCOPED_TRACE(name + hex(encoded));
        // A well-formed sequence is replaced as a whole: C2 9B gives one "?", not two. The
        // neighbours a and b would show a replacement that took too much or too little.
        EXPECT_EQ(outside_text("a" + encoded + "b", true), "a?b");
        EXPECT_EQ(outside_text("a" + encoded + "b", false),
                  "a" + std::string(encoded.size(), '?') + "b");
    }
}

TEST(safe_text, the_characters_around_the_controls_are_kept) {
    // The first character after the C1 block, the one before the marks and after them,
    // those around the embeddings and isolates.
    for (char32_t code :
         {0xA0, 0x061B, 0x061D, 0x200D, 0x2010, 0x2029, 0x202F, 0x2065, 0x206A, 0x201B}) {
        std::string encoded = utf8_of(code);
        SCOPED_TRACE(hex(encoded));
        EXPECT_EQ(outside_text(encoded, true), encoded);
        EXPECT_EQ(outside_text(encoded, false), std::string(encoded.size(), '?'));
    }
}

// One text with its expected results in both modes. The text is given as a C string literal, so it
// ends at the first zero byte; a case with a zero inside would need an explicit length.
struct text_case {
    // Also becomes the test's name, so it must stay unique after its spaces and punctuation have
    // turned into underscores.
    const char* what;
    std::string text;
    std::string in_utf8;  // outside_text(text, true)
    std::string in_ascii; // outside_text(text, false)
    // Counts characters, not bytes or double-width cells: the three CJK characters and ".txt" make
    // 7.
    size_t columns;       // columns of in_utf8
};

class safe_texts : public ::testing::TestWithParam<text_case> {};

TEST_P(safe_texts, are_made_safe_in_each_locale) {
    const text_case& c = GetParam();
    EXPECT_EQ(outside_text(c.text, true), c.in_utf8) << hex(c.text);
    EXPECT_EQ(outside_text(c.text, false), c.in_ascii) << hex(c.text);
    // The columns are measured on the cleaned text, not on the raw one, so a broken sequence
    // counts one column for each "?" that replaced it.
    EXPECT_EQ(outside_text_columns(outside_text(c.text, true)), c.columns);
    EXPECT_EQ(outside_text_columns(outside_text(c.text, false)), c.in_ascii.size());
}

INSTANTIATE_TEST_SUITE_P(
    texts, safe_texts,
    ::testing::Values(
        text_case{"accents and a dash", "R\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9",
                  "R\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9", "R??sum?? ??? caf??", 13},
        text_case{"CJK", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt",
                  "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "?????????.txt", 7},
        text_case{"emoji", "\xf0\x9f\x98\x80.png", "\xf0\x9f\x98\x80.png", "????.png", 5},
        text_case{"the edges of each sequence length",
                  "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                  "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                  "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                  "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                  std::string(24, '?'), 8},
        text_case{"escape sequences", "a\x1b[2J\x1b]0;t\x07z", "a?[2J?]0;t?z", "a?[2J?]0;t?z", 12},
        // \233 is 0x9B, the 8-bit CSI, right before "2J".
        text_case{"8-bit CSI", "d\2332Je*zz", "d?2Je*zz", "d?2Je*zz", 8},
        text_case{"DEL", "a\x7f.b", "a?.b", "a?.b", 4},
        text_case{"overlong slash", "\xc0\xaf", "??", "??", 2},
        text_case{"overlong NUL", "\xc0\x80", "??", "??", 2},
        text_case{"overlong ESC in three bytes", "\xe0\x80\x9b", "???", "???", 3},
        text_case{"overlong in four bytes", "\xf0\x8f\xbf\xbf", "????", "????", 4},
        text_case{"overlong C1", "\xc1\x9b", "??", "??", 2},
        text_case{"first surrogate", "\xed\xa0\x80", "???", "???", 3},
        text_case{"last surrogate", "\xed\xbf\xbf", "???", "???", 3},
        text_case{"above U+10FFFF", "\xf4\x90\x80\x80", "????", "????", 4},
        text_case{"lead byte past F4", "\xf5\x80\x80\x80", "????", "????", 4},
        text_case{"five-byte form", "\xf8\x88\x80\x80\x80", "?????", "?????", 5},
        text_case{"stray continuation bytes", "a\x80\xbf.b", "a??.b", "a??.b", 5},
        text_case{"two bytes of three at the end", "a\xe2\x80", "a??", "a??", 3},
        text_case{"three bytes of four, then text", "\xf0\x9f\x98.ok", "???.ok", "???.ok", 6},
        text_case{"a sequence cut by a new lead", "\xe2\x80\xc3\xa9", "??\xc3\xa9", "????", 3},
        text_case{"empty", "", "", "", 0}),
    [](const ::testing::TestParamInfo<text_case>& case_info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "8-bit CSI"
        // becomes 8_bit_CSI. The unsigned char cast keeps isalnum within its defined range.
        std::string name;
        for (const char* p = case_info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Null and "" are different inputs: the trace prints null as "-" and an empty value as nothing.
struct locale_case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
};

// LC_ALL comes before LC_CTYPE, and that before LANG; an empty value is passed over like a missing
// one. The first non-empty value decides even when it says no: POSIX in LC_CTYPE wins over C.UTF-8
// in LANG. The spellings utf8, UTF-8 and Utf-8 all count, and with nothing set the answer is
// false.
TEST(safe_text, the_locale_is_named_by_the_first_variable_set) {
    const locale_case cases[] = {
        {"", "", "en_US.utf8", true},
        {nullptr, "POSIX", "C.UTF-8", false},
        {"", "de_DE.Utf-8", "C", true},
        {nullptr, nullptr, nullptr, false},
        {"C.UTF-8", "C", "C", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "ja_JP.eucJP", false},
    };
    for (const locale_case& c : cases) {
        scoped_env env{{"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}};
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                     (c.lc_ctype ? c.lc_ctype : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(locale_is_utf8(), c.utf8);
        // With no second argument the mode has to come from the environment. Expected answers
        // change between rows, so a result remembered from the first call would fail.
        EXPECT_EQ(outside_text("\xc3\xa9"), c.utf8 ? "\xc3\xa9" : "??");
    }
}

} // namespace
