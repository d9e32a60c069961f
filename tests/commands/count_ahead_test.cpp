// Counting ahead while the viewer waits for a key: End and Alt-L that take the lines
// counted meanwhile leave exactly the screen and the state that reading them would.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/viewer_fixture.h"

namespace {

// What a run leaves: every cell (but the file's date), the counts and the line index up
// to the last line read.
struct outcome {
    grid screen;
    line_no top, bottom, last;
    bool limit;
    std::vector<int32_t> entries;
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os) {
    *os << "top " << o.top << ", bottom " << o.bottom << ", last " << o.last
        << (o.limit ? ", at the limit" : "") << ", entries " << ::testing::PrintToString(o.entries)
        << ", screen" << ::testing::PrintToString(o.screen);
}

outcome outcome_now() {
    outcome o{
        screen_grid_without_date(), vs.top_line, vs.bottom_line, vs.last_line, at_line_limit(), {}};
    line_no read = std::max(vs.bottom_line, vs.last_line);
    o.entries.assign(vs.line_index.dense.begin(), vs.line_index.dense.begin() + read + 1);
    return o;
}

using count_ahead_test = viewer_test;

struct command_case {
    const char* name;
    keys before;
    keys command;
};

// The key before the command is typed at once, or once the viewer has been idle.
TEST_F(count_ahead_test, end_and_alt_l_after_the_count_leave_what_reading_leaves) {
    std::vector<named_file> files = counted_files();
    files.push_back({"at the line limit", numbered_lines(65000)});
    files.push_back({"one line", "line 1"});
    const std::vector<command_case> commands = {
        {"End", keys{}, keys{}.press(key_end)},
        {"End after PgDn", keys{}.press(key_pgdn), keys{}.press(key_end)},
        {"End in wrap mode", keys{}.press(key_W), keys{}.press(key_end)},
        {"End after a page drawn in wrap mode", keys{}.press(key_W).press(key_pgdn).press(key_W),
         keys{}.press(key_end)},
        {"Alt-L 250", keys{}, keys{}.go_to(250)},
        {"Alt-L 64000", keys{}, keys{}.go_to(64000)},
        {"End, then Alt-L 100", keys{}.press(key_end), keys{}.go_to(100)},
    };
    expect_idle_changes_nothing(
        files, commands,
        [](const command_case& c, bool idle) {
            keys k = c.before;
            for (const script_key& key : c.command.list)
                idle ? k.after_idle(key.code) : k.press(key.code);
            return k;
        },
        outcome_now);
}

// The file is rewritten in place just before End: End after a count of the old file
// reads what it now holds, as End without a count does.
TEST_F(count_ahead_test, a_file_written_after_the_count_is_read_again) {
    rewrite_before_last_key(dir.path + "/view.txt", long_lines(300, 40, "\n")); // at End
    file(numbered_lines(300));
    outcome read = outcome_of(keys{}.press(key_end), outcome_now);
    file(numbered_lines(300));
    outcome after_count = outcome_of(keys{}.after_idle(key_end), outcome_now);
    key_script_watch(nullptr);
    EXPECT_EQ(after_count, read);
    EXPECT_NE(read.last, 300); // the first page's entries still point into the old lines
}

// The file is rewritten in place after the viewer has read its first pages and before the
// count begins: the count meets entries that the viewer read otherwise and serves nothing,
// and End reads on from the viewer's own entries, as without a count.
TEST_F(count_ahead_test, a_file_written_before_the_count_leaves_end_to_reading) {
    static int commands = 0;
    static std::string target;
    target = dir.path + "/view.txt";
    key_script_command_watch([] {
        if (++commands == 3) // before End, and the count that goes before it
            std::ofstream(target, std::ios::binary | std::ios::trunc) << long_lines(300, 40, "\n");
    });
    const keys before_end = keys{}.press(key_pgdn).press(key_pgdn);
    file(numbered_lines(300));
    commands = 0;
    outcome read = outcome_of(keys{before_end}.press(key_end), outcome_now);
    file(numbered_lines(300));
    commands = 0;
    outcome after_count = outcome_of(keys{before_end}.after_idle(key_end), outcome_now);
    key_script_command_watch(nullptr);
    EXPECT_EQ(after_count, read);
    EXPECT_NE(read.last, 300); // the pages read still point into the old lines
}

// Pages drawn in wrap mode after the count record entries of other lines where the count
// has left its own: End and Alt-L after them read, as they would without a count.
TEST_F(count_ahead_test, pages_read_in_wrap_mode_after_the_count_leave_end_to_reading) {
    std::vector<named_file> files = counted_files();
    files.push_back({"lines longer than a wrapped row", long_lines(300, 120, "\n")});
    for (const named_file& f : files) {
        SCOPED_TRACE(f.name);
        file(f.content);
        for (const keys& command : {keys{}.press(key_end), keys{}.go_to(250)}) {
            keys read = keys{}.press(key_W).press(key_pgdn).press(key_W);
            keys counted = keys{}.after_idle(key_W).press(key_pgdn).press(key_W);
            for (const script_key& key : command.list) {
                read.press(key.code);
                counted.after_idle(key.code);
            }
            EXPECT_EQ(outcome_of(counted, outcome_now), outcome_of(read, outcome_now));
        }
    }
}

} // namespace
