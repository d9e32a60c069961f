// Opening a file, the report of a file that cannot be read, and the two ways of closing:
// a quit key and F10.
#include <sys/stat.h>
#include <unistd.h>

#include "console/palette.h"
#include "frame/dos.h"
#include "program/program.h"
#include "support/in_dir.h"

namespace {

// Every cell from row `from` to row `to` is a blank in light grey on black.
bool rows_plain(int from, int to) {
    for (int y = from; y <= to; ++y)
        for (int x = 1; x <= con_cols; ++x)
            if (con.cells[y - 1][x - 1] != con_cell{' ', palette::plain}) return false;
    return true;
}

class view_file_test : public in_dir_test {};

TEST_F(view_file_test, opening_sets_up_the_file) {
    dir.file("notes.txt", numbered_lines(30));
    EXPECT_EQ(run_orvo({"notes.txt"}, {}), status_script_end);
    EXPECT_EQ(vs.full_path, "notes.txt");
    EXPECT_EQ(vs.show_name, "NOTES.TXT");
    EXPECT_EQ(vs.file_kind, kind_text);
    EXPECT_EQ(vs.line_index.size(), line_index_entries);
    EXPECT_EQ(vs.line_buf.size(), line_buf_size);
    EXPECT_EQ(vs.show_buf.size(), show_buf_size);
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(vs.ruler_row, 10);
    EXPECT_EQ(con.cursor_shape, 0);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(vs.date_text.rfind("File Date: ", 0), 0u);
}

// The screen says so as ever; standard error says why once the terminal is back, and the
// exit status is 1. (A FIFO is read as it arrives: see the spooled input's tests.)
TEST_F(view_file_test, a_name_that_cannot_be_read_is_reported) {
    std::filesystem::create_directory("adir");
    const std::pair<std::string, std::string> cases[] = {
        {"missing.txt", "No such file or directory"},
        {"adir", "Is a directory"},
        {"/dev/zero", "Not a regular file"},
        {"/dev/null", "Not a regular file"}};
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        reset_all();
        EXPECT_EQ(run_orvo({name}, {}), status_script_end);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(c));
        EXPECT_EQ(screen_text(33, 12, 12 + upper.size()), "Can't read " + upper + " ");
        EXPECT_EQ(screen_text(33, 13, 14), "Press any key ");
        EXPECT_EQ(con.bells_total, 1);
        EXPECT_EQ(vs.file_kind, kind_none);
        EXPECT_EQ(vs.full_path, "");

        reset_all();
        take_reports();
        EXPECT_EQ(run_orvo({name}, {{key_x}}), 1);
        EXPECT_EQ(take_reports(), std::vector<std::string>{"orvo: " + name + ": " + reason});
        EXPECT_TRUE(rows_plain(1, 25));
        EXPECT_TRUE(vs.line_buf.empty());
        EXPECT_TRUE(vs.show_buf.empty());
    }
}

// A file whose reads fail (the first page of /proc/self/mem is never mapped) is not an
// empty file: the message field says so on every page that meets it, and standard error
// says why, once however often the reads failed; the exit status is 1, after q or F10.
TEST_F(view_file_test, a_read_error_is_shown_and_reported) {
    if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem here";
    EXPECT_EQ(run_orvo({"/proc/self/mem"}, {}), status_script_end);
    EXPECT_EQ(status_message(), "(*READ ERROR*)");
    EXPECT_EQ(screen_line(1), "");
    for (uint16_t quit : {key_q, key_f10}) {
        SCOPED_TRACE(quit);
        reset_all();
        take_reports();
        dir.file("after.txt", "after\n");
        static std::vector<std::string> messages;
        messages.clear();
        key_script_command_watch([] { messages.push_back(status_message()); });
        const int status = run_orvo({"/proc/self/mem", "after.txt"},
                                    {{key_end}, {key_down}, {key_home}, {quit}, {key_q}});
        key_script_command_watch(nullptr);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(take_reports(),
                  std::vector<std::string>{"orvo: /proc/self/mem: Input/output error"});
        ASSERT_GE(messages.size(), 4u); // after the first page, End, Down and Home
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(messages[i], "(*READ ERROR*)") << i;
    }
}

TEST_F(view_file_test, control_bytes_of_a_name_that_cannot_be_read_do_not_act) {
    EXPECT_EQ(run_orvo({"a\ab\nc\rd\be\x1b[31m"}, {}), status_script_end);
    EXPECT_EQ(screen_text(33, 12, 22), "Can't read A B C D E\x1b[");
    EXPECT_EQ(con.bells_total, 1); // only the beep of the message
}

TEST_F(view_file_test, quit_key_clears_the_screen_and_resets_the_file_fields) {
    dir.file("notes.txt", numbered_lines(30));
    EXPECT_EQ(run_orvo({"notes.txt"}, {{key_right}, {key_pgdn}, {key_q}}), 0);
    EXPECT_TRUE(rows_plain(1, 25));
    EXPECT_EQ(con.cursor_shape, 2);
    EXPECT_EQ(vs.view_fp, nullptr);
    EXPECT_EQ(vs.file_kind, kind_none);
    EXPECT_EQ(vs.last_line, 0);
    EXPECT_EQ(vs.bottom_line, 0);
    EXPECT_EQ(vs.file_pos, 0);
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(vs.end_scroll, 0);
    EXPECT_TRUE(vs.line_index.empty());
    EXPECT_TRUE(vs.line_buf.empty());
    EXPECT_TRUE(vs.show_buf.empty());
}

TEST_F(view_file_test, f10_keeps_the_page_and_clears_the_status_rows) {
    dir.file("notes.txt", numbered_lines(30, "\t|\r\n"));
    run_orvo({"notes.txt"}, {{key_right}});
    std::vector<con_cell> page(&con.cells[0][0], &con.cells[21][0]);

    reset_all();
    EXPECT_EQ(run_orvo({"notes.txt"}, {{key_right}, {key_f10}}), 0);
    EXPECT_EQ(std::vector<con_cell>(&con.cells[0][0], &con.cells[21][0]), page);
    EXPECT_TRUE(rows_plain(22, 25));
    EXPECT_EQ(con.cur_x, 1);
    EXPECT_EQ(con.cur_y, 25);
    EXPECT_EQ(con.cursor_shape, 2);
    EXPECT_EQ(vs.view_fp, nullptr);
    EXPECT_EQ(vs.file_kind, kind_none);
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_TRUE(vs.line_index.empty());
}

TEST_F(view_file_test, second_file_of_a_list_keeps_the_modes) {
    dir.file("a.txt", numbered_lines(30));
    dir.file("b.txt", "b first\tline\r\n" + numbered_lines(30));
    std::vector<script_key> keys = {{key_right}, {key_W}, {key_alt_r}, {key_ctrl_t}, {key_esc}};
    EXPECT_EQ(run_orvo({"*.txt"}, keys), status_script_end);
    EXPECT_EQ(vs.full_path, "b.txt");
    EXPECT_EQ(vs.wrap_on, mode_on);
    EXPECT_EQ(vs.ruler_on, mode_on);
    EXPECT_EQ(vs.tabs_raw, mode_on);
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(vs.last_line, 0);
    EXPECT_EQ(vs.ruler_row, 10);
    EXPECT_EQ(screen_text(1, 1, 1), "\xC0"); // the first page shows the ruler on row 1
    EXPECT_EQ(screen_line(2), "line 1");
}

TEST_F(view_file_test, second_file_starts_afresh_on_its_first_page) {
    dir.file("a.txt", numbered_lines(30));
    dir.file("b.txt", "b first\r\n");
    EXPECT_EQ(run_orvo({"*.txt"}, {{key_right}, {key_esc}}), status_script_end);
    EXPECT_EQ(vs.full_path, "b.txt");
    EXPECT_EQ(vs.h_offset, 0);
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(vs.last_line, 1);
    EXPECT_EQ(screen_line(1), "b first");
}

} // namespace
