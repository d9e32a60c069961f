// Whatever a user points the viewer at: things that are not regular files, a file it may
// not read, names and contents full of control bytes, files of one byte value, one huge
// line, and a file larger than 4 GB. Each gets a sound answer, and nothing hangs.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "console/render.h"
#include "support/harness.h"
#include "support/keys.h"

namespace {

class hostile_input_test : public orvo_test {};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The failed-open message for path, with its beep, and no file left open.
void expect_cannot_read(const std::string& path) {
    EXPECT_EQ(screen_text(33, 12, 12 + static_cast<int>(path.size())),
              "Can't read " + upper(path) + " ");
    EXPECT_EQ(con.bells_total, 1);
    EXPECT_EQ(vs.file_kind, kind_none);
}

TEST_F(hostile_input_test, what_is_not_a_regular_file_cannot_be_read) {
    std::string sock = dir.path + "/sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::filesystem::create_symlink(dir.path + "/none", dir.path + "/dangling");
    std::filesystem::create_symlink(dir.path + "/loop", dir.path + "/loop");
    for (const std::string& path :
         {sock, std::string("/dev/urandom"), dir.path + "/dangling", dir.path + "/loop"}) {
        SCOPED_TRACE(path);
        reset_all();
        EXPECT_EQ(run_orvo({path}, {}), status_script_end); // waits for its one key
        expect_cannot_read(path);
    }
    close(fd);
}

// What the viewer did with a file in a child process that has given up root.
enum class without_root { refused, shown, no_child };

without_root view_without_root(const std::string& path) {
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        run_orvo({path}, {});
        _exit(screen_text(33, 12, 11) == "Can't read " ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return without_root::no_child;
    if (WEXITSTATUS(status) == 2) return without_root::no_child;
    return WEXITSTATUS(status) == 0 ? without_root::refused : without_root::shown;
}

TEST_F(hostile_input_test, a_file_without_read_permission_cannot_be_read) {
    if (geteuid() != 0) {
        std::string path = dir.file("secret", "x");
        chmod(path.c_str(), 0);
        run_orvo({path}, {});
        expect_cannot_read(path);
        return;
    }
    chmod(dir.path.c_str(), 0755);
    std::string secret = dir.file("secret", "x");
    std::string open_to_all = dir.file("open", "x");
    chmod(secret.c_str(), 0600);
    chmod(open_to_all.c_str(), 0644);
    without_root answer = view_without_root(secret);
    if (answer == without_root::no_child) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(answer, without_root::refused);
    EXPECT_EQ(view_without_root(open_to_all), without_root::shown);
}

// Whether the bytes sent to the terminal for the screen hold an escape sequence other than
// the CSI ones the renderer writes, a BEL or a byte that is never UTF-8.
bool terminal_bytes_are_clean() {
    render_screen shown, next;
    render_grid(next);
    std::string out;
    render(shown, next, true, 0, render_mode{}, out);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0x07 || c == 0xFE || c == 0xFF) return false;
        if (c == 0x1B && (i + 1 == out.size() || out[i + 1] != '[')) return false;
    }
    return true;
}

TEST_F(hostile_input_test, control_bytes_in_a_name_and_in_the_text_are_glyphs) {
    // A bare name of 14 characters, upper-cased, with LF and BEL shown as blanks.
    const std::string name = "a\nb\x1b]0;x\a\xff\xfe\n.t";
    std::string path = dir.file(name, "x\x1b]2;title\a\x1b[2J\xff\n");
    EXPECT_EQ(run_orvo({path}, {}), status_script_end);
    EXPECT_EQ(screen_text(65, 22, 16), "[A B\x1b]0;X \xff\xfe .T]");
    EXPECT_EQ(screen_line(1), "x\x1b]2;title \x1b[2J\xff");
    EXPECT_EQ(status_t(), "1"); // nothing moved the cursor off its row
    EXPECT_TRUE(terminal_bytes_are_clean());
    EXPECT_EQ(con.bells_total, 0);
}

// The file holds n bytes of c.
std::string filled(size_t n, char c) {
    return std::string(n, c);
}

struct uniform_case {
    const char* name;
    char byte;
};

TEST_F(hostile_input_test, files_of_one_byte_value_are_read_to_the_end) {
    // 1 MiB in display lines of 249 bytes: 4211 whole ones and a last of 37.
    for (uniform_case c : {uniform_case{"nuls", '\0'}, uniform_case{"crs", '\r'}}) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name, filled(1 << 20, c.byte));
        reset_all();
        run_orvo({path}, keys{}.press(key_end).list);
        EXPECT_EQ(vs.file_kind, kind_text);
        EXPECT_EQ(status_l(), "L 4212");
        EXPECT_EQ(status_message(), "(**EOF**)");
        EXPECT_EQ(screen_line(21), "");

        reset_all();
        run_orvo({path}, keys{}.find(key_F, "x").list);
        EXPECT_TRUE(shows_alert_at(28, "X not found. Press any key"));
    }
}

TEST_F(hostile_input_test, one_line_of_100_mb_is_shown_up_to_the_limit) {
    std::string path = dir.repeated_file("oneline", filled(1 << 20, 'y'), 100, "\r\n");
    run_orvo({path}, keys{}.press(key_end).list);
    EXPECT_EQ(status_l(), "L 65000");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(screen_line(21), std::string(79, 'y'));
    EXPECT_EQ(vs.file_pos, 65000 * 249);

    reset_all();
    run_orvo({path}, keys{}.find(key_F, "z").list);
    EXPECT_TRUE(shows_alert_at(28, "Z not found. Press any key"));
    EXPECT_EQ(status_message(), "(**LIMIT**)");
}

TEST_F(hostile_input_test, a_text_file_that_ends_in_cr_shows_its_last_line) {
    std::string path = dir.file("cr", "one\r\ntwo\r");
    run_orvo({path}, keys{}.press(key_end).list);
    EXPECT_EQ(status_l(), "L 2");
    EXPECT_EQ(screen_line(2), "two");
    EXPECT_EQ(screen_line(3), "");
}

// A sparse file of `size` bytes that begins with text; false when the file system cannot
// hold it.
bool make_sparse(const std::string& path, int64_t size, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0 &&
              pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
              pwrite(fd, "needle", 6, size - 100) == 6;
    close(fd);
    return ok;
}

TEST_F(hostile_input_test, a_file_over_4_gb_is_shown_up_to_the_limit) {
    std::string path = dir.path + "/big";
    if (!make_sparse(path, int64_t(5) << 30, "first line\n"))
        GTEST_SKIP() << "no room for a sparse file";
    run_orvo({path}, keys{}.press(key_end).list);
    EXPECT_EQ(vs.file_kind, kind_text); // its middle is NUL bytes
    EXPECT_EQ(status_l(), "L 65000");
    EXPECT_EQ(status_message(), "(**LIMIT**)");
    EXPECT_EQ(vs.file_pos, 11 + 64999 * 249); // far below 2 GB: offsets fit the index

    reset_all();
    run_orvo({path}, keys{}.find(key_F, "needle").list);
    EXPECT_TRUE(shows_alert_at(25, "NEEDLE not found. Press any key"));
    EXPECT_EQ(status_message(), "(**LIMIT**)");
}

} // namespace
