// The keys of less with --less-keys: the first keys a user of less types, counts before
// them, the files of the list with :n and :p, the place shown by =, the question before
// printing, following with F, the help page; and, without the option, the same keys as
// they were.
#include <set>
#include <span>
#include <string>

#include "commands/commands.h"
#include "console/palette.h"
#include "external/external.h"
#include "output/output_support.h"
#include "support/viewer_fixture.h"

namespace {

// "line N" on every line, and "line N needle" on every fiftieth, to 300.
std::string needle_lines() {
    std::string s;
    for (int i = 1; i <= 300; ++i)
        s += "line " + std::to_string(i) + (i % 50 == 0 ? " needle" : "") + "\n";
    return s;
}

class less_keys_test : public viewer_fixture<output_test> {
  protected:
    int run_less(const keys& k) {
        reset_all();
        return run_orvo({"--less-keys", path}, k.list);
    }
    grid less_grid_after(const keys& k) {
        run_less(k);
        return screen_grid();
    }
};

struct move_case {
    const char* name;
    keys typed;
    int top;       // the line on row 1 afterwards
    std::string l; // row 23's L counter
    int bells = 0;
};

// Each script from the first page of a 300-line file: the line on row 1 it leaves.
TEST_F(less_keys_test, the_moves_of_less_and_counts_before_them) {
    file(needle_lines());
    const move_case cases[] = {
        {"space", keys{}.press(key_space), 22, ""},
        {"f, Ctrl-F, Ctrl-V", keys{}.press(key_f).press(key_ctrl_f).press(key_ctrl_v), 64, ""},
        {"space space b", keys{}.press(key_space).press(key_space).press(key_b), 22, ""},
        {"Ctrl-B back to the first page", keys{}.press(key_space).press(key_ctrl_b), 1, ""},
        {"j", keys{}.press(key_j), 2, ""},
        {"j e Enter Ctrl-N Ctrl-E",
         keys{}.press(key_j).press(key_e).press(key_enter).press(key_ctrl_n).press(key_ctrl_e), 6,
         ""},
        {"j j j k", keys{}.press(key_j).press(key_j).press(key_j).press(key_k), 3, ""},
        {"k y Ctrl-P Ctrl-Y after 10j",
         keys{}.type("10j").press(key_k).press(key_y).press(key_ctrl_p).press(key_ctrl_y), 7, ""},
        {"G", keys{}.press(key_G), 280, "L 300"},
        {"G then g", keys{}.press(key_G).press(key_g), 1, "L 300"},
        {"> then <", keys{}.press(key_greater).press(key_less), 1, "L 300"},
        {"5j", keys{}.type("5j"), 6, ""},
        {"100g", keys{}.type("100g"), 100, ""},
        {"100G", keys{}.type("100G"), 100, ""},
        {"500g: the last page", keys{}.type("500g"), 280, "L 300"},
        {"3 space: three lines", keys{}.type("3 "), 4, ""},
        {"2b after 50g", keys{}.type("50g2b"), 48, ""},
        {"d", keys{}.press(key_d), 11, ""},
        {"d then u", keys{}.press(key_d).press(key_u), 1, ""},
        {"Ctrl-D Ctrl-D Ctrl-U", keys{}.press(key_ctrl_d).press(key_ctrl_d).press(key_ctrl_u), 11,
         ""},
        {"7d", keys{}.type("7d"), 8, ""},
        {"5k near the top stops at the first page", keys{}.type("j5k"), 1, ""},
        {"Backspace takes back a digit", keys{}.type("53").press(key_backspace).type("j"), 6, ""},
        {"Backspace takes back the count", keys{}.type("5").press(key_backspace).type("j"), 2, ""},
        {"Esc drops the count and does not quit", keys{}.type("40").press(key_esc).type("j"), 2,
         ""},
        {"a count before a key without one is dropped", keys{}.type("5w").press(key_w).type("j"), 2,
         ""},
        {"99999j scrolls past the end to the banner once", keys{}.type("99999j"), 300, "L 300", 1},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_less(c.typed), status_script_end);
        EXPECT_EQ(shown_line(1), c.top);
        EXPECT_EQ(status_l(), c.l);
        EXPECT_EQ(con.bells_total, c.bells);
        EXPECT_EQ(vs.file_kind, kind_text); // nothing closed the file
    }
}

// The count is shown in the message field as it is typed; the message field comes back
// when it is dropped.
TEST_F(less_keys_test, the_count_shows_in_the_message_field) {
    file(needle_lines());
    run_less(keys{}.type("12"));
    EXPECT_EQ(status_message(), "Count 12");
    const grid first = less_grid_after(keys{}.press(key_ctrl_f).press(key_ctrl_b));
    EXPECT_EQ(status_message(), "(**BOF**)");
    run_less(keys{}.press(key_ctrl_f).press(key_ctrl_b).type("7").press(key_esc));
    EXPECT_EQ(screen_grid(), first);
}

TEST_F(less_keys_test, slash_n_and_n_find_and_find_again) {
    file(needle_lines());
    run_less(keys{}.find(key_slash, "needle"));
    EXPECT_EQ(shown_line(8), 50); // a hit shows on row 8
    run_less(keys{}.find(key_slash, "NEEDLE").press(key_n).press(key_n));
    EXPECT_EQ(shown_line(8), 150);
    EXPECT_EQ(vs.search_backward, mode_off);
    run_less(keys{}.find(key_question, "needle"));
    EXPECT_EQ(vs.search_backward, mode_on);
    // N goes the other way for one search: n keeps the direction ? gave.
    run_less(keys{}.find(key_question, "needle").press(key_N));
    EXPECT_EQ(vs.search_backward, mode_on);
    // From the first page ? finds nothing above it: a key ends the alert.
    run_less(keys{}.find(key_question, "needle").press(key_a).find(key_slash, "needle"));
    EXPECT_EQ(vs.search_backward, mode_off);
}

TEST_F(less_keys_test, q_capital_q_and_colon_q_close_the_file) {
    file(needle_lines());
    for (const keys& k : {keys{}.press(key_q), keys{}.press(key_Q), keys{}.type(":q")}) {
        EXPECT_EQ(run_less(k), 0);
        EXPECT_EQ(key_script_left(), 0u);
    }
    // A key after ':' that is none of n, p and q does nothing, and the message field is back.
    const grid first = grid_after(keys{});
    EXPECT_EQ(run_less(keys{}.type(":x")), status_script_end);
    EXPECT_EQ(screen_grid(), first);
}

// :n and :p go through the files of the command line both ways; :p at the first file and
// :n at the last beep and stay.
TEST_F(less_keys_test, colon_n_and_colon_p_go_to_the_next_and_the_previous_file) {
    const std::string a = dir.file("a.txt", "first file\n");
    const std::string b = dir.file("b.txt", "second file\n");
    const std::string c = dir.file("c.txt", "third file\n");
    struct files_case {
        const char* typed;
        const char* shown;
        int bells;
    };
    const files_case cases[] = {
        {":n", "second file", 0},  {":n:n", "third file", 0},       {":n:n:p", "second file", 0},
        {":n:p", "first file", 0}, {":p", "first file", 1},         {":n:n:n", "third file", 1},
        {":nq", "third file", 0},  {":n:n:p:p:p", "first file", 1},
    };
    for (const files_case& fc : cases) {
        SCOPED_TRACE(fc.typed);
        reset_all();
        EXPECT_EQ(run_orvo({"--less-keys", a, b, c}, keys{}.type(fc.typed).list),
                  status_script_end);
        EXPECT_EQ(screen_line(1), fc.shown);
        EXPECT_EQ(con.bells_total, fc.bells);
    }
    // A pattern's files too; q at the last file ends the program.
    reset_all();
    EXPECT_EQ(run_orvo({"--less-keys", dir.path + "/*.txt"}, keys{}.type(":n:n:p:pqqq").list), 0);
}

TEST_F(less_keys_test, equals_shows_the_name_the_lines_and_the_share_until_a_key) {
    file(needle_lines());
    const grid first = grid_after(keys{});
    run_less(keys{}.press(key_equals));
    EXPECT_EQ(trimmed(screen_line(23)), path);
    EXPECT_EQ(trimmed(screen_line(24)), "lines 1-21/?  byte 159/2634  6%");
    EXPECT_EQ(screen_attr(1, 23), palette::prompt);
    run_less(keys{}.press(key_G).press(key_ctrl_g));
    EXPECT_EQ(trimmed(screen_line(24)), "lines 280-300/300  100%");
    run_less(keys{}.type("50g").press(key_equals)); // the last line not known yet
    EXPECT_EQ(trimmed(screen_line(24)), "lines 50-70/?  byte 558/2634  21%");
    run_less(keys{}.type("G50g").press(key_equals));
    EXPECT_EQ(trimmed(screen_line(24)), "lines 50-70/300  23%");
    // Enter and Esc only put the status rows back; another key is the next command.
    EXPECT_EQ(less_grid_after(keys{}.press(key_equals).press(key_enter)), first);
    EXPECT_EQ(run_less(keys{}.press(key_equals).press(key_esc)), status_script_end);
    EXPECT_EQ(screen_grid(), first);
    run_less(keys{}.press(key_equals).press(key_j));
    EXPECT_EQ(shown_line(1), 2);
    EXPECT_EQ(status_t(), "2");
}

// p and P print only after y to the question on row 23; n, or any other key, leaves the
// page as it was.
TEST_F(less_keys_test, p_asks_before_it_prints_the_whole_file) {
    storing_spooler();
    file("a line\n");
    const grid first = grid_after(keys{});
    run_less(keys{}.press(key_p));
    EXPECT_EQ(trimmed(screen_line(23)), "Print the whole file? y/n");
    for (uint16_t answer : {key_n, key_N, key_esc, key_q}) {
        EXPECT_EQ(run_less(keys{}.press(key_p).press(answer)), status_script_end);
        EXPECT_EQ(screen_grid(), first);
        EXPECT_FALSE(read("printed").has_value());
    }
    run_less(keys{}.press(key_P).type("y"));
    EXPECT_EQ(read("printed").value_or("").substr(0, 8), "a line\r\n");
}

TEST_F(less_keys_test, h_and_f1_show_the_page_of_the_keys_of_less) {
    file(needle_lines());
    const grid first = grid_after(keys{});
    for (uint16_t key : {key_h, key_f1}) {
        run_less(keys{}.press(key));
        EXPECT_EQ(trimmed(screen_line(4)),
                  "Keys of less: Space, f, ^F, ^V next page; b, ^B previous page");
        EXPECT_EQ(run_less(keys{}.press(key).press(key_q)), status_script_end);
        EXPECT_EQ(screen_grid(), first);
    }
}

// F follows the end as Ctrl-F does without the option; F stops it and does nothing more.
TEST_F(less_keys_test, capital_f_follows_and_stops_following) {
    file(needle_lines());
    static int follows;
    follows = 0;
    key_script_flush_watch([] {
        if (status_message() != "(*Following*)") return;
        key_push(++follows == 1 ? key_F : key_esc);
    });
    EXPECT_EQ(run_less(keys{}.press(key_F).type("k")), status_script_end);
    key_script_flush_watch(nullptr);
    EXPECT_EQ(follows, 1);
    EXPECT_EQ(shown_line(1), 279); // F was used up in stopping, and k came next
}

// M still marks; m, less's mark of a place, does nothing. r asks for the screen to be
// drawn afresh, as Ctrl-L; v hands the file to the editor as Alt-E.
TEST_F(less_keys_test, m_does_nothing_capital_m_marks_r_repaints) {
    file(needle_lines());
    const grid first = grid_after(keys{});
    EXPECT_EQ(run_less(keys{}.press(key_m)), status_script_end);
    EXPECT_EQ(screen_grid(), first);
    run_less(keys{}.press(key_M));
    EXPECT_TRUE(row_has_attr(1, palette::marked));
    run_less(keys{}.press(key_r));
    EXPECT_TRUE(con.repaint);
    vs.less_keys = true;
    EXPECT_EQ(find_command(key_v)->run, run_editor);
    EXPECT_EQ(find_command(key_alt_e)->run, run_editor);
    EXPECT_EQ(find_command(key_m), nullptr);
}

// Without the option the keys of less that the viewer's table lacks change nothing, and
// those it has keep their meaning: F and f ask for a text, p prints at once.
TEST_F(less_keys_test, without_the_option_the_keys_are_as_before) {
    storing_spooler();
    file(needle_lines());
    const grid first = grid_after(keys{});
    for (const char* typed : {" ", "b", "j", "k", "g", "G", "5", "=", "h", ":", "n",
                              "N", "?", "d", "u", "e", "y", "v", "r", "<", ">"}) {
        EXPECT_EQ(grid_after(keys{}.type(typed)), first) << typed;
        EXPECT_EQ(con.bells_total, 0) << typed;
    }
    for (uint16_t key : {key_F, key_f, key_slash}) {
        run(keys{}.press(key));
        EXPECT_EQ(trimmed(screen_line(22)), "Enter the String to Find");
    }
    run(keys{}.press(key_p));
    EXPECT_TRUE(read("printed").has_value());
    EXPECT_EQ(run(keys{}.type(":q")), 0); // q alone closes the file
    EXPECT_EQ(key_script_left(), 0u);
}

TEST(less_key_table, every_code_has_one_row_and_every_row_acts_on_the_page) {
    std::set<uint16_t> codes;
    for (const command_row& row : std::span(less_key_table, less_key_table_size)) {
        EXPECT_TRUE(codes.insert(row.code).second) << std::hex << row.code;
        EXPECT_EQ(find_less_key(row.code), &row);
        EXPECT_FALSE(is_count_digit(row.code)) << std::hex << row.code;
    }
    for (char d = '0'; d <= '9'; ++d) EXPECT_TRUE(is_count_digit(char_key(d))) << d;
    EXPECT_FALSE(is_count_digit(0x4F30)); // a digit from another key
}

} // namespace
