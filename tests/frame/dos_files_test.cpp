// The viewed-file stream, which files it agrees to open, and the directory search.
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "frame/dos.h"
#include "support/in_dir.h"

namespace {

// Owns a stream for the length of a test.
struct open_stream {
    // Null when dos_open_shared refuses the path, so tests where that can happen look at s before
    // they read.
    dos_stream* s;
    explicit open_stream(const std::string& path) : s(dos_open_shared(path.c_str())) {}
    ~open_stream() { dos_close(s); }
    // Lets an open_stream stand wherever the dos_ calls take a stream; ownership stays here, so
    // the pointer must not outlive this object.
    operator dos_stream*() const { return s; }
};

// Byte i of the patterned test file: never a line end, and differs between nearby offsets.
char pattern_byte(int64_t i) {
    // Steps of 7 run through all 26 letters before repeating, and i / 251 shifts the run by one
    // every 251 bytes, so distant stretches differ too. Byte 0 is 'A', byte 1 is 'H', and byte 251
    // gives (1757 + 1) % 26 = 16, 'Q'.
    return static_cast<char>('A' + (i * 7 + i / 251) % 26);
}

std::string patterned(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = pattern_byte(static_cast<int64_t>(i));
    return s;
}

class dos_stream_test : public orvo_test {};

TEST_F(dos_stream_test, gets_keeps_the_line_feed_and_counts_bytes) {
    open_stream s(dir.file("f", "ab\ncdef\nlast"));
    char buf[16];
    EXPECT_EQ(dos_gets(buf, 16, s), 3);
    EXPECT_STREQ(buf, "ab\n");
    EXPECT_EQ(dos_tell(s), 3);
    EXPECT_EQ(dos_gets(buf, 3, s), 2); // n - 1 bytes of a longer line
    EXPECT_STREQ(buf, "cd");
    // 3 + 2: the rest of the cut line is not dropped, and the next read begins at "ef".
    EXPECT_EQ(dos_tell(s), 5);
    EXPECT_EQ(dos_gets(buf, 16, s), 3);
    EXPECT_STREQ(buf, "ef\n");
    EXPECT_FALSE(dos_eof(s));
    EXPECT_EQ(dos_gets(buf, 16, s), 4); // the last line has no LF: the read meets the end
    EXPECT_STREQ(buf, "last");
    EXPECT_TRUE(dos_eof(s));
    // At the end a read still stores an empty string, so buf does not keep "last", and the
    // position stays at the file's 12 bytes.
    EXPECT_EQ(dos_gets(buf, 16, s), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(dos_tell(s), 12);
}

// Lines measured in characters (--utf8): n - 1 well-formed sequences or other bytes.
TEST_F(dos_stream_test, lines_measured_in_characters) {
    const std::string dash = "\xE2\x80\x94";
    struct line_case {
        const char* what;
        std::string file;
        // The limit as the calls take it, one more than the characters that may be read.
        int n;
        std::string line;
    } const cases[] = {
        {"a two-byte character is one", "caf\xC3\xA9xyz", 5, "caf\xC3\xA9"},
        {"a three-byte character is one", "\xE2\x80\x94xyz", 3, "\xE2\x80\x94x"},
        {"a four-byte character is one", "\xF0\x9F\x98\x80xyz", 2, "\xF0\x9F\x98\x80"},
        {"bytes that are not UTF-8 count one each", "a\xFF\xC3zq", 4, "a\xFF\xC3"},
        {"an overlong form is a character a byte", "\xC0\xAFzq", 3, "\xC0\xAF"},
        {"a combining mark is a character", "e\xCC\x81zq", 3, "e\xCC\x81"},
        {"an LF ends the line", "\xC3\xA9\nab", 10, "\xC3\xA9\n"},
        // The first read takes 4096 bytes: the dash at 4095 goes on past them.
        {"a character across the end of a read", std::string(4095, 'y') + dash + "b", 4097,
         std::string(4095, 'y') + dash},
    };
    for (const line_case& c : cases) {
        open_stream s(dir.file("f", c.file));
        dos_count_chars(s, true);
        // A UTF-8 sequence has at most four bytes, so this holds n - 1 characters with room to
        // spare.
        std::vector<char> buf(4 * static_cast<size_t>(c.n));
        // The limit counts characters but the result counts bytes: the first case takes 4
        // characters and returns 5.
        const int stored = dos_get_line(buf.data(), c.n, s);
        // The max keeps a negative result from turning into a huge length.
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(std::max(stored, 0))), c.line)
            << c.what;
        // Back to the start, so that skipping covers the same line and must give the same byte
        // count as reading it.
        dos_seek(s, 0);
        EXPECT_EQ(dos_skip_line(c.n, s), stored) << c.what;
    }
}

TEST_F(dos_stream_test, end_of_file_flag_is_set_by_reads_and_cleared_by_seeks) {
    open_stream s(dir.file("f", "abc\n"));
    char buf[8];
    EXPECT_EQ(dos_gets(buf, 8, s), 4);
    EXPECT_FALSE(dos_eof(s)); // stopped at the LF without looking further
    EXPECT_EQ(dos_getc(s), -1);
    EXPECT_TRUE(dos_eof(s));
    dos_seek(s, 1);
    EXPECT_FALSE(dos_eof(s));
    EXPECT_EQ(dos_getc(s), 'b');
    // From offset 2 the limit allows just "c\n". The read is satisfied without trying for a byte
    // beyond, so the flag stays clear.
    EXPECT_EQ(dos_gets(buf, 3, s), 2); // fills the buffer exactly at the last byte
    EXPECT_FALSE(dos_eof(s));
    // Moving to the end is not meeting it: only the read that finds nothing there sets the flag.
    dos_seek_end(s);
    EXPECT_EQ(dos_tell(s), 4);
    EXPECT_FALSE(dos_eof(s));
    EXPECT_EQ(dos_getc(s), -1);
    EXPECT_TRUE(dos_eof(s));
    dos_seek(s, 100); // past the end: the next read meets it
    EXPECT_FALSE(dos_eof(s));
    EXPECT_EQ(dos_gets(buf, 8, s), 0);
    EXPECT_TRUE(dos_eof(s));
}

TEST_F(dos_stream_test, bytes_come_exactly_as_stored) {
    // The length is given because the text holds a zero byte; without it the string would stop
    // after 0xFF.
    open_stream s(dir.file("f", std::string("\xFF\x00\r\n\x1A\x8D", 6)));
    // Bytes come back as 0 to 255, which keeps 0xFF apart from the -1 at the end. CR is not
    // dropped and 0x1A does not end the file.
    for (int expected : {0xFF, 0x00, 0x0D, 0x0A, 0x1A, 0x8D}) EXPECT_EQ(dos_getc(s), expected);
    EXPECT_EQ(dos_getc(s), -1);
}

TEST_F(dos_stream_test, seeks_and_reads_agree_across_buffer_boundaries) {
    const size_t size = 300000;
    open_stream s(dir.file("f", patterned(size)));
    // Offsets on both sides of multiples of 65536, visited forwards and backwards so that the
    // seeks go both ways.
    for (int64_t at : {int64_t(0), int64_t(65535), int64_t(65536), int64_t(200001), int64_t(131071),
                       int64_t(70000), int64_t(65534), int64_t(299999)}) {
        SCOPED_TRACE(at);
        dos_seek(s, at);
        EXPECT_EQ(dos_tell(s), at);
        EXPECT_EQ(dos_getc(s), static_cast<unsigned char>(pattern_byte(at)));
        char buf[250];
        int n = dos_gets(buf, 250, s);
        // The pattern has no LF, so only the limit or the end stops the read: 249 bytes, or 300000
        // - 299999 - 1 = 0 after the last byte.
        ASSERT_EQ(n, static_cast<int>(std::min<int64_t>(249, int64_t(size) - at - 1)));
        for (int i = 0; i < n; ++i) ASSERT_EQ(buf[i], pattern_byte(at + 1 + i)) << i;
        EXPECT_EQ(dos_tell(s), at + 1 + n);
    }
}

// A file of 300000 bytes with an LF every 7 bytes: the count up to an offset, over many
// blocks, is what std::count finds, and the stream stays where it was.
TEST_F(dos_stream_test, line_ends_counted_up_to_an_offset_leave_the_stream_alone) {
    std::string text = patterned(300000);
    for (size_t i = 6; i < text.size(); i += 7) text[i] = '\n';
    open_stream s(dir.file("f", text));
    dos_seek(s, 1234);
    // The end is exclusive: the first LF is at offset 6, so up to 6 there are none and up to 7
    // there is one. An offset past the file counts the whole file.
    for (int64_t end : {int64_t(0), int64_t(6), int64_t(7), int64_t(65536), int64_t(200003),
                        int64_t(300000), int64_t(400000)}) {
        // Held to the text's size, since an iterator past its end must not be formed.
        const auto upto = static_cast<std::ptrdiff_t>(std::min<int64_t>(end, 300000));
        EXPECT_EQ(dos_count_line_ends(s, end), std::count(text.begin(), text.begin() + upto, '\n'))
            << end;
    }
    EXPECT_EQ(dos_tell(s), 1234);
    EXPECT_EQ(dos_getc(s), static_cast<unsigned char>(text[1234]));
}

TEST_F(dos_stream_test, line_across_a_buffer_boundary) {
    // The first LF is at 65530, so the second line starts at 65531 and its '5' falls on offset
    // 65536.
    std::string text = patterned(65530) + "\n" + "0123456789abcdef\n";
    open_stream s(dir.file("f", text));
    std::vector<char> buf(70000);
    EXPECT_EQ(dos_gets(buf.data(), 70000, s), 65531);
    char line[32];
    EXPECT_EQ(dos_gets(line, 32, s), 17);
    EXPECT_STREQ(line, "0123456789abcdef\n");
    int64_t after_line = dos_tell(s);
    dos_seek(s, 65531); // back across the boundary
    EXPECT_EQ(dos_gets(line, 32, s), 17);
    EXPECT_EQ(dos_tell(s), after_line);
}

TEST_F(dos_stream_test, a_seek_reads_the_file_afresh) {
    std::string path = dir.file("f", "first version\n");
    open_stream s(path);
    // This read takes in more than the one byte, which is why the old 'i' can still come out after
    // the rewrite.
    EXPECT_EQ(dos_getc(s), 'f');
    dir.file("f", "FIRST VERSION\n"); // same size, rewritten in place
    EXPECT_EQ(dos_getc(s), 'i');      // reading on takes the block already read
    dos_seek(s, 6);
    EXPECT_EQ(dos_getc(s), 'V'); // a seek, even inside that block, reads the file again
}

TEST_F(dos_stream_test, peek_leaves_the_byte_and_the_flag) {
    open_stream s(dir.file("f", "ab"));
    EXPECT_EQ(dos_peek(s), 'a');
    EXPECT_EQ(dos_getc(s), 'a');
    EXPECT_EQ(dos_getc(s), 'b');
    // Peeking past the last byte gives -1 as dos_getc does but leaves the flag clear, so dos_eof
    // cannot be asked about a peek.
    EXPECT_EQ(dos_peek(s), -1);
    EXPECT_FALSE(dos_eof(s));
    EXPECT_EQ(dos_tell(s), 2);
}

TEST_F(dos_stream_test, an_end_marked_holds_until_the_next_seek) {
    open_stream s(dir.file("f", "abc\n"));
    // Marked at offset 0 with all four bytes unread: reads now act as if the file ended here.
    dos_mark_end(s);
    char buf[8];
    EXPECT_EQ(dos_gets(buf, 8, s), 0);
    EXPECT_EQ(dos_getc(s), -1);
    EXPECT_TRUE(dos_eof(s));
    // The stream has not moved, yet seeking to the same offset is enough to lift the mark.
    dos_seek(s, 0);
    EXPECT_EQ(dos_gets(buf, 8, s), 4);
}

TEST_F(dos_stream_test, a_file_that_grows_is_read_on_after_a_seek) {
    std::string path = dir.file("f", "one\n");
    open_stream s(path);
    char buf[16];
    dos_gets(buf, 16, s);
    EXPECT_EQ(dos_gets(buf, 16, s), 0);
    EXPECT_TRUE(dos_eof(s));
    std::ofstream(path, std::ios::app) << "two\n";
    // Offset 4 is where the stream already stands; the seek is there to clear the end flag and
    // have the file looked at again.
    dos_seek(s, 4);
    EXPECT_EQ(dos_gets(buf, 16, s), 4);
    EXPECT_STREQ(buf, "two\n");
}

TEST_F(dos_stream_test, a_file_that_shrinks_ends_early_without_harm) {
    std::string path = dir.file("f", patterned(200000));
    open_stream s(path);
    std::filesystem::resize_file(path, 10);
    // Inside the file as it was opened, but far past the 10 bytes it has now.
    dos_seek(s, 150000);
    EXPECT_EQ(dos_getc(s), -1);
    EXPECT_TRUE(dos_eof(s));
    // The end is taken from the present size, not from the size at opening.
    dos_seek_end(s);
    EXPECT_EQ(dos_tell(s), 10);
}

// /proc/self/mem reads this process's memory at the offset of its address: a page that is
// not mapped gives EIO. Here a page of lines with an unmapped page after it.
struct memory_with_a_hole {
    // Stays null if the mapping fails; the test then skips and the destructor has nothing to
    // release.
    char* page = nullptr;
    size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    memory_with_a_hole() {
        // Two pages are mapped and the second is given back, which puts the hole directly after
        // the first. With a single page, something else might already be mapped behind it.
        void* p =
            mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        page = static_cast<char*>(p);
        munmap(page + size, size);
        std::memset(page, 'x', size);
        // Lines of nine 'x' and an LF. A page of 4096 bytes holds 409 of them and 6 bytes of a
        // line without an end.
        for (size_t i = 9; i < size; i += 10) page[i] = '\n';
    }
    ~memory_with_a_hole() {
        // Only the first page is left to release; the constructor has already unmapped the second.
        if (page) munmap(page, size);
    }
    int64_t offset() const { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(page)); }
};

// A read that fails ends reading as the end of the file does, and is remembered: seeks
// do not forget it. Where the reads succeed no error is told.
TEST_F(dos_stream_test, a_read_that_fails_ends_reading_and_is_remembered) {
    open_stream plain(dir.file("f", "abc\n"));
    char buf[16];
    // Reads until the end is met, to show that a plain end of file is not recorded as an error.
    while (dos_gets(buf, 16, plain) > 0) {}
    EXPECT_EQ(dos_read_error(plain), 0);

    open_stream mem("/proc/self/mem");
    memory_with_a_hole hole;
    if (!mem.s || !hole.page) GTEST_SKIP() << "no /proc/self/mem here";
    EXPECT_EQ(dos_gets(buf, 16, mem), 0); // address 0 is never mapped
    EXPECT_TRUE(dos_eof(mem));
    EXPECT_EQ(dos_read_error(mem), EIO);

    // The seek clears the end flag, so reading can go on at a mapped address although an earlier
    // read failed.
    dos_seek(mem, hole.offset());
    EXPECT_FALSE(dos_eof(mem));
    int lines = 0;
    while (dos_gets(buf, 16, mem) == 10) ++lines;
    // The division rounds down: the leftover bytes before the hole are fewer than 10, and that
    // shorter read is what ends the loop.
    EXPECT_EQ(lines, static_cast<int>(hole.size / 10)); // every line before the hole
    EXPECT_TRUE(dos_eof(mem));
    EXPECT_EQ(dos_getc(mem), -1);
    EXPECT_EQ(dos_read_error(mem), EIO);
}

class dos_open_test : public orvo_test {};

TEST_F(dos_open_test, opens_regular_files_only) {
    std::string fifo = dir.path + "/fifo";
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so the refusal
    // must not wait or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sock = dir.path + "/sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    // Binding creates the socket file; where it fails, the check on it is left out.
    bool have_socket = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    std::string target = dir.file("target", "x");
    std::filesystem::create_symlink(target, dir.path + "/link");
    std::filesystem::create_symlink(dir.path + "/none", dir.path + "/dangling");
    // A link to itself, which can never be resolved.
    std::filesystem::create_symlink(dir.path + "/loop", dir.path + "/loop");

    // /dev/null and /dev/zero can be opened and read, so it is their kind, not a failing open,
    // that must get them refused.
    for (std::string refused :
         {dir.path, fifo, dir.path + "/missing", std::string("/dev/null"), std::string("/dev/zero"),
          dir.path + "/dangling", dir.path + "/loop", std::string("")}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(dos_open_shared(refused.c_str()), nullptr);
    }
    if (have_socket) {
        EXPECT_EQ(dos_open_shared(sock.c_str()), nullptr);
    }
    close(fd);
    // A link is judged by what it leads to: this one ends at a regular file and opens.
    open_stream linked(dir.path + "/link");
    ASSERT_NE(linked.s, nullptr);
    EXPECT_EQ(dos_getc(linked), 'x');
}

TEST_F(dos_open_test, file_without_read_permission_is_refused) {
    // Permission bits do not stop root, so the refusal could not be seen.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string path = dir.file("secret", "x");
    chmod(path.c_str(), 0);
    EXPECT_EQ(dos_open_shared(path.c_str()), nullptr);
}

// The directory search, run from inside a directory laid out for it.
class dos_find_test : public in_dir_test {
  protected:
    void SetUp() override {
        // Must come first: the names below are relative and belong in the test's directory.
        in_dir_test::SetUp();
        std::filesystem::create_directory("sub");
        // A directory whose name fits *.txt. It is in no expected list, and neither is
        // .hidden.txt: the search leaves out both.
        std::filesystem::create_directory("dir.txt");
        for (const char* name : {"b.txt", "A.TXT", "readme", "notes.md", ".hidden.txt", "file.txt",
                                 "sub/x.txt", "sub/y.doc", "many.dots.txt"})
            dir.file(name, "x");
    }
};

struct find_case {
    const char* pattern;
    // Compared as a whole, so the order counts too; names found through a directory part keep that
    // part in front.
    std::vector<std::string> found;
};

TEST_F(dos_find_test, patterns_match_dos_style) {
    // Case is ignored, "*.*" also finds names without a dot, and "*." finds only those. A '?' may
    // match nothing just before the dot, so FILE?.TXT finds file.txt, but it never takes more than
    // one character, so ?.txt does not.
    const std::vector<find_case> cases = {
        {"*.txt", {"A.TXT", "b.txt", "file.txt", "many.dots.txt"}},
        {"*.TXT", {"A.TXT", "b.txt", "file.txt", "many.dots.txt"}},
        {"*.*", {"A.TXT", "b.txt", "file.txt", "many.dots.txt", "notes.md", "readme"}},
        {"*", {"A.TXT", "b.txt", "file.txt", "many.dots.txt", "notes.md", "readme"}},
        {"README.*", {"readme"}},
        {"?.txt", {"A.TXT", "b.txt"}},
        {"FILE?.TXT", {"file.txt"}},
        {"*.t?t", {"A.TXT", "b.txt", "file.txt", "many.dots.txt"}},
        {"*.", {"readme"}},
        {"*.doc", {}},
        {"sub/*.*", {"sub/x.txt", "sub/y.doc"}},
        {"sub/*.doc", {"sub/y.doc"}},
        {"nowhere/*.*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(dos_find_files(c.pattern), c.found);
    }
}

TEST_F(dos_find_test, absolute_directory_part_is_kept_as_given) {
    // The doubled slash must come back unchanged, which shows that the directory part is not
    // tidied.
    std::string p = dir.path + "//sub/*.doc";
    EXPECT_EQ(dos_find_files(p.c_str()), std::vector<std::string>{dir.path + "//sub/y.doc"});
}

TEST_F(dos_find_test, many_stars_against_a_long_name_stay_quick) {
    // The name has no 'b', so the match must fail. A matcher that tried every way to share 200
    // letters among the stars would practically never finish; no time is measured, the test would
    // simply hang.
    std::string name(200, 'a');
    dir.file(name, "x");
    std::string p = dir.path + "/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    EXPECT_TRUE(dos_find_files(p.c_str()).empty());
}

} // namespace
