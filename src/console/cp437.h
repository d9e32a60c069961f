// Code page 437: the glyph each cell byte shows, as UTF-8 or as an ASCII stand-in, and
// the way back from a typed Unicode character to its byte.
#pragma once

#include <cstdint>
#include <string_view>

// The glyph of byte b in UTF-8 (1 to 3 bytes). Byte 0 shows as a blank; no glyph is a
// control character.
std::string_view cp437_utf8(uint8_t b);
// A printable ASCII character standing in for the glyph of byte b, for terminals whose
// locale is not UTF-8.
char cp437_ascii(uint8_t b);
// The byte 0x80 to 0xFF whose glyph is the Unicode character cp, or -1 when none is.
// Bytes below 0x80 are ASCII and control keys, which the keyboard reports as such.
int cp437_from_unicode(uint32_t cp);

// The glyph with --utf8 for the Unicode character cp: its code page 437 byte where code
// page 437 has it (ASCII as itself); for the common characters it lacks, a look-alike
// (dashes and the minus '-', quotes ' and ", the ellipsis and bullets, spaces ' ');
// cp437_combining (-1) for a combining mark or other character of no width, which takes
// no cell; for a letter with a diacritic, its base letter (a with tilde as a, O with
// double acute as O, l with stroke as l: scripts/make_base_letters.py makes the table);
// else cp437_replacement.
constexpr int cp437_combining = -1;
constexpr uint8_t cp437_replacement = 0xFE; // the small square
int cp437_cell(char32_t cp);

// The upper case of a code page 437 byte: a to z, and the accented letters that code page
// 437 has in both cases (e with acute 0x82 becomes 0x90, n with tilde 0xA4 0xA5...);
// every other byte as it is.
uint8_t cp437_upper(uint8_t b);
