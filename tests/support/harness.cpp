/*
 * Runs the viewer inside the test process and reads back what it left on the screen. A test queues
 * its keys, run_main calls the program's entry and turns its ending into a status, and the screen
 * helpers then read the cells in con, which stay as the run left them until the next reset or run.
 * The viewer state, the grid, the keyboard, the environment and the working directory belong to
 * the whole process, so reset_all and the fixtures must put them back between tests.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "console/palette.h"
#include "frame/dos.h"
#include "program/program.h"

namespace {

// Standard input that is a pipe or a file would be the viewer's input whenever a test runs
// it without a file: the tests' own standard input is /dev/null, and a test that pipes
// input to the viewer puts its own pipe there (support/stdin_pipe.h).
const bool standard_input_is_null = [] {
    int fd = open("/dev/null", O_RDONLY);
    // If the tests were started with standard input closed, open returns descriptor 0 itself and
    // nothing is left to do; closing it then would undo the work. A higher descriptor is copied
    // onto 0 and the spare one closed.
    if (fd > STDIN_FILENO) {
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    return fd >= 0;
}();

} // namespace

void reset_all() {
    dos_let_go_of_inputs(); // what a test that ran no program whole still keeps open
    reset_viewer_state();
    con_reset();
    key_script({});
}

temp_dir::temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
    // mkdtemp writes the directory's real name over the X's, so it needs the string's own writable
    // buffer. Without a directory no test could go on, hence the abort.
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    // A test may have taken permissions away from the directory, and remove_all could not empty it
    // then. Both calls report through ec, because an exception leaving a destructor would end the
    // program.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string temp_dir::file(const std::string& name, const std::string& content) const {
    std::string p = path + "/" + name;
    std::ofstream out(p, std::ios::binary);
    out << content;
    // The stream is flushed and closed on return, so the caller can open the file at once.
    return p;
}

std::string temp_dir::repeated_file(const std::string& name, const std::string& block,
                                    size_t copies, const std::string& tail) const {
    // A megabyte of copies at a time: few writes, and little memory.
    const size_t per_write =
        std::max<size_t>(1, (size_t{1} << 20) / std::max<size_t>(1, block.size()));
    // A block of 100 bytes gives 10485 copies to a write, and one of over a megabyte gives 1. An
    // empty block counts as one byte in the division, which would otherwise be by zero.
    std::string chunk;
    for (size_t i = 0; i < per_write; ++i) chunk += block;
    std::string p = path + "/" + name;
    std::ofstream out(p, std::ios::binary);
    for (size_t left = copies; left > 0;) {
        // The last write takes only what is left: 25000 copies of 100 bytes go out as 10485, 10485
        // and 4030.
        const size_t n = std::min(left, per_write);
        out.write(chunk.data(), static_cast<std::streamsize>(n * block.size()));
        left -= n;
    }
    out << tail;
    return p;
}

std::optional<std::string> temp_dir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    // An empty file puts nothing in and sets the fail bit of s, but str() still returns "", so an
    // empty file stays distinct from a missing one.
    s << in.rdbuf();
    return s.str();
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // When the file could not be opened nothing is inserted, and the result is the empty string.
    s << in.rdbuf();
    return s.str();
}

scoped_env::scoped_env(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv, which may overwrite what getenv points to. An
        // unset variable is kept as nullopt, apart from one set to "".
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

scoped_env::~scoped_env() {
    // Backward, so that a name listed twice ends with its first value: with A at 0 and then set to
    // 1 and 2, the saved values are 0 and 1, and putting back 1 and then 0 restores it.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

namespace {
// saved_env holds the values in this order, and TearDown pairs the two by index.
const char* const saved_names[] = {"PATH", "SHELL", "COMSPEC", "VISUAL", "EDITOR"};
}

void sandbox_test::SetUp() {
    orvo_test::SetUp();
    for (const char* name : saved_names) {
        const char* value = std::getenv(name);
        saved_env.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    saved_cwd = std::filesystem::current_path().string();
    bin = dir.path + "/bin";
    std::filesystem::create_directory(bin);
    std::filesystem::current_path(dir.path);
    // The old PATH is left out, so a program looked up by name is found only if the test put it
    // into bin or extra_path leads to it.
    setenv("PATH", (extra_path.empty() ? bin : bin + ":" + extra_path).c_str(), 1);
}

void sandbox_test::TearDown() {
    // Counts what was saved, not the names, so a SetUp that broke off early has only its saved
    // variables put back.
    for (size_t i = 0; i < saved_env.size(); ++i) {
        if (saved_env[i])
            setenv(saved_names[i], saved_env[i]->c_str(), 1);
        else
            unsetenv(saved_names[i]);
    }
    // The working directory must be left before dir is destroyed, which happens after TearDown;
    // otherwise the process would stand in a removed directory.
    std::filesystem::current_path(saved_cwd);
    orvo_test::TearDown();
}

std::string sandbox_test::tool(const std::string& name, const std::string& body) const {
    std::string p = bin + "/" + name;
    // The unnamed stream closes at the end of this statement. A script still open for writing
    // could be refused when it is run.
    std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec);
    return p;
}

std::string numbered_lines(int n, const std::string& eol, const std::string& tail) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + tail + eol;
    return s;
}

std::string long_lines(int n, int length, const std::string& eol) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        s += line + std::string(static_cast<size_t>(length) - line.size(), 'x') + eol;
    }
    return s;
}

int run_orvo(const std::vector<std::string>& args, const std::vector<script_key>& keys) {
    key_script(keys);
    return run_main(args);
}

int run_main(const std::vector<std::string>& args) {
    std::vector<std::string> words{"orvo"};
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, so words must not change from here on. The closing
    // null is not counted in argc, as for a real main.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // As the program's entry does once the terminal is given back, the inputs kept open
    // are let go when it has ended.
    int status = 0;
    // program_end carries the exit status up through the stack, so the program can end deep inside
    // a call while the test process lives on.
    try {
        status = orvo_main(static_cast<int>(words.size()), argv.data());
    } catch (const program_end& end) {
        status = end.status;
    }
    dos_let_go_of_inputs();
    return status;
}

std::string screen_text(int col, int row, size_t len) {
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        int x = col + static_cast<int>(i);
        // Text asked for beyond the right edge comes back shorter than len: 10 characters from
        // column 75 of 80 give 6.
        if (x > con_cols) break;
        s += static_cast<char>(con.cells[row - 1][x - 1].ch);
    }
    return s;
}

std::string screen_row(int row) {
    return screen_text(1, row, con_cols);
}

std::string screen_line(int row) {
    std::string s = screen_row(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

uint8_t screen_attr(int col, int row) {
    return con.cells[row - 1][col - 1].attr;
}

std::string match_columns(int row) {
    int first = 0;
    int last = 0;
    // Only the outermost match cells count: highlights at 3-4 and 9-10 would read as "3-10".
    for (int col = 1; col <= 80; ++col) {
        if (screen_attr(col, row) != palette::match) continue;
        if (first == 0) first = col;
        last = col;
    }
    return first == 0 ? "" : std::to_string(first) + "-" + std::to_string(last);
}

int shown_line(int row) {
    std::string s = screen_line(row);
    return s.rfind("line ", 0) == 0 ? std::atoi(s.c_str() + 5) : 0;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// The status fields are cut out by fixed columns of row 23: 8-12 here, 16-21, 22-33 and 65-80 in
// the next three. The file's date lies between, in 34-64.
std::string status_t() {
    return trimmed(screen_text(8, 23, 5));
}

std::string status_h() {
    return trimmed(screen_text(16, 23, 6));
}

std::string status_l() {
    return trimmed(screen_text(22, 23, 12));
}

std::string status_message() {
    return trimmed(screen_text(65, 23, 16));
}

void PrintTo(const con_cell& c, std::ostream* os) {
    char attr[8];
    std::snprintf(attr, sizeof attr, "/%02X", c.attr);
    *os << cp437_utf8(c.ch) << attr;
}

void PrintTo(const grid& g, std::ostream* os) {
    for (int r = 0; r < con_rows; ++r) {
        char row[8];
        std::snprintf(row, sizeof row, "\n%2d |", r + 1);
        *os << row;
        for (const con_cell& c : g.cells[r]) *os << cp437_utf8(c.ch);
        *os << "|";
        // Each pass takes the longest stretch of one attribute from x and jumps past it, so a row
        // in a single colour prints one entry.
        for (int x = 0; x < con_cols;) {
            int run = 1;
            while (x + run < con_cols && g.cells[r][x + run].attr == g.cells[r][x].attr) ++run;
            char attr[16];
            std::snprintf(attr, sizeof attr, " %02X*%d", g.cells[r][x].attr, run);
            *os << attr;
            x += run;
        }
    }
}

grid screen_grid() {
    grid g;
    // A copy of the cells, so a grid taken after one run can be compared once the next has drawn
    // over con.
    std::memcpy(g.cells, con.cells, sizeof g.cells);
    return g;
}

grid screen_grid_without_date() {
    grid g = screen_grid();
    // Index 22 is row 23. Only the characters are blanked, so the colours of the date are still
    // compared.
    for (int x = 34; x <= 64; ++x) g.cells[22][x - 1].ch = ' '; // "File Date: ..."
    return g;
}

::testing::AssertionResult shows_alert_at(int column, const std::string& text, int bells) {
    // column counts from 1, so 30 puts 29 blanks before the text. The resize fills the row with
    // blanks, or cuts a text that runs past the right edge.
    std::string want = std::string(static_cast<size_t>(column - 1), ' ') + text;
    want.resize(con_cols, ' ');
    std::string row = screen_row(1);
    if (row != want)
        return ::testing::AssertionFailure()
               << "row 1 shows \"" << row << "\"\n   instead of \"" << want << "\"";
    for (int col = 1; col <= con_cols; ++col)
        if (screen_attr(col, 1) != palette::alert)
            return ::testing::AssertionFailure()
                   << "column " << col << " of row 1 has attribute 0x" << std::hex
                   << int{screen_attr(col, 1)} << ", not the alert colours";
    // The beeps are counted since the last reset, so an earlier one in the same run counts as
    // well.
    if (con.bells_total != bells)
        return ::testing::AssertionFailure()
               << con.bells_total << " beeps instead of " << bells << " with the alert";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_alert(const std::string& text, int bells) {
    // A text of 20 characters starts at column 30; from 80 characters on the sum would fall below
    // 1, and column 1 is taken.
    return shows_alert_at(std::max(1, 40 - static_cast<int>(text.size()) / 2), text, bells);
}
