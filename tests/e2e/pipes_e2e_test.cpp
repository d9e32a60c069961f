// Spooled input in a real terminal: a producer that pauses, whose first page shows before
// it ends and whose keys act meanwhile; the quit keys at once while the producer writes
// nothing, and while a compressed bomb decompresses; `yes | orvo`; and Orvo as the pager
// of git and man; a program's UTF-8 shown as its characters in a UTF-8 locale.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/bombs.h"
#include "support/harness.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

using pipes_e2e_test = orvo_test;

const std::string orvo = ORVO_BINARY;

// A script in the test's directory that writes lines first to 25, waits until something
// is written to the FIFO "gate", then writes lines 26 to 40.
void write_gated_producer(const temp_dir& dir) {
    std::string script = dir.file("producer.sh", "#!/bin/sh\n"
                                                 "i=1; while [ $i -le 25 ]; do echo \"line $i\"; "
                                                 "i=$((i+1)); done\n"
                                                 "read x < gate\n"
                                                 "i=26; while [ $i -le 40 ]; do echo \"line $i\"; "
                                                 "i=$((i+1)); done\n");
    chmod(script.c_str(), 0755);
    ASSERT_EQ(mkfifo((dir.path + "/gate").c_str(), 0600), 0);
}

// The first page shows while the producer waits; keys act meanwhile; once the gate opens
// the rest comes, and End finds the real end.
TEST_F(pipes_e2e_test, a_pausing_producer_shows_its_first_page_and_keys_act_meanwhile) {
    TMUX_OR_SKIP();
    write_gated_producer(dir);
    tmux_pane pane("./producer.sh | " + orvo, dir.path);
    ASSERT_TRUE(pane.wait_for("line 21"));
    EXPECT_EQ(pane.row(1), "line 1");
    EXPECT_NE(pane.row(22).find("[STDIN]"), std::string::npos) << pane.row(22);
    pane.keys({"PageDown"}); // lines 22 to 25 have come; the rest waits
    ASSERT_TRUE(pane.wait_for("line 25"));
    ASSERT_TRUE(pane.wait_for("(*Reading*)"));
    EXPECT_EQ(pane.row(1), "line 22");
    pane.keys({"Home"}); // ends the wait, and is the next command
    ASSERT_TRUE(pane.wait_for("(**BOF**)"));
    EXPECT_EQ(pane.row(1), "line 1");
    EXPECT_EQ(pane.row(23).find(" L "), std::string::npos) << pane.row(23);
    std::ofstream(dir.path + "/gate") << "go\n";
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_for("line 40"));
    ASSERT_TRUE(pane.wait_for("L 40"));
    EXPECT_EQ(pane.row(21), "line 40");
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 0);
    EXPECT_TRUE(pane.mode_restored());
}

struct quick_case {
    const char* name;
    std::string producer; // what writes the input, then writes nothing for a long time
    std::string before;   // a key pressed before, and what the pane shows then
    std::string shown;
    std::string key;
};

class quit_at_once : public pipes_e2e_test, public ::testing::WithParamInterface<quick_case> {};

// The time a quit key may take. The sanitizers slow every step of the program several
// times over: there the figure only shows that the key does not wait for the producer.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t quit_limit_ns = 150'000'000;
#else
constexpr std::int64_t quit_limit_ns = 50'000'000;
#endif

std::int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// q, Esc and F10 end the program within 50 ms while the producer writes nothing: while
// the first page waits for its lines, between commands, and while End waits for the end.
// The time runs from the key sent to the shell's next command after Orvo's exit.
TEST_P(quit_at_once, within_50_ms_while_the_producer_writes_nothing) {
    TMUX_OR_SKIP();
    const quick_case& c = GetParam();
    std::int64_t best = -1;
    for (int attempt = 0; attempt < 3 && (best < 0 || best >= quit_limit_ns); ++attempt) {
        std::string done = dir.path + "/done" + std::to_string(attempt);
        tmux_pane pane("(" + c.producer + "; sleep 30) | { " + orvo + "; date +%s%N > " + done +
                           "; }",
                       dir.path);
        ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
        ASSERT_TRUE(pane.wait_for(c.shown)) << pane.text();
        if (!c.before.empty()) {
            pane.keys({c.before});
            ASSERT_TRUE(pane.wait_for("(*Reading*)"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::int64_t sent = now_ns();
        pane.keys({c.key});
        // The shell makes the file before date writes it: its line is what counts.
        std::int64_t ended = 0;
        for (int i = 0; i < 300; ++i) {
            std::ifstream in(done);
            std::string line;
            if (std::getline(in, line) && !in.eof()) {
                ended = std::atoll(line.c_str());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(ended, 0) << c.key << " did not end the program:\n" << pane.text();
        if (best < 0 || ended - sent < best) best = ended - sent;
    }
    EXPECT_LT(best, quit_limit_ns) << c.key << " took " << best / 1000000 << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    moments, quit_at_once,
    ::testing::Values(quick_case{"first_page_q", "true", "", "(*Reading*)", "q"},
                      quick_case{"first_page_esc", "true", "", "(*Reading*)", "Escape"},
                      quick_case{"first_page_f10", "true", "", "(*Reading*)", "F10"},
                      quick_case{"idle_q", "seq 1 30", "", "21", "q"},
                      quick_case{"idle_esc", "seq 1 30", "", "21", "Escape"},
                      quick_case{"end_q", "seq 1 30", "End", "21", "q"},
                      quick_case{"end_esc", "seq 1 30", "End", "21", "Escape"},
                      quick_case{"end_f10", "seq 1 30", "End", "21", "F10"}),
    [](const auto& p) { return std::string(p.param.name); });

// The time from a moment on until the shell has written the time into path, after Orvo's
// exit; 0 when it did not within a few seconds.
std::int64_t ns_until_written(const std::string& path, std::int64_t from) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream in(path);
        std::string line;
        if (std::getline(in, line) && !in.eof()) return std::atoll(line.c_str()) - from;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

struct bomb_case {
    const char* name;
    const char* codec;
    std::string key; // a key, or "TERM" for the signal
};

class bomb_quit : public pipes_e2e_test, public ::testing::WithParamInterface<bomb_case> {};

// A bomb of colour sequences, which the spool leaves out: 64 streams of 4 MiB of them,
// a few KB on disk that the spool decompresses to the end while no line comes and the
// page waits. The quit keys and SIGTERM end the program all the same.
TEST_P(bomb_quit, a_quit_key_or_sigterm_acts_while_a_bomb_decompresses) {
    TMUX_OR_SKIP();
    const bomb_case& c = GetParam();
    const std::string one = bomb_stream("sgr", c.codec);
    ASSERT_FALSE(one.empty()) << "no bomb made for " << c.codec;
    std::string bomb;
    for (int i = 0; i < 64; ++i) bomb += one;
    dir.file("bomb.z", bomb);
    std::int64_t best = -1;
    for (int attempt = 0; attempt < 3 && (best <= 0 || best >= quit_limit_ns); ++attempt) {
        std::string done = dir.path + "/done" + std::to_string(attempt);
        std::string pid_file = dir.path + "/pid" + std::to_string(attempt);
        tmux_pane pane("{ sh -c 'echo $$ > " + pid_file + "; exec " + orvo +
                           " bomb.z'; date +%s%N > " + done + "; }",
                       dir.path);
        ASSERT_TRUE(pane.wait_for("(*Reading*)")) << pane.text();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int pid = 0;
        std::ifstream(pid_file) >> pid;
        ASSERT_GT(pid, 0);
        std::int64_t sent = now_ns();
        if (c.key == "TERM")
            kill(pid, SIGTERM);
        else
            pane.keys({c.key});
        std::int64_t took = ns_until_written(done, sent);
        ASSERT_NE(took, 0) << c.key << " did not end the program:\n" << pane.text();
        if (best <= 0 || took < best) best = took;
    }
    EXPECT_LT(best, quit_limit_ns) << c.key << " took " << best / 1000000 << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    formats, bomb_quit,
    ::testing::Values(bomb_case{"gzip_q", "gzip", "q"}, bomb_case{"gzip_sigterm", "gzip", "TERM"},
                      bomb_case{"xz_esc", "xz", "Escape"}, bomb_case{"xz_sigterm", "xz", "TERM"},
                      bomb_case{"bzip2_f10", "bzip2", "F10"},
                      bomb_case{"bzip2_sigterm", "bzip2", "TERM"}, bomb_case{"zstd_q", "zstd", "q"},
                      bomb_case{"zstd_sigterm", "zstd", "TERM"}),
    [](const auto& p) { return std::string(p.param.name); });

// An endless producer: the spool stops reading at the line limit and keeps the pipe open
// until Orvo ends; yes then ends, and the pipeline ends as soon as Orvo does.
TEST_F(pipes_e2e_test, yes_piped_in_ends_when_orvo_does) {
    TMUX_OR_SKIP();
    tmux_pane pane("yes | " + orvo, dir.path);
    ASSERT_TRUE(pane.wait_for("[STDIN]"));
    EXPECT_EQ(pane.row(1), "y");
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_for("L 65000"));
    EXPECT_NE(pane.row(23).find("(**LIMIT**)"), std::string::npos) << pane.row(23);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(3000), 0);
}

// At the line limit the producer is not told while Orvo runs: nothing it says on its
// standard error (the terminal) spoils the page. Once Orvo has ended and given the
// terminal back, the producer is told and its complaint shows on the cleared screen.
TEST_F(pipes_e2e_test, a_producer_let_go_at_the_line_limit_complains_after_orvo_ends) {
    TMUX_OR_SKIP();
    const std::string pid_file = dir.path + "/seq.pid";
    tmux_pane pane("(seq 1 1000000 & echo $! > " + pid_file +
                       "; wait $! || echo producer-told >&2) | " + orvo,
                   dir.path);
    ASSERT_TRUE(pane.wait_for("[STDIN]"));
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_for("L 65000"));
    // The producer waits on the full pipe, untold: it is there still, writing nothing.
    const int producer = read_pid(pid_file);
    ASSERT_GT(producer, 0);
    EXPECT_GT(wait_stalled(producer), 0);
    EXPECT_EQ(pane.text().find("producer-told"), std::string::npos) << pane.text();
    EXPECT_EQ(pane.row(21), "65000");
    EXPECT_NE(pane.row(23).find("(**LIMIT**)"), std::string::npos) << pane.row(23);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(3000), 0);
    EXPECT_EQ(pane.row(1), "producer-told") << pane.text(); // where the quit left the cursor
}

// Whether a tmpfs can be mounted on dir in a mount namespace of a command's own (unshare).
bool can_mount_tmpfs(const std::string& dir) {
    return std::system(
               ("unshare -rm sh -c 'mount -t tmpfs -o size=64k none " + dir + "' >/dev/null 2>&1")
                   .c_str()) == 0;
}

// TMPDIR a tmpfs of 64 KiB that seq's lines overflow: End shows what the spool holds, its
// last line cut short, with "(**CUT**)"; q ends with status 1 and the cut reported on
// standard error with the system's reason and the directory.
TEST_F(pipes_e2e_test, a_full_tmpdir_is_marked_and_reported) {
    TMUX_OR_SKIP();
    const std::string tmp = dir.path + "/tmp";
    std::filesystem::create_directory(tmp);
    if (!can_mount_tmpfs(tmp)) GTEST_SKIP() << "no tmpfs can be mounted here";
    tmux_pane pane("unshare -rm sh -c 'mount -t tmpfs -o size=64k none " + tmp +
                       " && seq 1 100000 | TMPDIR=" + tmp + " " + orvo + " 2> err'",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("[STDIN]"));
    pane.keys({"End"});
    ASSERT_TRUE(pane.wait_for("(**CUT**)")) << pane.text();
    EXPECT_EQ(pane.row(21), "1277"); // 65536 bytes of the lines: 1 to 12773, and "1277"
    EXPECT_NE(pane.row(23).find("L 12774"), std::string::npos) << pane.row(23);
    pane.keys({"q"});
    EXPECT_EQ(pane.wait_exit(), 1);
    EXPECT_TRUE(pane.mode_restored());
    std::ifstream err(dir.path + "/err");
    std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "orvo: -: cannot write the spool in " + tmp + ": No space left on device\n");
}

// A prompt written without its line end by a producer that then sleeps: its last
// character shows.
TEST_F(pipes_e2e_test, a_prompt_still_being_written_shows_whole) {
    TMUX_OR_SKIP();
    tmux_pane pane("(printf 'line one\\nContinue? [y/n]'; sleep 20) | " + orvo, dir.path);
    ASSERT_TRUE(pane.wait_for("[STDIN]"));
    pane.keys({"Down"});
    ASSERT_TRUE(pane.wait_for("Continue?"));
    EXPECT_NE(pane.text().find("Continue? [y/n]"), std::string::npos) << pane.text();
}

// Runs a shell command in the directory; false when it fails.
bool shell(const std::string& command, const std::string& cwd) {
    return std::system(("cd '" + cwd + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// GIT_PAGER=orvo: git's colours are left out, and quitting before git has written it all
// ends git quietly.
TEST_F(pipes_e2e_test, git_log_with_orvo_as_its_pager) {
    TMUX_OR_SKIP();
    if (!installed("git")) GTEST_SKIP() << "git is not installed";
    std::filesystem::create_directory(dir.path + "/repo");
    dir.file("repo/f.txt", numbered_lines(5000, "\n"));
    ASSERT_TRUE(shell("git init -q && git add f.txt && git -c user.name=t -c user.email=t@t "
                      "commit -qm 'the first commit'",
                      dir.path + "/repo"));
    tmux_pane pane("HOME=" + dir.path + " GIT_PAGER=" + orvo +
                       " git -c color.ui=always log -p; echo \"git ended $?\"",
                   dir.path + "/repo");
    ASSERT_TRUE(pane.wait_for("the first commit"));
    EXPECT_EQ(pane.row(1).rfind("commit ", 0), 0u) << pane.row(1);
    EXPECT_EQ(pane.text().find("[33m"), std::string::npos) << pane.text();
    EXPECT_EQ(pane.row(5), "    the first commit");
    pane.keys({"q"});
    ASSERT_TRUE(pane.wait_for("git ended"));
    EXPECT_NE(pane.text().find("git ended 0"), std::string::npos) << pane.text();
    EXPECT_EQ(pane.text().find("rror"), std::string::npos) << pane.text();
    EXPECT_EQ(pane.text().find("roken pipe"), std::string::npos) << pane.text();
}

// MANPAGER=orvo: man's bold and underline overstrikes show as the plain characters.
TEST_F(pipes_e2e_test, man_with_orvo_as_its_pager) {
    TMUX_OR_SKIP();
    if (!installed("man")) GTEST_SKIP() << "man is not installed";
    tmux_pane pane("MANPAGER=" + orvo + " man -l " + std::string(ORVO_SOURCE_DIR) +
                       "/doc/orvo.1; echo \"man ended $?\"",
                   dir.path);
    ASSERT_TRUE(pane.wait_for("SYNOPSIS"));
    EXPECT_EQ(pane.row(3), "NAME");
    EXPECT_NE(pane.text().find("orvo [option]..."), std::string::npos) << pane.text();
    EXPECT_EQ(pane.text().find("\u25D8"), std::string::npos) << "a backspace shown";
    pane.keys({"q"});
    ASSERT_TRUE(pane.wait_for("man ended"));
    EXPECT_NE(pane.text().find("man ended 0"), std::string::npos) << pane.text();
}

// A program's UTF-8 in a UTF-8 locale shows as its characters, a letter that code page 437
// lacks as its base letter; --no-utf8 shows the bytes' glyphs.
TEST_F(pipes_e2e_test, piped_utf8_in_a_utf8_locale_shows_its_characters) {
    TMUX_OR_SKIP();
    struct shown_case {
        const char* option;
        const char* row;
    };
    const shown_case cases[] = {
        {"", "caf\u00E9 - Sao"},
        {" --no-utf8", "caf\u251C\u2310 \u0393\u00C7\u00C9 S\u251C\u00FAo"},
    };
    for (const shown_case& c : cases) {
        tmux_pane pane("printf 'caf\\303\\251 \\342\\200\\220 S\\303\\243o\\n' | LC_ALL=C.UTF-8 " +
                           orvo + c.option,
                       dir.path);
        ASSERT_TRUE(pane.wait_for("(**EOF**)")) << c.option << "\n" << pane.text();
        EXPECT_EQ(pane.row(1), c.row) << c.option;
        pane.keys({"q"});
        EXPECT_EQ(pane.wait_exit(), 0);
    }
}

} // namespace
