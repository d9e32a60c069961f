// Compiling and matching the search's regular expression with PCRE2, through its JIT
// where the library has one.
//
// A match lies within one display line, so each line is matched on its own. Matching
// the lines the stream's buffer holds one call each costs more than the matching itself,
// so where it gives the same answer the pattern is first run once over all of them, as
// lines ended by line ends, and only the line where that finds a match is matched on its
// own to confirm it.
#include "search/pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "frame/dos.h"
#include "frame/state.h"

namespace {

// One compiled form of the pattern, with what it matches with.
struct compiled_form {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    bool jit = false; // pcre2_jit_match may run it
};

// The pattern compiled last, with the text and the case rule it was compiled from: as a
// line's pattern, and where a run over many lines finds what the lines would, as theirs.
struct compiled_pattern {
    compiled_form line;
    compiled_form lines;
    std::string text;
    bool caseless = false;
};

compiled_pattern current;

void release_form(compiled_form& form) {
    pcre2_match_data_free(form.match);
    pcre2_code_free(form.code);
    form = compiled_form{};
}

// Lets go of the compiled pattern.
void release_pattern() {
    release_form(current.line);
    release_form(current.lines);
    current = compiled_pattern{};
}

// PCRE2's message for an error code.
std::string error_message(int code) {
    PCRE2_UCHAR text[120];
    if (pcre2_get_error_message(code, text, sizeof text) < 0) return "invalid pattern";
    return reinterpret_cast<const char*>(text);
}

// Compiles text with options into form; returns PCRE2's error code, or 0. A CR, an LF
// and CR LF are line ends alike, for a line's text and a run of lines the same.
int compile_form(compiled_form& form, const char* text, uint32_t options) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    form.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED, options,
                              &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!form.code) return error;
    form.match = pcre2_match_data_create_from_pattern(form.code, nullptr);
    // Without a JIT (or when it cannot take this pattern) the interpreter matches instead.
    form.jit = pcre2_jit_compile(form.code, PCRE2_JIT_COMPLETE) == 0;
    return 0;
}

// Whether a run over many lines finds a match in every line that holds one on its own:
// so unless the pattern looks past a line's ends in ways that differ there (the subject's
// own start and end, lookaround, atomic and possessive parts, verbs), which is judged
// from its text, erring on the side of no.
bool runs_over_lines(const char* text) {
    for (const char* part : {"(?", "(*", "\\A", "\\z", "\\Z", "\\G", "*+", "++", "?+", "}+"})
        if (std::strstr(text, part)) return false;
    return true;
}

// Matches form in bytes from offset from on; the match's start and end, or false.
bool match_form(compiled_form& form, std::string_view bytes, size_t from, size_t& start,
                size_t& end) {
    const auto subject = reinterpret_cast<PCRE2_SPTR>(bytes.data());
    const int found =
        form.jit ? pcre2_jit_match(form.code, subject, bytes.size(), from, 0, form.match, nullptr)
                 : pcre2_match(form.code, subject, bytes.size(), from, 0, form.match, nullptr);
    if (found < 0) return false;
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(form.match);
    start = at[0];
    // \K can put the reported start after the end; the match is then taken as empty.
    end = std::max(at[0], at[1]);
    return true;
}

// Whether the held lines first to last - 1 are each ended by an LF and hold no NUL: the
// lines where a run over them sees what each line's own match sees.
bool plain_lines(std::string_view held, const int32_t* ends, int first, int last) {
    if (first >= last) return true;
    const int32_t from = first > 0 ? ends[first - 1] : 0;
    for (int j = first; j < last; ++j)
        if (held[static_cast<size_t>(ends[j] - 1)] != '\n') return false;
    return std::memchr(held.data() + from, '\0', static_cast<size_t>(ends[last - 1] - from)) ==
           nullptr;
}

// Matches the held lines first to last - 1 each on its own: the first that holds a match.
ahead_match match_each(std::string_view held, const int32_t* ends, int first, int last) {
    for (int j = first; j < last; ++j) {
        const int32_t start = j > 0 ? ends[j - 1] : 0;
        size_t pos = 0;
        size_t len = 0;
        const std::string_view bytes =
            held.substr(static_cast<size_t>(start), static_cast<size_t>(ends[j] - start));
        if (pattern_find(line_text(bytes), pos, len))
            return {j, static_cast<int>(pos), static_cast<int>(len)};
    }
    return {};
}

} // namespace

bool is_pattern(const char* text) {
    return vs.regex && std::strpbrk(text, "\\^$.|?*+()[]{}") != nullptr;
}

std::string pattern_compile(const char* text, bool caseless) {
    if (current.line.code && current.text == text && current.caseless == caseless) return {};
    release_pattern();
    const uint32_t options = caseless ? PCRE2_CASELESS : 0;
    if (int error = compile_form(current.line, text, options); error != 0) {
        release_pattern();
        return error_message(error);
    }
    // Over many lines ^ and $ are a line's start and end.
    if (runs_over_lines(text)) compile_form(current.lines, text, options | PCRE2_MULTILINE);
    current.text = text;
    current.caseless = caseless;
    return {};
}

std::string_view line_text(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.ends_with('\n')) bytes.remove_suffix(1);
    if (bytes.ends_with('\r')) bytes.remove_suffix(1);
    return bytes;
}

bool pattern_find(std::string_view line, size_t& pos, size_t& len) {
    if (!current.line.code) return false;
    size_t end = 0;
    if (!match_form(current.line, line, 0, pos, end)) return false;
    len = end - pos;
    return true;
}

ahead_match pattern_find_ahead(int k, int first) {
    if (k <= 0) return {};
    const int32_t* ends = vs.ahead_ends;
    const std::string_view held = dos_held_span(vs.view_fp, 0, ends[k - 1]);
    if (!current.lines.code) return match_each(held, ends, first, k);
    for (int j = std::max(first, 0); j < k;) {
        const int32_t from = j > 0 ? ends[j - 1] : 0;
        size_t start = 0;
        size_t end = 0;
        // The first line the run finds a match in, or none: the lines before it hold none,
        // where they are plain; any other line among them is matched on its own.
        const int found =
            match_form(current.lines, held, static_cast<size_t>(from), start, end)
                ? static_cast<int>(
                      std::upper_bound(ends + j, ends + k, static_cast<int32_t>(start)) - ends)
                : k;
        const int upto = std::min(found + 1, k);
        const int confirm = plain_lines(held, ends, j, found) ? found : j;
        if (ahead_match hit = match_each(held, ends, confirm, upto); hit.line >= 0) return hit;
        j = upto;
    }
    return {};
}
