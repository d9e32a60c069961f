// The text filters as functions over bytes: overstrikes of characters that are no
// well-formed UTF-8, whatever the pieces, and filters as new after the end. (The whole
// table of sequences and pauses runs through a pipe in spool_test.cpp.)
#include "frame/text_filters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes the filters give for in, fed in pieces of `piece` bytes, and the end.
std::string filtered(const std::string& in, size_t piece) {
    text_filters f;
    std::string out;
    for (size_t at = 0; at < in.size(); at += piece) filters_take(f, in.substr(at, piece), out);
    filters_end(f, out);
    return out;
}

struct strike_case {
    const char* what;
    std::string in, shown;
};

// A lead byte's high bits say how long its character is, well-formed or not: a pair of
// such characters folds as a pair of letters does.
const strike_case strike_cases[] = {
    {"overlong pair", "\xc0\x80\b\xc0\x80\n", "\xc0\x80\n"},
    {"above U+10FFFF", "\xf5\x80\x80\x80\b\xf5\x80\x80\x80\n", "\xf5\x80\x80\x80\n"},
    {"a byte that leads none", "\xf8\b\xf8\n", "\xf8\n"},
    {"a lone continuation", "\x80\b\x80\n", "\x80\n"},
    {"a sequence cut short is its bytes", "\xe2\x80\b\xe2\x80x\n", "\xe2\x80x\n"},
    {"underlined cut lead", "_\b\xc3", "\xc3"},
};

TEST(text_filters_test, malformed_characters_fold_whatever_the_pieces) {
    for (const strike_case& c : strike_cases) {
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, c.in.size()}) {
            EXPECT_EQ(filtered(c.in, piece), c.shown) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(text_filters_test, after_the_end_the_filters_are_as_new) {
    text_filters f;
    std::string out;
    filters_take(f, "x\x1b[1", out);
    filters_pause(f, out);
    filters_end(f, out);
    EXPECT_EQ(out, "x\x1b[1");
    out.clear();
    filters_take(f, "\x1b[1m\bz\n", out);
    filters_end(f, out);
    EXPECT_EQ(out, "\bz\n"); // no colour sequence begun, no character held for the BS
}

} // namespace
