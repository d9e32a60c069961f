// Texts from outside made safe for standard output and standard error. A terminal that
// reads UTF-8 shows any valid UTF-8 character but acts on the controls among them; one that
// does not may take any byte from 0x80 up as a control (0x9B is CSI), so only printable
// ASCII goes out there.
#include "console/safe_text.h"

#include "console/ascii.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A character of UTF-8 text: its code point and the number of its bytes.
struct utf8_char {
    char32_t code;
    size_t length;
};

// The well-formed UTF-8 sequence at the start of s (not empty); length 0 when s does not
// start with one: a byte that cannot lead, a sequence cut short, an overlong form, a
// surrogate or a code point above U+10FFFF.
utf8_char first_utf8_char(std::string_view s) {
    static constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    auto lead = static_cast<unsigned char>(s[0]);
    size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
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

// Characters beyond ASCII that a terminal acts on instead of showing: the C1 controls,
// and the bidirectional controls, which reorder the text around them on the screen (a
// name could seem to end in ".txt" while it ends in "txt.exe").
struct code_range {
    char32_t first, last;
};
constexpr code_range dropped_codes[] = {
    {0x80, 0x9F}, {0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069},
};

bool dropped(char32_t code) {
    return std::any_of(std::begin(dropped_codes), std::end(dropped_codes),
                       [&](code_range r) { return code >= r.first && code <= r.last; });
}

// The first character of s as it is written out: the bytes it takes, and whether they are
// kept or give way to a '?'.
struct text_step {
    size_t length;
    bool kept;
};

text_step first_step(std::string_view s, bool utf8) {
    auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return {1, b >= 0x20 && b < 0x7F}; // DEL is a control like C0
    if (!utf8) return {1, false};
    utf8_char c = first_utf8_char(s);
    if (c.length == 0) return {1, false}; // a byte that is not UTF-8: a '?' of its own
    return {c.length, !dropped(c.code)};
}

} // namespace

// Read from the names rather than by loading the locale, which would cost its tables in
// memory.
bool locale_is_utf8() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name && *name) return holds_case_blind(name, "utf-8") || holds_case_blind(name, "utf8");
    }
    return false;
}

std::string outside_text(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        text_step step = first_step(text.substr(i), utf8);
        if (step.kept)
            out.append(text.substr(i, step.length));
        else
            out += '?';
        i += step.length;
    }
    return out;
}

std::string outside_text(std::string_view text) {
    return outside_text(text, locale_is_utf8());
}

// The text is ASCII or valid UTF-8, so each character begins with the one byte of it that
// is not a continuation byte (0x80 to 0xBF).
size_t outside_text_columns(std::string_view safe) {
    return std::count_if(safe.begin(), safe.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// ESC [ H puts the cursor at the top left, ESC [ 2 J blanks the whole screen.
void clear_stdout_terminal() {
    if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}
