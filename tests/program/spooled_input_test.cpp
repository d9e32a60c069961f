// Spooled input through the whole program: standard input, "-", a FIFO, /dev/stdin and
// compressed files viewed as they arrive; commands that wait for input still to come and
// the key that ends the wait; the bound and the producer it lets go; mark, S)ame, print,
// Alt-D and Alt-E on spooled text; --raw; --utf8 input up to the bound; and the real
// program copying spooled input to an output that is not a terminal, damaged streams
// reported.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "external/stand_ins.h"
#include "program/program.h"
#include "support/compress.h"
#include "support/in_dir.h"
#include "support/keys.h"
#include "support/run_program.h"
#include "support/stdin_pipe.h"

namespace {

using namespace std::string_literals;

// "line first\n" to "line last\n".
std::string lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

// --- What the screen showed before each command ---------------------------------------------

struct shot {
    std::string top, bottom; // rows 1 and 21
    std::string name;        // the name field of row 22
    std::string l, message;  // row 23's L counter and message field
    line_no top_line, last_line;
};
std::vector<shot> shots;

shot take_shot() {
    return {screen_line(1), screen_line(21),  trimmed(screen_text(65, 22, 16)),
            status_l(),     status_message(), vs.top_line,
            vs.last_line};
}

void shoot() {
    shots.push_back(take_shot());
}

// Input written to the pipe just before key number `before_key` of the script is typed
// (and the input ended there, with end).
struct feed_step {
    size_t before_key;
    std::string bytes;
    bool end = false;
};
std::vector<feed_step> plan;
size_t keys_typed = 0;
stdin_pipe* fed = nullptr;
std::vector<shot> at_keys; // the screen as each key was typed

void feed_before_key() {
    at_keys.push_back(take_shot());
    for (const feed_step& step : plan) {
        if (step.before_key != keys_typed) continue;
        fed->write(step.bytes);
        if (step.end) fed->end();
    }
    ++keys_typed;
}

// The viewer in a sandbox (stand-in shell and editor) with standard input a pipe the
// test writes; the screen is taken before each command.
class spooled_input_test : public external_test {
  protected:
    void SetUp() override {
        external_test::SetUp();
        shots.clear();
        at_keys.clear();
        plan.clear();
        keys_typed = 0;
        fed = &in;
        key_script_watch(feed_before_key);
        key_script_command_watch(shoot);
    }
    void TearDown() override {
        key_script_watch(nullptr);
        key_script_command_watch(nullptr);
        fed = nullptr;
        external_test::TearDown();
    }
    stdin_pipe in;
};

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%y", &t);
    return text;
}

// --- Which input, and its name -------------------------------------------------------------

// Standard input with no argument, "-" and /dev/stdin are [STDIN]; another pipe or FIFO
// named is shown by its own name. Each is read as text, dated when it began.
TEST_F(spooled_input_test, standard_input_and_named_pipes_are_viewed_by_their_names) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"-"}, {"/dev/stdin"}}) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        stdin_pipe again;
        again.write(lines(1, 30));
        again.end();
        reset_all();
        ASSERT_EQ(run_orvo(args, {}), status_script_end);
        EXPECT_EQ(screen_line(1), "line 1");
        EXPECT_EQ(screen_line(21), "line 21");
        EXPECT_EQ(trimmed(screen_text(65, 22, 16)), "[STDIN]");
        EXPECT_EQ(vs.file_kind, kind_text);
        EXPECT_EQ(vs.date_text, "File Date: " + today() + vs.date_text.substr(19));
    }

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "from another pipe\n", 18), 18);
    close(p[1]);
    reset_all();
    ASSERT_EQ(run_orvo({"/dev/fd/" + std::to_string(p[0])}, {}), status_script_end);
    close(p[0]);
    EXPECT_EQ(screen_line(1), "from another pipe");
    EXPECT_EQ(trimmed(screen_text(65, 22, 16)), "[" + std::to_string(p[0]) + "]");

    ASSERT_EQ(mkfifo("news.fifo", 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open("news.fifo", O_WRONLY); // waits for the viewer to open it
        _exit(write(fd, "through a fifo\n", 15) == 15 ? 0 : 1);
    }
    reset_all();
    shots.clear();
    ASSERT_EQ(run_orvo({"news.fifo"}, {{key_q}}), 0); // the writer may come after the open
    waitpid(writer, nullptr, 0);
    ASSERT_GE(shots.size(), 1u);
    EXPECT_EQ(shots[0].top, "through a fifo");
    EXPECT_EQ(shots[0].name, "[NEWS.FIFO]");
}

// "-" among other files is standard input in its turn.
TEST_F(spooled_input_test, a_dash_among_files_is_standard_input_in_its_turn) {
    in.write("piped\n");
    in.end();
    dir.file("a.txt", "file a\n");
    ASSERT_EQ(run_orvo({"a.txt", "-", "a.txt"}, keys{}.press(key_q).press(key_q).list),
              status_script_end);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].top, "file a");
    EXPECT_EQ(shots[1].top, "piped");
    EXPECT_EQ(shots[1].name, "[STDIN]");
    EXPECT_EQ(shots[2].top, "file a");
}

// A second "-" finds standard input spent: it cannot be viewed, and says why.
TEST_F(spooled_input_test, a_second_dash_is_reported_as_read_already) {
    in.write("piped\n");
    in.end();
    take_reports();
    ASSERT_EQ(run_orvo({"-", "-"}, keys{}.press(key_q).press(key_x).list), 1);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].top, "piped");
    EXPECT_EQ(take_reports(), std::vector<std::string>{"orvo: -: standard input was already read"});
}

// --- Input still to come ---------------------------------------------------------------------

// The first page shows once its 21 lines are there, though the input goes on.
TEST_F(spooled_input_test, the_first_page_shows_once_its_lines_have_come) {
    in.write(lines(1, 21));
    ASSERT_EQ(run_orvo({}, {}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(screen_line(21), "line 21");
    EXPECT_EQ(status_l(), "");
    EXPECT_EQ(status_message(), "");
    EXPECT_EQ(vs.last_line, 0);
}

// A slow producer: the lines it has written show a moment after they came, and a line
// written later on the next row as soon as it comes, while the page is not yet full; L
// and "(**EOF**)" wait for the real end. The key comes at the wait for line 7.
TEST_F(spooled_input_test, a_slow_producers_lines_show_as_they_come) {
    in.write(lines(1, 5));
    in.produce([](int fd) {
        usleep(300'000); // well after the first page's wait of 100 ms
        if (write(fd, "line 6\n", 7) < 0) return 1;
        sleep(5);
        return 0;
    });
    static std::vector<std::string> seen;
    seen.clear();
    key_script_watch([] {
        seen = {screen_line(1), screen_line(5),   screen_line(6),
                screen_line(7), status_message(), status_l()};
    });
    ASSERT_EQ(run_orvo({}, keys{}.during_read(key_q, 2).list), 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"line 1", "line 5", "line 6", "", "(*Reading*)", ""}));
}

// Fewer lines and a pause: the first page waits with "(*Reading*)", the name already
// shown; a key ends the wait, the lines that have come show, and the key is the next
// command.
TEST_F(spooled_input_test, a_key_ends_the_wait_for_the_first_page_and_is_the_next_command) {
    in.write(lines(1, 5));
    ASSERT_EQ(run_orvo({}, keys{}.during_read(key_down, at_input_wait).list), status_script_end);
    ASSERT_GE(at_keys.size(), 1u);
    EXPECT_EQ(at_keys[0].message, "(*Reading*)");
    EXPECT_EQ(at_keys[0].name, "[STDIN]");
    ASSERT_EQ(shots.size(), 1u); // before Down, the one command
    EXPECT_EQ(shots[0].top, "line 1");
    EXPECT_EQ(shots[0].bottom, "");
    EXPECT_EQ(shots[0].message, "");
    EXPECT_EQ(shots[0].l, "");
}

// End waits for the input's end. A key ends the wait: the last page of what has come
// shows, without L and without an alert, and the key is the next command. L and
// "(**EOF**)" come with the real end.
TEST_F(spooled_input_test, end_waits_for_the_end_and_a_key_ends_the_wait) {
    in.write(lines(1, 30));
    plan = {{1, lines(31, 50), true}};
    keys k;
    k.press(key_end).during_read(key_down, at_input_wait).press(key_end);
    ASSERT_EQ(run_orvo({}, k.list), status_script_end);
    ASSERT_EQ(at_keys.size(), 3u);
    EXPECT_EQ(at_keys[1].message, "(*Reading*)");
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[1].top, "line 10");
    EXPECT_EQ(shots[1].bottom, "line 30");
    EXPECT_EQ(shots[1].l, "");
    EXPECT_EQ(shots[1].message, "");
    EXPECT_EQ(shots[1].last_line, 0);
    EXPECT_EQ(shots[2].top, "line 11"); // Down, from the page End showed
    EXPECT_EQ(shots[2].bottom, "line 31");
    EXPECT_EQ(screen_line(21), "line 50");
    EXPECT_EQ(status_l(), "L 50");
}

// A page drawn before its lines came shows them as far as they came; PgDn then goes on
// with the first line not yet shown, and the end is where the input really ended.
TEST_F(spooled_input_test, pgdn_after_a_page_cut_short_goes_on_with_the_lines_not_shown) {
    in.write(lines(1, 30));
    plan = {{1, lines(31, 40), true}};
    ASSERT_EQ(run_orvo({}, keys{}.press(key_pgdn).during_read(key_pgdn, at_input_wait).list),
              status_script_end);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1].top, "line 22");
    EXPECT_EQ(shots[1].bottom, "");
    EXPECT_EQ(shots[1].l, "");
    EXPECT_EQ(screen_line(1), "line 31");
    EXPECT_EQ(screen_line(10), "line 40");
    EXPECT_EQ(screen_line(11), "");
    EXPECT_EQ(vs.top_line, 31);
    EXPECT_EQ(status_t(), "31");
    EXPECT_EQ(status_l(), "L 40");
    EXPECT_EQ(status_message(), "(**EOF**)");
}

// Down past what has come shows no end banner: the input has not ended.
TEST_F(spooled_input_test, the_end_banner_waits_for_the_real_end) {
    in.write(lines(1, 21));
    plan = {{2, "", true}};
    keys k;
    for (int i = 0; i < 3; ++i) k.during_read(key_down, at_input_wait);
    k.times(30, key_down);
    ASSERT_EQ(run_orvo({}, k.list), status_script_end);
    ASSERT_GE(shots.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shots[i].l, "") << i;
        EXPECT_EQ(shots[i].message.find("EOF"), std::string::npos) << i;
    }
    EXPECT_EQ(screen_line(1), "line 21");
    EXPECT_NE(screen_line(2).find("End of File"), std::string::npos) << screen_line(2);
    EXPECT_EQ(status_l(), "L 21");
}

// The viewing area and T as they stood when each key was typed, and at the end.
struct page_seen {
    std::vector<std::string> rows;
    std::string t;
    bool operator==(const page_seen&) const = default;
};

void PrintTo(const page_seen& p, std::ostream* os) {
    *os << "T \"" << p.t << "\", rows";
    for (const std::string& row : p.rows) *os << "\n  " << row;
}
std::vector<page_seen> seen;

void see_page() {
    page_seen p;
    for (int row = 1; row <= 21; ++row) p.rows.push_back(screen_line(row));
    p.t = status_t();
    seen.push_back(p);
}

struct paging_case {
    const char* name;
    std::vector<uint16_t> keys;
    int end_waits = -1; // the key typed while End waits for the input's end, if any
};

class paging_past_what_has_come : public spooled_input_test,
                                  public ::testing::WithParamInterface<paging_case> {};

// Keys that page past the last line that has come, each typed while the command before
// waits for more: every screen is the one the same keys give on a file of the same lines
// (rows past the last line blank, none shown twice, T the line on row 1), but while End
// waits for the input's end, which a file does not make it do.
TEST_P(paging_past_what_has_come, shows_what_a_file_of_the_same_lines_shows) {
    const paging_case& c = GetParam();
    key_script_watch(see_page);
    dir.file("same.txt", lines(1, 60));
    keys on_file, on_pipe;
    for (uint16_t key : c.keys) {
        on_file.press(key);
        on_pipe.during_read(key, at_input_wait);
    }
    seen.clear();
    ASSERT_EQ(run_orvo({"same.txt"}, on_file.list), status_script_end);
    see_page();
    const std::vector<page_seen> from_file = seen;

    reset_all();
    seen.clear();
    in.write(lines(1, 60));
    ASSERT_EQ(run_orvo({}, on_pipe.list), status_script_end);
    see_page();
    ASSERT_EQ(seen.size(), from_file.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        if (static_cast<int>(i) == c.end_waits + 1) continue; // typed while End waits
        EXPECT_EQ(seen[i], from_file[i]) << "after key " << i << ": T " << seen[i].t << ", row 1 "
                                         << seen[i].rows[0] << ", row 21 " << seen[i].rows[20];
    }
}

INSTANTIATE_TEST_SUITE_P(
    keys, paging_past_what_has_come,
    ::testing::Values(
        paging_case{"pgdn_pgdn_down_down_up_pgup",
                    {key_pgdn, key_pgdn, key_down, key_down, key_up, key_pgup}},
        paging_case{"end_down_down_up", {key_end, key_down, key_down, key_up}, 0},
        paging_case{"down_from_the_page_end_shows", {key_pgdn, key_end, key_down, key_down}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Alt-L to a line that has not come waits too; a key shows the lines that have.
TEST_F(spooled_input_test, go_to_a_line_still_to_come_waits_for_it) {
    in.write(lines(1, 30));
    plan = {{4, lines(31, 100), true}};
    keys k;
    k.go_to("80");
    k.during_read(key_down, at_input_wait); // the page that has come, then Down
    k.go_to("80");
    ASSERT_EQ(run_orvo({}, k.list), status_script_end);
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[1].bottom, "line 30");
    EXPECT_EQ(shots[1].l, "");
    EXPECT_EQ(screen_line(1), "line 80");
    EXPECT_EQ(vs.top_line, 80);
}

// A prompt written without its line end, the input open: the page shows it whole, its
// last character too, while the input pauses.
TEST_F(spooled_input_test, a_line_still_being_written_shows_whole_while_the_input_pauses) {
    in.write("line one\nContinue? [y/n]");
    static std::string row_2;
    key_script_command_watch([] { row_2 = screen_line(2); });
    ASSERT_EQ(run_orvo({}, keys{}.during_read(key_down, at_input_wait).list), status_script_end);
    EXPECT_EQ(row_2, "Continue? [y/n]");
    EXPECT_FALSE(dos_input_complete(vs.view_fp));
}

// While a page waits for a line still being written, its row shows what has come of
// it, the rows after it are blank and T is the new page's top.
TEST_F(spooled_input_test, a_row_waiting_for_its_line_shows_what_has_come) {
    in.write(lines(1, 30) + "Continue? [y/n]");
    static std::vector<std::string> during;
    during.clear();
    key_script_watch([] {
        during = {screen_line(9), screen_line(10), screen_line(11), status_t()};
    });
    // The key typed during PgDn's wait takes the screen as it stands then.
    keys k;
    k.press(key_pgdn).during_read(key_down, at_input_wait);
    ASSERT_EQ(run_orvo({}, k.list), status_script_end);
    EXPECT_EQ(during, (std::vector<std::string>{"line 30", "Continue? [y/n]", "", "22"}));
}

// A hyperlink begun and never ended hides nothing: its bytes show as glyphs up to its
// line's end, and the lines after it follow.
TEST_F(spooled_input_test, an_unended_hyperlink_shows_as_its_bytes_and_the_rest_follows) {
    in.write("line1\n\x1b]8;;http://x\nline3\nline4\n");
    in.end();
    ASSERT_EQ(run_orvo({}, {}), status_script_end);
    EXPECT_EQ(screen_line(1), "line1");
    EXPECT_EQ(screen_line(2), "\x1b]8;;http://x");
    EXPECT_EQ(screen_line(3), "line3");
    EXPECT_EQ(screen_line(4), "line4");
    EXPECT_EQ(status_l(), "L 4");
    EXPECT_EQ(status_message(), "(**EOF**)");
}

// --- The bound, and the producer let go ---------------------------------------------------

// An endless producer: End shows line 65000 and "(**LIMIT**)"; the spool reads the pipe
// no more by then, yet keeps it open: the producer is told once the program has ended,
// and not before.
TEST_F(spooled_input_test, an_endless_producer_is_let_go_at_the_line_limit) {
    in.produce([](int fd) {
        signal(SIGPIPE, SIG_DFL);
        std::string block;
        for (int i = 0; i < 1000; ++i) block += "endless\n";
        for (;;)
            if (write(fd, block.data(), block.size()) < 0) return 3;
    });
    static bool let_go, running;
    static stdin_pipe* producer;
    let_go = running = false;
    producer = &in;
    key_script_command_watch([] {
        shoot();
        let_go = dos_input_complete(vs.view_fp) && dos_input_fd(vs.view_fp) < 0;
        running = producer->producer_runs_for(100);
    });
    // q stays due, so that a read that overtakes the producer waits for it.
    ASSERT_EQ(run_orvo({}, keys{}.press(key_end).press(key_q).list), 0);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1].l, "L 65000");
    EXPECT_EQ(shots[1].message, "(**LIMIT**)");
    EXPECT_TRUE(let_go) << "the input was still read before q";
    EXPECT_TRUE(running) << "the producer was told before the program ended";
    int status = in.wait_producer();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

struct quit_case {
    const char* name;
    uint16_t key;
    bool ignores_sigpipe;
};

class producer_told : public spooled_input_test, public ::testing::WithParamInterface<quit_case> {};

// Quitting lets go of the pipe before the input has ended: a producer that writes again
// gets SIGPIPE, or EPIPE when it ignores the signal.
TEST_P(producer_told, when_the_viewer_quits) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const bool ignores = GetParam().ignores_sigpipe;
    in.produce([&gate, ignores](int fd) {
        signal(SIGPIPE, ignores ? SIG_IGN : SIG_DFL);
        close(gate[1]);
        std::string first = lines(1, 30);
        if (write(fd, first.data(), first.size()) < 0) return 5;
        char c;
        while (::read(gate[0], &c, 1) > 0) {}
        return write(fd, "more\n", 5) < 0 && errno == EPIPE ? 3 : 4;
    });
    close(gate[0]);
    EXPECT_EQ(run_orvo({}, {{GetParam().key}}), 0);
    close(gate[1]);
    int told = in.wait_producer();
    if (ignores) {
        EXPECT_TRUE(WIFEXITED(told) && WEXITSTATUS(told) == 3) << told;
    } else {
        EXPECT_TRUE(WIFSIGNALED(told) && WTERMSIG(told) == SIGPIPE) << told;
    }
}

INSTANTIATE_TEST_SUITE_P(keys, producer_told,
                         ::testing::Values(quit_case{"q", key_q, false},
                                           quit_case{"esc", key_esc, false},
                                           quit_case{"f10", key_f10, false},
                                           quit_case{"q_epipe", key_q, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The spool is an unnamed file: TMPDIR stays empty while the input is viewed.
TEST_F(spooled_input_test, tmpdir_stays_empty) {
    std::filesystem::create_directory("tmp");
    scoped_env env({{"TMPDIR", (dir.path + "/tmp").c_str()}});
    in.write(lines(1, 30));
    static bool empty_meanwhile;
    empty_meanwhile = false;
    key_script_command_watch([] { empty_meanwhile = std::filesystem::is_empty("tmp"); });
    ASSERT_EQ(run_orvo({}, {}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_TRUE(empty_meanwhile);
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));
}

// While it lives, a file this process writes stops at `bytes`: a write past them fails
// with EFBIG (SIGXFSZ ignored), as a write to a full disk fails with ENOSPC.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        old_action = signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_action);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

  private:
    rlimit saved{};
    void (*old_action)(int) = SIG_DFL;
};

// A TMPDIR that takes 4096 bytes of the spool: the view ends with what it holds, its last
// line cut short, and "(**CUT**)"; the producer is let go; at the end the cut is reported
// with the system's reason and the directory, and the status is 1. Nothing held: an empty
// page, the same mark and report.
TEST_F(spooled_input_test, a_spool_that_cannot_be_written_shows_what_it_holds_and_is_reported) {
    std::filesystem::create_directory("tmp");
    const std::string tmp = dir.path + "/tmp";
    scoped_env env({{"TMPDIR", tmp.c_str()}});
    in.produce([](int fd) {
        signal(SIGPIPE, SIG_DFL);
        const std::string all = lines(1, 100000);
        return write(fd, all.data(), all.size()) < 0 ? 3 : 0;
    });
    const std::string report = "orvo: -: cannot write the spool in " + tmp + ": File too large";
    const std::string held = lines(1, 100000).substr(0, 4096);
    {
        file_size_limit limit(held.size());
        take_reports();
        EXPECT_EQ(run_orvo({}, keys{}.press(key_end).press(key_q).list), 1);
    }
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1].bottom, held.substr(held.rfind('\n') + 1));
    EXPECT_EQ(shots[1].l, "L " + std::to_string(std::count(held.begin(), held.end(), '\n') + 1));
    EXPECT_EQ(shots[1].message, "(**CUT**)");
    EXPECT_EQ(take_reports(), std::vector<std::string>{report});
    int status = in.wait_producer();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;

    stdin_pipe again;
    again.write(lines(1, 30));
    again.end();
    reset_all();
    shots.clear();
    {
        file_size_limit limit(0);
        EXPECT_EQ(run_orvo({}, keys{}.press(key_q).list), 1);
    }
    ASSERT_GE(shots.size(), 1u);
    EXPECT_EQ(shots[0].top, "");
    EXPECT_EQ(shots[0].message, "(**CUT**)");
    EXPECT_EQ(take_reports(), std::vector<std::string>{report});
}

// --- Mark, S)ame, print ------------------------------------------------------------------

std::string cr_lf(const std::string& lf_text) {
    std::string out;
    for (char c : lf_text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Marking to a file, S)ame File and printing give from the spooled text what they give
// from a file of the same text.
TEST_F(spooled_input_test, mark_same_file_and_print_work_on_the_spooled_text) {
    in.write("\x1b[1m" + lines(1, 30) + "\x1b[0m");
    in.end();
    tool("lp", "exec /bin/cat >> '" + dir.path + "/printed'");
    keys k;
    k.press(key_M).press(key_down).to_file("o.txt");
    k.press(key_pgdn).press(key_M).press(key_down).press(key_M).press(key_S).press(key_esc);
    k.press(key_P);
    ASSERT_EQ(run_orvo({}, k.list), status_script_end);
    auto marked = read("o.txt");
    auto printed = read("printed");
    ASSERT_TRUE(marked && printed);
    EXPECT_EQ(marked->rfind(cr_lf(lines(1, 2)), 0), 0u) << *marked;
    EXPECT_EQ(printed->rfind(cr_lf(lines(1, 30)), 0), 0u) << *printed;

    std::filesystem::remove("o.txt");
    std::filesystem::remove("printed");
    dir.file("same.txt", lines(1, 30));
    reset_all();
    ASSERT_EQ(run_orvo({"same.txt"}, k.list), status_script_end);
    EXPECT_EQ(read("o.txt"), marked);
    EXPECT_EQ(read("printed"), printed);
}

// A compressed file is what is viewed: marking into it is refused as marking into any
// viewed file is.
TEST_F(spooled_input_test, marking_into_the_compressed_file_viewed_is_refused) {
    const std::string packed = gzip(lines(1, 30));
    dir.file("f.gz", packed);
    ASSERT_EQ(run_orvo({"f.gz"}, keys{}.press(key_M).to_file("f.gz").list), status_script_end);
    EXPECT_NE(screen_row(23).find("can't open f.gz"), std::string::npos) << screen_row(23);
    EXPECT_EQ(read("f.gz"), packed);
}

// --- Alt-D and Alt-E ------------------------------------------------------------------------

// The shell cannot take the piped input, and the viewer comes back to the same spooled
// text, which goes on arriving.
TEST_F(spooled_input_test, alt_d_comes_back_to_the_same_spooled_text) {
    stand_in_shell("readlink /proc/$$/fd/0 > '" + dir.path + "/shell.stdin'");
    in.write(lines(1, 42));
    plan = {{2, lines(43, 60), true}};
    ASSERT_EQ(run_orvo({}, keys{}.press(key_pgdn).press(key_alt_d).press(key_end).list),
              status_script_end);
    ASSERT_TRUE(args_of("shell")) << "the shell did not run";
    EXPECT_EQ(read("shell.stdin").value_or("pipe:").rfind("pipe:", 0), std::string::npos);
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[2].top, "line 22"); // the page as it was, never read again by name
    EXPECT_EQ(shots[2].name, "[STDIN]");
    EXPECT_EQ(screen_line(21), "line 60");
    EXPECT_EQ(status_l(), "L 60");
}

// A compressed file changed while the shell ran: the viewer keeps the text it spooled.
TEST_F(spooled_input_test, alt_d_keeps_the_text_of_a_compressed_file_changed_meanwhile) {
    dir.file("f.gz", gzip(lines(1, 30)));
    stand_in_shell("printf 'replaced\\n' | gzip > '" + dir.path + "/f.gz'");
    ASSERT_EQ(run_orvo({"f.gz"}, keys{}.press(key_pgdn).press(key_alt_d).press(key_home).list),
              status_script_end);
    ASSERT_TRUE(args_of("shell"));
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[2].top, "line 22");
    EXPECT_EQ(screen_line(1), "line 1");
}

// Alt-E does nothing on standard input, a pipe or a compressed file: no editor starts
// and the screen stays as it was.
TEST_F(spooled_input_test, alt_e_does_nothing_on_spooled_input) {
    stand_in_editor();
    dir.file("f.gz", gzip(lines(1, 30)));
    in.write(lines(1, 30));
    in.end();
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"f.gz"}}) {
        SCOPED_TRACE(args.empty() ? "stdin" : args[0]);
        reset_all();
        shots.clear();
        ASSERT_EQ(run_orvo(args, keys{}.press(key_pgdn).press(key_alt_e).list), status_script_end);
        grid after = screen_grid();
        EXPECT_FALSE(args_of("q")) << "the editor ran";
        ASSERT_GE(shots.size(), 2u);
        EXPECT_EQ(shots[1].top, "line 22");
        EXPECT_EQ(screen_line(1), "line 22");
        reset_all();
        shots.clear();
        if (args.empty()) {
            stdin_pipe again; // the same input once more, without Alt-E
            again.write(lines(1, 30));
            again.end();
            run_orvo(args, keys{}.press(key_pgdn).list);
        } else {
            run_orvo(args, keys{}.press(key_pgdn).list);
        }
        EXPECT_EQ(screen_grid(), after) << "Alt-E changed the screen";
    }
}

// --- Compressed files: --raw, the date, damage ---------------------------------------------

TEST_F(spooled_input_test, raw_shows_the_compressed_bytes_and_the_date_is_the_files) {
    dir.file("f.gz", gzip(lines(1, 30)));
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 4;
    t.tm_min = 5;
    t.tm_sec = 6;
    t.tm_isdst = -1;
    utimbuf times{std::mktime(&t), std::mktime(&t)};
    ASSERT_EQ(utime("f.gz", &times), 0);
    ASSERT_EQ(run_orvo({"f.gz"}, {}), status_script_end);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(vs.file_kind, kind_text);
    EXPECT_EQ(vs.date_text, "File Date: 02/03/01 @ 04:05:06 ");
    EXPECT_EQ(trimmed(screen_text(65, 22, 16)), "[F.GZ]");

    reset_all();
    ASSERT_EQ(run_orvo({"--raw", "f.gz"}, {}), status_script_end);
    EXPECT_FALSE(dos_spooled(vs.view_fp));
    EXPECT_EQ(vs.file_kind, kind_binary);
    EXPECT_EQ(vs.date_text, "File Date: 02/03/01 @ 04:05:06 ");
}

// Input whose read fails (a TCP connection reset after 30 lines): the lines that came,
// then "(*READ ERROR*)" in place of "(**EOF**)", and standard error says why at the end,
// with status 1.
TEST_F(spooled_input_test, a_read_error_of_the_input_is_shown_and_reported) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    int viewer_end = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(viewer_end, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    int writer = accept(listener, nullptr, nullptr);
    close(listener);
    const std::string sent = lines(1, 30);
    ASSERT_EQ(write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    linger reset{1, 0}; // closing sends a reset: the reader's next read fails
    setsockopt(writer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(writer);
    dup2(viewer_end, STDIN_FILENO);
    close(viewer_end);
    take_reports();
    ASSERT_EQ(run_orvo({}, keys{}.press(key_end).press(key_down).press(key_q).list), 1);
    EXPECT_EQ(take_reports(), std::vector<std::string>{"orvo: -: Connection reset by peer"});
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[1].bottom, "line 30");
    EXPECT_EQ(shots[1].l, "L 30");
    EXPECT_EQ(shots[2].message, "(*READ ERROR*)"); // Down at the end
}

// --utf8 measures a display line in characters, up to four bytes each: piped input of
// one endless line of 2- or 4-byte characters is spooled to every line the viewer shows,
// and End gives line 65000 and "(**LIMIT**)", as the same bytes from a file do.
class utf8_bound : public spooled_input_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(utf8_bound, piped_input_reaches_the_line_limit) {
    const std::string ch = GetParam();
    in.produce([ch](int fd) {
        signal(SIGPIPE, SIG_DFL);
        std::string block;
        while (block.size() < 65536) block += ch;
        for (;;)
            if (write(fd, block.data(), block.size()) < 0) return 3;
    });
    ASSERT_EQ(run_orvo({"-u"}, keys{}.press(key_end).press(key_q).list), 0);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1].l, "L 65000");
    EXPECT_EQ(shots[1].message, "(**LIMIT**)");
}

TEST_P(utf8_bound, a_file_of_the_same_bytes_reaches_it_too) {
    const std::string ch = GetParam();
    std::string line; // what a display line of the read width holds
    for (int i = 0; i < 249; ++i) line += ch;
    dir.repeated_file("wide.txt", line, 65001, "\n");
    ASSERT_EQ(run_orvo({"-u", "-t", "wide.txt"}, keys{}.press(key_end).press(key_q).list), 0);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1].l, "L 65000");
    EXPECT_EQ(shots[1].message, "(**LIMIT**)");
}

INSTANTIATE_TEST_SUITE_P(characters, utf8_bound, ::testing::Values("\xc3\xa9", "\xf0\x9f\x98\x80"),
                         [](const auto& p) {
                             return std::string(p.param[0] == '\xc3' ? "two_bytes" : "four_bytes");
                         });

// --- The locale's UTF-8 ----------------------------------------------------------------------

// A program's output in a UTF-8 locale is UTF-8: spooled input is shown as --utf8 shows it
// unless the command line or ORVO says --utf8 or --no-utf8.
const std::string wide_line = [] { // 300 of e with acute
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
    return wide;
}();
const std::string program_words = "caf\xC3\xA9 incor\xE2\x80\x90\n" + wide_line + "\n";
const std::string as_characters = "caf\x82 incor-";
const std::string as_bytes = "caf\xC3\xA9 incor\xE2\x80\x90";

struct locale_case {
    const char* name;
    const char* lc_all;
    const char* lang;
    const char* orvo; // the variable ORVO, or nullptr
    std::vector<std::string> args;
    bool characters; // shown as --utf8 shows it
};

class input_in_locale : public spooled_input_test,
                        public ::testing::WithParamInterface<locale_case> {};

TEST_P(input_in_locale, is_shown_as_its_characters_unless_told) {
    const locale_case& c = GetParam();
    scoped_env env{{"LC_ALL", c.lc_all}, {"LC_CTYPE", nullptr}, {"LANG", c.lang}, {"ORVO", c.orvo}};
    in.write(program_words);
    in.end();
    ASSERT_EQ(run_orvo(c.args, {}), status_script_end);
    EXPECT_EQ(screen_line(1), c.characters ? as_characters : as_bytes);
    // A line is read as it is shown: a row holds 79 characters, or 79 bytes.
    EXPECT_EQ(screen_text(1, 2, 79),
              c.characters ? std::string(79, '\x82') : wide_line.substr(0, 79));
}

INSTANTIATE_TEST_SUITE_P(
    cases, input_in_locale,
    ::testing::Values(
        locale_case{"lc_all_utf8", "C.UTF-8", nullptr, nullptr, {}, true},
        locale_case{"lang_utf8", nullptr, "en_US.utf8", nullptr, {}, true},
        locale_case{"lc_all_c_over_lang", "C", "en_US.UTF-8", nullptr, {}, false},
        locale_case{"no_utf8_given", "C.UTF-8", nullptr, nullptr, {"--no-utf8"}, false},
        locale_case{"no_utf8_in_orvo", "C.UTF-8", nullptr, "--no-utf8", {}, false},
        locale_case{"orvo_utf8_then_no_utf8", "C.UTF-8", nullptr, "--utf8", {"--no-utf8"}, false},
        locale_case{"utf8_given_in_c", "C", nullptr, nullptr, {"-u"}, true},
        locale_case{"utf8_in_orvo_in_c", "C", nullptr, "-u", {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The choice is made for each file viewed: in one run in a UTF-8 locale, piped input and
// a compressed file as characters, a file on disk as its bytes.
TEST_F(spooled_input_test, a_file_on_disk_keeps_its_bytes_between_spooled_inputs) {
    scoped_locale utf8("C.UTF-8");
    in.write(program_words);
    in.end();
    dir.file("disk.txt", program_words);
    dir.file("packed.gz", gzip(program_words));
    ASSERT_EQ(run_orvo({"-t", "-", "disk.txt", "packed.gz"}, keys{}.press(key_q).press(key_q).list),
              status_script_end);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].top, as_characters);
    EXPECT_EQ(shots[1].top, as_bytes);
    EXPECT_EQ(shots[2].top, as_characters);
}

// A cut stream: what could be decompressed, then the end, "(**DAMAGED**)" for "(**EOF**)".
TEST_F(spooled_input_test, a_damaged_stream_ends_with_damaged) {
    const std::string packed = gzip(lines(1, 3000));
    dir.file("cut.gz", packed.substr(0, packed.size() / 2));
    ASSERT_EQ(run_orvo({"cut.gz"}, keys{}.press(key_end).list), status_script_end);
    EXPECT_EQ(status_message(), "(**DAMAGED**)");
    EXPECT_GT(vs.last_line, 100);
    EXPECT_LT(vs.last_line, 3000);
    EXPECT_EQ(screen_line(20), "line " + std::to_string(vs.last_line - 1));
}

// --- The real program, its output not a terminal --------------------------------------------

struct copy_case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out, err;
};

class copied_through : public in_dir_test, public ::testing::WithParamInterface<copy_case> {
  protected:
    void SetUp() override {
        in_dir_test::SetUp();
        dir.file("f.gz", gzip("\x1b[1mzipped\x1b[0m\n"));
        dir.file("a.txt", "file a\n");
    }
};

// Spooled input copied through to an output that is not a terminal: its bytes unchanged,
// colours and all, compressed input decompressed unless --raw.
TEST_P(copied_through, as_cat_would_with_only_decompression) {
    const copy_case& c = GetParam();
    program_outcome o = run_program(c.args, {child_input::pipe, c.input});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

const std::string coloured = "\x1b[31mred\x1b[0m N\bN\r\n\x00\xff"s;

INSTANTIATE_TEST_SUITE_P(
    outputs, copied_through,
    ::testing::Values(
        copy_case{"stdin_alone", {}, coloured, 0, coloured, ""},
        copy_case{"a_dash", {"-"}, coloured, 0, coloured, ""},
        copy_case{"dev_stdin", {"/dev/stdin"}, coloured, 0, coloured, ""},
        copy_case{"a_dash_among_files", {"a.txt", "-"}, "piped\n", 0, "file a\npiped\n", ""},
        copy_case{"compressed", {"f.gz"}, "", 0, "\x1b[1mzipped\x1b[0m\n", ""},
        copy_case{"compressed_on_stdin", {}, gzip("zipped\n"), 0, "zipped\n", ""},
        copy_case{"raw", {"--raw", "f.gz"}, "", 0, gzip("\x1b[1mzipped\x1b[0m\n"), ""},
        copy_case{"a_device", {"/dev/zero"}, "", 1, "", "orvo: /dev/zero: Not a regular file\n"},
        copy_case{"a_second_dash",
                  {"-", "a.txt", "-"},
                  "piped\n",
                  1,
                  "piped\nfile a\n",
                  "orvo: -: standard input was already read\n"}),
    [](const auto& p) { return std::string(p.param.name); });

using compressor = std::string (*)(const std::string&);

// A compressed format, the magic its streams begin with, and where a stream of it keeps
// the check of its data.
struct damage_case {
    const char* name;
    compressor compress;
    std::string magic;
    size_t (*check_at)(const std::string& packed); // a byte of the stored check
};

const damage_case damage_cases[] = {
    {"gzip", gzip, "\x1f\x8b", [](const std::string& p) { return p.size() - 8; }}, // CRC-32
    {"xz", xz,
     "\xfd"
     "7zXZ\0"s,
     [](const std::string& p) { // the CRC-64 of the block, just before the index
         auto at = [&p](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(p[i])); };
         const size_t backward = at(p.size() - 8) | at(p.size() - 7) << 8 | at(p.size() - 6) << 16 |
                                 at(p.size() - 5) << 24;
         return p.size() - 12 - (backward + 1) * 4 - 1;
     }},
    {"bzip2", bzip2, "BZh91AY&SY", [](const std::string&) { return size_t{10}; }}, // block CRC
    {"zstd", zstd, "\x28\xb5\x2f\xfd", [](const std::string& p) { return p.size() - 1; }},
};

class damaged_copy : public in_dir_test, public ::testing::WithParamInterface<damage_case> {};

// Copied to an output, a stream cut short, one whose stored check does not match its data
// and a magic followed by plain text each give what could be decompressed, then the
// reason on stderr and status 1, as the decompressor's own program does.
TEST_P(damaged_copy, is_reported_with_status_1) {
    const damage_case& c = GetParam();
    const std::string text = lines(1, 3000);
    const std::string packed = c.compress(text);
    std::string bad_check = packed;
    bad_check[c.check_at(packed)] ^= 0x01;
    const std::pair<const char*, std::string> damaged[] = {
        {"cut", packed.substr(0, packed.size() / 2)},
        {"bad check", bad_check},
        {"magic then text", c.magic + "plain text after the magic\n"},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        dir.file("f.z", bytes);
        program_outcome o = run_program({"f.z"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "orvo: f.z: damaged compressed data\n");
        if (what != std::string("magic then text")) {
            EXPECT_EQ(text.compare(0, o.out.size(), o.out), 0) << "not a prefix";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(formats, damaged_copy, ::testing::ValuesIn(damage_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// "-" with standard input a terminal: nothing to read; said on stderr, status 2.
TEST(spooled_program, a_dash_with_standard_input_a_terminal_is_an_error) {
    program_outcome o = run_program({"-"}, {child_input::terminal, ""});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "orvo: standard input (-) is a terminal: pipe something into it, or name a file\n");
}

} // namespace
