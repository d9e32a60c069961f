// The search with --regex: a text with a metacharacter is a regular expression matched
// within one display line, a text without one is searched for as before, and a pattern
// that does not compile searches nothing.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/palette.h"
#include "search/pattern.h"
#include "support/viewer_fixture.h"

namespace {

// "0000NN words" on every line up to n, except the lines given their own text; CR LF ends.
std::string numbered_words(int n, const std::map<int, std::string>& own) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%06d", i);
        auto it = own.find(i);
        s += (it != own.end() ? it->second : std::string(number) + " some words") + "\r\n";
    }
    return s;
}

// Runs the viewer again and again within one test. Without the reset in run_with, the hit and the
// beeps of one run would still be there when the next one is checked.
class regex_search_test : public viewer_test {
  protected:
    void run_with(const std::vector<std::string>& options, const keys& k) {
        reset_all();
        std::vector<std::string> args = options;
        args.push_back(path);
        run_orvo(args, k.list);
    }
};

// One search and what it must come to. When hit is 0 columns is not looked at, since the loop
// checks the alert instead and goes on.
struct pattern_case {
    const char* what;
    uint16_t command;
    const char* typed;
    int hit;             // the line found, 0 for none
    const char* columns; // where the match is shown on row 8
};

TEST_F(regex_search_test, a_pattern_is_found_within_one_display_line_with_its_own_length) {
    const std::string cut(247, '.');
    const std::map<int, std::string> own = {
        {30, "a lazy fox and a quick"},
        {40, "x 064999 in the middle"},
        {50, "the QUICK brown FOX jumps"},
        {60, "the quick brown fox jumps"},
        {70, "064999 begins this line"},
        {80, "ends with the fox"},
        {90, "tail word"},
        {91, "head word"},
        {100, cut + "abc then more"},
        {85, std::string("nul fox\0 tail", 13)},
    };
    const pattern_case cases[] = {
        {"case-blind for F", key_F, "quick.*fox", 50, "5-19"},
        {"and for backslash", key_backslash, "q[u]ick", 30, "18-22"},
        {"exact for S", key_S, "quick.*fox", 60, "5-19"},
        {"exact for s", key_s, "QUICK|FOX", 50, "5-9"},
        {"^ anchors at the line's start", key_F, "^064999", 70, "1-6"},
        {"literal text goes the literal way", key_F, "064999", 40, "3-8"},
        {"$ anchors before the line end", key_F, "fox$", 80, "15-17"},
        {"a NUL ends the line", key_F, "nul fox$", 85, "1-7"},
        {"no match across a line end", key_F, "tail\\s+word\\s+head", 0, ""},
        {"nor across a cut line", key_F, "ab.", 0, ""},
        {"^ at a cut line's start", key_F, "^c then", 101, "1-6"},
    };
    file(numbered_words(300, own));
    // The bytes examined at once and the lines read one by one with --utf8 agree.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--regex"}, {"--regex", "--utf8"}}) {
        for (const pattern_case& c : cases) {
            run_with(options, keys().find(c.command, c.typed));
            SCOPED_TRACE(std::string(c.what) + (options.size() > 1 ? " --utf8" : ""));
            EXPECT_EQ(vs.hit_line, c.hit);
            if (c.hit == 0) {
                // For "ab." the alert starts at column 40 - (3 + 24) / 2 = 27.
                const auto len = static_cast<int>(std::strlen(c.typed));
                EXPECT_TRUE(shows_alert_at(40 - (len + 24) / 2,
                                           std::string(c.typed) + " not found. Press any key"));
                continue;
            }
            EXPECT_EQ(match_columns(8), c.columns);
            EXPECT_EQ(vs.top_line, c.hit - 7);
        }
    }
}

TEST_F(regex_search_test, a_pattern_keeps_its_letter_case_and_find_again_goes_on) {
    file(numbered_words(300, {{50, "Quick fox"}, {120, "quick FOX"}}));
    run_with({"--regex"}, keys().find(key_F, "quick.fox").press(key_f3));
    // Upper-casing a pattern could turn it into another one, as \s into \S, so it has to be kept
    // as typed.
    EXPECT_STREQ(vs.search_text, "quick.fox");
    EXPECT_EQ(vs.hit_line, 120);
    EXPECT_EQ(match_columns(8), "1-9");
}

TEST_F(regex_search_test, a_pattern_that_does_not_compile_shows_why_and_searches_nothing) {
    file(numbered_words(300, {{50, "(x"}}));
    const keys script = keys().press(key_right).find(key_F, "(");
    run_with({"--regex"}, script);
    EXPECT_EQ(status_message(), "missing closing");
    // status_message() trims blanks, so the field's 16 columns are read untrimmed too: 15
    // characters of message and one blank.
    EXPECT_EQ(screen_text(65, 23, 16), "missing closing ");
    EXPECT_EQ(con.bells_total, 1);
    EXPECT_EQ(vs.hit_line, 0);
    EXPECT_EQ(vs.bottom_line, 21);
    // With search_again off there is nothing for F3 to repeat, which the next run sees as a new
    // prompt.
    EXPECT_EQ(vs.search_again, mode_off);
    EXPECT_EQ(screen_text(1, 22, 10), "    Keys: ");
    // F3 asks for a text again.
    run_with({"--regex"}, keys(script).press(key_f3));
    EXPECT_EQ(screen_text(25, 22, 24), "Enter the String to Find");
    // Without --regex the same text is found as it is.
    run_with({}, keys().find(key_F, "("));
    EXPECT_EQ(vs.hit_line, 50);
}

TEST_F(regex_search_test, literal_text_shows_the_same_screens_with_and_without_the_option) {
    file(numbered_words(3000, {{50, "a Needle here"}, {2500, "needle"}}));
    const keys scripts[] = {
        keys().find(key_F, "needle"),
        keys().find(key_F, "needle").press(key_f3),
        keys().find(key_S, "needle").press(key_f3).press(key_f3),
        keys().find(key_F, "nothere"),
        keys().find(key_F, "needle").during_read(key_x, 40),
    };
    for (const keys& script : scripts) {
        run_with({}, script);
        // Both runs show the same file, so its date on row 23 cannot differ and the whole grid can
        // be compared.
        const grid plain = screen_grid();
        run_with({"--regex"}, script);
        EXPECT_EQ(screen_grid(), plain);
    }
}

TEST_F(regex_search_test, a_pattern_is_found_backward_too) {
    file(numbered_words(3000, {{100, "the quick brown fox"}, {200, "quick fox"}}));
    run_with({"--regex", "--less-keys"}, keys().go_to(2000).find(key_question, "quick.*fox"));
    EXPECT_EQ(vs.hit_line, 200);
    EXPECT_EQ(match_columns(8), "1-9");
    run_with({"--regex", "--less-keys"},
             keys().go_to(2000).find(key_question, "quick.*fox").press(key_n));
    EXPECT_EQ(vs.hit_line, 100);
    EXPECT_EQ(match_columns(8), "5-19");
}

TEST(regex_text, only_a_text_with_a_metacharacter_is_a_pattern_under_the_option) {
    reset_all();
    EXPECT_FALSE(is_pattern("a.b"));
    vs.regex = true;
    for (const char* text :
         {"a.b", "^x", "x$", "a|b", "a?", "a*", "a+", "(a)", "[a]", "a{2}", "\\d"})
        EXPECT_TRUE(is_pattern(text)) << text;
    // A hyphen or a comma means something to a regular expression only inside brackets or braces,
    // and those already make the text a pattern.
    for (const char* text : {"abc", " ", "a-b", "a,b;c:'\"", "#%&"})
        EXPECT_FALSE(is_pattern(text)) << text;
    // A plain TEST has no TearDown to do this, and vs.regex would stay set for whatever runs next.
    reset_all();
}

} // namespace
