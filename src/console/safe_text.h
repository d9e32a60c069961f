// What the program writes on standard output and standard error outside the grid: every
// text that comes from outside (a file name, a pattern, the program's own name) made safe
// to write to a terminal, and the clearing of the screen before the usage text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether the user's locale writes UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty names the locale, and its name says "UTF-8" or "utf8".
bool locale_is_utf8();

// The text with '?' for everything a terminal could act on or misread. In a UTF-8 locale
// (utf8 true) valid UTF-8 is kept, except the C0 controls, DEL, the C1 controls (raw or
// encoded) and the bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E and
// U+2066 to U+2069, each of which becomes one '?'; every byte that is not part of a valid
// sequence (a stray, truncated, overlong or surrogate one, or one above U+10FFFF) becomes
// a '?' of its own. In other locales only printable ASCII (0x20 to 0x7E) is kept and
// every other byte becomes '?'. Example: "a\x1b[2J\xe2\x80\xae" gives "a?[2J?" in a
// UTF-8 locale and "a?[2J???" in others.
std::string outside_text(std::string_view text, bool utf8);
// The same in the user's locale.
std::string outside_text(std::string_view text);

// The columns a text made by outside_text takes: one for each character it holds.
size_t outside_text_columns(std::string_view safe);

// Blanks the terminal that standard output writes to and puts its cursor at the top left,
// through stdio so that it goes out before whatever is written next; writes nothing when
// standard output is not a terminal.
void clear_stdout_terminal();
