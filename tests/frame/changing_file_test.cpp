// A file that another program changes while it is shown: it shrinks, grows, is rewritten
// in place, is replaced by another, is cut to nothing or is deleted. The viewer goes on
// without a crash or a hang, reading what the open file now holds.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "external/stand_ins.h"
#include "support/viewer_fixture.h"

namespace {

// A key, and what is done to the file just before it is typed.
struct step {
    uint16_t key;
    std::function<void()> before = nullptr;
};

std::vector<step> steps;
size_t next_step = 0;

// Keys come from the steps; nothing is typed during long reads, and the program has done
// the work it does while the user is idle (counting lines ahead) before each key. When
// the steps run out the program ends and leaves its state for the test.
bool steps_idle() {
    return true;
}
void steps_fill(bool wait) {
    if (!wait) return;
    if (next_step >= steps.size()) throw program_end{status_script_end};
    step& s = steps[next_step++];
    if (s.before) s.before();
    key_push(s.key);
}
void no_op() {}
const con_backend steps_backend = {no_op, steps_fill, no_op, no_op, nullptr, steps_idle};

std::vector<step> times(int n, uint16_t key) {
    return std::vector<step>(static_cast<size_t>(n), step{key});
}

std::vector<step> operator+(std::vector<step> a, const std::vector<step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Typing a text at a prompt, then Enter.
std::vector<step> typed(const std::string& text) {
    std::vector<step> s;
    for (char c : text) s.push_back({char_key(c)});
    s.push_back({key_enter});
    return s;
}

// "NAME n" lines, numbered from 1, with LF ends.
std::string lines_named(const std::string& name, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += name + " " + std::to_string(i) + "\n";
    return s;
}

bool all_rows_blank() {
    for (int row = 1; row <= 21; ++row)
        if (screen_line(row) != "") return false;
    return true;
}

struct changing_file_test : viewer_fixture<external_test> {
    std::string content = lines_named("line", 300); // what the file holds as each run starts
    void SetUp() override {
        viewer_fixture::SetUp();
        path = dir.path + "/f.txt";
    }
    void TearDown() override {
        steps.clear();
        viewer_fixture::TearDown();
    }
    // Writes content to the file and views it, the keys coming from the steps.
    int run_steps(std::vector<step> s) {
        rewrite(content);
        reset_all();
        key_reset();
        steps = std::move(s);
        next_step = 0;
        con_set_backend(&steps_backend);
        return run_main({path});
    }
    // Rewrites the file in place: the same file, new contents.
    void rewrite(const std::string& text) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    void append(const std::string& text) const {
        std::ofstream(path, std::ios::binary | std::ios::app) << text;
    }
    std::function<void()> shrink_to(int n) const {
        return [this, n] { rewrite(lines_named("line", n)); };
    }
    // Every page drawn keeps its top line 20 above its bottom line.
    void expect_sound_page() const {
        EXPECT_EQ(vs.top_line, static_cast<uint16_t>(vs.bottom_line - 20));
    }
};

TEST_F(changing_file_test, rewritten_in_place_the_next_page_shows_the_new_bytes) {
    std::string upper;
    for (char c : lines_named("line", 300)) upper += static_cast<char>(std::toupper(c));
    auto upper_case = [&] { rewrite(upper); };
    run_steps(times(1, key_pgdn) + std::vector<step>{{key_pgdn, upper_case}});
    EXPECT_EQ(screen_line(1), "LINE 43");
    run_steps(times(1, key_pgdn) + std::vector<step>{{key_up, upper_case}});
    EXPECT_EQ(screen_line(1), "LINE 21");
    run_steps(times(1, key_pgdn) + std::vector<step>{{key_down, upper_case}});
    EXPECT_EQ(screen_line(1), "LINE 23");
}

TEST_F(changing_file_test, shrunk_below_the_page_it_shows_blank_rows_with_the_end) {
    auto before = times(5, key_pgdn); // lines 106 to 126
    run_steps(before + std::vector<step>{{key_pgdn, shrink_to(10)}});
    EXPECT_TRUE(all_rows_blank());
    EXPECT_EQ(status_message(), "(**EOF**)");
    expect_sound_page();

    run_steps(before +
              std::vector<step>{{key_up, shrink_to(10)}, {key_end}, {key_down}, {key_pgup}});
    EXPECT_TRUE(all_rows_blank());
    expect_sound_page();

    // From the first page again, what the file now holds is paged, found and marked.
    run_steps(before + std::vector<step>{{key_home, shrink_to(10)}});
    EXPECT_EQ(shown_line(10), 10);
    EXPECT_EQ(screen_line(11), "");
    EXPECT_EQ(status_message(), "(**EOF**)");

    run_steps(before + std::vector<step>{{key_home, shrink_to(10)}, {key_f}} + typed("line 7"));
    EXPECT_EQ(vs.hit_line, 7);

    run_steps(before + std::vector<step>{{key_home, shrink_to(10)}, {key_m}, {key_ctrl_end}});
    EXPECT_EQ(screen_attr(1, 10), palette::marked);
    EXPECT_NE(screen_attr(1, 11), palette::marked);
    EXPECT_EQ(con.bells_total, 1);
}

TEST_F(changing_file_test, shrunk_while_marking_the_next_key_meets_the_end) {
    auto mark = times(2, key_pgdn) + std::vector<step>{{key_m}, {key_down}}; // lines 43, 44
    run_steps(mark + std::vector<step>{{key_down, shrink_to(10)}, {key_down}, {key_ctrl_end}});
    EXPECT_EQ(screen_attr(1, 3), palette::marked); // the read met the end: an empty marked row
    EXPECT_EQ(screen_line(3), "");
    EXPECT_EQ(con.bells_total, 1);

    run_steps(mark + std::vector<step>{{key_pgdn, shrink_to(10)}} +
              std::vector<step>{{key_M}, {key_F}} + typed("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), ""); // the run is read again for writing: nothing is left
    expect_sound_page();
}

TEST_F(changing_file_test, grown_it_is_paged_on_and_end_finds_the_new_end) {
    content = lines_named("line", 30);
    auto grow = [this] {
        std::string more;
        for (int i = 31; i <= 60; ++i) more += "line " + std::to_string(i) + "\n";
        append(more);
    };
    run_steps({{key_end}, {key_end, grow}});
    EXPECT_EQ(status_l(), "L 60");
    EXPECT_EQ(shown_line(1), 40);
    EXPECT_EQ(shown_line(21), 60);

    run_steps({{key_end}, {key_pgdn, grow}});
    EXPECT_EQ(shown_line(1), 31);

    run_steps(std::vector<step>{{key_end}, {key_f, grow}} + typed("line 55"));
    EXPECT_EQ(vs.hit_line, 55);

    // A first page that met the end: PgDn stays, End reads on to the new end.
    content = lines_named("line", 5);
    run_steps({{key_pgdn}, {key_end, grow}});
    EXPECT_EQ(status_l(), "L 35"); // lines 1 to 5, then 31 to 60
    EXPECT_EQ(shown_line(21), 60);
}

TEST_F(changing_file_test, cut_to_nothing_every_command_meets_the_end) {
    auto cut = [this] { std::filesystem::resize_file(path, 0); };
    auto before = times(2, key_pgdn);
    for (uint16_t key : {key_pgdn, key_end, key_down, key_up, key_pgup, key_home}) {
        SCOPED_TRACE(key);
        run_steps(before + std::vector<step>{{key, cut}});
        EXPECT_TRUE(all_rows_blank());
        expect_sound_page();
    }
    run_steps(before + std::vector<step>{{key_home, cut}, {key_f}} + typed("line"));
    EXPECT_TRUE(shows_alert_at(26, "LINE not found. Press any key"));
    run_steps(before + std::vector<step>{{key_home, cut}, {key_m}});
    EXPECT_EQ(con.bells_total, 1); // nothing to mark
    EXPECT_NE(screen_attr(1, 1), palette::marked);
}

TEST_F(changing_file_test, replaced_or_deleted_the_open_file_is_shown_until_it_is_opened_again) {
    auto replace = [this] {
        std::string other = dir.file("other.txt", lines_named("other", 300));
        std::filesystem::rename(other, path);
    };
    auto remove = [this] { std::filesystem::remove(path); };
    for (const auto& change : {std::function<void()>(replace), std::function<void()>(remove)}) {
        run_steps({{key_pgdn}, {key_pgdn, change}});
        EXPECT_EQ(screen_line(1), "line 43");
        run_steps({{key_pgdn}, {key_end, change}});
        EXPECT_EQ(status_l(), "L 300");
        run_steps(std::vector<step>{{key_pgdn, change}, {key_f}} + typed("line 150"));
        EXPECT_EQ(vs.hit_line, 150);
    }

    // The shell lets go of the file; afterwards the name leads to the new one.
    run_steps({{key_end}, {key_alt_d, replace}});
    EXPECT_EQ(screen_line(1), "other 280");
    run_steps({{key_end}, {key_alt_d, remove}});
    EXPECT_EQ(screen_text(33, 12, 11), "Can't read ");
}

} // namespace
