// Opening a file, the report of a file that cannot be read, the two ways of closing (a
// quit key and F10), and -F's printing of an input that fits the first page.
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "console/palette.h"
#include "frame/dos.h"
#include "program/program.h"
#include "support/in_dir.h"
#include "support/stdin_pipe.h"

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
    EXPECT_EQ(vs.line_index.dense.size(), dense_entries);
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
    // The bytes \a, \n, \r and \b each read back as a blank, and ESC stays as a character in its
    // cell. The width is 11 + 9 + 2 = 22, which cuts the name after the bracket.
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
    EXPECT_TRUE(vs.line_index.dense.empty());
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
    EXPECT_TRUE(vs.line_index.dense.empty());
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

// --- -F: an input that fits the first page is printed --------------------------------

// Runs orvo_main as `orvo args...` with the keys; returns its status, with what it wrote
// on standard output in out.
int run_printing(const std::vector<std::string>& args, const std::vector<script_key>& keys,
                 std::string& out) {
    testing::internal::CaptureStdout();
    int status = run_orvo(args, keys);
    out = testing::internal::GetCapturedStdout();
    return status;
}

struct one_screen_case {
    const char* name;
    std::string content;
    std::string printed; // what standard output gets when it fits
    bool viewed;         // it does not fit: the viewer shows it and waits for a key
};

void PrintTo(const one_screen_case& c, std::ostream* os) {
    *os << c.name;
}

class one_screen_test : public view_file_test,
                        public ::testing::WithParamInterface<one_screen_case> {};

// It fits when it ends within 21 lines of which none shows more than 79 columns; what is
// written is what the page's rows show, each glyph in UTF-8 (the locale's), the blanks
// that end a row left out. Nothing is printed of an input that does not fit.
TEST_P(one_screen_test, prints_what_fits_the_first_page_and_views_the_rest) {
    scoped_locale utf8("C.UTF-8");
    const one_screen_case& c = GetParam();
    dir.file("f", c.content);
    std::string out;
    int status = run_printing({"-F", "f"}, {}, out);
    if (c.viewed) {
        EXPECT_EQ(status, status_script_end); // the command loop waited for a key
        EXPECT_EQ(out, "");
        EXPECT_EQ(screen_line(24).find("Orvo by Kirrowenna") != std::string::npos, true);
    } else {
        EXPECT_EQ(status, 0); // no key read
        EXPECT_EQ(out, c.printed);
        EXPECT_EQ(vs.view_fp, nullptr);
        EXPECT_TRUE(vs.line_buf.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    inputs, one_screen_test,
    ::testing::Values(
        one_screen_case{"two_lines", "a\nb\n", "a\nb\n", false},
        one_screen_case{"empty", "", "", false},
        one_screen_case{"twenty_one_lines", numbered_lines(21, "\n"), numbered_lines(21, "\n"),
                        false},
        one_screen_case{"the_last_without_its_line_end", numbered_lines(20) + "line 21",
                        numbered_lines(21, "\n"), false},
        one_screen_case{"empty_lines_at_the_end", "a\n\n\n", "a\n\n\n", false},
        one_screen_case{"twenty_two_lines", numbered_lines(22, "\n"), "", true},
        one_screen_case{"79_columns", std::string(79, 'x') + "\n", std::string(79, 'x') + "\n",
                        false},
        one_screen_case{"80_columns", std::string(80, 'x') + "\n", "", true},
        one_screen_case{"blanks_past_column_79", std::string(79, 'x') + "    \r\n",
                        std::string(79, 'x') + "\n", false},
        one_screen_case{"a_tab_to_column_81", std::string(72, 'x') + "\tyz\n", "", true},
        one_screen_case{"tabs_expanded", "a\tb\r\n", "a       b\n", false},
        // ESC and ^A are glyphs, BEL a blank, as on the page: nothing reaches the terminal
        // that it could act on.
        one_screen_case{"control_bytes_as_glyphs", "\x1b[2J\x01\a\n", "\u2190[2J\u263a\n", false},
        // A binary file's lines end at CR; its bytes are code page 437 glyphs.
        one_screen_case{"binary", "\x90\x91\r\nxyz", "\u00c9\u00e6\nxyz\n", false}),
    [](const ::testing::TestParamInfo<one_screen_case>& i) { return std::string(i.param.name); });

// A file to follow is viewed even when it fits: its end is still to come.
TEST_F(view_file_test, one_screen_gives_way_to_follow) {
    dir.file("f", "one line\n");
    std::string out;
    EXPECT_EQ(run_printing({"-F", "--follow", "f"}, {{key_q, at_input_wait}}, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(key_script_left(), 0u); // q stopped following, then quit
}

// Outside a UTF-8 locale each glyph is written as the ASCII stand-in the screen shows.
TEST_F(view_file_test, one_screen_writes_ascii_stand_ins_outside_utf8) {
    scoped_locale plain("C");
    dir.file("f", "caf\x82 \x01\n");
    std::string out;
    EXPECT_EQ(run_printing({"-F", "f"}, {}, out), 0);
    ASSERT_EQ(out.size(), 7u) << out;
    for (char c : out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << out;
    EXPECT_EQ(out.substr(0, 3), "caf");
}

// With --utf8 the columns are characters: 79 two-byte letters fit.
TEST_F(view_file_test, one_screen_counts_characters_with_utf8) {
    scoped_locale utf8("C.UTF-8");
    std::string line;
    for (int i = 0; i < 79; ++i) line += "\u00e9";
    dir.file("f", line + "\n");
    std::string out;
    EXPECT_EQ(run_printing({"-F", "--utf8", "f"}, {}, out), 0);
    EXPECT_EQ(out, line + "\n");
    dir.file("g", line + "e\n");
    EXPECT_EQ(run_printing({"-F", "--utf8", "g"}, {}, out), status_script_end);
    EXPECT_EQ(out, "");
}

// Spooled input is waited for until it ends (or more than a page has come). A key that
// ends the wait (in-process only: the terminal, not yet taken, gives none) leaves the
// question open, and the input is viewed.
TEST_F(view_file_test, one_screen_waits_for_the_end_of_spooled_input) {
    auto slow_two_lines = [](int fd) {
        usleep(100 * 1000);
        return write(fd, "x\ny\n", 4) == 4 ? 0 : 1;
    };
    std::string out;
    {
        stdin_pipe in;
        in.produce(slow_two_lines);
        EXPECT_EQ(run_printing({"-F"}, {{key_esc}}, out), 0);
        EXPECT_EQ(out, "x\ny\n");
        EXPECT_EQ(key_script_left(), 1u);
    }
    reset_all();
    stdin_pipe in;
    in.produce(slow_two_lines);
    EXPECT_EQ(run_printing({"-F"}, {{key_down, at_input_wait}}, out), status_script_end);
    EXPECT_EQ(out, "");
    EXPECT_NE(screen_line(22).find("[STDIN]"), std::string::npos);
}

// -F has its say only for one file: several are viewed in turn as without it. A file that
// cannot be read is said on standard error alone, with no screen and no key.
TEST_F(view_file_test, one_screen_is_for_one_file_and_reports_what_cannot_be_read) {
    dir.file("a.txt", "a\n");
    dir.file("b.txt", "b\n");
    std::string out;
    EXPECT_EQ(run_printing({"-F", "a.txt", "b.txt"}, {{key_esc}}, out), status_script_end);
    EXPECT_EQ(out, "");
    EXPECT_EQ(vs.full_path, "b.txt");
    reset_all(); // b.txt is still open where the script ended
    EXPECT_EQ(run_printing({"-F", "*.txt"}, {{key_esc}}, out), status_script_end);
    EXPECT_EQ(out, "");

    reset_all();
    take_reports();
    EXPECT_EQ(run_printing({"-F", "missing.txt"}, {}, out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(take_reports(),
              std::vector<std::string>{"orvo: missing.txt: No such file or directory"});
    EXPECT_EQ(con.bells_total, 0);
    EXPECT_TRUE(rows_plain(1, 25));
}

// ORVO's -F gives way to --no-quit-if-one-screen on the command line.
TEST_F(view_file_test, no_quit_if_one_screen_views_a_short_file) {
    scoped_env orvo({{"ORVO", "-F"}});
    dir.file("a.txt", "a\n");
    std::string out;
    EXPECT_EQ(run_printing({"a.txt"}, {}, out), 0);
    EXPECT_EQ(out, "a\n");
    EXPECT_EQ(run_printing({"--no-quit-if-one-screen", "a.txt"}, {}, out), status_script_end);
    EXPECT_EQ(out, "");
    EXPECT_EQ(screen_line(1), "a");
}

} // namespace
