// Printing the whole file with P through a stand-in print spooler: what it receives, the
// stop at a key, the first page afterwards, and a spooler that is missing or fails.
#include <string>

#include "output/output_support.h"

namespace {

using print_test = output_test;

// Two lines of 16 blanks end every print, each CR CR LF through the text-mode stream.
const std::string trailer = std::string(16, ' ') + "\r\r\n" + std::string(16, ' ') + "\r\r\n";

struct print_case {
    const char* name;
    std::string content;
    // What the spooler should receive ahead of the trailer, which the test adds itself.
    std::string printed;
};

class printed_bytes : public print_test, public ::testing::WithParamInterface<print_case> {};

// A CR goes in before each LF and nothing else is changed, so a line stored with CR LF arrives as
// CR CR LF. An unfinished last line gets no end of its own, and an empty file prints just the
// trailer.
TEST_P(printed_bytes, are_the_file_as_stored_with_lf_as_cr_lf_and_the_trailer) {
    storing_spooler();
    std::string path = dir.file("f.txt", GetParam().content);
    ASSERT_EQ(run_orvo({path}, keys().press(key_P).list), status_script_end);
    EXPECT_EQ(read("printed"), GetParam().printed + trailer);
}

// A NUL at the start of a line ends the printing, so "b" and "c" are dropped there, while a NUL
// inside a line passes through. Those strings need explicit lengths, or they would stop at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    files, printed_bytes,
    ::testing::Values(print_case{"cr_lf_line", "abc\r\n", "abc\r\r\n"},
                      print_case{"lf_lines_and_no_last_end", "a\n\tb\nc", "a\r\n\tb\r\nc"},
                      print_case{"empty_file", "", ""},
                      print_case{"nul_begins_a_line", std::string("a\n\0b\nc\n", 7), "a\r\n"},
                      print_case{"nul_inside_a_line", std::string("a\0b\nc\n", 6),
                                 std::string("a\0b\r\nc\r\n", 8)},
                      print_case{"line_longer_than_a_read", std::string(600, 'x') + "\n",
                                 std::string(600, 'x') + "\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// The byte 0x80 makes the file binary, and P then does nothing, without a bell. The read yields no
// value because the spooler never created "printed".
TEST_F(print_test, a_binary_file_is_not_printed) {
    storing_spooler();
    std::string path = dir.file("f.bin", "AB\x80\r\nCD\r\n");
    ASSERT_EQ(run_orvo({path}, keys().press(key_pgdn).press(key_P).list), status_script_end);
    EXPECT_FALSE(read("printed"));
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(print_test, a_large_file_arrives_whole) {
    storing_spooler();
    std::string content = numbered_lines(40000);
    std::string path = dir.file("f.txt", content);
    ASSERT_EQ(run_orvo({path}, keys().press(key_p).list), status_script_end);
    std::string expected;
    for (char c : content) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(read("printed"), expected + trailer);
    EXPECT_EQ(con.bells_total, 0);
}

TEST_F(print_test, a_key_stops_printing_and_is_then_a_command) {
    storing_spooler();
    std::string path = dir.file("f.txt", numbered_lines(100, "\n"));
    ASSERT_EQ(run_orvo({path}, keys().press(key_P).during_read(key_down, 3).list),
              status_script_end);
    EXPECT_EQ(read("printed"), "line 1\r\nline 2\r\nline 3\r\n" + trailer);
    EXPECT_EQ(vs.top_line, 2);
}

TEST_F(print_test, afterwards_the_first_page_is_shown_from_column_1) {
    storing_spooler();
    std::string path = dir.file("f.txt", numbered_lines(100));
    ASSERT_EQ(run_orvo({path}, keys().press(key_pgdn).press(key_right).press(key_P).list),
              status_script_end);
    EXPECT_EQ(vs.top_line, 1);
    EXPECT_EQ(vs.bottom_line, 21);
    // The stored offset is still 5 after the Right key, while the page is drawn from column 1 and
    // the status row shows H 0.
    EXPECT_EQ(vs.h_offset, 5);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_NE(screen_row(23).find(" H 0 "), std::string::npos) << screen_row(23);
    EXPECT_TRUE(row_has_attr(1, palette::text));
}

TEST_F(print_test, without_lp_or_lpr_says_the_printer_cannot_be_opened) {
    std::string path = dir.file("f.txt", numbered_lines(100));
    keys k;
    k.press(key_pgdn).press(key_P);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_TRUE(shows_alert("can't open lpt1 Press any key"));

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_x).list), status_script_end);
    EXPECT_EQ(vs.bottom_line, 21);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_TRUE(row_has_attr(1, palette::text));
}

struct failing_case {
    const char* name;
    std::string spooler;
    // Length of the viewed file, which decides whether the output can outgrow the pipe to the
    // spooler.
    int lines;
};

class failing_spooler : public print_test, public ::testing::WithParamInterface<failing_case> {};

// Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process. The
// viewer has to survive that, show the message and return to the first page.
TEST_P(failing_spooler, gives_the_write_failure_message_not_a_crash) {
    spooler(GetParam().spooler);
    std::string path = dir.file("f.txt", numbered_lines(GetParam().lines));
    keys k;
    k.press(key_P);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    EXPECT_TRUE(shows_alert("can't write lpt1 Press any key"));

    reset_all();
    ASSERT_EQ(run_orvo({path}, k.press(key_x).list), status_script_end);
    EXPECT_EQ(screen_line(1), "line 1");
    // The bottom is 21 even for the ten-line files, so it counts the rows of the page and not the
    // lines present.
    EXPECT_EQ(vs.bottom_line, 21);
}

// A spooler that exits with 0 reports no failure, so only a failing write can reveal it. The 40000
// lines, over 300,000 bytes, are more than a pipe normally buffers; ten lines might fit and seem
// to succeed. The other two are detected by how the process ends: status 1, or a signal the shell
// sends itself through $$.
INSTANTIATE_TEST_SUITE_P(
    spoolers, failing_spooler,
    ::testing::Values(failing_case{"exits_at_once_without_reading", "exit 0", 40000},
                      failing_case{"reads_and_fails", "/bin/cat > /dev/null; exit 1", 10},
                      failing_case{"killed", "kill -9 $$", 10}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
