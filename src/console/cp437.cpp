#include "console/cp437.h"

#include "console/ascii.h"
#include "console/utf8.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// Unicode code point of each glyph, 16 bytes a row. Byte 0 is a blank rather than NUL.
constexpr std::array<uint16_t, 256> glyph_code = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The ASCII stand-ins, 16 a row in byte order: arrows become <>^v, box lines | - + =,
// shades and blocks #, accented letters their bare letter.
constexpr std::string_view stand_ins = " oo++++*#o#mfdd*"  // 0x00 faces, suits, notes
                                       "><|!PS_|^v><L-^v"  // 0x10 arrows
                                       " !\"#$%&'()*+,-./" // 0x20
                                       "0123456789:;<=>?"  // 0x30
                                       "@ABCDEFGHIJKLMNO"  // 0x40
                                       "PQRSTUVWXYZ[\\]^_" // 0x50
                                       "`abcdefghijklmno"  // 0x60
                                       "pqrstuvwxyz{|}~^"  // 0x70 house
                                       "CueaaaaceeeiiiAA"  // 0x80
                                       "EaAooouuyOUcLYPf"  // 0x90
                                       "aiounNao?--%%!<>"  // 0xA0
                                       "###|++++++|+++++"  // 0xB0 shades, box lines
                                       "++++-++++++++=++"  // 0xC0
                                       "+++++++++++#####"  // 0xD0 blocks
                                       "aBGpSsutFOOd8fen"  // 0xE0 Greek
                                       "=+><()/~o..vn2# "; // 0xF0
static_assert(stand_ins.size() == 256);

// One glyph in UTF-8: its bytes and how many there are.
struct utf8_glyph {
    char bytes[3];
    uint8_t size;
};

constexpr utf8_glyph encode(uint16_t cp) {
    if (cp < 0x80) return {{static_cast<char>(cp), 0, 0}, 1};
    if (cp < 0x800)
        return {{static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))},
            3};
}

constexpr std::array<utf8_glyph, 256> encode_all() {
    std::array<utf8_glyph, 256> table{};
    for (size_t b = 0; b < 256; ++b) table[b] = encode(glyph_code[b]);
    return table;
}

constexpr std::array<utf8_glyph, 256> glyph_utf8 = encode_all();

} // namespace

std::string_view cp437_utf8(uint8_t b) {
    return {glyph_utf8[b].bytes, glyph_utf8[b].size};
}

char cp437_ascii(uint8_t b) {
    return stand_ins[b];
}

namespace {

// The bytes 0x80 to 0xFF by the code point of their glyph, sorted by code point.
struct glyph_byte {
    uint16_t code;
    uint8_t byte;
};
constexpr std::array<glyph_byte, 128> make_by_code() {
    std::array<glyph_byte, 128> table{};
    for (size_t b = 0x80; b < 256; ++b) table[b - 0x80] = {glyph_code[b], static_cast<uint8_t>(b)};
    std::sort(table.begin(), table.end(), [](const glyph_byte& a, const glyph_byte& b) {
        return a.code < b.code || (a.code == b.code && a.byte < b.byte);
    });
    return table;
}
constexpr std::array<glyph_byte, 128> by_code = make_by_code();

} // namespace

int cp437_from_unicode(uint32_t cp) {
    auto at = std::lower_bound(by_code.begin(), by_code.end(), cp,
                               [](const glyph_byte& g, uint32_t c) { return g.code < c; });
    return at != by_code.end() && at->code == cp ? at->byte : -1;
}

namespace {

// Characters of no width: combining marks, the zero-width ones and the byte order mark.
constexpr code_range no_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x2066, 0x206F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// Look-alikes for characters code page 437 lacks, sorted by code point.
struct look_alike {
    char32_t code;
    uint8_t glyph;
};
constexpr look_alike look_alikes[] = {
    {0x00AD, '-'},  {0x02BC, '\''}, {0x02C6, '^'},  {0x02DC, '~'},  {0x2002, ' '},  {0x2003, ' '},
    {0x2004, ' '},  {0x2005, ' '},  {0x2006, ' '},  {0x2007, ' '},  {0x2008, ' '},  {0x2009, ' '},
    {0x200A, ' '},  {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},
    {0x2015, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''}, {0x201C, '"'},
    {0x201D, '"'},  {0x201E, '"'},  {0x201F, '"'},  {0x2020, '+'},  {0x2022, 0xF9}, {0x2023, 0x10},
    {0x2026, '.'},  {0x202F, ' '},  {0x2032, '\''}, {0x2033, '"'},  {0x2039, '<'},  {0x203A, '>'},
    {0x2043, '-'},  {0x2044, '/'},  {0x205F, ' '},  {0x20AC, 'E'},  {0x2122, 'T'},  {0x2190, 0x1B},
    {0x2192, 0x1A}, {0x2212, '-'},  {0x2215, '/'},  {0x2217, '*'},  {0x2223, '|'},  {0x25AA, 0xFE},
    {0x25B8, 0x10}, {0x25C2, 0x11}, {0x25E6, 'o'},  {0x2713, 0xFB}, {0x2714, 0xFB}, {0x2717, 'x'},
    {0x2718, 'x'},  {0x3000, ' '},
};

// Letters with a diacritic that code page 437 lacks, sorted by code point, each shown as
// its base letter (or that letter with one of its marks, where code page 437 has it).
constexpr look_alike base_letters[] = {
#include "console/base_letters.inc"
};

// The glyph of cp in a table sorted by code point, or -1 when it has none.
template <size_t n>
int glyph_in(const look_alike (&table)[n], char32_t cp) {
    auto at = std::lower_bound(std::begin(table), std::end(table), cp,
                               [](const look_alike& a, char32_t c) { return a.code < c; });
    return at != std::end(table) && at->code == cp ? at->glyph : -1;
}

// The code page 437 byte of each code point below 0x100 that it has, else 0.
constexpr std::array<uint8_t, 256> make_latin1() {
    std::array<uint8_t, 256> table{};
    for (size_t b = 0x80; b < 256; ++b)
        if (glyph_code[b] < 0x100) table[glyph_code[b]] = static_cast<uint8_t>(b);
    return table;
}
constexpr std::array<uint8_t, 256> latin1 = make_latin1();

} // namespace

int cp437_cell(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp < 0x100 && latin1[cp]) return latin1[cp];
    if (in_ranges(no_width, cp)) return cp437_combining;
    if (int alike = glyph_in(look_alikes, cp); alike >= 0) return alike;
    if (int b = cp437_from_unicode(cp); b >= 0) return b;
    if (int base = glyph_in(base_letters, cp); base >= 0) return base;
    return cp437_replacement;
}

namespace {

// Each letter of code page 437 whose other case is there too, and that upper case.
constexpr std::pair<uint8_t, uint8_t> cases[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

constexpr std::array<uint8_t, 256> make_upper() {
    std::array<uint8_t, 256> table{};
    for (size_t b = 0; b < 256; ++b)
        table[b] = static_cast<uint8_t>(ascii_upper(static_cast<char>(b)));
    for (const auto& [lower, upper] : cases) table[lower] = upper;
    return table;
}
constexpr std::array<uint8_t, 256> upper_of = make_upper();

} // namespace

uint8_t cp437_upper(uint8_t b) {
    return upper_of[b];
}
