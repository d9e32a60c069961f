#include <fstream>
#include <string>
#include <vector>

#include "console/palette.h"
#include "external/stand_ins.h"

namespace {

using shell_test = external_test;

std::string status_top(uint16_t top) {
    return "T " + std::to_string(top);
}

// Looks anywhere in row 23, so the text needs its field letter, and a closing blank where a longer
// number must not match, as in " H 0 ".
bool status_shows(const std::string& text) {
    return screen_row(23).find(text) != std::string::npos;
}

struct page_case {
    int bottom_before;
    uint16_t top_after;
};

class shell_pages : public shell_test, public ::testing::WithParamInterface<page_case> {};

TEST_P(shell_pages, come_back_at_the_page_shown_or_at_line_two_on_the_first_pages) {
    std::string path = dir.file("f.txt", numbered_lines(300));
    auto keys = to_bottom(GetParam().bottom_before);
    keys.push_back({key_alt_d});
    ASSERT_EQ(run_orvo({path}, keys), status_script_end);
    ASSERT_TRUE(args_of("shell")) << "the shell did not run";
    uint16_t top = GetParam().top_after;
    EXPECT_EQ(vs.top_line, top);
    EXPECT_EQ(vs.bottom_line, top + 20);
    EXPECT_EQ(screen_line(1), "line " + std::to_string(top));
    EXPECT_EQ(screen_line(21), "line " + std::to_string(top + 20));
    EXPECT_TRUE(status_shows(status_top(top))) << screen_row(23);
    // The file position left after the redraw must be the one the index holds under the bottom
    // line's number.
    EXPECT_EQ(vs.line_index.dense[top + 20], static_cast<int32_t>(vs.file_pos));
}

// Bottoms 42 and 120 had tops 22 and 100, which come back unchanged. Bottoms 21 and 41 had tops 1
// and 21, and both come back at 2, so 41 and 42 are the two sides of the limit.
INSTANTIATE_TEST_SUITE_P(bottom_lines, shell_pages,
                         ::testing::Values(page_case{21, 2}, page_case{41, 2}, page_case{42, 22},
                                           page_case{120, 100}));

TEST_F(shell_test, keys_go_on_from_the_page_and_the_old_sideways_offset) {
    std::string path = dir.file("f.txt", numbered_lines(300));
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_right}, {key_alt_d}}), status_script_end);
    // The stored offset stays 5 while the page is drawn from column 1 and the status row says 0.
    EXPECT_EQ(vs.h_offset, 5);
    EXPECT_TRUE(status_shows(" H 0 ")) << screen_row(23);
    EXPECT_EQ(screen_line(1), "line 22"); // drawn from column 1

    reset_all();
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_right}, {key_alt_d}, {key_right}, {key_pgdn}}),
              status_script_end);
    // The second Right adds 5 to the 5 that was kept; a cleared offset would end at 5.
    EXPECT_EQ(vs.h_offset, 10);
    EXPECT_EQ(vs.top_line, 43);
}

TEST_F(shell_test, a_file_made_shorter_is_read_to_its_end_and_the_screen_left_as_it_is) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    stand_in_shell("printf 'one\\ntwo\\nthree\\n' > f.txt");
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_pgdn}, {key_alt_d}}), status_script_end);
    EXPECT_EQ(vs.bottom_line, 3); // the lines read again
    EXPECT_EQ(vs.last_line, 0);   // the file changed: its last line is not known yet
    // This is still the notice written for the shell, at column 25 with a blank on each side: no
    // page was drawn over it.
    EXPECT_EQ(screen_text(25, 12, 33), " Type \"Exit\" to return to \"ORVO\" ");
    EXPECT_EQ(screen_text(22, 23, 12), std::string(12, ' ')) << screen_row(23);
}

TEST_F(shell_test, the_shell_gets_the_screen_with_the_way_back_in_normal_mode) {
    std::string path = dir.file("f.txt", numbered_lines(30));
    std::string row12;
    uint8_t attr = 0;
    int shape = -1;
    // Starts as true, and shape as -1, so the checks fail if the hook never runs.
    bool ran_before_suspend = true;
    watch.on_suspend = [&] {
        row12 = screen_line(12);
        attr = screen_attr(25, 12);
        shape = con.cursor_shape;
        ran_before_suspend = args_of("shell").has_value();
    };
    run_watched({path}, {key_alt_d});
    EXPECT_EQ(row12, std::string(24, ' ') + " Type \"Exit\" to return to \"ORVO\"");
    EXPECT_EQ(attr, palette::plain);
    EXPECT_EQ(shape, 2);
    EXPECT_FALSE(ran_before_suspend);
    EXPECT_EQ(watch.suspends, 1);
    EXPECT_EQ(watch.resumes, 1);
    // An empty list means the shell ran without arguments; had it not run, args_of would give
    // nothing and the comparison would fail.
    EXPECT_EQ(args_of("shell"), std::vector<std::string>{});
    EXPECT_EQ(con.cursor_shape, 0);
}

TEST_F(shell_test, the_directory_is_put_back_and_a_relative_path_opens_again) {
    mkdir((dir.path + "/sub").c_str(), 0755);
    dir.file("sub/f.txt", numbered_lines(60));
    // This cd moves only the shell's own process; the hook below moves the viewer's. The script
    // writes shell.cwd before its body, so that file holds the directory the shell started in.
    stand_in_shell("cd /");
    // Something in the viewer itself moves the process while the shell runs.
    watch.on_resume = [] { ASSERT_EQ(chdir("/"), 0); };
    ASSERT_EQ(run_watched({"sub/f.txt"}, {key_pgdn, key_alt_d}), status_script_end);
    EXPECT_EQ(current_dir(), home);
    EXPECT_EQ(read("shell.cwd"), home + "\n");
    EXPECT_EQ(vs.file_kind, kind_text);
    // The relative path leads to the file only from home, so the directory has to be put back
    // before the file is opened again.
    EXPECT_EQ(screen_line(1), "line 22");
}

struct shell_choice {
    const char* comspec; // COMSPEC: a stand-in's name, "" for an empty value, or unset
    const char* shell;   // SHELL: a stand-in's name
    const char* ran;     // the stand-in that ran, "" when none could be started
};

class shell_choices : public shell_test, public ::testing::WithParamInterface<shell_choice> {
  protected:
    // An empty name gives an empty value, not the path of the bin directory. A name with no script
    // behind it, such as "missing", gives a path that cannot be started.
    std::string stand_in(const char* name) { return *name ? bin + "/" + name : ""; }
};

TEST_P(shell_choices, comspec_comes_before_shell_and_one_that_cannot_start_is_passed_over) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    // Written in every case, so a missing comspec.args means that COMSPEC did not choose it, not
    // that there was nothing to run.
    script(bin + "/comspec", "comspec", "");
    if (GetParam().comspec) setenv("COMSPEC", stand_in(GetParam().comspec).c_str(), 1);
    setenv("SHELL", stand_in(GetParam().shell).c_str(), 1);
    std::string ran = GetParam().ran;
    std::vector<script_key> keys{{key_pgdn}, {key_alt_d}};
    if (ran.empty()) keys.push_back({key_enter}); // the key the "can't run" alert waits for
    ASSERT_EQ(run_orvo({path}, keys), status_script_end);
    EXPECT_EQ(args_of("comspec").has_value(), ran == "comspec");
    EXPECT_EQ(args_of("shell").has_value(), ran == "shell");
    EXPECT_EQ(screen_line(1), "line 22"); // the viewer goes on either way
}

INSTANTIATE_TEST_SUITE_P(environments, shell_choices,
                         ::testing::Values(shell_choice{"comspec", "shell", "comspec"},
                                           shell_choice{nullptr, "shell", "shell"},
                                           shell_choice{"", "shell", "shell"},
                                           shell_choice{nullptr, "missing", ""}));

// A shell that cannot be started is reported on row 1, and a key brings the page back.
enum class unstartable { missing, directory, not_executable, only_in_current_dir };
struct unstartable_shell {
    const char* what;
    unstartable kind;
};

class shell_not_started : public shell_test,
                          public ::testing::WithParamInterface<unstartable_shell> {
  protected:
    // Sets SHELL to a shell of the kind that cannot start; returns it as the message names it.
    std::string prepare(unstartable kind) {
        std::string shell;
        switch (kind) {
        case unstartable::missing:
            shell = "/nonexistent/sh";
            break;
        case unstartable::directory:
            shell = dir.path;
            break;
        case unstartable::not_executable:
            shell = dir.path + "/noexec.sh";
            // Created without execute permission, and no chmod follows as it does in script.
            std::ofstream(shell) << "#!/bin/sh\n";
            break;
        case unstartable::only_in_current_dir:
            // A name without a slash is looked for in PATH's absolute directories only,
            // never in the current directory that an empty PATH entry names.
            shell = "sh";
            script(dir.path + "/sh", "shell", "");
            // The leading colon makes the empty entry. The new value also drops /usr/bin and /bin,
            // so the system's own sh cannot be found there instead.
            setenv("PATH", (":" + bin).c_str(), 1);
            break;
        }
        setenv("SHELL", shell.c_str(), 1);
        return shell;
    }
};

TEST_P(shell_not_started, is_reported_with_a_beep_and_the_page_comes_back_after_a_key) {
    std::string path = dir.file("f.txt", numbered_lines(60));
    std::string shell = prepare(GetParam().kind);
    // The keys run out while the alert waits, so it is still on screen for the check.
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_alt_d}}), status_script_end);
    EXPECT_TRUE(shows_alert("can't run " + shell + " Press any key"));
    EXPECT_FALSE(args_of("shell"));

    reset_all();
    ASSERT_EQ(run_orvo({path}, {{key_pgdn}, {key_alt_d}, {key_enter}, {key_down}}),
              status_script_end);
    EXPECT_EQ(screen_line(1), "line 23");
    EXPECT_EQ(vs.top_line, 23);
}

INSTANTIATE_TEST_SUITE_P(shells, shell_not_started,
                         ::testing::Values(unstartable_shell{"missing", unstartable::missing},
                                           unstartable_shell{"a_directory", unstartable::directory},
                                           unstartable_shell{"not_executable",
                                                             unstartable::not_executable},
                                           unstartable_shell{"only_in_the_current_directory",
                                                             unstartable::only_in_current_dir}),
                         [](const auto& p) { return std::string(p.param.what); });

// The file goes away in the shell; the viewer reports it and closes it.
class shell_file_gone : public shell_test, public ::testing::WithParamInterface<const char*> {
  protected:
    void view_list(const std::vector<script_key>& keys) {
        dir.file("a.txt", numbered_lines(60));
        dir.file("b.txt", "b line 1\r\nb line 2\r\n");
        stand_in_shell(GetParam());
        // Stored for the tests to check, because a failed ASSERT_EQ in this helper would leave
        // only the helper.
        status = run_orvo({"*.txt"}, keys);
    }
    int status = 0;
};

TEST_P(shell_file_gone, is_reported_as_unreadable_and_waits_for_a_key) {
    view_list({{key_pgdn}, {key_alt_d}});
    ASSERT_EQ(status, status_script_end);
    EXPECT_EQ(screen_line(12), std::string(32, ' ') + "Can't read A.TXT");
    EXPECT_EQ(screen_text(33, 12, 17), "Can't read A.TXT ");
    EXPECT_EQ(screen_line(13), std::string(32, ' ') + "Press any key");
    EXPECT_EQ(con.bells_total, 1);
    // The file is already closed while the message waits for its key.
    EXPECT_EQ(vs.view_fp, nullptr);
    EXPECT_EQ(vs.file_kind, kind_none);
}

TEST_P(shell_file_gone, is_closed_and_the_next_file_of_the_list_follows) {
    view_list({{key_pgdn}, {key_alt_d}, {key_enter}});
    ASSERT_EQ(status, status_script_end);
    EXPECT_EQ(vs.file_kind, kind_text);
    EXPECT_EQ(vs.full_path, "b.txt");
    EXPECT_EQ(screen_line(1), "b line 1");
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(vs.top_line, 1);
}

// In the last case the path still exists, but as a directory, and is treated like a removed or
// renamed file.
INSTANTIATE_TEST_SUITE_P(ways_to_go, shell_file_gone,
                         ::testing::Values("rm a.txt", "mv a.txt c.txt", "rm a.txt; mkdir a.txt"));

} // namespace
