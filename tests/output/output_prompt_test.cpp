// The output prompt after M: F)ile with its name field, S)ame File, P)rinter, N)othing,
// the names that cannot be opened and the outputs that cannot be written.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "console/palette.h"
#include "output/output_support.h"

namespace {

using prompt_test = output_test;

const std::string prompt_text = "F)ile, P)rinter, S)ame File or N)othing";

std::string two_lines() {
    return "line 1 \r\nline 2 \r\n";
}

TEST_F(prompt_test, asks_on_the_status_rows_while_the_run_stays_marked) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_down).press(key_M).list),
              status_script_end);
    EXPECT_EQ(screen_text(22, 22, 39), prompt_text);
    EXPECT_EQ(screen_line(23), "");
    EXPECT_TRUE(row_has_attr(2, palette::marked));
    EXPECT_EQ(con.cursor_shape, 2);
    EXPECT_EQ(con_where_x(), 63);
    EXPECT_EQ(con_where_y(), 22);
}

TEST_F(prompt_test, file_asks_for_a_name_and_appends_the_run_to_it) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    dir.file("o.txt", "before\r\n");
    keys k;
    k.press(key_M).press(key_down).press(key_m).press(key_f);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(screen_text(31, 22, 18), "enter the filename");
    EXPECT_EQ(screen_attr(26, 23), palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(screen_attr(53, 23), palette::attr(palette::yellow, palette::light_grey));

    // k.type adds to the script already in k, so this run replays everything from the start and
    // then goes on into the name field. The first run ended before a name was entered, so o.txt
    // still holds just "before".
    reset_all();
    ASSERT_EQ(run_orvo({path}, k.type("o.txt").press(key_enter).list), status_script_end);
    EXPECT_EQ(read("o.txt"), "before\r\n" + std::string("line 1 \r\nline 2 \r\n"));
    EXPECT_EQ(vs.top_line, 3);
    EXPECT_EQ(screen_line(1), "line 3");
    EXPECT_EQ(vs.out_named, mode_on);
    EXPECT_STREQ(vs.out_name, "o.txt");
}

TEST_F(prompt_test, other_keys_are_ignored_and_an_extended_key_counts_by_its_scan_code) {
    storing_spooler();
    std::string path = dir.file("f.txt", numbered_lines(40));
    // x and q are no choice; Down arrow is read as 0 and then 'P' (its scan code 0x50).
    ASSERT_EQ(
        run_orvo({path},
                 keys().press(key_M).press(key_M).press(key_x).press(key_q).press(key_down).list),
        status_script_end);
    // One line, from a run that M opened and closed in place: x and q did not end the prompt, and
    // the scan code of Down chose the printer.
    EXPECT_EQ(read("printed"), "line 1 \r\n");
}

TEST_F(prompt_test, same_file_before_any_file_says_a_name_is_needed_and_asks_again) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    k.press(key_M).press(key_M).press(key_S);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(screen_text(17, 23, 47), "You must Enter a File Name First. Press any key");
    EXPECT_EQ(screen_line(22), "");

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_esc).list), status_script_end);
    EXPECT_EQ(screen_text(22, 22, 39), prompt_text);
    EXPECT_EQ(screen_line(23), "");

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_N).list), status_script_end);
    EXPECT_TRUE(row_has_attr(1, palette::text));
    EXPECT_EQ(vs.bottom_line, 21);
}

TEST_F(prompt_test, file_then_same_file_appends_both_runs) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    k.press(key_M).press(key_down).to_file("o.txt").press(key_M).press(key_down).press(key_M).press(
        key_S);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(screen_text(16, 23, 11), "Using File ");
    // The name is padded with blanks to 27 columns, 28 to 54, so column 54 carries the field's
    // colours though the name ends at column 32.
    EXPECT_EQ(screen_text(28, 23, 27), "o.txt" + std::string(22, ' '));
    EXPECT_EQ(screen_attr(54, 23), palette::attr(palette::yellow, palette::light_grey));
    EXPECT_EQ(screen_text(57, 23, 13), "Press any Key");

    reset_all();
    std::filesystem::remove(dir.path + "/o.txt");
    ASSERT_EQ(run_orvo({path}, k.press(key_esc).list), status_script_end);
    EXPECT_EQ(read("o.txt"), "line 1 \r\nline 2 \r\nline 3 \r\nline 4 \r\n");
    EXPECT_EQ(screen_line(1), "line 5");
}

TEST_F(prompt_test, file_with_the_name_kept_from_before_appends_again) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    k.press(key_M).to_file("o.txt").press(key_M).press(key_M).press(key_F).press(key_enter);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(read("o.txt"), two_lines());
}

TEST_F(prompt_test, esc_in_the_name_field_names_no_file) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    k.press(key_M).press(key_M).press(key_F).type("o.txt").press(key_esc);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    // Esc discards the typed o.txt and leaves a single blank as the name, hence three blanks in a
    // row in the message. The two checks after it make sure that neither name was created.
    EXPECT_EQ(screen_text(25, 23, 27), "can't open   Press any key ");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/ "));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/o.txt"));

    // Nothing is written; the page after the run follows as after a write.
    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_enter).list), status_script_end);
    EXPECT_EQ(screen_line(1), "line 2");
    EXPECT_EQ(vs.bottom_line, 22);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bin", "f.txt"}));
}

// One answer to the name field: name becomes the suffix of the test's name, typed is what is
// entered. The tests of the viewed file use it too, with the word ABSOLUTE as a mark that they
// replace.
struct unopenable_case {
    const char* name;
    std::string typed;
};

class unopenable : public prompt_test, public ::testing::WithParamInterface<unopenable_case> {};

TEST_P(unopenable, names_give_the_failed_open_message_and_write_nothing) {
    // The case "directory" needs sub to exist: without it, sub would be a name that can be created
    // and the open would succeed.
    mkdir((dir.path + "/sub").c_str(), 0755);
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    k.press(key_M).press(key_down).to_file(GetParam().typed);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_EQ(screen_line(23),
              std::string(24, ' ') + "can't open " + GetParam().typed + " Press any key");
    EXPECT_EQ(con.bells_total, 0);

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_x).press(key_M).press(key_M).press(key_S).list),
              status_script_end);
    EXPECT_EQ(screen_line(1), "line 3");
    // S)ame File shows the failed name and tries it again.
    EXPECT_EQ(screen_text(28, 23, GetParam().typed.size()), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(names, unopenable,
                         ::testing::Values(unopenable_case{"directory", "sub"},
                                           unopenable_case{"missing_directory", "none/o.txt"},
                                           unopenable_case{"blanks_only", "   "}),
                         [](const auto& p) { return std::string(p.param.name); });

// The viewed file is only ever read: a destination that is the viewed file, by whatever
// name or link, fails to open as any unopenable name does, and the file stays as it was.
class viewed_file_as_output : public prompt_test,
                              public ::testing::WithParamInterface<unopenable_case> {};

TEST_P(viewed_file_as_output, is_refused_and_left_unchanged) {
    mkdir((dir.path + "/sub").c_str(), 0755);
    std::string content = numbered_lines(40);
    dir.file("f.txt", content);
    ASSERT_EQ(symlink("f.txt", (dir.path + "/link.txt").c_str()), 0);
    // A hard link has a path of its own with nothing to resolve, so comparing names cannot show
    // that it is the viewed file.
    ASSERT_EQ(link((dir.path + "/f.txt").c_str(), (dir.path + "/hard.txt").c_str()), 0);
    // The absolute path depends on the temporary directory, which is known only at run time, so
    // the table holds a mark that is replaced here.
    std::string typed = GetParam().typed == "ABSOLUTE" ? dir.path + "/f.txt" : GetParam().typed;
    keys k;
    k.press(key_M).press(key_down).to_file(typed);
    ASSERT_EQ(run_orvo({"f.txt"}, k.list), status_script_end);
    EXPECT_EQ(screen_line(23), std::string(24, ' ') + "can't open " + typed + " Press any key");

    // S)ame File tries the name again, and fails again.
    reset_all();
    // x dismisses the first message, M M S chooses the kept name, and the last x answers "Press
    // any Key" so that the open is tried.
    ASSERT_EQ(run_orvo({"f.txt"},
                       k.press(key_x).press(key_M).press(key_M).press(key_S).press(key_x).list),
              status_script_end);
    EXPECT_EQ(screen_line(23), std::string(24, ' ') + "can't open " + typed + " Press any key");
    EXPECT_EQ(read("f.txt"), content);
}

INSTANTIATE_TEST_SUITE_P(names, viewed_file_as_output,
                         ::testing::Values(unopenable_case{"its_name", "f.txt"},
                                           unopenable_case{"dot_slash", "./f.txt"},
                                           unopenable_case{"another_path", "sub/../f.txt"},
                                           unopenable_case{"absolute", "ABSOLUTE"},
                                           unopenable_case{"symlink", "link.txt"},
                                           unopenable_case{"hard_link", "hard.txt"}),
                         [](const auto& p) { return std::string(p.param.name); });

// "lpt1" is the printer whatever file is viewed, even one named lpt1: the run goes to the
// spooler and the viewed file is not written.
TEST_F(prompt_test, a_viewed_file_named_lpt1_is_not_the_printer) {
    storing_spooler();
    std::string content = two_lines();
    dir.file("lpt1", content);
    ASSERT_EQ(run_orvo({"lpt1"}, keys().press(key_M).to_file("lpt1").list), status_script_end);
    // The text in lpt1 already ends in a blank and the output adds its own, so two blanks stand
    // before CR LF.
    EXPECT_EQ(read("printed"), "line 1  \r\n");
    EXPECT_EQ(read("lpt1"), content);
    reset_all();
    ASSERT_EQ(run_orvo({"lpt1"}, keys().press(key_M).press(key_M).press(key_P).list),
              status_script_end);
    EXPECT_EQ(read("lpt1"), content);
}

TEST_F(prompt_test, trailing_blanks_of_a_name_are_dropped) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_down).to_file("o.txt  ").list),
              status_script_end);
    EXPECT_EQ(read("o.txt"), two_lines());
}

TEST_F(prompt_test, a_write_that_fails_is_reported_on_row_1) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    keys k;
    // /dev/full can be opened, but writing to it fails as on a full device, so this reaches the
    // write failure and not the failed open.
    k.press(key_M).press(key_down).to_file("/dev/full");
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_TRUE(shows_alert("can't write /dev/full Press any key"));

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_esc).list), status_script_end);
    EXPECT_EQ(screen_line(1), "line 3");
    EXPECT_TRUE(row_has_attr(1, palette::text));
    EXPECT_EQ(vs.bottom_line, 23);
}

TEST_F(prompt_test, printer_receives_the_run_through_lp_or_else_lpr) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    for (const char* name : {"lp", "lpr"}) {
        SCOPED_TRACE(name);
        // bin is emptied so that just one of the two commands is on PATH, and printed is removed
        // so that what lp stored cannot pass for the output of lpr.
        std::filesystem::remove_all(bin);
        std::filesystem::create_directory(bin);
        std::filesystem::remove(dir.path + "/printed");
        storing_spooler(name);
        reset_all();
        ASSERT_EQ(
            run_orvo({path}, keys().press(key_M).press(key_down).press(key_M).press(key_P).list),
            status_script_end);
        EXPECT_EQ(read("printed"), two_lines());
        EXPECT_EQ(screen_line(1), "line 3");
    }
}

TEST_F(prompt_test, printer_without_a_spooler_is_a_failed_open_of_lpt1) {
    std::string path = dir.file("f.txt", numbered_lines(40));
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_M).press(key_P).list),
              status_script_end);
    EXPECT_EQ(screen_text(25, 23, 29), "can't open lpt1 Press any key");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/lpt1"));
}

TEST_F(prompt_test, a_spooler_that_fails_is_a_failed_write) {
    // The script takes its whole input before it exits with 3, so no write to the pipe fails; the
    // exit status alone tells of the failure.
    spooler("/bin/cat > /dev/null; exit 3");
    std::string path = dir.file("f.txt", numbered_lines(40));
    ASSERT_EQ(run_orvo({path}, keys().press(key_M).press(key_M).press(key_P).list),
              status_script_end);
    EXPECT_TRUE(shows_alert("can't write lpt1 Press any key"));
}

TEST_F(prompt_test, the_name_typed_in_one_file_is_the_same_file_in_the_next) {
    dir.file("a.txt", numbered_lines(5));
    dir.file("b.txt", "other\r\n");
    keys k;
    // Esc leaves a.txt and opens b.txt, where S)ame File still knows o.out. That name does not
    // match *.txt, so the output is not itself among the files to view.
    k.press(key_M).to_file("o.out").press(key_esc).press(key_M).press(key_M).press(key_S).press(
        key_enter);
    ASSERT_EQ(run_orvo({"*.txt"}, k.list), status_script_end);
    EXPECT_EQ(read("o.out"), "line 1 \r\nother \r\n");
}

} // namespace
