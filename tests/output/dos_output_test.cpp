// The output streams on their own: text mode, appending, the name rules, the printer
// pipe, and failures that only closing reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "frame/dos.h"
#include "output/output_support.h"

namespace {

using dos_output_test = output_test;

// False covers both a failed open and a failure reported at close. The result of dos_write is not
// looked at, so an error while writing has to surface through dos_close_output.
bool write_and_close(const char* name, const std::string& text) {
    dos_out* out = dos_open_output(name);
    if (!out) return false;
    dos_write(out, text.data(), text.size());
    return dos_close_output(out);
}

TEST_F(dos_output_test, a_file_is_appended_to_in_text_mode) {
    ASSERT_TRUE(write_and_close("o.txt", "a\nb\r\n"));
    // The explicit length carries the NUL, which would otherwise end the C string.
    ASSERT_TRUE(write_and_close("o.txt", std::string("c\0d\n", 4)));
    // Each LF gets a CR before it even where one already stands, so b CR LF becomes b CR CR LF.
    // The second open adds to the first text: 7 + 5 = 12 bytes.
    EXPECT_EQ(read("o.txt"), std::string("a\r\nb\r\r\nc\0d\r\n", 12));
}

TEST_F(dos_output_test, a_new_file_gets_mode_0666_less_the_umask) {
    // A fixed umask makes the result independent of the environment: 0666 & ~022 = 0644.
    mode_t old = umask(022);
    ASSERT_TRUE(write_and_close("o.txt", ""));
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/o.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(dos_output_test, names_lose_their_trailing_blanks_and_an_empty_name_fails) {
    ASSERT_TRUE(write_and_close("o.txt  ", "x"));
    EXPECT_EQ(read("o.txt"), "x");
    EXPECT_EQ(dos_open_output(""), nullptr);
    // A lone blank is trimmed to an empty name, so it has to fail rather than create a file named
    // by a blank.
    EXPECT_EQ(dos_open_output(" "), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/ "));
}

TEST_F(dos_output_test, what_cannot_take_text_fails_to_open) {
    mkdir((dir.path + "/sub").c_str(), 0755);
    EXPECT_EQ(dos_open_output("sub"), nullptr);
    EXPECT_EQ(dos_open_output("none/o.txt"), nullptr);
    // A FIFO nobody reads would block the viewer for good.
    std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(dos_open_output(fifo.c_str()), nullptr);
}

TEST_F(dos_output_test, a_terminal_is_refused) {
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) GTEST_SKIP() << "no pseudo-terminals";
    ASSERT_EQ(grantpt(fd), 0);
    ASSERT_EQ(unlockpt(fd), 0);
    EXPECT_EQ(dos_open_output(ptsname(fd)), nullptr);
    close(fd);
}

TEST_F(dos_output_test, a_full_disk_is_reported_at_close) {
    // Writes to /dev/full fail with ENOSPC. A short and a long text must both end in false,
    // wherever the error first shows.
    EXPECT_FALSE(write_and_close("/dev/full", "a\n"));
    EXPECT_FALSE(write_and_close("/dev/full", std::string(100000, 'x')));
}

TEST_F(dos_output_test, lpt1_in_any_case_is_the_spooler_found_on_path) {
    storing_spooler();
    ASSERT_TRUE(write_and_close("LPT1", "one\n"));
    EXPECT_EQ(read("printed"), "one\r\n");
    ASSERT_TRUE(write_and_close("lpt1 ", "two\n"));
    EXPECT_EQ(read("printed"), "two\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/lpt1"));
}

TEST_F(dos_output_test, the_spooler_is_looked_for_in_absolute_path_entries_only) {
    std::string here = dir.path + "/here";
    std::filesystem::create_directory(here);
    ASSERT_EQ(chdir(here.c_str()), 0);
    bin = ".";
    storing_spooler();
    // All three entries are relative; the empty first one stands for the current directory, just
    // as the dot does.
    setenv("PATH", ":.:here", 1);
    EXPECT_EQ(dos_open_output("lpt1"), nullptr);
}

TEST_F(dos_output_test, the_spooler_gets_the_stream_on_its_input_and_a_quiet_output) {
    spooler("/bin/cat > '" + dir.path + "/printed'; echo request id is lp-1; echo oops >&2");
    ASSERT_TRUE(write_and_close("lpt1", "x\n"));
    EXPECT_EQ(read("printed"), "x\r\n");
}

TEST_F(dos_output_test, a_spooler_that_leaves_early_is_a_failure_not_a_signal) {
    spooler("exit 0");
    auto start = std::chrono::steady_clock::now();
    // 1 MiB is more than a pipe normally holds, so text is still being written when the reader has
    // gone. The default action of SIGPIPE would then kill the test process itself.
    EXPECT_FALSE(write_and_close("lpt1", std::string(1 << 20, 'x')));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
