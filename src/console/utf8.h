// Reading UTF-8: the character a sequence of bytes begins, if it is a well-formed one.
#pragma once

#include <cstddef>
#include <string_view>

// A character of UTF-8 text: its code point and the number of its bytes.
struct utf8_char {
    char32_t code;
    size_t length;
};

// A run of code points, first to last, both included.
struct code_range {
    char32_t first, last;
};

// True when code lies in one of the ranges.
template <size_t N>
constexpr bool in_ranges(const code_range (&ranges)[N], char32_t code) {
    for (const code_range& r : ranges)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

// The length of the sequence a lead byte begins (2 to 4), or 0 for a byte that cannot
// lead one. ASCII, the commonest, is answered by the first compare.
constexpr size_t utf8_sequence_length(unsigned char lead) {
    return lead < 0xC2 ? 0 : lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : lead <= 0xF4 ? 4 : 0;
}

// Whether b continues a sequence: 10xxxxxx.
constexpr bool utf8_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length the high bits of a lead byte announce, whether or not the sequence turns out
// well-formed: 2 for 110xxxxx, 3 for 1110xxxx, 4 for 11110xxx, and 1 for any other byte
// (ASCII, a continuation byte, 0xF8 and above). Text is cut into characters by it where a
// malformed sequence is to stay one character.
constexpr size_t utf8_announced_length(unsigned char lead) {
    return lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The well-formed UTF-8 sequence of two to four bytes at the start of s; length 0 when s
// does not start with one: ASCII, a byte that cannot lead, a sequence cut short, an
// overlong form, a surrogate or a code point above U+10FFFF.
//   "\xC3\xA9" -> U+00E9, 2     "\xE2\x80\x94" -> U+2014, 3     "\xC0\xAF" -> 0 (overlong)
inline utf8_char first_utf8_char(std::string_view s) {
    static constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (s.empty()) return {0, 0};
    auto lead = static_cast<unsigned char>(s[0]);
    size_t n = utf8_sequence_length(lead);
    if (n == 0 || n > s.size()) return {0, 0};
    char32_t code = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        auto next = static_cast<unsigned char>(s[i]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        code = code << 6 | (next & 0x3F);
    }
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lowest[n] || code > 0x10FFFF || surrogate) return {0, 0};
    return {code, n};
}
