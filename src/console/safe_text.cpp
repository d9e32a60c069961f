// Texts from outside made safe for standard output and standard error. A terminal that
// reads UTF-8 shows any valid UTF-8 character but acts on the controls among them; one that
// does not may take any byte from 0x80 up as a control (0x9B is CSI), so only printable
// ASCII goes out there.
#include "console/safe_text.h"

#include "console/ascii.h"
#include "console/utf8.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Characters beyond ASCII that a terminal acts on instead of showing: the C1 controls,
// and the bidirectional controls, which reorder the text around them on the screen (a
// name could seem to end in ".txt" while it ends in "txt.exe").
constexpr code_range dropped_codes[] = {
    {0x80, 0x9F}, {0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069},
};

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
    return {c.length, !in_ranges(dropped_codes, c.code)};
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
