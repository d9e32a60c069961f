// Plain ASCII helpers shared by every layer: letter case, and blanking the bytes that
// would act on the console (ring, move the cursor) instead of showing a glyph.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The letters a to z in upper case; every other byte, 0x80 and above included, as it is.
constexpr char ascii_upper(char c) {
    return static_cast<unsigned char>(c - 'a') < 26 ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
    return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c - 'A' + 'a') : c;
}

// Upper-cases n bytes in place. Without a branch the loop goes 16 or 32 bytes a step.
inline void ascii_upper_n(char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) text[i] = ascii_upper(text[i]);
}

inline std::string ascii_upper(std::string text) {
    ascii_upper_n(text.data(), text.size());
    return text;
}

// Whether text holds word, letter case aside.
inline bool holds_case_blind(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return ascii_lower(a) == ascii_lower(b);
           }) != text.end();
}

// The bytes the console acts on when they are written: BEL rings, BS, LF and CR move
// the cursor.
constexpr std::string_view acting_bytes = "\a\b\n\r";

// Turns every byte of `bytes` among the first n of text into a blank.
inline void blank_bytes(char* text, size_t n, std::string_view bytes) {
    char* const end = text + n;
    for (char b : bytes)
        for (char* p = text;
             (p = static_cast<char*>(std::memchr(p, b, static_cast<size_t>(end - p))));)
            *p++ = ' ';
}
