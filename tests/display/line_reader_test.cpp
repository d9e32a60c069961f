// Display lines under the text rule and the byte rule, at the widths the readers use.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "frame/dos.h"
#include "support/harness.h"
#include "support/open_file.h"

namespace {

struct expected_line {
    std::string text; // line_buf after the call
    bool eof;         // the stream's end-of-file flag after it
    int64_t pos;      // the stream position after it
};

struct reader_case {
    const char* name;
    int16_t kind;
    std::string content;
    int16_t width;
    std::vector<expected_line> lines;
};

std::string rep(int n, char c) {
    return std::string(static_cast<size_t>(n), c);
}

const std::vector<reader_case> reader_cases = {
    {"text CR LF, no final line end",
     0,
     "abc\r\ndef",
     250,
     {{"abc\r\n", false, 5}, {"def", true, 8}, {"", true, 8}}},
    {"text line longer than the width",
     0,
     rep(300, 'x') + "\r\n",
     250,
     {{rep(249, 'x'), false, 249}, {rep(51, 'x') + "\r\n", false, 302}, {"", true, 302}}},
    {"text line of 79 at width 80",
     0,
     rep(79, 'y') + "\n",
     80,
     {{rep(79, 'y'), false, 79}, {"\n", false, 80}, {"", true, 80}}},
    {"text NUL ends the string, the line is consumed",
     0,
     std::string("ab\0cd\nef", 8),
     250,
     {{"ab", false, 6}, {"ef", true, 8}}},
    {"binary CR LF", 1, "AB\r\nCD", 80, {{"AB\r", false, 4}, {"CD", true, 6}}},
    {"binary CR alone", 1, "AB\rCD", 80, {{"AB\r", false, 3}, {"CD", true, 5}}},
    {"binary LF is a blank", 1, "A\nB\r\n", 80, {{"A B\r", false, 5}, {"", true, 5}}},
    {"binary 0x8D takes the next byte",
     1,
     "A\x8D\x8A"
     "B",
     80,
     {{"A\x8D", false, 3}, {"B", true, 4}}},
    {"binary run cut at the width",
     1,
     rep(100, 'z'),
     80,
     {{rep(80, 'z'), false, 80}, {rep(20, 'z'), true, 100}}},
    {"binary CR as the last byte of the width",
     1,
     rep(79, 'q') + "\r\nrest",
     80,
     {{rep(79, 'q') + "\r", false, 80}, {" rest", true, 85}}},
    {"binary NUL and BEL are blanks",
     1,
     std::string("a\0b\x07"
                 "c",
                 5),
     80,
     {{"a b c", true, 5}}},
    {"binary file ending in CR", 1, "AB\r", 80, {{"AB\r", false, 3}, {"", true, 3}}},
};

class line_reader : public orvo_test {};

TEST_F(line_reader, reads_display_lines_by_each_rule) {
    for (const reader_case& c : reader_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open_view(dir.file("f", c.content), c.kind));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            next_line(c.width);
            EXPECT_EQ(std::string(vs.line_buf.data()), c.lines[i].text);
            EXPECT_EQ(dos_eof(vs.view_fp), c.lines[i].eof);
            EXPECT_EQ(dos_tell(vs.view_fp), c.lines[i].pos);
        }
        reset_all();
    }
}

TEST_F(line_reader, read_on_counts_lines_and_records_their_ends) {
    ASSERT_TRUE(open_view(dir.file("f", "one\ntwo\nend"), kind_text));
    line_no count = 0;
    std::vector<int64_t> ends;
    while (read_on(count)) {
        ends.push_back(vs.file_pos);
        if (dos_eof(vs.view_fp)) break;
    }
    EXPECT_EQ(count, 3); // the last line without a line end counts
    EXPECT_EQ(ends, (std::vector<int64_t>{4, 8, 11}));
    EXPECT_EQ(vs.line_index.dense[1], 4);
    EXPECT_EQ(vs.line_index.dense[3], 11);
    EXPECT_FALSE(read_on(count)); // at the end: no line, nothing recorded
    EXPECT_EQ(count, 3);
    EXPECT_EQ(vs.line_index.dense[4], 0);
}

TEST_F(line_reader, read_on_yields_nothing_after_a_final_line_end) {
    ASSERT_TRUE(open_view(dir.file("f", "one\n"), kind_text));
    line_no count = 0;
    EXPECT_TRUE(read_on(count));
    EXPECT_FALSE(dos_eof(vs.view_fp));
    EXPECT_FALSE(read_on(count));
    EXPECT_EQ(count, 1);
}

TEST_F(line_reader, a_last_line_that_begins_with_a_nul_is_a_line) {
    ASSERT_TRUE(open_view(dir.file("f", std::string("one\n\0two", 8)), kind_text));
    line_no count = 0;
    EXPECT_TRUE(read_on(count));
    EXPECT_TRUE(read_on(count)); // its string is empty, but three bytes were read
    EXPECT_TRUE(dos_eof(vs.view_fp));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vs.line_index.dense[2], 8);
    EXPECT_FALSE(read_on(count));

    dos_seek(vs.view_fp, 0);
    draw_page(0, 0, 1);
    EXPECT_EQ(vs.last_line, 2);
}

TEST_F(line_reader, the_stream_ends_after_the_last_line_shown) {
    ASSERT_TRUE(open_view(dir.file("f", "one\ntwo\n"), kind_text));
    next_line(250);
    record_line(line_limit()); // as if "one" were line 65000: the file goes on after it
    EXPECT_TRUE(dos_eof(vs.view_fp));
    EXPECT_TRUE(at_line_limit());
    EXPECT_STREQ(end_message(), "(**LIMIT**)");
    line_no count = line_limit();
    EXPECT_FALSE(read_on(count)); // "two" is never read
    EXPECT_EQ(count, line_limit());

    dos_seek(vs.view_fp, 4);
    next_line(250);
    record_line(line_limit()); // "two" as line 65000: the file ends with it
    EXPECT_FALSE(at_line_limit());
    EXPECT_STREQ(end_message(), "(**EOF**)");

    seek_entry(line_limit() - 1); // entry 64999 is 0 here: the start of the file
    EXPECT_FALSE(dos_eof(vs.view_fp));
    seek_entry(line_limit() + 1); // from the limit on, nothing is read
    EXPECT_TRUE(dos_eof(vs.view_fp));
    next_line(250);
    EXPECT_TRUE(read_met_end());
}

TEST_F(line_reader, read_on_uses_the_read_width) {
    ASSERT_TRUE(open_view(dir.file("f", std::string(100, 'w')), kind_text));
    vs.read_width = 82;
    line_no count = 0;
    ASSERT_TRUE(read_on(count));
    EXPECT_EQ(vs.line_index.dense[1], 81);
}

// What one reader sees after each read: the stream's position and flag, whether the read
// met the end at once, and the end message in force.
struct read_step {
    int64_t pos;
    bool eof, met_end, limit;
    bool operator==(const read_step&) const = default;
};

void PrintTo(const read_step& s, std::ostream* os) {
    *os << "{pos " << s.pos << (s.eof ? ", eof" : "") << (s.met_end ? ", met the end" : "")
        << (s.limit ? ", limit" : "") << "}";
}

read_step step_now() {
    return {dos_tell(vs.view_fp), dos_eof(vs.view_fp), read_met_end(), at_line_limit()};
}

// Reads the whole file with next_line or pass_line, recording each line as read_on does.
std::vector<read_step> read_all(const std::string& path, int16_t kind, int16_t width, bool pass) {
    std::vector<read_step> steps;
    if (!open_view(path, kind)) return steps;
    for (line_no n = 1; steps.size() < 150000; ++n) {
        if (pass)
            pass_line(width);
        else
            next_line(width);
        steps.push_back(step_now());
        if (read_met_end()) break;
        record_line(n);
        steps.push_back(step_now());
    }
    reset_all();
    return steps;
}

// Inputs that sit on every boundary of the rules and of the stream's blocks (the first
// read after a seek takes 4 KiB, the next 16 KiB, the next 64 KiB, and so on).
std::vector<std::pair<std::string, std::string>> boundary_inputs() {
    std::string blocks;
    for (int i = 0; blocks.size() < 200000; ++i)
        blocks += rep(i * 37 % 300, static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
    return {
        {"empty", ""},
        {"CR LF and no final line end", "abc\r\ndef\r\n\r\nlast"},
        {"lines of 78, 79, 80 and 81 bytes with LF",
         rep(78, 'a') + "\n" + rep(79, 'b') + "\n" + rep(80, 'c') + "\n" + rep(81, 'd') + "\n"},
        {"lines of 248, 249, 250 with CR LF",
         rep(248, 'a') + "\r\n" + rep(249, 'b') + "\r\n" + rep(250, 'c') + "\r\n"},
        {"a line that fills the width at the end of the file", rep(249, 'e')},
        {"lone LFs", "\n\n\nx\n\n"},
        {"NULs", std::string("\0ab\0\ncd\0", 9) + std::string("\0", 1)},
        {"LF at the end of the first and second reads",
         rep(4095, 'f') + "\n" + rep(16383, 'g') + "\n" + rep(10, 'g') + "\n"},
        {"a line across the first read", rep(4000, 'h') + "\n" + rep(300, 'i') + "\n"},
        {"lines across many blocks", blocks},
        {"past the line limit", std::string(65010, '\n')},
        {"at the line limit", std::string(65000, '\n')},
    };
}

// Passing over lines without storing them meets the same line ends, end-of-file flags and
// line limit as reading them.
TEST_F(line_reader, passing_over_lines_takes_the_same_lines_as_reading_them) {
    const auto inputs = boundary_inputs();
    for (const auto& [name, content] : inputs) {
        std::string path = dir.file("f", content);
        for (int16_t kind : std::initializer_list<int16_t>{kind_text, kind_binary})
            for (int16_t width : std::initializer_list<int16_t>{2, 80, 82, 250}) {
                SCOPED_TRACE(std::string(name) + ", kind " + std::to_string(kind) + ", width " +
                             std::to_string(width));
                std::vector<read_step> read = read_all(path, kind, width, false);
                ASSERT_FALSE(read.empty());
                EXPECT_EQ(read_all(path, kind, width, true), read);
            }
    }
}

// What going on reading leaves: the count, every entry recorded, file_pos, the flag and
// the end message.
struct reading_result {
    line_no count;
    std::vector<int32_t> entries;
    int64_t file_pos;
    bool eof, limit;
    bool operator==(const reading_result&) const = default;
};

void PrintTo(const reading_result& r, std::ostream* os) {
    *os << r.count << " lines, file_pos " << r.file_pos << (r.eof ? ", eof" : "")
        << (r.limit ? ", limit" : "") << ", entries " << ::testing::PrintToString(r.entries);
}

// Goes on reading from the start to the end of the file, with read_on alone (take 0), or
// taking the lines found ahead, at most most at a time and only take of them each time,
// with read_on for the line after.
reading_result go_on_reading(const std::string& path, int16_t kind, int16_t width, int most,
                             int take) {
    reading_result r{};
    if (!open_view(path, kind)) return r;
    vs.read_width = width;
    line_no count = 0;
    while (true) {
        if (take > 0) pass_ahead(count, std::min(take, look_ahead(count, most)));
        if (!read_on(count) || dos_eof(vs.view_fp)) break;
    }
    r = {count,
         std::vector<int32_t>(vs.line_index.dense.begin(), vs.line_index.dense.begin() + count + 1),
         vs.file_pos, dos_eof(vs.view_fp), at_line_limit()};
    reset_all();
    return r;
}

// Taking many lines at once from the stream's buffer records what read_on records one line
// at a time, wherever the run of lines found ahead is cut.
TEST_F(line_reader, lines_taken_at_once_are_recorded_as_one_at_a_time) {
    for (const auto& [name, content] : boundary_inputs()) {
        std::string path = dir.file("f", content);
        for (int16_t kind : std::initializer_list<int16_t>{kind_text, kind_binary})
            for (int16_t width : std::initializer_list<int16_t>{2, 82, 250}) {
                SCOPED_TRACE(name + ", kind " + std::to_string(kind) + ", width " +
                             std::to_string(width));
                reading_result one_by_one = go_on_reading(path, kind, width, 0, 0);
                for (auto [most, take] : {std::pair{1024, 1024}, {7, 7}, {1024, 3}, {1, 1}})
                    EXPECT_EQ(go_on_reading(path, kind, width, most, take), one_by_one)
                        << "most " << most << ", take " << take;
            }
    }
}

} // namespace

namespace {

// An entry not yet recorded in this file's index is reached by reading on from the last
// one that is, never by a seek to the zero it holds.
TEST_F(line_reader, seeking_an_entry_not_yet_read_reads_on_to_it) {
    ASSERT_TRUE(open_view(dir.file("f.txt", numbered_lines(50, "\n")), kind_text));
    line_no count = 0;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(read_on(count));
    EXPECT_EQ(vs.lines_indexed, 10);
    seek_entry(30);
    next_line(250);
    EXPECT_STREQ(vs.line_buf.data(), "line 31\n");
    EXPECT_EQ(vs.lines_indexed, 30);
    EXPECT_EQ(vs.line_index.dense[30], static_cast<int32_t>(numbered_lines(30, "\n").size()));

    seek_entry(60); // beyond the end: the stream is left at the end of the file
    next_line(250);
    EXPECT_TRUE(read_met_end());
    EXPECT_EQ(vs.lines_indexed, 50);
}

} // namespace
