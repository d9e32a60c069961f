/*
 * Runs a command inside a private, detached tmux server and reads its screen back as text or
 * coloured cells. The constructor writes a configuration and two scripts into a temporary
 * directory, then starts the session. Keys, resizes and captures travel as tmux command lines
 * through run_shell, while sizes, unread input and clearing use the pane's tty device directly.
 * The exit status and terminal modes come from files that the pane's script leaves in the
 * directory. The pane runs on its own time, so the wait methods poll until its state matches.
 */
#include "support/tmux.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/harness.h"
#include "support/wait.h"

namespace {

// Wraps a word in single quotes for /bin/sh.
std::string sh_quote(const std::string& word) {
    // A single quote cannot be escaped inside single quotes, so it closes the word, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line and returns what it wrote on stdout.
std::string run_shell(const std::string& line) {
    std::string out;
    // A shell that cannot be started gives the same empty string as a command that prints nothing.
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The script the pane runs: the terminal mode before and after the command (run by its
// own shell, so an exit in it ends only the command), its exit status written last (so
// its presence means everything else is there), then the pane stays open showing what
// the command left.
std::string wrapper_script(const std::string& dir) {
    // $? is saved at once because the next stty would overwrite it. The status goes to status.tmp
    // and is renamed, so a poll that finds the file status finds it complete.
    auto file = [&](const char* name) { return sh_quote(dir + "/" + name); };
    return "stty -g > " + file("stty_before") + "\n" + "sh " + file("command.sh") + "\n" +
           "s=$?\n" + "stty -g > " + file("stty_after") + "\n" + "echo $s > " + file("status.tmp") +
           " && mv " + file("status.tmp") + " " + file("status") + "\n" + "exec sleep 100000\n";
}

// Applies the SGR parameters "33;44" (ESC [ 33 ; 44 m) to a cell's colours.
void apply_sgr(const std::string& params, tmux_cell& c) {
    std::vector<int> p;
    std::stringstream s(params);
    for (std::string item; std::getline(s, item, ';');)
        p.push_back(item.empty() ? 0 : std::stoi(item));
    // ESC [ m has no parameters and means a reset, the same as a single 0.
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        // Colours are palette numbers, with -1 for the default: 33 gives fg 3, 93 gives fg 11 and
        // 38;5;200 gives fg 200.
        int v = p[i];
        if (v == 0)
            c = {"", -1, -1, false};
        else if (v == 1)
            c.bold = true;
        else if (v == 22)
            c.bold = false;
        else if (v >= 30 && v <= 37)
            c.fg = v - 30;
        else if (v == 39)
            c.fg = -1;
        else if (v >= 40 && v <= 47)
            c.bg = v - 40;
        else if (v == 49)
            c.bg = -1;
        else if (v >= 90 && v <= 97)
            c.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107)
            c.bg = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? c.fg : c.bg) = p[i + 2];
            // Steps over the operands, so that the last 1 of 38;5;1 is not taken for bold.
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (v == 38 ? c.fg : c.bg) = tmux_rgb | p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
            // Red, green and blue are packed from the high byte down: 48;2;1;2;3 gives tmux_rgb |
            // 0x010203.
            i += 4;
        }
    }
}

// Splits one captured row with escapes into cells: each glyph takes the colours in force.
// tmux carries the colours over from the row before, so pen goes from row to row.
std::vector<tmux_cell> parse_row(const std::string& line, tmux_cell& pen) {
    std::vector<tmux_cell> cells;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            // The sequence ends at its first byte from @ to ~. The search starts after the [
            // because that byte is in the set too.
            size_t end = line.find_first_of(
                "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
            // A sequence cut off by the end of the row yields no more cells.
            if (end == std::string::npos) break;
            if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), pen);
            i = end + 1;
            continue;
        }
        if (line[i] == '\x1b') { // another escape (ESC ( B...): skip it and the next byte
            i += 2;
            continue;
        }
        size_t len = 1;
        // UTF-8 continuation bytes have the form 10xxxxxx and stay with their lead byte, so the
        // two bytes C3 A9 make one cell.
        while (i + len < line.size() && (static_cast<unsigned char>(line[i + len]) & 0xC0) == 0x80)
            ++len;
        tmux_cell c = pen;
        c.glyph = line.substr(i, len);
        cells.push_back(c);
        i += len;
    }
    return cells;
}

std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    // Empty rows inside the text are kept, but the final newline adds none: "a\n\nb\n" gives three
    // rows.
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

} // namespace

bool tmux_installed() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

tmux_pane::tmux_pane(const std::string& command, const std::string& cwd, int cols, int rows) {
    static std::atomic<int> count{0};
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvo-tmux-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    // The process id separates test processes running side by side, and the counter separates
    // panes within one process.
    socket = "orvo-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    // Without a status line the pane gets all the rows. Each temporary stream closes at the end of
    // its statement, so the files are complete before tmux starts.
    std::ofstream(dir + "/tmux.conf") << "set -g status off\nset -g default-size " << cols << "x"
                                      << rows << "\nset -g escape-time 0\n";
    std::ofstream(dir + "/command.sh") << command << "\n";
    std::ofstream(dir + "/run.sh") << wrapper_script(dir);
    // The script path is quoted twice: once for the shell tmux starts in the pane, and again with
    // the whole command for the shell of run_shell.
    std::string start = "new-session -d -s main -x " + std::to_string(cols) + " -y " +
                        std::to_string(rows) + (cwd.empty() ? "" : " -c " + sh_quote(cwd)) + " " +
                        sh_quote("LC_ALL=C.UTF-8 exec sh " + sh_quote(dir + "/run.sh"));
    tmux(start);
}

tmux_pane::~tmux_pane() {
    // The pane's script ends in a long sleep, so the server has to be killed. The error_code
    // overload below keeps a failed removal from throwing out of the destructor.
    tmux("kill-server");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string tmux_pane::tmux(const std::string& args) {
    // -L keeps the command away from a tmux server the user runs. args goes to the shell as it
    // stands, so callers quote their own words.
    return run_shell("env LC_ALL=C.UTF-8 tmux -L " + sh_quote(socket) + " -f " +
                     sh_quote(dir + "/tmux.conf") + " " + args + " 2>/dev/null");
}

void tmux_pane::keys(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        tmux("send-keys -t main " + sh_quote(name));
        // A byte close behind ESC could be read as part of an Alt key or an escape sequence.
        if (name == "Escape") sleep_ms(150);
    }
}

void tmux_pane::type(const std::string& text) {
    // -l sends the characters literally, so "Enter" types five letters instead of pressing the
    // key.
    tmux("send-keys -t main -l " + sh_quote(text));
}

void tmux_pane::send_hex(const std::string& hex) {
    std::string args;
    // "1b5b41" becomes 0x1b 0x5b 0x41; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) args += " 0x" + hex.substr(i, 2);
    tmux("send-keys -t main -H" + args);
}

void tmux_pane::resize(int cols, int rows) {
    tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string tmux_pane::tty() {
    std::string path = tmux("display -p -t main '#{pane_tty}'");
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

std::pair<int, int> tmux_pane::terminal_size() {
    // O_NOCTTY keeps the pane's terminal from becoming the controlling terminal of the test
    // process.
    int fd = open(tty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {-1, -1};
    winsize ws{};
    bool got = ioctl(fd, TIOCGWINSZ, &ws) == 0;
    close(fd);
    return got ? std::pair<int, int>{ws.ws_col, ws.ws_row} : std::pair<int, int>{-1, -1};
}

bool tmux_pane::wait_size(int cols, int rows, int timeout_ms) {
    return poll_until([&] { return terminal_size() == std::pair{cols, rows}; }, timeout_ms, 5);
}

int tmux_pane::unread() {
    int fd = open(tty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int n = -1;
    // FIONREAD counts the input bytes the program has not read yet; -1 means that the count could
    // not be had.
    if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
    close(fd);
    return n;
}

bool tmux_pane::wait_read(int timeout_ms) {
    // tmux writes what it was told to type a moment after the command has returned: the
    // terminal must stay drained for 20 ms.
    int drained_ms = 0;
    return poll_until(
        [&] {
            // Five empty looks in a row bring the count to 25 and pass. Unread input or a failed
            // look starts it again from 0.
            drained_ms = unread() == 0 ? drained_ms + 5 : 0;
            return drained_ms > 20;
        },
        timeout_ms, 5);
}

bool tmux_pane::blank() {
    int fd = open(tty().c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0) return false;
    // Homes the cursor and erases the screen. Written to the tty, this reaches tmux like the
    // program's own output, without the program knowing of it.
    const std::string clear = "\x1b[H\x1b[2J";
    bool written = write(fd, clear.data(), clear.size()) == static_cast<ssize_t>(clear.size());
    close(fd);
    return written &&
           poll_until([&] { return this->text().find_first_not_of(" \n") == std::string::npos; },
                      5000);
}

void tmux_pane::burst(const std::vector<std::string>& commands, int gap_ms) {
    // A control-mode client reads commands from its standard input, one per line.
    std::string client = "env LC_ALL=C.UTF-8 tmux -L " + sh_quote(socket) + " -f " +
                         sh_quote(dir + "/tmux.conf") + " -C attach -t main >/dev/null 2>&1";
    // One client takes the whole list, so the commands are not held apart by a process start for
    // each.
    FILE* p = popen(client.c_str(), "w");
    if (!p) return;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (i > 0 && gap_ms > 0) sleep_ms(gap_ms);
        std::fprintf(p, "%s\n", commands[i].c_str());
        // Without the flush, stdio could gather the commands and send them together, losing the
        // gaps.
        std::fflush(p);
    }
    pclose(p);
}

bool tmux_pane::wait_for(const std::string& text, int timeout_ms) {
    // The parameter hides the method, hence this->. Rows are separated by newlines, so a phrase
    // broken across two rows does not match.
    return poll_until([&] { return this->text().find(text) != std::string::npos; }, timeout_ms);
}

bool tmux_pane::wait_gone(const std::string& text, int timeout_ms) {
    return poll_until([&] { return this->text().find(text) == std::string::npos; }, timeout_ms);
}

int tmux_pane::wait_exit(int timeout_ms) {
    std::string path = dir + "/status";
    // The script writes status after stty_after, so both can be read once this wait succeeds.
    if (!poll_until([&] { return std::filesystem::exists(path); }, timeout_ms)) return -1;
    return std::atoi(file_text(path).c_str());
}

std::vector<std::string> tmux_pane::rows() {
    return split_rows(text());
}

std::string tmux_pane::row(int n) {
    auto all = rows();
    // Rows count from 1, and a row outside the capture gives an empty string.
    return n >= 1 && n <= static_cast<int>(all.size()) ? all[n - 1] : std::string();
}

std::string tmux_pane::text() {
    return tmux("capture-pane -p -t main");
}

std::string tmux_pane::colours() {
    // -e adds the colour escapes and -N keeps trailing spaces, so coloured blanks at the right
    // edge become cells too.
    return tmux("capture-pane -p -e -N -t main");
}

std::vector<std::vector<tmux_cell>> tmux_pane::cells() {
    // The pen carries over from row to row, as the terminal's attributes do.
    tmux_cell pen;
    std::vector<std::vector<tmux_cell>> all;
    for (const std::string& line : split_rows(colours())) all.push_back(parse_row(line, pen));
    return all;
}

tmux_cell tmux_pane::cell(int col, int row) {
    auto all = cells();
    if (row < 1 || row > static_cast<int>(all.size())) return {};
    const std::vector<tmux_cell>& line = all[row - 1];
    // A column outside the captured row reads as a blank in default colours.
    if (col < 1 || col > static_cast<int>(line.size())) return {" ", -1, -1, false};
    return line[col - 1];
}

int tmux_pane::cursor_x() {
    // tmux counts from 0; adding 1 matches the numbering of cell and row.
    return std::atoi(tmux("display -p -t main '#{cursor_x}'").c_str()) + 1;
}
int tmux_pane::cursor_y() {
    return std::atoi(tmux("display -p -t main '#{cursor_y}'").c_str()) + 1;
}
bool tmux_pane::cursor_visible() {
    return tmux("display -p -t main '#{cursor_flag}'").starts_with("1");
}

std::string tmux_pane::stty_before() {
    return file_text(dir + "/stty_before");
}
std::string tmux_pane::stty_after() {
    return file_text(dir + "/stty_after");
}
bool tmux_pane::mode_restored() {
    // Two empty strings would compare equal, so a mode that was not recorded must not count as
    // restored. Call this after wait_exit, since stty_after is written when the command has ended.
    return !stty_before().empty() && stty_before() == stty_after();
}
