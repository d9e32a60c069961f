// End-to-end tests: the real program in a real terminal. A tmux_pane starts a command in
// a detached tmux session (private server, so tests run in parallel) of exactly 80x25 by
// default, types keys into it and reads back what the terminal shows.
//
//     TMUX_OR_SKIP();
//     tmux_pane pane(std::string(ORVO_BINARY) + " notes.txt", dir.path);
//     ASSERT_TRUE(pane.wait_for("Orvo by Kirrowenna"));
//     pane.keys({"PageDown"});
//     ASSERT_TRUE(pane.wait_for("line 22"));
//     pane.keys({"q"});
//     EXPECT_EQ(pane.wait_exit(), 0);
//     EXPECT_TRUE(pane.mode_restored());
//
// The command runs under /bin/sh with LC_ALL=C.UTF-8 and the TERM tmux gives its panes
// (prefix the command with `LC_ALL=C ` or `TERM=linux ` to change them). The pane stays
// open after the command ends, so its last screen can still be read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// True when a tmux binary is on PATH.
bool tmux_installed();

// Skips the current test when tmux is not installed.
#define TMUX_OR_SKIP()                                                                             \
    do {                                                                                           \
        if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";                            \
    } while (0)

// A 24-bit colour of a tmux_cell: this bit with 0xRRGGBB.
constexpr int tmux_rgb = 1 << 24;

// One cell of the pane as the terminal shows it. Colours are terminal colour numbers
// (0-7 normal, 8-15 bright, up to 255), tmux_rgb | 0xRRGGBB for a 24-bit one, -1 for the
// terminal's default colour.
struct tmux_cell {
    std::string glyph; // the character, UTF-8 encoded
    int fg = -1;
    int bg = -1;
    bool bold = false;
};

struct tmux_pane {
    // Starts `command` in a new pane of cols x rows, in directory cwd (empty: the current).
    explicit tmux_pane(const std::string& command, const std::string& cwd = "", int cols = 80,
                       int rows = 25);
    ~tmux_pane(); // kills the session and its server
    tmux_pane(const tmux_pane&) = delete;
    tmux_pane& operator=(const tmux_pane&) = delete;

    // Presses keys given by tmux key names: "q", "PageDown", "Right", "M-r", "F10",
    // "Escape", "C-c", "KP+"... A lone "Escape" is followed by a short pause, so that the
    // next key is not taken as Alt with it.
    void keys(const std::vector<std::string>& names);
    // Types text literally, as one burst of bytes.
    void type(const std::string& text);
    // Sends raw bytes given as hex digits, e.g. "1b5b313b3544" (ESC [ 1 ; 5 D), in one burst.
    void send_hex(const std::string& hex);
    // Changes the terminal's size (the program gets SIGWINCH).
    void resize(int cols, int rows);
    // The size the pane's terminal has now, as the program gets it: tmux applies a
    // resize that follows another closely only a moment later, so the size it gives
    // (#{pane_width}) can be ahead of this one. {-1, -1} when the terminal cannot be read.
    std::pair<int, int> terminal_size();
    // Waits until the pane's terminal is cols x rows; false after timeout_ms.
    bool wait_size(int cols, int rows, int timeout_ms = 5000);
    // The bytes typed into the pane that the program has not read yet, -1 when the
    // terminal cannot be read.
    int unread();
    // Waits until the program has read every byte typed into the pane, and nothing more
    // has come for 20 ms; false after timeout_ms.
    bool wait_read(int timeout_ms = 5000);
    // Clears what the pane shows behind the program's back (written to its terminal), and
    // waits until it shows nothing: whatever shows afterwards, the program drew since.
    bool blank();
    // Runs tmux commands ("send-keys -t main -H 1b 5b", "resize-window -t main -x 70 -y 20")
    // one after the other, gap_ms apart, through one tmux client kept open for all of
    // them: no command waits for a tmux process to start, so the program gets them as
    // fast as a user's terminal would send them, and bytes sent in pieces arrive as
    // separate writes.
    void burst(const std::vector<std::string>& commands, int gap_ms = 1);

    // Waits until the pane shows text somewhere; false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits until the pane no longer shows text; false after timeout_ms.
    bool wait_gone(const std::string& text, int timeout_ms = 5000);
    // Waits until the command has ended and returns its exit status; -1 after timeout_ms.
    int wait_exit(int timeout_ms = 5000);

    // The pane's rows as text, trailing blanks removed; row(1) is the top row.
    std::vector<std::string> rows();
    std::string row(int n);
    // The whole pane as text, rows joined by '\n'.
    std::string text();
    // The pane with its colours as tmux shows them (capture-pane -p -e).
    std::string colours();
    // One cell (1-based column and row), parsed from colours().
    tmux_cell cell(int col, int row);
    // Every cell of the pane from one capture: cells()[row - 1][col - 1]. A row holds
    // only the cells up to its last written one.
    std::vector<std::vector<tmux_cell>> cells();
    // The cursor: 1-based column and row, and whether it is shown.
    int cursor_x();
    int cursor_y();
    bool cursor_visible();

    // After wait_exit: the terminal mode (stty -g) just before the command started and
    // just after it ended, and true when they are the same.
    std::string stty_before();
    std::string stty_after();
    bool mode_restored();

    // Runs a tmux command on this pane's server and returns its output, e.g.
    // tmux("display -p -t main '#{pane_width}'").
    std::string tmux(const std::string& args);

    // The pane's terminal device, /dev/pts/N.
    std::string tty();

    std::string dir;    // private directory: tmux config, wrapper script, results
    std::string socket; // name of the private tmux server
};
