// Following the end of the input (Ctrl-F, --follow): new lines of a growing file and of a
// pipe show at the bottom of the page, a truncated or replaced file starts again from its
// first line, the line limit holds, and a key stops following and is the next command.
// Each wait of the follow for new input is one step of a test: the screen is shown then,
// and the step looks at it and changes the input for the next one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/stdin_pipe.h"
#include "support/viewer_fixture.h"

namespace {

// What the screen shows at a wait of the follow.
struct view {
    int top, bottom;        // the numbers of the lines on rows 1 and 21
    std::string l, message; // row 23's L counter and message field
    bool operator==(const view&) const = default;
};

void PrintTo(const view& v, std::ostream* os) {
    *os << "{" << v.top << ".." << v.bottom << " '" << v.l << "' '" << v.message << "'}";
}

// The number a row of the viewing area ends with ("line 12", "other 3"); 0 for a blank row.
int number_on(int row) {
    const std::string text = screen_line(row);
    const size_t blank = text.rfind(' ');
    return blank == std::string::npos ? 0 : std::atoi(text.c_str() + blank + 1);
}

view current_view() {
    return {number_on(1), number_on(page_rows), status_l(), status_message()};
}

// The steps, one at each wait for new input while following; every view seen there.
std::vector<std::function<void()>> steps;
size_t next_step = 0;
std::vector<view> seen;
bool waited_past_the_steps = false;
view before_command; // as the command loop is about to read its latest key

void note_before_command() {
    before_command = current_view();
}

// Whether the screen is shown by a wait of the follow: its message field says it follows.
bool following() {
    const std::string m = status_message();
    return m == "(*Following*)" || m == "(*Restarted*)" || m == "(**LIMIT**)";
}

// At each flush of the screen while following, the next step.
void run_step() {
    if (!following()) return;
    seen.push_back(current_view());
    if (next_step < steps.size()) return steps[next_step++]();
    // A follow that goes on after the steps would wait for ever: it is stopped, and fails.
    waited_past_the_steps = true;
    key_push(key_esc);
}

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

void rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// "line first" to "line last", LF ends.
std::string lines(int first, int last, const std::string& name = "line") {
    std::string s;
    for (int i = first; i <= last; ++i) s += name + " " + std::to_string(i) + "\n";
    return s;
}

class follow_test : public viewer_test {
  protected:
    void SetUp() override {
        viewer_test::SetUp();
        steps.clear();
        seen.clear();
        next_step = 0;
        waited_past_the_steps = false;
        key_script_flush_watch(run_step);
        key_script_command_watch(note_before_command);
    }
    void TearDown() override {
        key_script_watch(nullptr);
        key_script_flush_watch(nullptr);
        key_script_command_watch(nullptr);
        EXPECT_FALSE(waited_past_the_steps) << "the follow went on after the last step";
        viewer_test::TearDown();
    }
    // Ctrl-F, then q once the program waits for a command key again; q is never typed
    // during a read or a wait for input, so only the steps stop following.
    static keys follow_then_quit() {
        return keys{}.press(key_ctrl_f).during_read(key_q, 1'000'000);
    }
};

// Lines appended to the file show at the bottom of the page one look later, a line still
// being written as far as it has come; L counts them. A key stops following, clears the
// message and is the next command (Up).
TEST_F(follow_test, lines_appended_to_a_file_show_and_a_key_is_the_next_command) {
    file(lines(1, 30));
    steps = {
        [&] { append(path, lines(31, 31)); },
        [&] { append(path, lines(32, 33) + "line 3"); },
        [&] { append(path, "4\n"); },
        [] { key_push(key_up); },
    };
    ASSERT_EQ(run(follow_then_quit()), 0);
    EXPECT_EQ(seen, (std::vector<view>{{10, 30, "L 30", "(*Following*)"},
                                       {11, 31, "L 31", "(*Following*)"},
                                       {14, 3, "L 34", "(*Following*)"},
                                       {14, 34, "L 34", "(*Following*)"}}));
    // Up, before q: the page one line higher, and the message cleared by it.
    EXPECT_EQ(before_command, (view{13, 33, "L 34", ""}));
}

// A file truncated while it is followed starts again from its first line, and one replaced
// by another file under its name is opened again by its path; each says so. Ctrl-F stops
// following and does nothing more.
TEST_F(follow_test, a_truncated_or_replaced_file_starts_again_from_its_first_line) {
    file(lines(1, 30));
    const std::string other = dir.file("other.txt", lines(1, 40, "other"));
    steps = {
        [&] { rewrite(path, lines(1, 2, "new")); },
        [&] { std::rename(other.c_str(), path.c_str()); },
        [&] { append(path, lines(41, 41, "other")); },
        [] { key_push(key_ctrl_f); },
    };
    ASSERT_EQ(run(follow_then_quit()), 0);
    EXPECT_EQ(seen, (std::vector<view>{{10, 30, "L 30", "(*Following*)"},
                                       {1, 0, "L 2", "(*Restarted*)"},
                                       {20, 40, "L 40", "(*Restarted*)"},
                                       {21, 41, "L 41", "(*Following*)"}}));
    // Following stopped: q is read next.
    EXPECT_EQ(before_command, (view{21, 41, "L 41", ""}));
}

// A file cut short before the follow key was typed is read from its first line too.
TEST_F(follow_test, a_file_truncated_before_following_starts_again_at_once) {
    file(lines(1, 30));
    steps = {[] { key_push(key_esc); }};
    static std::string shrunk;
    shrunk = path;
    key_script_watch([] { rewrite(shrunk, lines(1, 3, "new")); }); // before Ctrl-F
    ASSERT_EQ(run(follow_then_quit()), 0);
    EXPECT_EQ(seen, (std::vector<view>{{1, 0, "L 3", "(*Restarted*)"}}));
}

// --follow opens the file following its end; the key that stops it is the next command,
// here q, which closes the file.
TEST_F(follow_test, the_option_opens_the_file_following_its_end) {
    file(lines(1, 30));
    steps = {
        [&] { append(path, lines(31, 32)); },
        [] { key_push(key_q); },
    };
    reset_all();
    EXPECT_EQ(run_orvo({"--follow", path}, keys{}.during_read(key_q, 1'000'000).list), 0);
    EXPECT_EQ(seen, (std::vector<view>{{10, 30, "L 30", "(*Following*)"},
                                       {12, 32, "L 32", "(*Following*)"}}));
}

// At the line limit the follow shows "(**LIMIT**)" and nothing more of a file that grows.
TEST_F(follow_test, a_file_past_the_line_limit_shows_no_more) {
    file(numbered_lines(65010, "\n"));
    steps = {
        [&] { append(path, lines(1, 5, "more")); },
        [] { key_push(key_esc); },
    };
    ASSERT_EQ(run(follow_then_quit()), 0);
    const view at_limit{64980, 65000, "L 65000", "(**LIMIT**)"};
    EXPECT_EQ(seen, (std::vector<view>{at_limit, at_limit}));
}

// A key that stops End's reading stops following before it begins: the alert of End, and
// no wait for new lines.
TEST_F(follow_test, a_key_that_stops_the_reading_to_the_end_stops_following) {
    file(numbered_lines(40000, "\n"));
    ASSERT_EQ(run(keys{}.press(key_ctrl_f).during_read(key_tab, 10).press(key_enter)),
              status_script_end);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(vs.last_line, 0);
}

// Following a pipe: the lines it brings show as they come, without L until it ends.
TEST_F(follow_test, lines_a_pipe_brings_show_and_l_waits_for_its_end) {
    stdin_pipe in;
    in.write(lines(1, 30));
    steps = {
        [&] { in.write(lines(31, 31)); },
        [&] {
            in.write(lines(32, 32));
            in.end();
        },
        [] { key_push(key_esc); },
    };
    reset_all();
    ASSERT_EQ(run_orvo({}, follow_then_quit().list), 0);
    EXPECT_EQ(seen, (std::vector<view>{{10, 30, "", "(*Following*)"},
                                       {11, 31, "", "(*Following*)"},
                                       {12, 32, "L 32", "(*Following*)"}}));
}

} // namespace
