// Compiling and matching the search's regular expression with PCRE2, through its JIT
// where the library has one.
#include "search/pattern.h"

#include <cstdint>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "frame/state.h"

namespace {

// The pattern compiled last, with the text and the case rule it was compiled from.
struct compiled_pattern {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    bool jit = false; // pcre2_jit_match may run it
    std::string text;
    bool caseless = false;
};

compiled_pattern current;

// Lets go of the compiled pattern.
void release_pattern() {
    pcre2_match_data_free(current.match);
    pcre2_code_free(current.code);
    current = compiled_pattern{};
}

// PCRE2's message for an error code.
std::string error_message(int code) {
    PCRE2_UCHAR text[120];
    if (pcre2_get_error_message(code, text, sizeof text) < 0) return "invalid pattern";
    return reinterpret_cast<const char*>(text);
}

} // namespace

bool is_pattern(const char* text) {
    return vs.regex && std::strpbrk(text, "\\^$.|?*+()[]{}") != nullptr;
}

std::string pattern_compile(const char* text, bool caseless) {
    if (current.code && current.text == text && current.caseless == caseless) return {};
    release_pattern();
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = caseless ? PCRE2_CASELESS : 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED,
                                     options, &error, &offset, nullptr);
    if (!code) return error_message(error);
    current.code = code;
    current.match = pcre2_match_data_create_from_pattern(code, nullptr);
    // Without a JIT (or when it cannot take this pattern) the interpreter matches instead.
    current.jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    current.text = text;
    current.caseless = caseless;
    return {};
}

bool pattern_find(std::string_view line, size_t& pos, size_t& len) {
    if (!current.code) return false;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    const int found =
        current.jit
            ? pcre2_jit_match(current.code, subject, line.size(), 0, 0, current.match, nullptr)
            : pcre2_match(current.code, subject, line.size(), 0, 0, current.match, nullptr);
    if (found < 0) return false;
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(current.match);
    pos = at[0];
    // \K can put the reported start after the end; the match is then taken as empty.
    len = at[1] > at[0] ? at[1] - at[0] : 0;
    return true;
}
