#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/palette.h"
#include "external/stand_ins.h"

namespace {

using editor_test = external_test;

// The keys of a whole hand-off: Alt-E, then any key for the pause after the editor.
std::vector<script_key> edit_at(int bottom) {
    auto keys = to_bottom(bottom);
    keys.push_back({key_alt_e});
    keys.push_back({key_enter});
    return keys;
}

struct line_case {
    int bottom_before;
    const char* line_arg; // what the editor is told
    uint16_t top_after;
};

class editor_lines : public editor_test, public ::testing::WithParamInterface<line_case> {};

TEST_P(editor_lines, start_at_the_top_line_and_come_back_one_line_further) {
    std::string path = dir.file("f.txt", numbered_lines(300));
    stand_in_editor();
    ASSERT_EQ(run_orvo({path}, edit_at(GetParam().bottom_before)), status_script_end);
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{path, GetParam().line_arg}));
    uint16_t top = GetParam().top_after;
    EXPECT_EQ(vs.top_line, top);
    EXPECT_EQ(vs.bottom_line, top + 20);
    EXPECT_EQ(screen_line(1), "line " + std::to_string(top));
    // The blank after the number keeps a top line of 2 from matching 22.
    EXPECT_NE(screen_row(23).find("T " + std::to_string(top) + " "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(bottom_lines, editor_lines,
                         ::testing::Values(line_case{21, "-N1", 2}, line_case{40, "-N1", 2},
                                           line_case{41, "-N21", 22},
                                           line_case{120, "-N100", 101}));

TEST_F(editor_test, the_path_reaches_the_editor_as_given_and_the_edit_is_shown) {
    mkdir((dir.path + "/Sub").c_str(), 0755);
    dir.file("Sub/Notes.txt", numbered_lines(60));
    // The doubled backslashes leave \n for the shell's printf to turn into line ends; $1 is the
    // path, which Q receives as its first argument.
    stand_in_editor("printf 'edited 1\\nedited 2\\nedited 3\\n' > \"$1\"");
    ASSERT_EQ(run_orvo({"Sub/Notes.txt"}, edit_at(21)), status_script_end);
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{"Sub/Notes.txt", "-N1"}));
    EXPECT_EQ(read("q.cwd"), home + "\n");
    EXPECT_EQ(screen_line(1), "edited 2");
    EXPECT_EQ(screen_line(2), "edited 3");
}

TEST_F(editor_test, a_file_made_shorter_is_read_to_its_end_and_the_screen_left_as_it_is) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    stand_in_editor("printf 'one\\ntwo\\nthree\\n' > \"$1\"");
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_pgdn}, {key_alt_e}, {key_enter}}),
              status_script_end);
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{path, "-N43"}));
    EXPECT_EQ(vs.bottom_line, 3); // the lines read again
    EXPECT_EQ(vs.last_line, 0);   // the file changed: its last line is not known yet
    EXPECT_EQ(screen_line(2), "Press any key to continue . . .");
    EXPECT_EQ(screen_text(22, 23, 12), std::string(12, ' ')) << screen_row(23);
    EXPECT_EQ(screen_text(65, 23, 16), std::string(16, ' '));
}

TEST_F(editor_test, shell_characters_in_the_name_reach_the_editor_unchanged_and_run_nothing) {
    std::string name = "a;touch ran1 $(touch ran2) `touch ran3` 'q\" b\nc|touch ran4&.txt";
    std::string path = dir.file(name, numbered_lines(30));
    stand_in_editor();
    ASSERT_EQ(run_orvo({path}, edit_at(21)), status_script_end);
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{path, "-N1"}));
    // Each command hidden in the name would create its own file if a shell ever interpreted it, so
    // a missing file proves that the name was passed as plain data.
    for (const char* ran : {"ran1", "ran2", "ran3", "ran4"}) EXPECT_FALSE(read(ran)) << ran;
    EXPECT_EQ(screen_line(1), "line 2");
}

// A path that begins with '-' reaches the editor as ./-p, never as an option.
TEST_F(editor_test, a_path_that_looks_like_an_option_is_passed_as_a_path) {
    dir.file("-p", numbered_lines(30));
    stand_in_editor();
    // The pattern selects the file without giving the viewer itself an argument that starts with
    // '-'.
    ASSERT_EQ(run_orvo({"*p"}, edit_at(21)), status_script_end);
    EXPECT_EQ(args_of("q"), (std::vector<std::string>{"./-p", "-N1"}));
    EXPECT_EQ(screen_line(1), "line 2");
}

// A name that begins with '+' reaches either editor as ./NAME, named through a pattern or
// after "--": an editor that runs "+!cmd" as vim does, as the stand-ins here do, runs
// nothing, and a "+5" is not taken for a line.
struct plus_case {
    const char* name;
    bool q;                            // Q on PATH, else VISUAL
    std::vector<std::string> args;     // the command line
    std::vector<std::string> expected; // what the editor is given
};

class editor_plus_names : public editor_test, public ::testing::WithParamInterface<plus_case> {};

TEST_P(editor_plus_names, reach_the_editor_as_paths_and_run_nothing) {
    const plus_case& c = GetParam();
    dir.file("+!touch PWNED.txt", numbered_lines(30));
    dir.file("+5", numbered_lines(30));
    const std::string like_vim =
        "for a in \"$@\"; do case $a in +!*) sh -c \"${a#+!}\";; esac; done";
    if (c.q) {
        stand_in_editor(like_vim);
    } else {
        script(bin + "/myvis", "vis", like_vim);
        setenv("VISUAL", "myvis", 1);
    }
    std::vector<script_key> keys = {{key_alt_e}};
    if (c.q) keys.push_back({key_enter}); // the pause after Q
    ASSERT_EQ(run_orvo(c.args, keys), status_script_end);
    EXPECT_EQ(args_of(c.q ? "q" : "vis"), c.expected);
    EXPECT_FALSE(read("PWNED.txt"));
    EXPECT_EQ(screen_line(1), "line 2"); // the file again, one line below the page
}

const std::string pwned = "./+!touch PWNED.txt";

INSTANTIATE_TEST_SUITE_P(
    names, editor_plus_names,
    ::testing::Values(
        plus_case{"q_through_a_pattern", true, {"*.txt"}, {pwned, "-N1"}},
        plus_case{"q_after_dashes", true, {"--", "+!touch PWNED.txt"}, {pwned, "-N1"}},
        plus_case{"visual_through_a_pattern", false, {"*.txt"}, {"+1", pwned}},
        plus_case{"visual_after_dashes", false, {"--", "+!touch PWNED.txt"}, {"+1", pwned}},
        plus_case{"visual_a_line_number_name", false, {"--", "+5"}, {"+1", "./+5"}}),
    [](const auto& p) { return std::string(p.param.name); });

// An editor that is found but cannot be started is reported instead of the pause, and a
// key brings the page back.
TEST_F(editor_test, an_editor_that_cannot_start_is_reported_on_row_1) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    std::string q = bin + "/Q";
    // The file exists and gets its execute bit, so the search of PATH accepts it, but the system
    // cannot start it because its interpreter is missing. The temporary stream closes at the end
    // of this statement, before chmod.
    std::ofstream(q) << "#!/nonexistent/interpreter\n";
    chmod(q.c_str(), 0755);
    ASSERT_EQ(run_orvo({path}, {{key_alt_e}}), status_script_end);
    EXPECT_TRUE(shows_alert("can't run " + q + " Press any key"));
    EXPECT_EQ(screen_line(2), ""); // no pause after it

    // The second run adds one Enter, which answers the alert; as no pause follows, that single key
    // is enough to bring the page back.
    reset_all();
    ASSERT_EQ(run_orvo({path}, {{key_alt_e}, {key_enter}}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 2");
}

TEST_F(editor_test, the_pause_prompt_waits_with_the_file_closed) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    stand_in_editor();
    ASSERT_EQ(run_orvo({path}, {{key_alt_e}}), status_script_end);
    ASSERT_TRUE(args_of("q"));
    EXPECT_EQ(screen_line(1), "");
    EXPECT_EQ(screen_line(2), "Press any key to continue . . .");
    EXPECT_EQ(screen_attr(1, 2), palette::plain);
    EXPECT_EQ(con.cursor_shape, 2);
    EXPECT_EQ(vs.view_fp, nullptr);
}

TEST_F(editor_test, the_editor_runs_with_the_terminal_handed_over_on_a_cleared_screen) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    stand_in_editor();
    // Each flag starts at the value that fails the test, so a callback that is never called cannot
    // pass unnoticed.
    bool ran_before_suspend = true, ran_before_resume = false, cleared = false;
    // The screen has to be examined here, at the moment of handing over, because the page is drawn
    // again before the run ends.
    watch.on_suspend = [&] {
        ran_before_suspend = args_of("q").has_value();
        cleared = screen_line(1).empty() && screen_line(22).empty() && con.cursor_shape == 2;
    };
    watch.on_resume = [&] { ran_before_resume = args_of("q").has_value(); };
    ASSERT_EQ(run_watched({path}, {key_alt_e, key_enter}), status_script_end);
    EXPECT_FALSE(ran_before_suspend);
    EXPECT_TRUE(ran_before_resume);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(watch.suspends, 1);
    EXPECT_EQ(watch.resumes, 1);
    EXPECT_EQ(screen_line(1), "line 2");
    EXPECT_EQ(con.cursor_shape, 0);
}

// Alt-E that does nothing leaves every cell as it was and the next key works as usual.
class editor_does_nothing : public editor_test {
  protected:
    void expect_nothing_done(const std::string& path) {
        ASSERT_EQ(run_orvo({path}, {}), status_script_end);
        grid before = screen_grid();
        reset_all();
        ASSERT_EQ(run_orvo({path}, {{key_alt_e}}), status_script_end);
        EXPECT_EQ(screen_grid(), before);
        EXPECT_FALSE(args_of("q"));
        EXPECT_EQ(vs.bottom_line, 21);
        EXPECT_EQ(con.bells_total, 0);
        reset_all();
        ASSERT_EQ(run_orvo({path}, {{key_alt_e}, {key_pgdn}}), status_script_end);
        EXPECT_EQ(vs.top_line, 22);
    }
};

TEST_F(editor_does_nothing, for_a_binary_file) {
    stand_in_editor();
    std::string bytes;
    // Every seventh byte is a carriage return and the others run from 0xE0 to 0xFF, with no line
    // feed among them. Q can be found here, so only the file's content can stop the hand-off.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i % 7 == 0 ? '\r' : 0xE0 + i % 32);
    expect_nothing_done(dir.file("f.bin", bytes));
}

TEST_F(editor_does_nothing, without_q_on_path_even_with_one_in_the_current_directory) {
    script(dir.path + "/Q", "q", "");
    mkdir((dir.path + "/empty").c_str(), 0755);
    // The empty entries and "." would all lead to the Q in the current directory, and "empty" is a
    // relative entry; none of them may be used to find an editor.
    setenv("PATH", (":.:empty::" + dir.path + "/empty:/usr/bin:/bin").c_str(), 1);
    expect_nothing_done(dir.file("f.txt", numbered_lines(60)));
}

TEST_F(editor_does_nothing, when_q_is_not_an_executable_file) {
    // A directory with mode 0755 has its execute bits set, so testing those bits alone would take
    // it for a program.
    mkdir((bin + "/Q").c_str(), 0755); // a directory named Q
    std::string other = dir.path + "/other";
    mkdir(other.c_str(), 0755);
    script(other + "/Q", "q", "");
    chmod((other + "/Q").c_str(), 0644); // a Q that cannot be run
    setenv("PATH", (bin + ":" + other + ":/usr/bin:/bin").c_str(), 1);
    expect_nothing_done(dir.file("f.txt", numbered_lines(60)));
}

TEST_F(editor_test, a_file_deleted_by_the_editor_is_reported_and_the_next_file_follows) {
    dir.file("a.txt", numbered_lines(60));
    dir.file("b.txt", "b line 1\r\n");
    stand_in_editor("rm \"$1\"");
    ASSERT_EQ(run_orvo({"*.txt"}, {{key_alt_e}, {key_enter}}), status_script_end);
    EXPECT_EQ(screen_text(33, 12, 17), "Can't read A.TXT ");
    EXPECT_EQ(con.bells_total, 1);
    EXPECT_EQ(vs.file_kind, kind_none);

    reset_all();
    dir.file("a.txt", numbered_lines(60));
    ASSERT_EQ(run_orvo({"*.txt"}, {{key_alt_e}, {key_enter}, {key_enter}}), status_script_end);
    EXPECT_EQ(vs.full_path, "b.txt");
    EXPECT_EQ(screen_line(1), "b line 1");
}

// Without Q the user's own editor is started, from VISUAL or else EDITOR, as
// "words... +LINE PATH", directly and without the pause after it.
enum class editor_setup { visual, editor_with_words, both, q_and_visual, absolute_path };

struct fallback_case {
    const char* name;
    editor_setup setup;
    std::string file;                  // the file viewed (a pattern for "-p")
    std::string ran;                   // the stand-in that ran
    std::vector<std::string> expected; // its arguments
};

class editor_fallback : public editor_test, public ::testing::WithParamInterface<fallback_case> {
  protected:
    // Both user editors are installed in every case, so choosing the wrong one leaves a record
    // that the test can find.
    void prepare(editor_setup setup) {
        script(bin + "/myvis", "vis", "");
        script(bin + "/myed", "ed", "");
        switch (setup) {
        case editor_setup::visual:
            setenv("VISUAL", "myvis", 1);
            break;
        case editor_setup::editor_with_words:
            // Leading blanks, a tab and a trailing blank check that the value is split on any run
            // of them without producing empty arguments.
            setenv("EDITOR", "  myed --wait\t-x ", 1);
            break;
        case editor_setup::both:
            setenv("VISUAL", "myvis", 1);
            setenv("EDITOR", "myed", 1);
            break;
        case editor_setup::q_and_visual:
            stand_in_editor();
            setenv("VISUAL", "myvis", 1);
            break;
        case editor_setup::absolute_path:
            setenv("EDITOR", (bin + "/myed -f").c_str(), 1);
            break;
        }
    }
};

TEST_P(editor_fallback, starts_the_users_editor_at_the_top_line) {
    const fallback_case& c = GetParam();
    // For the pattern "*p" the file on disk is named -p; other cases use the same name for both.
    dir.file(c.file == "*p" ? "-p" : c.file, numbered_lines(300));
    prepare(c.setup);
    auto keys = to_bottom(120);
    keys.push_back({key_alt_e});
    if (c.ran == "q") keys.push_back({key_enter}); // only Q is followed by the pause
    ASSERT_EQ(run_orvo({c.file}, keys), status_script_end);
    EXPECT_EQ(args_of(c.ran), c.expected);
    for (const char* other : {"q", "vis", "ed"}) {
        if (c.ran != other) {
            EXPECT_FALSE(args_of(other)) << other << " ran too";
        }
    }
    EXPECT_EQ(screen_line(1), "line 101"); // the file again, one line below the page
    EXPECT_EQ(vs.top_line, 101);
}

// Q gets the path first and then -N100, while the user's editor gets its own words, then +100,
// then the path. A name with blanks and a semicolon must stay one argument. The case names become
// part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    editors, editor_fallback,
    ::testing::Values(
        fallback_case{"visual", editor_setup::visual, "f.txt", "vis", {"+100", "f.txt"}},
        fallback_case{"editor_split_into_words",
                      editor_setup::editor_with_words,
                      "f.txt",
                      "ed",
                      {"--wait", "-x", "+100", "f.txt"}},
        fallback_case{
            "visual_before_editor", editor_setup::both, "f.txt", "vis", {"+100", "f.txt"}},
        fallback_case{
            "q_before_both", editor_setup::q_and_visual, "f.txt", "q", {"f.txt", "-N100"}},
        fallback_case{"a_program_by_its_path",
                      editor_setup::absolute_path,
                      "f.txt",
                      "ed",
                      {"-f", "+100", "f.txt"}},
        fallback_case{"a_name_with_blanks",
                      editor_setup::visual,
                      "my notes; rm -rf x.txt",
                      "vis",
                      {"+100", "my notes; rm -rf x.txt"}},
        fallback_case{
            "a_name_like_an_option", editor_setup::visual, "*p", "vis", {"+100", "./-p"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Lines of 600 characters are three display lines each (249, 249 and 102), or eight in wrap
// mode (79 a piece): the user's own editor starts at the file's line that the page's top
// display line is in, Q at the display line; afterwards the page is one display line on.
struct long_line_case {
    const char* name;
    bool wrap;
    int bottom;      // the page's bottom display line at Alt-E
    bool q;          // Q on PATH, else VISUAL
    std::string arg; // the line the editor is given
};

class editor_long_lines : public editor_test,
                          public ::testing::WithParamInterface<long_line_case> {};

TEST_P(editor_long_lines, get_the_files_line_at_the_top_of_the_page) {
    const long_line_case& c = GetParam();
    std::string path = dir.file("long.txt", long_lines(100, 600, "\n"));
    if (c.q) {
        stand_in_editor();
    } else {
        script(bin + "/myvis", "vis", "");
        setenv("VISUAL", "myvis", 1);
    }
    std::vector<script_key> keys;
    if (c.wrap) keys.push_back({key_W});
    for (const script_key& k : to_bottom(c.bottom)) keys.push_back(k);
    keys.push_back({key_alt_e});
    if (c.q) keys.push_back({key_enter});
    ASSERT_EQ(run_orvo({path}, keys), status_script_end);
    const std::string ran = c.q ? "q" : "vis";
    EXPECT_EQ(args_of(ran), (c.q ? std::vector<std::string>{path, c.arg}
                                 : std::vector<std::string>{c.arg, path}));
    EXPECT_EQ(vs.top_line, c.bottom >= 41 ? c.bottom - 19 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    pages, editor_long_lines,
    ::testing::Values(long_line_case{"top_is_a_lines_first_piece", false, 120, false, "+34"},
                      long_line_case{"top_is_a_lines_last_piece", false, 122, false, "+34"},
                      long_line_case{"top_on_the_third_page", false, 62, false, "+14"},
                      long_line_case{"first_pages", false, 40, false, "+1"},
                      long_line_case{"in_wrap_mode", true, 120, false, "+13"},
                      long_line_case{"q_keeps_the_display_line", false, 120, true, "-N100"}),
    [](const auto& p) { return std::string(p.param.name); });

// A VISUAL that names no program that can be found is reported, and a key brings the page
// back.
TEST_F(editor_test, a_users_editor_that_is_not_found_is_reported) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    setenv("VISUAL", "no-such-editor +x", 1);
    ASSERT_EQ(run_orvo({path}, {{key_alt_e}}), status_script_end);
    std::string message = "can't run no-such-editor Press any key";
    // The message names only the program, not its +x argument. It is centred on row 1: 38
    // characters start at column 40 - 19 = 21.
    EXPECT_EQ(screen_text(40 - static_cast<int>(message.size()) / 2, 1, message.size()), message)
        << screen_row(1);
    reset_all();
    ASSERT_EQ(run_orvo({path}, {{key_alt_e}, {key_enter}}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 2");
}

} // namespace
