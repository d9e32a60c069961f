// Fuzzes the colour and overstrike filters of spooled input on their own. The first input
// byte seeds how the rest is cut into pieces and where the input pauses; the rest is what
// a program wrote into the pipe.
//
// Checked for every input:
// - the bytes cut into any pieces, one call for all of them or a byte at a time, give the
//   same bytes out;
// - with the input pausing at the same places, as the spool pauses it when a reader waits
//   at the end of what has come, the pieces between two pauses give the same bytes out
//   however they are cut;
// - what comes out is the input with bytes left out, never a byte added or moved;
// - without a BS in the input, nothing but the colour filter acts: a pause changes
//   nothing, and, where every ESC of the input begins a sequence without another ESC
//   inside it, at the start and after each line end the output never holds a whole SGR
//   sequence or hyperlink short enough to be left out. (An ESC let through alone, as in
//   ESC ESC [1m [2m, meets the text after the sequence left out, and makes a new one.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/tunables.h"
#include "frame/text_filters.h"

namespace {

// The longest SGR sequence, from ESC to the end, that the filter leaves out: held_most
// bytes held and the final one (hyperlinks: link_most).
constexpr size_t sgr_most = held_most + 1;

long inputs = 0, without_bs = 0; // reported at exit

void report() {
    std::fprintf(stderr, "text_filters: %ld inputs, %ld without a BS\n", inputs, without_bs);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "text_filters: %s\n", what);
    std::abort();
}

// The piece sizes and the pauses: a small generator seeded by the first byte.
struct cuts {
    uint32_t state;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    size_t piece() { return 1 + next() % 24; }
};

// The input fed in pieces: each of size_of(), with a pause after those where pause_after()
// says so, and the end.
template <class size_fn, class pause_fn>
std::string run(std::string_view in, size_fn size_of, pause_fn pause_after) {
    text_filters f;
    std::string out;
    for (size_t at = 0; at < in.size();) {
        const size_t n = std::min(size_of(at), in.size() - at);
        filters_take(f, in.substr(at, n), out);
        at += n;
        if (pause_after(at)) filters_pause(f, out);
    }
    filters_end(f, out);
    return out;
}

// Whether out is in with bytes left out.
bool leaves_out_only(std::string_view in, std::string_view out) {
    size_t i = 0;
    for (char c : out) {
        while (i < in.size() && in[i] != c) ++i;
        if (i == in.size()) return false;
        ++i;
    }
    return true;
}

// Whether a whole SGR sequence (ESC [ params m) of at most sgr_most bytes begins at p.
bool sgr_at(std::string_view s, size_t p) {
    if (s.compare(p, 2, "\x1b[") != 0) return false;
    for (size_t i = p + 2; i < s.size() && i - p < sgr_most; ++i) {
        if (s[i] == 'm') return true;
        if (s[i] < 0x20 || s[i] > 0x3F) return false;
    }
    return false;
}

// Whether a whole hyperlink (ESC ] 8 ; ... BEL or ESC \) of at most link_most bytes, on
// one line, begins at p.
bool link_at(std::string_view s, size_t p) {
    if (s.compare(p, 4, "\x1b]8;") != 0) return false;
    for (size_t i = p + 4; i < s.size() && i - p < link_most; ++i) {
        if (s[i] == '\n') return false;
        if (s[i] == '\a' ||
            (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\' && i + 1 - p < link_most))
            return true;
    }
    return false;
}

// Whether every ESC of s begins ESC [ or ESC ], and no ESC stands inside an ESC [
// sequence before its final byte or inside an ESC ] one before a line end, but ESC \.
bool escapes_begin_sequences(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\x1b') continue;
        if (i + 1 == s.size() || (s[i + 1] != '[' && s[i + 1] != ']')) return false;
        const bool csi = s[i + 1] == '[';
        for (size_t j = i + 2; j < s.size(); ++j) {
            if (csi && s[j] >= 0x40 && s[j] <= 0x7E) break;
            if (!csi && (s[j] == '\n' || s[j] == '\a')) break;
            if (s[j] == '\x1b') {
                if (csi || j + 1 == s.size() || s[j + 1] != '\\') return false;
                break;
            }
        }
    }
    return true;
}

void check_nothing_left_in(std::string_view out) {
    for (size_t p = 0; p < out.size(); ++p) {
        if (p > 0 && out[p - 1] != '\n') continue;
        if (sgr_at(out, p)) fail("a whole SGR sequence came out");
        if (link_at(out, p)) fail("a whole hyperlink came out");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ++inputs;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    auto never = [](size_t) { return false; };

    const std::string whole = run(
        in, [&](size_t) { return in.size(); }, never);
    if (run(
            in, [](size_t) { return size_t{1}; }, never) != whole)
        fail("a byte at a time differs from one call");
    cuts c{data[0]};
    if (run(
            in, [&](size_t) { return c.piece(); }, never) != whole)
        fail("pieces differ from one call");
    if (!leaves_out_only(in, whole)) fail("a byte was added or moved");

    // Pauses at places the generator picks; the same places with the pieces between them
    // cut once more.
    std::vector<size_t> pauses;
    c = cuts{data[0] * 7919u + 1};
    for (size_t at = c.piece(); at < in.size(); at += c.piece()) pauses.push_back(at);
    auto to_next_pause = [&](size_t at) {
        for (size_t p : pauses)
            if (p > at) return p - at;
        return in.size() - at;
    };
    auto pause_at = [&](size_t at) {
        for (size_t p : pauses)
            if (p == at) return true;
        return false;
    };
    const std::string paused = run(in, to_next_pause, pause_at);
    c = cuts{data[0] * 31u + 7};
    auto cut_again = [&](size_t at) { return std::min(c.piece(), to_next_pause(at)); };
    if (run(in, cut_again, pause_at) != paused)
        fail("pieces between the same pauses differ from one call for each");
    if (!leaves_out_only(in, paused)) fail("a byte was added or moved with pauses");

    if (in.find('\b') == std::string_view::npos) {
        ++without_bs;
        if (paused != whole) fail("a pause changed text without a backspace");
        if (escapes_begin_sequences(in)) check_nothing_left_in(whole);
    }
    return 0;
}
