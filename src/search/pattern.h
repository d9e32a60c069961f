// Regular expressions for the search under --regex: a typed text that holds one of their
// metacharacters is compiled as a Perl-compatible pattern and matched a display line at a
// time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "display/display.h"

// Whether text is to be searched for as a pattern: --regex is on and the text holds a
// metacharacter. Any other text is searched for as it is.
bool is_pattern(const char* text);

// Makes text, without regard to letter case when caseless, the pattern pattern_find
// matches; a text compiled last with the same case rule is kept as it is. Returns the
// reason when it does not compile, which leaves no pattern; else an empty string.
std::string pattern_compile(const char* text, bool caseless);

// A display line's bytes as the pattern is matched against them: cut at the first NUL,
// without the line end (an LF, a CR, or CR LF).
std::string_view line_text(std::string_view bytes);

// Where the pattern first matches in one display line's text (line_text): the match's
// position and length. False when it does not match, or no pattern is compiled.
bool pattern_find(std::string_view line, size_t& pos, size_t& len);

// As find_ahead, for the pattern: which of the first k lines look_ahead found, from the
// first-th on, it matches first, each line matched on its own.
ahead_match pattern_find_ahead(int k, int first);
