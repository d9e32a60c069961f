/*
 * Runs DOS-style commands inside the test process and checks what they leave behind. Listings go
 * to standard output, so those tests move into a prepared directory and capture the stream around
 * the call. The screen commands write console cells instead, which are read back row by row along
 * with the cursor position. Changing directory affects the whole process, so each listing depends
 * on the chdir before it having succeeded.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "external/stand_ins.h"
#include "frame/dos.h"

namespace {

using commands_test = external_test;

// What "dir /w" writes in a new directory holding these files and subdirectories.
std::string wide_listing(const temp_dir& d, const std::vector<std::string>& names,
                         const std::vector<std::string>& dirs = {}) {
    std::string where = d.path + "/listing";
    mkdir(where.c_str(), 0755);
    for (const auto& name : names) d.file("listing/" + name, "");
    for (const auto& sub : dirs) mkdir((where + "/" + sub).c_str(), 0755);
    // The command names no path, so it lists whatever directory the process stands in.
    EXPECT_EQ(chdir(where.c_str()), 0);
    ::testing::internal::CaptureStdout();
    run_command("dir /w");
    return ::testing::internal::GetCapturedStdout();
}

struct listing_case {
    const char* what;
    std::vector<std::string> names;
    std::string expected;
};

class wide_listings : public commands_test, public ::testing::WithParamInterface<listing_case> {};

TEST_P(wide_listings, lay_names_out_down_then_across_within_eighty_columns) {
    EXPECT_EQ(wide_listing(dir, GetParam().names), GetParam().expected) << GetParam().what;
}

// The zero keeps bytewise order equal to numeric order, file09 before file10; that holds up to 99,
// since file100 would sort before file11.
std::vector<std::string> numbered_names(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back((i < 10 ? "file0" : "file") + std::to_string(i) + ".txt");
    return names;
}

// Numbers run down each column of five, so row 1 holds 1, 6, 11, 16, 21 and 26: row + col * 5.
std::string thirty_files() {
    std::string out;
    for (int row = 1; row <= 5; ++row) {
        for (int col = 0; col < 6; ++col) {
            int i = row + col * 5;
            out += (i < 10 ? "file0" : "file") + std::to_string(i) + ".txt";
            out += col < 5 ? "  " : "\n";
        }
    }
    return out;
}

// Counting two blanks after every name, the thirty 10-character names take 6 * 12 = 72 columns,
// while a seventh column would make 84. The long pairs mark the exact limit: 74 + 2 + 1 + 2 = 79
// still shares a line, and 80 does not.
INSTANTIATE_TEST_SUITE_P(
    directories, wide_listings,
    ::testing::Values(
        listing_case{
            "sorted bytewise, two blanks apart", {"ccc", "a", "bb", "B"}, "B  a  bb  ccc\n"},
        listing_case{"thirty names in six columns of five", numbered_names(30), thirty_files()},
        listing_case{"two names just fitting one line",
                     {std::string(74, 'x'), "y"},
                     std::string(74, 'x') + "  y\n"},
        listing_case{"two names one too long for one line",
                     {std::string(75, 'x'), "y"},
                     std::string(75, 'x') + "\ny\n"},
        listing_case{"hidden names left out", {".hidden", "shown"}, "shown\n"},
        listing_case{"control bytes shown as ?", {"a\x1b]0;t\x07", "b\xff"}, "a?]0;t?  b?\n"},
        listing_case{"an empty directory", {}, ""}));

TEST_F(commands_test, the_wide_listing_shows_directories_with_the_files) {
    EXPECT_EQ(wide_listing(dir, {"zz.txt"}, {"subdir"}), "subdir  zz.txt\n");
}

TEST_F(commands_test, the_usage_text_holds_the_listing_after_a_blank_line) {
    mkdir((dir.path + "/listing").c_str(), 0755);
    dir.file("listing/one.txt", "");
    dir.file("listing/two.txt", "");
    ASSERT_EQ(chdir((dir.path + "/listing").c_str()), 0);
    ::testing::internal::CaptureStdout();
    run_orvo({}, {});
    std::string out = ::testing::internal::GetCapturedStdout();
    // If the usage heading is absent, find gives npos and the whole output is compared.
    EXPECT_EQ(out.substr(0, out.find(" Usage\n")), "\none.txt  two.txt\n");
}

TEST_F(commands_test, cls_clears_the_whole_screen_and_echo_off_and_on_do_nothing) {
    con_window(1, 1, 80, 21);
    con_goto(5, 5);
    con_write("text");
    // The window now covers only rows 22 to 25, so cls must reach outside it to blank the text on
    // row 5.
    con_window(1, 22, 80, 25);
    con_write("status");
    run_command("echo off");
    run_command("echo on");
    EXPECT_EQ(screen_line(5), "    text");
    run_command("cls");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen_line(row), "") << row;
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 1);
}

TEST_F(commands_test, echo_dot_and_pause_write_at_the_cursor_and_pause_takes_one_key) {
    key_script({{key_f1}, {key_esc}});
    run_command("cls");
    run_command("echo.");
    run_command("pause");
    EXPECT_EQ(screen_line(1), "");
    EXPECT_EQ(screen_line(2), "Press any key to continue . . .");
    // Of the two scripted keys pause may take only the first; one left over shows it did not read
    // on.
    EXPECT_EQ(key_script_left(), 1u);
    EXPECT_EQ(con_where_y(), 3);
    EXPECT_EQ(con_where_x(), 1);
}

TEST_F(commands_test, the_current_directory_comes_back_by_chdir) {
    std::string deep = dir.path + "/" + std::string(200, 'd');
    mkdir(deep.c_str(), 0755);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string saved = dos_current_dir();
    EXPECT_EQ(saved, home + "/" + std::string(200, 'd'));
    // Moving away first makes the last check depend on dos_change_dir really going back.
    ASSERT_EQ(chdir("/"), 0);
    dos_change_dir(saved);
    EXPECT_EQ(current_dir(), saved);
}

} // namespace
