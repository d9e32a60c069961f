// The command line: the usage text, patterns and their file lists, and the program run
// without a terminal.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "console/palette.h"
#include "program/program.h"
#include "support/in_dir.h"
#include "support/run_program.h"

namespace {

// Runs orvo_main with exactly these words as its argument vector and returns its status,
// with what it wrote on standard output in `out`.
int run_main_capturing(std::vector<std::string> words, std::string& out) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int status;
    try {
        status = orvo_main(static_cast<int>(words.size()), argv.data());
    } catch (const program_end& end) {
        status = end.status;
    }
    out = testing::internal::GetCapturedStdout();
    return status;
}

int run_orvo_capturing(const std::vector<std::string>& args, const std::vector<script_key>& keys,
                       std::string& out) {
    testing::internal::CaptureStdout();
    int status = run_orvo(args, keys);
    out = testing::internal::GetCapturedStdout();
    return status;
}

std::string usage_lines(const std::string& name) {
    return " Usage\n " + name + " FILE.EXT \n " + name + " *.EXT \n " + name + " FILE.* \n " +
           name + " *.* \n";
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class usage_test : public in_dir_test {};

TEST_F(usage_test, blank_line_listing_then_usage_lines) {
    dir.file("alpha.txt", "x");
    dir.file("beta.doc", "x");
    std::string out;
    EXPECT_EQ(run_main_capturing({"orvo"}, out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], '\n');
    size_t usage = out.find(" Usage\n");
    ASSERT_NE(usage, std::string::npos);
    EXPECT_NE(out.substr(0, usage).find("alpha.txt"), std::string::npos);
    EXPECT_NE(out.substr(0, usage).find("beta.doc"), std::string::npos);
    EXPECT_EQ(out.substr(usage), usage_lines("orvo"));
}

TEST_F(usage_test, program_name_is_cut_from_the_invocation_path) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"orvo", "orvo"},
        {"/usr/local/bin/X.EXE", "X"},
        {"./build/orvo.real", "orvo"},
        {"../orvo", "orvo"},
        // No '/' among the last 13 characters: the whole path stays, cut at its first dot.
        {"/opt.d/a-very-long-name", "/opt"},
        {"/abcdefghijkl", "abcdefghijkl"},
        {"/abcdefghijklm", "/abcdefghijklm"},
    };
    for (const auto& [invocation, name] : cases) {
        SCOPED_TRACE(invocation);
        std::string out;
        EXPECT_EQ(run_main_capturing({invocation}, out), 0);
        EXPECT_TRUE(ends_with(out, usage_lines(name))) << out;
    }
}

TEST_F(usage_test, control_bytes_of_the_name_never_reach_the_terminal) {
    std::string out;
    run_main_capturing({"/bin/x\x1b]0;t\x07"}, out);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_TRUE(ends_with(out, usage_lines("x?]0;t?")));
}

// Whether every byte is printable ASCII or a line feed: nothing a terminal outside a UTF-8
// locale could take as a control.
bool only_plain_ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

struct usage_locale_case {
    const char* lc_all;
    std::string listing; // the names below as the listing shows them
    std::string name;    // the program name as the usage lines show it
};

// Names holding U+201B (its last byte 0x9B is the 8-bit CSI) and U+202E (right-to-left
// override), and a program called by a name holding the raw CSI and the override.
TEST_F(usage_test, names_and_the_program_name_are_made_safe_for_the_locale) {
    dir.file("a\xe2\x80\x9b"
             "2J",
             "x");
    dir.file("b\xe2\x80\xaetxt.exe", "x");
    const usage_locale_case cases[] = {
        {"C", "a???2J  b???txt.exe\n", "?2J???x"},
        {"C.UTF-8",
         "a\xe2\x80\x9b"
         "2J  b?txt.exe\n",
         "?2J?x"},
    };
    for (const usage_locale_case& c : cases) {
        SCOPED_TRACE(c.lc_all);
        scoped_locale locale(c.lc_all);
        std::string out;
        EXPECT_EQ(run_main_capturing({"/bin/\x9b"
                                      "2J\xe2\x80\xaex"},
                                     out),
                  0);
        EXPECT_EQ(out, "\n" + c.listing + usage_lines(c.name));
    }
}

TEST_F(usage_test, outside_a_utf8_locale_only_plain_ascii_goes_out) {
    dir.file("a\xe2\x80\x9b"
             "2J",
             "x");
    dir.file("caf\xc3\xa9 \xe6\x97\xa5", "x");
    dir.file("c\x1b[31m\x7f\xc2\x85", "x");
    scoped_env locale{{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", "C"}};
    std::string out;
    EXPECT_EQ(run_main_capturing({"orvo\xc2\x9b"}, out), 0);
    EXPECT_TRUE(only_plain_ascii(out)) << out;
    EXPECT_EQ(out, "\na???2J  c?[31m???  caf?? ???\n" + usage_lines("orvo??"));
}

class pattern_test : public in_dir_test {
  protected:
    // Names the file list is at after `escapes` files were closed with Esc.
    std::string viewed_after(const std::string& pattern, int escapes) {
        reset_all();
        std::vector<script_key> keys(escapes, script_key{key_esc});
        EXPECT_EQ(run_orvo({pattern}, keys), status_script_end);
        return vs.full_path;
    }
};

TEST_F(pattern_test, matches_are_viewed_in_name_order) {
    for (const char* name : {"c.TXT", "b.txt", "A.txt", "notes.md", ".hidden.txt"})
        dir.file(name, std::string("text of ") + name + "\n");
    std::filesystem::create_directory("dir.txt");
    EXPECT_EQ(viewed_after("*.txt", 0), "A.txt");
    EXPECT_EQ(viewed_after("*.txt", 1), "b.txt");
    EXPECT_EQ(screen_line(1), "text of b.txt");
    EXPECT_EQ(viewed_after("*.txt", 2), "c.TXT");
    reset_all();
    EXPECT_EQ(run_orvo({"*.txt"}, {{key_esc}, {key_esc}, {key_esc}}), 0);
    EXPECT_EQ(con.cursor_shape, 2);
    EXPECT_EQ(screen_attr(1, 1), palette::plain);
    EXPECT_EQ(screen_line(1), "");
}

TEST_F(pattern_test, directory_prefix_is_kept) {
    std::filesystem::create_directory("sub");
    dir.file("sub/x.txt", "x\n");
    EXPECT_EQ(viewed_after("sub/*.txt", 0), "sub/x.txt");
    EXPECT_EQ(vs.show_name, "X.TXT");
}

TEST_F(pattern_test, every_match_is_viewed_even_past_99) {
    for (int i = 0; i < 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        dir.file(name, "x\n");
    }
    EXPECT_EQ(viewed_after("f*", 119), "f119.txt");
    reset_all();
    EXPECT_EQ(run_orvo({"f*"}, std::vector<script_key>(120, script_key{key_esc})), 0);
}

TEST_F(pattern_test, no_match_shows_the_message_and_ends_with_status_1) {
    dir.file(".hidden.txt", "x");
    std::filesystem::create_directory("dir.txt");
    std::string out;
    EXPECT_EQ(run_orvo_capturing({"*.txt"}, {{key_x}}, out), 1);
    EXPECT_EQ(out, "\n\n    The file *.txt was not found\n    Press any Key\n");
    EXPECT_EQ(key_script_left(), 0u);
    EXPECT_EQ(con.cursor_shape, 2);
}

TEST_F(pattern_test, no_match_message_keeps_control_bytes_out) {
    std::string out;
    EXPECT_EQ(run_orvo_capturing({"\x1b[2J*"}, {{key_x}}, out), 1);
    EXPECT_EQ(out, "\n\n    The file ?[2J* was not found\n    Press any Key\n");
}

struct no_match_case {
    const char* lc_all;
    std::string pattern;
    std::string shown;
};

TEST_F(pattern_test, no_match_message_shows_the_pattern_safe_for_the_locale) {
    const no_match_case cases[] = {
        {"C.UTF-8",
         "d\x9b"
         "2Je*zz",
         "d?2Je*zz"},
        {"C",
         "d\x9b"
         "2Je*zz",
         "d?2Je*zz"},
        {"C.UTF-8", "x\xe2\x80\xaetxt.*", "x?txt.*"},
        {"C", "x\xe2\x80\xaetxt.*", "x???txt.*"},
        {"C.UTF-8", "caf\xc3\xa9*\xc2\x9b\xff", "caf\xc3\xa9*??"},
        {"C", "caf\xc3\xa9*\xc2\x9b\xff", "caf??*???"},
    };
    for (const no_match_case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all) + " " + c.shown);
        scoped_locale locale(c.lc_all);
        reset_all();
        std::string out;
        EXPECT_EQ(run_orvo_capturing({c.pattern}, {{key_x}}, out), 1);
        EXPECT_EQ(out, "\n\n    The file " + c.shown + " was not found\n    Press any Key\n");
    }
}

// The cursor is left under the message, which takes one row for each 80 characters, not
// bytes: the 70 two-byte letters of this pattern make a message of 98 characters.
TEST_F(pattern_test, no_match_message_rows_count_characters) {
    scoped_locale locale("C.UTF-8");
    std::string pattern = "*";
    for (int i = 0; i < 70; ++i) pattern += "\xc3\xa9";
    std::string out;
    EXPECT_EQ(run_orvo_capturing({pattern}, {{key_x}}, out), 1);
    EXPECT_EQ(con_where_y(), 6);
}

// Only '*' makes a pattern: a name with '?' alone is opened as it stands, and fails.
TEST_F(pattern_test, only_an_argument_with_a_star_is_a_pattern) {
    dir.file("ab.txt", "x\n");
    EXPECT_EQ(run_orvo({"a?.txt"}, {}), status_script_end);
    EXPECT_EQ(screen_text(33, 12, 18), "Can't read A?.TXT ");
    reset_all();
    EXPECT_EQ(run_orvo({"a?.txt"}, {{key_x}}), 1);
    EXPECT_EQ(take_reports(), std::vector<std::string>{"orvo: a?.txt: No such file or directory"});
}

TEST_F(pattern_test, f10_ends_the_list) {
    dir.file("a.txt", "a\n");
    dir.file("b.txt", "b\n");
    EXPECT_EQ(run_orvo({"*.txt"}, {{key_f10}, {key_esc}}), 0);
    EXPECT_EQ(vs.full_path, "a.txt");
    EXPECT_EQ(key_script_left(), 1u);
}

// Runs the real program in a new session, with no controlling terminal and no input.
program_outcome run_detached(const std::vector<std::string>& args) {
    return run_program(args, {child_input::null, "", true});
}

class no_terminal_test : public in_dir_test {};

// Without a terminal the usage text works, and a file goes to standard output as it is.
TEST_F(no_terminal_test, usage_works_and_a_file_is_copied_to_the_output) {
    std::string file = dir.file("a.txt", "x\n");
    program_outcome usage = run_detached({});
    EXPECT_EQ(usage.status, 0);
    EXPECT_TRUE(ends_with(usage.out, usage_lines("orvo"))) << usage.out;
    program_outcome copy = run_detached({file});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.out, "x\n");
    EXPECT_EQ(copy.err, "");
}

// Runs the real program with args, in a new session (no controlling terminal), its
// standard input /dev/null and its standard output a new pseudo-terminal in raw mode (so
// that the bytes arrive as written); returns what it wrote there, and its exit status.
std::string run_on_terminal(const std::vector<std::string>& args, int& exit_status) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(slave, 1);
        dup2(null, 2);
        close(master);
        exec_program(args);
    }
    close(slave);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(master);
    return out;
}

// Standard output a terminal, but no terminal to read keys from: the message, status 2.
TEST_F(no_terminal_test, viewing_without_a_keyboard_asks_for_a_terminal) {
    std::string file = dir.file("a.txt", "x\n");
    std::string out, err;
    int status = 0;
    out = run_on_terminal({file}, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, ""); // the message goes to standard error, /dev/null here
}

TEST_F(no_terminal_test, the_screen_is_cleared_first_only_when_stdout_is_a_terminal) {
    dir.file("a.txt", "x\n");
    int status = 0;
    EXPECT_EQ(run_on_terminal({}, status), "\x1b[H\x1b[2J\na.txt\n" + usage_lines("orvo"));
    program_outcome detached = run_detached({});
    EXPECT_EQ(detached.status, 0);
    EXPECT_EQ(detached.out, "\na.txt\n" + usage_lines("orvo"));
}

} // namespace
