// Outputs that do not read: a print spooler that never takes its input or never ends, and
// a FIFO whose reader never reads. A key typed while the program waits for them stops the
// waiting, the page comes back, and the key is then a command.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/output_support.h"

namespace {

// The keys handed out while an output was open: those typed while the program waited for it.
int keys_while_open = 0;

void count_key_while_open() {
    if (vs.out_fp) ++keys_while_open;
}

class stalled_output_test : public output_test {
  protected:
    void SetUp() override {
        output_test::SetUp();
        keys_while_open = 0;
        key_script_watch(count_key_while_open);
    }
    void TearDown() override {
        key_script_watch(nullptr);
        std::ifstream pids(dir.path + "/spooler.pids");
        for (pid_t pid = 0; pids >> pid;) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (reader >= 0) close(reader);
        output_test::TearDown();
    }
    // A spooler that never reads its input and never ends by itself.
    void stalled_spooler() const {
        spooler("echo $$ >> '" + dir.path + "/spooler.pids'; exec /bin/sleep 1000");
    }
    // The FIFO "fifo", opened for reading by a reader that never reads.
    void stalled_fifo() {
        ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
        reader = open((dir.path + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    // What the FIFO holds.
    std::string fifo_contents() const {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<size_t>(n));
        return s;
    }
    int reader = -1;
};

// 200-character lines: 40 pages of them are far more than a pipe holds.
const int many_pages = 40;
const int lines_in_file = (many_pages + 2) * 21;

struct stalled_case {
    const char* name;
    int lines;          // of the file
    keys script;        // up to the output
    bool to_fifo;       // else to the stalled spooler
    uint16_t top_after; // the page's top line once the key after the wait has acted
};

stalled_case stalled_cases[] = {
    // Printing stops at the key; the first page comes back, and Down then acts on it.
    {"print_blocked_in_a_write", lines_in_file, keys().press(key_P), false, 2},
    // All of a small file fits in the pipe: the wait is for the spooler to end.
    {"print_waiting_for_the_spooler", 40, keys().press(key_P), false, 2},
    // Marked lines: the page after the run comes back.
    {"marked_lines_to_the_printer_waiting_for_it", 40, keys().times(2, key_M).press(key_P), false,
     3},
    {"marked_lines_to_the_printer_blocked_in_a_write", lines_in_file,
     keys().press(key_M).times(many_pages, key_pgdn).press(key_M).press(key_P), false,
     many_pages * 21 + 3},
    {"marked_lines_to_a_fifo", lines_in_file,
     keys().press(key_M).times(many_pages, key_pgdn).to_file("fifo"), true, many_pages * 21 + 3},
};

class stalled_output : public stalled_output_test,
                       public ::testing::WithParamInterface<stalled_case> {};

TEST_P(stalled_output, a_key_stops_the_wait_and_is_then_a_command) {
    const stalled_case& c = GetParam();
    if (c.to_fifo)
        stalled_fifo();
    else
        stalled_spooler();
    std::string path = dir.file("f.txt", long_lines(c.lines, 200, "\n"));
    keys k = c.script;
    ASSERT_EQ(run_orvo({path}, k.at_output_wait(key_down).list), status_script_end);
    EXPECT_EQ(keys_while_open, 1); // the Down came while the program waited
    EXPECT_EQ(con.bells_total, 0); // no failure was shown
    EXPECT_EQ(vs.top_line, c.top_after);
    EXPECT_EQ(shown_line(1), c.top_after);
    EXPECT_TRUE(row_has_attr(1, palette::text));
}

INSTANTIATE_TEST_SUITE_P(outputs, stalled_output, ::testing::ValuesIn(stalled_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The lines the FIFO took are the first of the run, whole as written; the rest are left out.
TEST_F(stalled_output_test, a_fifo_gets_the_lines_it_took_before_the_key) {
    stalled_fifo();
    std::string content = long_lines(lines_in_file, 200, "\n");
    std::string path = dir.file("f.txt", content);
    keys k;
    k.press(key_M).times(many_pages, key_pgdn).to_file("fifo").at_output_wait(key_down);
    ASSERT_EQ(run_orvo({path}, k.list), status_script_end);
    std::string expected; // the whole file as the text-mode stream writes it
    for (char ch : content) {
        if (ch == '\n') expected += '\r';
        expected += ch;
    }
    std::string got = fifo_contents();
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), expected.size() / 2);
    EXPECT_EQ(got, expected.substr(0, got.size()));
}

} // namespace
