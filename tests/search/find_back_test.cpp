// Searching backward with ? and N of --less-keys: the nearest hit above the page, find
// again going on upward, not found and a key that stops the search.
#include <algorithm>
#include <string>
#include <vector>

#include "console/palette.h"
#include "console/tunables.h"
#include "support/viewer_fixture.h"

namespace {

// "line N" on every line up to n, "line N mark" on the lines given, LF ends.
std::string marked_lines(int n, const std::vector<int>& marked) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        s += "line " + std::to_string(i);
        if (std::find(marked.begin(), marked.end(), i) != marked.end()) s += " mark";
        s += "\n";
    }
    return s;
}

class find_back_test : public viewer_test {
  protected:
    // Views the file with --less-keys and the options of the case.
    void run_with(const std::vector<std::string>& options, const keys& k) {
        reset_all();
        std::vector<std::string> args = {"--less-keys"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path);
        run_orvo(args, k.list);
    }
};

struct back_case {
    const char* what;
    keys script;
    int hit; // the line highlighted
    int row; // its row
};

// The hits lie in two stretches of the lines the search reads back at a time: 5, 100 and
// the stretch's last line s in the first, s + 400 and s + 500 in the next, where the
// search begins from the page of s + 600.
TEST_F(find_back_test, question_mark_finds_the_nearest_hit_above_and_n_goes_on_upward) {
    const int s = static_cast<int>(back_search_lines);
    const keys from_below = keys().go_to(s + 600).find(key_question, "mark");
    const back_case cases[] = {
        {"? from the page below", from_below, s + 500, 8},
        {"n goes on upward", keys(from_below).press(key_n), s + 400, 8},
        {"n again, a stretch further back", keys(from_below).press(key_n).press(key_n), s, 8},
        {"n once more", keys(from_below).press(key_n).press(key_n).press(key_n), 100, 8},
        {"N turns downward once", keys(from_below).press(key_n).press(key_N), s + 500, 8},
        {"n after N goes upward again", keys(from_below).press(key_n).press(key_N).press(key_n),
         s + 400, 8},
        {"/ then N searches backward from the hit",
         keys().go_to(s + 450).find(key_slash, "mark").press(key_N), s + 400, 8},
        {"a hit on the line above a stretch", keys().go_to(s + 2).find(key_question, "mark"), s, 8},
        {"a hit just above the page", keys().go_to(101).find(key_question, "mark"), 100, 8},
        {"a hit near the top on its own row", keys().go_to(60).find(key_question, "mark"), 5, 5},
        {"n from a hit on the page", keys().go_to(101).find(key_question, "mark").press(key_n), 5,
         5},
        {"? from the page that holds the text", keys().go_to(95).find(key_question, "mark"), 5, 5},
    };
    file(marked_lines(s + 1000, {5, 100, s, s + 400, s + 500}));
    // The sparse index of --no-limit, and --utf8's line-by-line reading, find the same.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--no-limit"}, {"--utf8"}}) {
        for (const back_case& c : cases) {
            run_with(options, c.script);
            SCOPED_TRACE(std::string(c.what) + (options.empty() ? "" : " " + options[0]));
            EXPECT_EQ(vs.hit_line, c.hit);
            EXPECT_EQ(shown_line(c.row), c.hit);
            EXPECT_EQ(shown_line(1), c.hit - c.row + 1);
            const int at = static_cast<int>(("line " + std::to_string(c.hit) + " ").size()) + 1;
            EXPECT_EQ(match_columns(c.row), std::to_string(at) + "-" + std::to_string(at + 3));
        }
    }
}

TEST_F(find_back_test, not_found_alerts_and_brings_the_page_back) {
    file(marked_lines(3000, {2900}));
    const keys script = keys().go_to(2700).find(key_question, "mark");
    run_with({}, script);
    EXPECT_TRUE(shows_alert("MARK not found. Press any key"));
    EXPECT_EQ(status_message(), "(**BOF**)");
    run_with({}, keys(script).press(key_a));
    EXPECT_EQ(shown_line(1), 2700);
    EXPECT_EQ(screen_attr(1, 8), palette::text);
    EXPECT_EQ(status_message(), "");

    // n repeats the message at once; N searches forward all the same.
    run_with({}, keys(script).press(key_a).press(key_n));
    EXPECT_TRUE(shows_alert("MARK not found. Press any key", 2));
    run_with({}, keys(script).press(key_a).press(key_n).press(key_a));
    EXPECT_EQ(shown_line(1), 2700);
    run_with({}, keys(script).press(key_a).press(key_N));
    EXPECT_EQ(vs.hit_line, 2900);
    EXPECT_EQ(shown_line(8), 2900);

    // From the first page nothing lies above.
    run_with({}, keys().find(key_question, "mark"));
    EXPECT_TRUE(shows_alert("MARK not found. Press any key"));
}

TEST_F(find_back_test, forward_failure_does_not_stop_a_search_backward) {
    file(marked_lines(300, {100}));
    run_with({}, keys().go_to(200).find(key_slash, "mark").press(key_a).press(key_N));
    EXPECT_EQ(vs.hit_line, 100);
    EXPECT_EQ(shown_line(8), 100);
}

TEST_F(find_back_test, key_during_the_search_stops_it_and_the_page_comes_back) {
    file(marked_lines(20000, {}));
    const keys script = keys().go_to(19000).find(key_question, "mark").during_read(key_x, 40);
    run_with({}, script);
    // 40 - (4 + 35) / 2 = 21
    EXPECT_TRUE(shows_alert_at(21, " Search for MARK Aborted. Press Enter"));
    EXPECT_EQ(key_script_left(), 0u);
    run_with({}, keys(script).press(key_a).press(key_enter));
    EXPECT_EQ(shown_line(1), 19000);
    EXPECT_EQ(vs.hit_line, 0);
}

TEST_F(find_back_test, find_keys_of_the_viewer_search_forward_after_question_mark) {
    file(marked_lines(300, {100, 250}));
    run_with({}, keys().go_to(200).find(key_question, "mark").find(key_S, "mark"));
    EXPECT_EQ(vs.hit_line, 250);
    EXPECT_EQ(vs.search_backward, mode_off);
}

} // namespace
