// The command line: options before the files, several files viewed in turn, what is said
// on standard error and the exit status, and the files copied to an output that is not a
// terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "program/options.h"
#include "program/program.h"
#include "support/harness.h"
#include "support/in_dir.h"
#include "support/keys.h"
#include "support/run_program.h"

namespace {

// --- Reading the options -------------------------------------------------------------

struct options_case {
    std::vector<std::string> args;
    bool help, version;
    uint16_t start_line;
    std::vector<std::string> files;
    // The first word that was not understood, whole as it was typed, or "" when there is none:
    // "-hx" gives "-hx" although its h was taken.
    std::string wrong;
};

TEST(parse_options, options_come_before_the_files) {
    // +70000 is held to 65535, the largest 16-bit line number. A + with nothing after it is a file
    // name, while +12a is a wrong option. Reading goes on after -x, as a.txt is still collected.
    const options_case cases[] = {
        {{"a.txt"}, false, false, 0, {"a.txt"}, ""},
        {{"-h"}, true, false, 0, {}, ""},
        {{"--help", "a.txt"}, true, false, 0, {"a.txt"}, ""},
        {{"-V"}, false, true, 0, {}, ""},
        {{"--version"}, false, true, 0, {}, ""},
        {{"-hV"}, true, true, 0, {}, ""},
        {{"+120", "a.txt", "b.txt"}, false, false, 120, {"a.txt", "b.txt"}, ""},
        {{"+70000", "a.txt"}, false, false, 65535, {"a.txt"}, ""},
        // after the first file, and after --, everything is a file
        {{"a.txt", "-h", "+5"}, false, false, 0, {"a.txt", "-h", "+5"}, ""},
        {{"--", "-h", "--version"}, false, false, 0, {"-h", "--version"}, ""},
        {{"-", "a.txt"}, false, false, 0, {"-", "a.txt"}, ""}, // a lone - is a name
        {{"+", "a.txt"}, false, false, 0, {"+", "a.txt"}, ""},
        {{"-x", "a.txt"}, false, false, 0, {"a.txt"}, "-x"},
        {{"--bogus", "-q"}, false, false, 0, {}, "--bogus"},
        {{"-hx"}, true, false, 0, {}, "-hx"},
        {{"+12a"}, false, false, 0, {}, "+12a"},
    };
    for (const options_case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        program_options o = parse_options(c.args);
        EXPECT_EQ(o.help, c.help) << shown;
        EXPECT_EQ(o.version, c.version) << shown;
        EXPECT_EQ(o.start_line, c.start_line) << shown;
        EXPECT_EQ(o.files, c.files) << shown;
        EXPECT_EQ(o.wrong, c.wrong) << shown;
    }
}

// ORVO holds default options, read first; the command line overrides them.
TEST(parse_options, defaults_from_orvo_give_way_to_the_command_line) {
    struct defaults_case {
        const char* orvo;
        std::vector<std::string> args;
        bool utf8, text, mouse, vga, raw;
        std::string wrong;
        // Tells which source wrong came from, so that the message can add "in ORVO". It is true
        // for a file name in ORVO as well, since the defaults may hold options only.
        bool wrong_in_defaults;
    };
    // In the third row --no-utf8 takes back one default and leaves --text on, so the two sources
    // are merged option by option. --no-help is wrong because help has no off form.
    const defaults_case cases[] = {
        {"--utf8 --text", {"a.txt"}, true, true, false, false, false, "", false},
        {"  -u\t-t  --mouse ", {"a.txt"}, true, true, true, false, false, "", false},
        {"--utf8 --text", {"--no-utf8", "a.txt"}, false, true, false, false, false, "", false},
        {"--no-vga", {"--vga", "a.txt"}, false, false, false, true, false, "", false},
        {"--raw", {"--no-raw"}, false, false, false, false, false, "", false},
        {"", {"-ut", "--mouse", "--vga", "a"}, true, true, true, true, false, "", false},
        {"--utf8 a.txt", {"b.txt"}, true, false, false, false, false, "a.txt", true},
        {"--bogus", {"a.txt"}, false, false, false, false, false, "--bogus", true},
        {"", {"--no-help"}, false, false, false, false, false, "--no-help", false},
    };
    for (const defaults_case& c : cases) {
        // dos_words splits the value at blanks and tabs and leaves out empty words: the second row
        // gives -u, -t and --mouse.
        program_options o = parse_options(c.args, dos_words(c.orvo));
        EXPECT_EQ(o.utf8, c.utf8) << c.orvo;
        EXPECT_EQ(o.text, c.text) << c.orvo;
        EXPECT_EQ(o.mouse, c.mouse) << c.orvo;
        EXPECT_EQ(o.vga, c.vga) << c.orvo;
        EXPECT_EQ(o.raw, c.raw) << c.orvo;
        EXPECT_EQ(o.wrong, c.wrong) << c.orvo;
        EXPECT_EQ(o.wrong_in_defaults, c.wrong_in_defaults) << c.orvo;
    }
}

// -F and --alt-screen are modes like the others: in ORVO, and turned off by their --no- forms.
TEST(parse_options, quit_if_one_screen_and_alt_screen_are_modes) {
    struct screen_case {
        const char* orvo;
        std::vector<std::string> args;
        bool one_screen, alt_screen;
    };
    // -Fu sets two modes from one word. In the last row ORVO uses the short -F and the command
    // line takes it back by the long name.
    const screen_case cases[] = {
        {"", {"-F", "a"}, true, false},
        {"", {"-Fu", "--alt-screen", "a"}, true, true},
        {"--quit-if-one-screen --alt-screen", {"a"}, true, true},
        {"-F --alt-screen", {"--no-quit-if-one-screen", "--no-alt-screen", "a"}, false, false},
    };
    for (const screen_case& c : cases) {
        program_options o = parse_options(c.args, dos_words(c.orvo));
        EXPECT_EQ(o.one_screen, c.one_screen) << c.orvo;
        EXPECT_EQ(o.alt_screen, c.alt_screen) << c.orvo;
        EXPECT_EQ(o.wrong, "") << c.orvo;
        EXPECT_EQ(o.files, std::vector<std::string>{"a"}) << c.orvo;
    }
    std::string help = help_text("orvo");
    for (const char* option : {"-F, --quit-if-one-screen", "--alt-screen"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    std::istringstream lines(help);
    // At most 79 columns keep a line of the help from wrapping on an 80-column terminal.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// --follow, from ORVO or the command line, is a mode: --no-follow turns it off again.
TEST(parse_options, follow_is_a_mode_of_its_own) {
    EXPECT_TRUE(parse_options({"--follow", "a.txt"}).follow);
    EXPECT_TRUE(parse_options({"a.txt"}, dos_words("--follow")).follow);
    EXPECT_FALSE(parse_options({"--no-follow", "a.txt"}, dos_words("--follow")).follow);
    EXPECT_FALSE(parse_options({"a.txt"}).follow);
    // The blanks in front belong to the search: six of them where another option has its letter
    // show that --follow has no short form.
    EXPECT_NE(help_text("orvo").find("      --follow   "), std::string::npos);
}

// --less-keys too; without it the command loop keeps its own keys alone.
TEST(parse_options, less_keys_is_a_mode_of_its_own) {
    EXPECT_TRUE(parse_options({"--less-keys", "a.txt"}).less_keys);
    EXPECT_TRUE(parse_options({"a.txt"}, dos_words("--less-keys")).less_keys);
    EXPECT_FALSE(parse_options({"--no-less-keys", "a.txt"}, dos_words("--less-keys")).less_keys);
    EXPECT_FALSE(parse_options({"a.txt"}).less_keys);
    EXPECT_NE(help_text("orvo").find("      --less-keys\n"), std::string::npos);
}

// --no-limit, from ORVO or the command line, and its off form --limit; +N keeps to 16 bits
// only without it.
TEST(parse_options, no_limit_and_limit) {
    struct limit_case {
        const char* orvo;
        std::vector<std::string> args;
        bool no_limit;
        line_no start_line;
        std::string wrong;
    };
    // The cap on +N is settled after the whole command line is read: +70000 before --no-limit
    // still gives 70000, and with --limit it gives 65535. Without the limit the number stops at
    // 4294967295, the largest 32-bit value, so 99999999999 becomes that. A second no- is not
    // undone: --no-no-limit is a wrong option.
    const limit_case cases[] = {
        {"", {"a"}, false, 0, ""},
        {"", {"--no-limit", "a"}, true, 0, ""},
        {"", {"--no-limit", "--limit", "a"}, false, 0, ""},
        {"--no-limit", {"a"}, true, 0, ""},
        {"--no-limit", {"--limit", "a"}, false, 0, ""},
        {"--limit", {"--no-limit", "a"}, true, 0, ""},
        {"", {"+70000", "--no-limit", "a"}, true, 70000, ""},
        {"--no-limit", {"+4294967295", "a"}, true, 4294967295, ""},
        {"", {"--no-limit", "+99999999999", "a"}, true, 4294967295, ""},
        {"--no-limit", {"--limit", "+70000", "a"}, false, 65535, ""},
        {"", {"--no-no-limit", "a"}, false, 0, "--no-no-limit"},
        {"", {"--no-limits", "a"}, false, 0, "--no-limits"},
    };
    for (const limit_case& c : cases) {
        std::string shown = std::string("ORVO '") + c.orvo + "':";
        for (const auto& a : c.args) shown += " " + a;
        program_options o = parse_options(c.args, dos_words(c.orvo));
        EXPECT_EQ(o.no_limit, c.no_limit) << shown;
        EXPECT_EQ(o.start_line, c.start_line) << shown;
        EXPECT_EQ(o.wrong, c.wrong) << shown;
        if (c.wrong.empty()) {
            EXPECT_EQ(o.files, std::vector<std::string>{"a"}) << shown;
        }
    }
    const std::string help = help_text("orvo");
    EXPECT_NE(help.find("--no-limit"), std::string::npos);
    // Not covered by the search before it: --no-limit has a single dash before limit, so --limit
    // is found only if it is listed itself.
    EXPECT_NE(help.find("--limit"), std::string::npos);
}

// --regex as well.
TEST(parse_options, regex_is_a_mode_of_its_own) {
    EXPECT_TRUE(parse_options({"--regex", "a.txt"}).regex);
    EXPECT_TRUE(parse_options({"a.txt"}, dos_words("--regex")).regex);
    EXPECT_FALSE(parse_options({"--no-regex", "a.txt"}, dos_words("--regex")).regex);
    EXPECT_FALSE(parse_options({"a.txt"}).regex);
    EXPECT_NE(help_text("orvo").find("      --regex    "), std::string::npos);
}

TEST(parse_options, help_names_every_option) {
    std::string help = help_text("orvo");
    // rfind with position 0 matches at the start or not at all, so this asks whether the help
    // begins with the usage line.
    EXPECT_EQ(help.rfind("Usage: orvo [OPTION]... [FILE]...\n", 0), 0u) << help;
    // The two blanks after -- keep the search from being met by the start of a long option such as
    // --mouse.
    for (const char* option : {"-h, --help", "-V, --version", "-u, --utf8", "-t, --text", "--mouse",
                               "--vga", "--raw", "+N", "--  ", "ORVO"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(version_text().rfind("orvo 1.", 0), 0u) << version_text();
    EXPECT_EQ(version_text(), "orvo 1.15c\n"); // as the help screen names it
}

// --- Several files viewed in turn, in-process --------------------------------------------

struct list_case {
    const char* name;
    std::vector<std::string> args;
    // One script for the whole list: a file takes its keys from where the one before it stopped.
    std::vector<script_key> keys;
    std::vector<std::string> viewed; // the files the command loop ran for, in turn
    std::vector<std::string> reports;
    int status;
};

// Kept outside the test because the watch is a plain function and can carry no state of its own.
std::vector<std::string> viewed_files;

// Called as the command loop runs, so it may see one file many times; comparing with the last
// entry notes it once. A file that comes up again later in the list, as a.txt does in
// every_quit_key_goes_on, is noted again.
void note_viewed() {
    if (viewed_files.empty() || viewed_files.back() != vs.full_path)
        viewed_files.push_back(vs.full_path);
}

class file_lists : public in_dir_test, public ::testing::WithParamInterface<list_case> {};

TEST_P(file_lists, view_each_argument_in_turn) {
    for (const char* name : {"a.txt", "b.txt", "x.log", "y.log", "-p"})
        dir.file(name, std::string(name) + "\n");
    viewed_files.clear();
    // The result is dropped: this empties the reports left by an earlier test, so that the later
    // call returns those of this run alone.
    take_reports();
    key_script_command_watch(note_viewed);
    int status = run_orvo(GetParam().args, GetParam().keys);
    // Taken off before the checks, so that tests that follow do not add to viewed_files.
    key_script_command_watch(nullptr);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(viewed_files, GetParam().viewed);
    EXPECT_EQ(take_reports(), GetParam().reports);
}

// Six are more than any list that uses them needs, a key for a "Can't read" screen included. A
// script that ran out would end the run with status_script_end instead of the expected status.
const std::vector<script_key> quit_each = keys{}.times(6, key_q).list;

// A pattern is replaced by its matches in name order, at its own place in the list. A file that
// fails makes the final status 1 whatever comes after: in f10_after_a_failure q dismisses the
// screen for none.txt, F10 in a.txt ends the run before b.txt, and the status is still 1.
INSTANTIATE_TEST_SUITE_P(
    arguments, file_lists,
    ::testing::Values(
        list_case{"two_files", {"a.txt", "b.txt"}, quit_each, {"a.txt", "b.txt"}, {}, 0},
        list_case{"a_file_then_a_pattern",
                  {"b.txt", "*.log"},
                  quit_each,
                  {"b.txt", "x.log", "y.log"},
                  {},
                  0},
        list_case{"a_pattern_then_a_file",
                  {"*.log", "a.txt"},
                  quit_each,
                  {"x.log", "y.log", "a.txt"},
                  {},
                  0},
        list_case{"every_quit_key_goes_on",
                  {"a.txt", "b.txt", "x.log", "y.log", "a.txt"},
                  keys{}.press(key_esc).press(key_Q).press(key_X).press(key_x).press(key_q).list,
                  {"a.txt", "b.txt", "x.log", "y.log", "a.txt"},
                  {},
                  0},
        // The "Can't read" screen waits for a key; the list goes on, and stderr says why.
        list_case{"a_file_that_cannot_be_read",
                  {"a.txt", "none.txt", "b.txt"},
                  quit_each,
                  {"a.txt", "b.txt"},
                  {"orvo: none.txt: No such file or directory"},
                  1},
        list_case{"a_pattern_that_matches_nothing",
                  {"a.txt", "*.none", "b.txt"},
                  quit_each,
                  {"a.txt", "b.txt"},
                  {"orvo: *.none: no file matches"},
                  1},
        list_case{"f10_ends_them_all", {"a.txt", "b.txt"}, {{key_f10}}, {"a.txt"}, {}, 0},
        list_case{"f10_after_a_failure",
                  {"none.txt", "a.txt", "b.txt"},
                  keys{}.press(key_q).press(key_f10).list,
                  {"a.txt"},
                  {"orvo: none.txt: No such file or directory"},
                  1},
        list_case{
            "a_name_like_an_option_after_the_double_dash", {"--", "-p"}, quit_each, {"-p"}, {}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

class start_line_test : public in_dir_test {};

// +N opens the first file viewed at line N, as Alt-L N would; the next file opens at its
// first page.
TEST_F(start_line_test, opens_the_first_file_at_the_line) {
    dir.file("a.txt", numbered_lines(300));
    dir.file("b.txt", numbered_lines(300));
    // With an empty script the run ends as soon as the first key is asked for, so the checks see
    // the page just as +120 opened it.
    ASSERT_EQ(run_orvo({"+120", "a.txt", "b.txt"}, {}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 120");
    EXPECT_EQ(vs.top_line, 120);
    EXPECT_NE(screen_row(23).find(" H 0 "), std::string::npos);

    reset_all();
    ASSERT_EQ(run_orvo({"+120", "a.txt", "b.txt"}, {{key_q}}), status_script_end);
    EXPECT_EQ(vs.full_path, "b.txt");
    EXPECT_EQ(screen_line(1), "line 1");

    // Past the end: the last page, as Alt-L shows it; 1 and 0: the first page.
    reset_all();
    ASSERT_EQ(run_orvo({"+999", "a.txt"}, {}), status_script_end);
    EXPECT_EQ(screen_line(21), "line 300");
    EXPECT_EQ(vs.last_line, 300);
    reset_all();
    ASSERT_EQ(run_orvo({"+1", "a.txt"}, {}), status_script_end);
    EXPECT_EQ(screen_text(65, 23, 9), "(**BOF**)");
}

// --- The real program: what it writes where, and its exit status -------------------------

struct program_case {
    const char* name;
    std::vector<std::string> args;
    // 0 when everything went well, 1 when a file failed, 2 for a wrong option.
    int status;
    std::string out, err;
};

class program_outcomes : public in_dir_test, public ::testing::WithParamInterface<program_case> {
  protected:
    void SetUp() override {
        // Must come first: it makes the temporary directory the current one, which the relative
        // mkdir below depends on.
        in_dir_test::SetUp();
        dir.file("a.txt", "alpha\r\nbeta\n");
        dir.file("b.bin", std::string("\x00\xff\x1b[2J\r\x8d", 7));
        dir.file("x.log", "x log\n");
        dir.file("y.log", "y log\n");
        mkdir("sub", 0755);
    }
};

TEST_P(program_outcomes, write_what_they_should_and_end_with_their_status) {
    const program_case& c = GetParam();
    // run_program captures standard output, so the program does not find a terminal there and
    // copies the files instead of showing them.
    program_outcome o = run_program(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

const std::string wrong_x = "orvo: unknown option '-x'\nTry 'orvo --help'.\n";

// A wrong option stops the program before any file is copied: -x with a.txt gives nothing on
// standard output. A file that fails does not: in failures_go_on the three messages come in the
// order of the arguments while a.txt is still copied. +5 comes after the first file and so is
// taken for a name, not a line number.
INSTANTIATE_TEST_SUITE_P(
    command_lines, program_outcomes,
    ::testing::Values(
        program_case{"help", {"--help"}, 0, help_text("orvo"), ""},
        program_case{"help_short", {"-h", "a.txt"}, 0, help_text("orvo"), ""},
        program_case{"version", {"-V"}, 0, version_text(), ""},
        program_case{"unknown_option", {"-x", "a.txt"}, 2, "", wrong_x},
        program_case{"unknown_long_option",
                     {"--colour"},
                     2,
                     "",
                     "orvo: unknown option '--colour'\nTry 'orvo --help'.\n"},
        // Standard output is not a terminal: the bytes of the files, as cat writes them.
        program_case{"one_file_copied", {"a.txt"}, 0, "alpha\r\nbeta\n", ""},
        program_case{
            "bytes_copied_exactly", {"b.bin"}, 0, std::string("\x00\xff\x1b[2J\r\x8d", 7), ""},
        program_case{"files_and_patterns_in_turn",
                     {"*.log", "a.txt", "+5"},
                     1,
                     "x log\ny log\nalpha\r\nbeta\n",
                     "orvo: +5: No such file or directory\n"},
        program_case{"failures_go_on",
                     {"none.txt", "sub", "a.txt", "*.none"},
                     1,
                     "alpha\r\nbeta\n",
                     "orvo: none.txt: No such file or directory\norvo: sub: Is a directory\n"
                     "orvo: *.none: no file matches\n"},
        program_case{
            "the_double_dash", {"--", "-x"}, 1, "", "orvo: -x: No such file or directory\n"},
        // The first page of /proc/self/mem is never mapped: its read fails with EIO.
        program_case{"a_read_error",
                     {"/proc/self/mem", "a.txt"},
                     1,
                     "alpha\r\nbeta\n",
                     "orvo: /proc/self/mem: Input/output error\n"}),
    [](const auto& p) { return std::string(p.param.name); });

class orvo_variable : public in_dir_test {};

// The defaults are read from ORVO in the program's own environment.
TEST_F(orvo_variable, is_read_from_the_environment) {
    dir.file("a.txt", "alpha\n");
    struct variable_case {
        const char* orvo;
        int status;
        std::string out, err;
    };
    // An option in the defaults acts as if it were typed: --version there prints the version and
    // a.txt is not copied. A wrong one is reported with "in ORVO", which tells the user not to
    // look for it on the command line. nullptr leaves the variable unset.
    const variable_case cases[] = {
        {"--bogus", 2, "", "orvo: unknown option '--bogus' in ORVO\nTry 'orvo --help'.\n"},
        {"--version", 0, version_text(), ""},
        {nullptr, 0, "alpha\n", ""},
    };
    for (const variable_case& c : cases) {
        // Set before the program starts, since it inherits the environment of this process; it
        // lasts for one turn of the loop, so the rows do not mix.
        scoped_env env{{"ORVO", c.orvo}};
        program_outcome o = run_program({"a.txt"});
        SCOPED_TRACE(c.orvo ? c.orvo : "unset");
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
}

} // namespace
