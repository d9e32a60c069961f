// Classifying a file as text or binary from its sample, and the file-date text.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include "frame/dos.h"
#include "program/program.h"
#include "support/harness.h"

namespace {

// Opens path as the viewed file with no kind yet, as view_file does before classifying.
void open_unclassified(const std::string& path) {
    vs.view_fp = dos_open_shared(path.c_str());
    ASSERT_NE(vs.view_fp, nullptr) << path;
    vs.full_path = path;
    vs.file_kind = kind_none;
}

std::string bytes(size_t n, char c) {
    return std::string(n, c);
}

// n bytes of 'a' with one byte b at offset at.
std::string with_byte_at(size_t n, size_t at, char b) {
    std::string s(n, 'a');
    s[at] = b;
    return s;
}

struct classify_case {
    const char* what;
    std::string content;
    int16_t kind;
};

class classify_file_test : public orvo_test {};

// With --utf8 a well-formed UTF-8 character is text; a tilde and bytes that are not UTF-8
// are binary as ever. With --text no file is sampled: all are read line by line.
TEST_F(classify_file_test, utf8_characters_count_as_text_with_utf8) {
    struct utf8_case {
        const char* what;
        std::string content;
        int16_t kind, kind_utf8;
    };
    const utf8_case cases[] = {
        {"accented letters", "R\xC3\xA9sum\xC3\xA9 \xE2\x80\x94 caf\xC3\xA9\n", 1, 0},
        {"four-byte character", "ok \xF0\x9F\x98\x80 ok\n", 1, 0},
        {"a tilde", "caf\xC3\xA9 ~ home\n", 1, 1},
        {"a lone continuation byte",
         "a\xA9"
         "b\n",
         1, 1},
        {"a lead byte without its rest",
         "a\xE2\x80"
         "b\n",
         1, 1},
        {"an overlong form",
         "a\xE0\x80\x80"
         "b\n",
         1, 1},
    };
    for (const auto& c : cases) {
        for (bool utf8 : {false, true}) {
            reset_all();
            vs.utf8 = utf8;
            open_unclassified(dir.file("f", c.content));
            classify_file();
            EXPECT_EQ(vs.file_kind, utf8 ? c.kind_utf8 : c.kind) << c.what << (utf8 ? " -u" : "");
            EXPECT_EQ(dos_tell(vs.view_fp), 0);
        }
    }
    reset_all();
    dir.file("g", "path ~ home\nline two\n");
    std::string path = dir.path + "/g";
    EXPECT_EQ(run_orvo({"--text", path}, {}), status_script_end);
    EXPECT_EQ(vs.file_kind, kind_text);
    EXPECT_EQ(screen_line(2), "line two");
}

TEST_F(classify_file_test, sample_decides_text_or_binary) {
    const std::vector<classify_case> cases = {
        {"empty file", "", 0},
        {"plain text", "hello {world}\r\nline two\r\n", 0},
        {"a tilde", "path ~ home", 1},
        {"0x7F",
         "a\x7F"
         "b",
         1},
        {"0xAF",
         "a\xAF"
         "b",
         1},
        {"box drawing 0xB0-0xDF", "\xB0\xBA\xC4\xCD\xDB\xDF", 0},
        {"0xE0", "a\xE0", 1},
        {"0xFF", "a\xFF", 1},
        {"2047 bytes sampled from the start", with_byte_at(2047, 0, '~'), 1},
        {"2048 bytes sampled from 1024", with_byte_at(2048, 0, '~'), 0},
        {"2048 bytes, binary at 1024", with_byte_at(2048, 1024, '~'), 1},
        {"binary only before the middle", with_byte_at(10000, 4999, '\xFF'), 0},
        {"binary as the 1024th sampled byte", with_byte_at(10000, 6023, '\xFF'), 1},
        {"binary just past the sample", with_byte_at(10000, 6024, '\xFF'), 0},
        {"1030 NULs then 0xFF", bytes(1030, '\0') + "\xFF", 1},
        {"1030 CR LF bytes then 0xFF", bytes(515, '\r') + bytes(515, '\n') + "\xFF", 1},
        {"1030 letters then 0xFF", bytes(1030, 'a') + "\xFF", 0},
        {"only NULs", bytes(3000, '\0'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_all();
        open_unclassified(dir.file("f", c.content));
        classify_file();
        EXPECT_EQ(vs.file_kind, c.kind);
        EXPECT_EQ(dos_tell(vs.view_fp), 0);
        EXPECT_FALSE(dos_eof(vs.view_fp));
    }
}

// A sparse file of `size` bytes holding `mark` at offset `at`; false when the file
// system cannot hold it.
bool make_sparse(const std::string& path, int64_t size, int64_t at, char mark) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0 && (at < 0 || pwrite(fd, &mark, 1, at) == 1);
    close(fd);
    return ok;
}

TEST_F(classify_file_test, file_over_4_gb_is_sampled_from_its_real_middle) {
    const int64_t size = int64_t(5) << 30;
    std::string path = dir.path + "/big";
    if (!make_sparse(path, size, size / 2, '~')) GTEST_SKIP() << "no room for a sparse file";
    open_unclassified(path);
    classify_file();
    EXPECT_EQ(vs.file_kind, kind_binary);
    EXPECT_EQ(dos_tell(vs.view_fp), 0);
}

TEST_F(classify_file_test, huge_run_of_nuls_ends_the_sample_as_text) {
    std::string path = dir.path + "/zeros";
    if (!make_sparse(path, int64_t(64) << 30, -1, 0)) GTEST_SKIP() << "no room for a sparse file";
    open_unclassified(path);
    classify_file(); // reads a bounded part of the 32 GB run of NULs after the middle
    EXPECT_EQ(vs.file_kind, kind_text);
}

// Sets the modification time of path to the given local date and time.
void set_local_mtime(const std::string& path, int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    timeval times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

class date_text_test : public orvo_test {};

TEST_F(date_text_test, formats_the_local_modification_time) {
    std::string path = dir.file("lower.txt", "x");
    set_local_mtime(path, 1994, 3, 15, 14, 5, 9);
    vs.full_path = path;
    vs.show_name = "LOWER.TXT"; // only shown; the time stamp comes from the real path
    con_fg(3);
    con_bg(5);
    make_date_text();
    EXPECT_EQ(vs.date_text, "File Date: 03/15/94 @ 14:05:09 ");
    EXPECT_EQ(con.fg, vs.text_fg);
    EXPECT_EQ(con.bg, vs.text_bg);
}

TEST_F(date_text_test, two_digit_fields_and_a_year_after_2000) {
    std::string path = dir.file("f", "x");
    set_local_mtime(path, 2007, 11, 2, 3, 4, 5);
    vs.full_path = path;
    make_date_text();
    EXPECT_EQ(vs.date_text, "File Date: 11/02/07 @ 03:04:05 ");
}

TEST_F(date_text_test, unreadable_time_stamp_leaves_the_date_blank) {
    vs.date_text = "File Date: old";
    vs.full_path = dir.path + "/gone";
    make_date_text();
    EXPECT_EQ(vs.date_text, "");
}

} // namespace
