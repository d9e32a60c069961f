// Line numbers after the shell and the editor: whatever the outside program did to the
// file, every line is shown under its own number afterwards.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "external/stand_ins.h"
#include "support/keys.h"

namespace {

// How the outside program leaves the file.
enum class change { none, shorter, longer, rewritten, replaced };

struct change_case {
    const char* name;
    change what;
};

std::vector<std::string> lines_of(int n, const char* word) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(std::string(word) + " " + std::to_string(i));
    return lines;
}

std::string text_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The lines the file holds after the outside program.
std::vector<std::string> lines_after(change what) {
    switch (what) {
    case change::shorter:
        return lines_of(100, "line");
    case change::longer:
        return lines_of(300, "line");
    case change::rewritten:
        return lines_of(200, "LINE"); // the same size, other bytes
    default:
        return lines_of(200, "line");
    }
}

// The shell commands that make the change, run in the test's directory.
std::string change_command(change what) {
    switch (what) {
    case change::none:
        return "";
    case change::replaced:
        return "cp f.txt g.txt && mv g.txt f.txt"; // the same bytes in another file
    default:
        return "cat new.txt > f.txt";
    }
}

// The number after "T " or "L " on status row 23, or -1 when the field is blank.
long status_number(const char* field) {
    std::string row = screen_row(23);
    size_t at = row.find(field);
    if (at == std::string::npos) return -1;
    return std::strtol(row.c_str() + at + std::strlen(field), nullptr, 10);
}

// Every row of the viewing area shows the line whose number T says it has, and L, when it
// is shown, is the number of lines the file has now.
void expect_own_numbers(const std::vector<std::string>& lines, const std::string& where) {
    long top = status_number("  T ");
    ASSERT_GT(top, 0) << where << ": " << screen_row(23);
    EXPECT_EQ(vs.top_line, top) << where;
    for (int r = 1; r <= 21; ++r) {
        size_t n = static_cast<size_t>(top + r - 1);
        std::string expected = n <= lines.size() ? lines[n - 1] : "";
        EXPECT_EQ(screen_line(r), expected) << where << ", row " << r;
    }
    long last = status_number("L ");
    if (last >= 0) {
        EXPECT_EQ(last, static_cast<long>(lines.size())) << where;
    }
}

struct command_case {
    const char* name;
    std::vector<script_key> keys;
};

const command_case commands_after[] = {
    {"end", keys{}.press(key_end).list},
    {"end_then_page_up", keys{}.press(key_end).press(key_pgup).list},
    {"go_to_line_50", keys{}.go_to(50).list},
    // Enter after find again: the key a search that reached the end waits for.
    {"find_again", keys{}.press(key_f3).press(key_enter).list},
};

enum class program { shell, editor };

struct hand_off_case {
    program by;
    change_case how;
    command_case then;
};

std::string case_name(const hand_off_case& c) {
    return std::string(c.by == program::shell ? "shell" : "editor") + "_" + c.how.name + "_" +
           c.then.name;
}

class hand_off_lines : public external_test, public ::testing::WithParamInterface<hand_off_case> {};

TEST_P(hand_off_lines, show_every_line_under_its_own_number) {
    const hand_off_case& c = GetParam();
    std::string path = dir.file("f.txt", text_of(lines_of(200, "line")));
    std::vector<std::string> after = lines_after(c.how.what);
    dir.file("new.txt", text_of(after));
    std::string body = change_command(c.how.what);
    // End counts the file, a search finds line 150, and the page around it is handed off.
    keys script = keys{}.press(key_end).go_to(100).find(key_F, "ine 15");
    if (c.by == program::shell) {
        stand_in_shell(body);
        script.press(key_alt_d);
    } else {
        stand_in_editor(body);
        script.press(key_alt_e).press(key_enter); // the pause after the editor
    }
    for (const auto& k : c.then.keys) script.list.push_back(k);
    ASSERT_EQ(run_orvo({path}, script.list), status_script_end);
    ASSERT_TRUE(args_of(c.by == program::shell ? "shell" : "q")) << "the program did not run";
    expect_own_numbers(after, case_name(c));
}

std::vector<hand_off_case> all_cases() {
    const change_case changes[] = {{"unchanged", change::none},
                                   {"shortened", change::shorter},
                                   {"lengthened", change::longer},
                                   {"rewritten", change::rewritten},
                                   {"replaced", change::replaced}};
    std::vector<hand_off_case> cases;
    for (program by : {program::shell, program::editor})
        for (const auto& how : changes)
            for (const auto& then : commands_after) cases.push_back({by, how, then});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(programs, hand_off_lines, ::testing::ValuesIn(all_cases()),
                         [](const auto& p) { return case_name(p.param); });

// A file that comes back unchanged keeps what was known of it: its last line, its line
// index and the search's place.
TEST_F(external_test, an_unchanged_file_keeps_its_index_and_counts) {
    std::string path = dir.file("f.txt", text_of(lines_of(200, "line")));
    auto keys_before = keys{}.press(key_end).go_to(100).find(key_F, "ine 15").list;
    ASSERT_EQ(run_orvo({path}, keys_before), status_script_end);
    std::vector<int32_t> index_before = vs.line_index.dense;
    line_no resume_before = vs.resume_line;

    reset_all();
    auto with_shell = keys_before;
    with_shell.push_back({key_alt_d});
    ASSERT_EQ(run_orvo({path}, with_shell), status_script_end);
    EXPECT_EQ(vs.last_line, 200);
    EXPECT_EQ(vs.resume_line, resume_before);
    EXPECT_EQ(vs.line_index.dense, index_before);
    EXPECT_NE(screen_row(23).find("L 200 "), std::string::npos) << screen_row(23);
}

// A changed file is counted afresh: L is blank until the end is met again, and find again
// goes on from the page shown, not from a line of the old file.
TEST_F(external_test, a_changed_file_forgets_its_last_line_and_the_search_place) {
    std::string path = dir.file("f.txt", text_of(lines_of(200, "line")));
    dir.file("new.txt", text_of(lines_of(300, "line")));
    stand_in_shell("cat new.txt > f.txt");
    auto script = keys{}.press(key_end).go_to(100).find(key_F, "ine 15").press(key_alt_d).list;
    ASSERT_EQ(run_orvo({path}, script), status_script_end);
    EXPECT_EQ(vs.last_line, 0);
    EXPECT_EQ(vs.hit_line, 0);
    EXPECT_EQ(vs.resume_line, 0);
    EXPECT_EQ(screen_text(22, 23, 12), std::string(12, ' ')) << screen_row(23);
    expect_own_numbers(lines_of(300, "line"), "after the shell");
}

// A file that goes away while the shell or the editor has it is reported and counted as
// any file that cannot be viewed: once the terminal is back, standard error says why,
// and the exit status is 1, though the next file was viewed and quit.
struct lost_case {
    const char* name;
    uint16_t key;
    const char *shell, *editor;
    const char* reason;
    int pauses = 0; // keys taken by the pause after Q
};

class lost_in_hand_off : public external_test, public ::testing::WithParamInterface<lost_case> {};

TEST_P(lost_in_hand_off, is_reported_with_the_reason_and_status_1) {
    const lost_case& c = GetParam();
    dir.file("a.txt", text_of(lines_of(60, "line")));
    dir.file("b.txt", "b line 1\n");
    stand_in_shell(c.shell);
    stand_in_editor(c.editor);
    take_reports();
    const int status = run_orvo(
        {"a.txt", "b.txt"}, keys{}.press(c.key).times(c.pauses + 1, key_enter).press(key_q).list);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(vs.full_path, "b.txt"); // the next file followed
    EXPECT_EQ(take_reports(), std::vector<std::string>{std::string("orvo: a.txt: ") + c.reason});
}

INSTANTIATE_TEST_SUITE_P(ways_to_lose_it, lost_in_hand_off,
                         ::testing::Values(lost_case{"shell_removes_it", key_alt_d, "rm a.txt", "",
                                                     "No such file or directory"},
                                           lost_case{"shell_puts_a_directory_there", key_alt_d,
                                                     "rm a.txt; mkdir a.txt", "", "Is a directory"},
                                           lost_case{"editor_removes_it", key_alt_e, "",
                                                     "rm \"$1\"", "No such file or directory", 1}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
