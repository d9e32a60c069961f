// The progress of long work with --no-limit: a search, Alt-L, End, marking to the end show
// how far they have read in the message field once they have taken 200 ms, and a key
// still stops them. A clock that goes on 40 ms at each look makes any work look long.
#include <string>
#include <vector>

#include "display/display.h"
#include "frame/dos.h"
#include "support/viewer_fixture.h"

namespace {

int64_t fake_now = 0;
int64_t slow_clock() {
    return fake_now += 40;
}

// The messages the terminal was shown in the message field during a run, each once.
std::vector<std::string> messages;
bool stop_at_progress = false; // a key is typed as soon as the progress shows
void note_message() {
    const std::string m = status_message();
    if (!messages.empty() && messages.back() == m) return;
    messages.push_back(m);
    if (stop_at_progress && m.rfind("(*Reading ", 0) == 0 && m.find('%') != std::string::npos)
        key_push(key_x);
}

// The percentages of the "(*Reading N%*)" messages shown, in turn.
std::vector<int> percentages() {
    std::vector<int> shown;
    for (const std::string& m : messages)
        if (m.rfind("(*Reading ", 0) == 0 && m.size() > 13 && m.find("%*)") != std::string::npos)
            shown.push_back(std::stoi(m.substr(10)));
    return shown;
}

class progress_test : public viewer_test {
  protected:
    void SetUp() override {
        viewer_test::SetUp();
        dos_clock_source = slow_clock;
        key_script_flush_watch(note_message);
        file(numbered_lines(60010, "\n")); // under the limit; marking ends within a page
    }
    void TearDown() override {
        dos_clock_source = nullptr;
        key_script_flush_watch(nullptr);
        stop_at_progress = false;
        viewer_test::TearDown();
    }
    void run_with(const std::vector<std::string>& options, const keys& k) {
        reset_all();
        messages.clear();
        std::vector<std::string> args = options;
        args.push_back(path);
        run_orvo(args, k.list);
    }
};

struct work_case {
    const char* name;
    keys k;
};

const std::vector<work_case>& long_work() {
    static const std::vector<work_case> cases = {
        {"a search to the end", keys{}.find(key_F, "nowhere")},
        {"a search to a line near the end", keys{}.find(key_F, "line 59990")},
        {"Alt-L near the end", keys{}.go_to(59990)},
        {"Alt-L past the end", keys{}.go_to(4000000)},
        {"a key while End's lines are counted", keys{}.press(key_end).press(key_up)},
        {"End in wrap mode", keys{}.press(key_W).press(key_end)},
        {"marking to the end", keys{}.press(key_M).press(key_ctrl_end)},
    };
    return cases;
}

// With the option the progress shows, on and on to the end; without it, never. Either way
// the work leaves the same screen.
TEST_F(progress_test, long_work_shows_how_far_it_has_read) {
    for (const work_case& c : long_work()) {
        SCOPED_TRACE(c.name);
        run_with({"--no-limit"}, c.k);
        const std::vector<int> shown = percentages();
        ASSERT_GE(shown.size(), 3u) << ::testing::PrintToString(messages);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_GE(shown[i], i == 0 ? 0 : shown[i - 1]); // on, never back
            EXPECT_LE(shown[i], 99);
        }
        EXPECT_GE(shown.back(), 80); // it was shown to the end
        const grid with_progress = screen_grid_without_date();

        run_with({}, c.k);
        EXPECT_TRUE(percentages().empty()) << ::testing::PrintToString(messages);
        EXPECT_EQ(with_progress, screen_grid_without_date());
    }
}

// A key typed while the progress shows stops the search as before.
TEST_F(progress_test, a_key_still_stops_the_search) {
    stop_at_progress = true;
    run_with({"--no-limit"}, keys{}.find(key_F, "nowhere"));
    ASSERT_FALSE(percentages().empty());
    EXPECT_TRUE(shows_alert_at(19, " Search for NOWHERE Aborted. Press Enter"));
    EXPECT_EQ(vs.search_failed, mode_off);
    EXPECT_EQ(status_message().find('%'), std::string::npos) << status_message();
}

} // namespace
