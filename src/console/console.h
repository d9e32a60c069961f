// The console and keyboard layer: an 80 by 25 in-memory grid of code page 437 cells
// with windows, colours and a cursor, and a queue of 16-bit DOS key codes. Everything
// the viewer shows is drawn here; a terminal backend (terminal.h) mirrors the grid to
// the user's terminal, and tests read the grid directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int con_cols = 80;
constexpr int con_rows = 25;

// One screen cell: a code page 437 glyph and its attribute, bg << 4 | fg.
struct con_cell {
    uint8_t ch;
    uint8_t attr;
    bool operator==(const con_cell&) const = default;
};

// The screen and everything the con_ operations keep between calls.
struct con_screen {
    con_cell cells[con_rows][con_cols]; // [row - 1][column - 1]
    int16_t win_left, win_top;          // active window, screen cells, 1-based
    int16_t win_right, win_bottom;
    int16_t cur_x, cur_y; // cursor, screen cells (not window-relative), 1-based
    int16_t cursor_shape; // 0 hidden, 2 normal underline
    uint8_t fg, bg;       // current colours, fg 0..15, bg 0..7
    int bells;            // bells sounded and not yet sent to the terminal
    bool repaint;         // Ctrl-L: the next flush draws the terminal afresh, every cell
    long bells_total;     // bells sounded since con_reset, for tests
};

extern con_screen con;

// Thrown to end the program from anywhere inside it; caught by the program's entry,
// which restores the terminal and returns the status.
struct program_end {
    int status;
};

// Puts the grid back to its state at program start: blank, light grey on black,
// the whole screen as window, cursor at the top left and visible.
void con_reset();

void con_window(int left, int top, int right, int bottom);
void con_goto(int x, int y);
int con_where_x();
int con_where_y();
void con_fg(int c);
void con_bg(int c);
// Both colours at once from an attribute, bg << 4 | fg (console/palette.h names them).
void con_colours(uint8_t attr);
// Where drawing stands: the window, the cursor and the colours, kept while something is
// drawn elsewhere and put back after.
struct con_pen {
    int16_t win_left, win_top, win_right, win_bottom, cur_x, cur_y;
    uint8_t fg, bg;
};
con_pen con_save_pen();
void con_restore_pen(const con_pen& pen);
// The whole screen as window: con_window(1, 1, 80, 25).
void con_whole_screen();
void con_clear();
void con_clear_eol();
// Formatted write at the cursor. File text must go through con_write, never as a format.
void con_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the bytes of text up to its terminating zero, with the control-byte rules of con_print.
void con_write(const char* text);
// Writes exactly n bytes (a NUL byte is written as glyph 0).
void con_write_n(const char* text, size_t n);
void con_save(int left, int top, int right, int bottom, uint8_t* buffer);
void con_restore(int left, int top, int right, int bottom, const uint8_t* buffer);
void con_cursor(int shape);
// The program's one beep: the terminal bell, sent with the next flush.
void con_beep();
// The next flush draws the terminal afresh, every cell, as Ctrl-L asks wherever a key is
// read: what another program wrote over the screen goes.
void con_repaint();

// Mirrors the grid to the terminal, when one is attached.
void con_flush();
// Hands the terminal to a child program (normal mode), and takes it back afterwards.
void con_suspend();
void con_resume();

// --- Keyboard --------------------------------------------------------------------

int key_waiting();
// Asks key_waiting's question n times in a row, as a long read does before each of n
// lines it has in hand: returns how many times the answer was no before a key was
// waiting (n when none came).
int key_free_polls(int n);
// Looks for typed keys without waiting and without counting as a poll of a long read:
// true while none has come, so the program may go on with work of its own until the
// user types.
bool key_idle();
uint16_t key_read();
uint8_t key_char();

// Where keys and flushes go: the real terminal, or the scripted keyboard of the tests.
struct con_backend {
    void (*flush)();         // show the grid on the terminal
    void (*fill)(bool wait); // queue decoded keys; with wait, block until one is queued
    void (*suspend)();       // terminal to normal mode for a child program
    void (*resume)();        // raw mode again, stale input dropped, full redraw next flush
    // fill(false) n times over, stopping when a key is queued; returns how many of the n
    // were done before that. Without it key_free_polls asks one at a time.
    int (*fill_polls)(int n) = nullptr;
    // Queues keys typed by now, without waiting; false when the user is not to be waited
    // on at all (no work of the program's own goes on). Without it there is no idle time.
    bool (*idle)() = nullptr;
    // Told each time the command loop is about to read a command key (tests look at the
    // program's state between two commands there).
    void (*before_command)() = nullptr;
    // During a long read: waits at most timeout_ms (-1: for ever) for the file descriptor
    // fd to be readable or a key to be typed, queueing what is typed. Returns true when
    // the user has typed. Without it fd alone is waited on.
    bool (*wait_fd)(int fd, int timeout_ms) = nullptr;
    // The same wait between commands, where the program waits for the user. Returns true
    // when the user has typed, or is not to be waited on. Without it there is no such wait.
    bool (*wait_fd_idle)(int fd, int timeout_ms) = nullptr;
    // Waits at most timeout_ms (-1: for ever) for fd to be ready for events (poll's POLLOUT,
    // POLLIN) or a key to be typed, queueing what is typed; a signal that ends the program
    // ends it meanwhile. Without it fd alone is waited on.
    void (*wait_ready)(int fd, short events, int timeout_ms) = nullptr;
};
void con_set_backend(const con_backend* backend);
// The command loop is about to read a command key: tells the backend.
void key_before_command();
// During a long read: waits at most timeout_ms (-1: for ever) for fd to have something to
// read, unless a key is waiting (as key_waiting sees it). Returns true when one is.
bool key_waiting_or_fd(int fd, int timeout_ms);
// Between commands: waits, while the user types nothing, for fd to have something to
// read; with fd -1 (work that needs no wait) only looks for a key. False when a key has
// come, or when the user is not to be waited on at all.
bool key_idle_until_fd(int fd);
// While an output takes no more, or the program it went to runs on: waits at most
// timeout_ms (-1: for ever) for fd to be ready for events (poll's POLLOUT, POLLIN) or for a
// key to be typed, which stays queued. With waiting_counts a key already waiting ends the
// wait at once. Returns true when a key ended the wait; false when fd may be ready, or
// the wait ended for another reason (the caller tries again).
bool key_typed_or_ready(int fd, short events, int timeout_ms, bool waiting_counts);

// Adds a decoded key to the queue (used by backends); false when it is not queued. Ctrl-L
// is no key of the program's, wherever a key is read: it sets con.repaint instead.
bool key_push(uint16_t code);
// Puts a key just read back at the front of the queue, to be read again first.
void key_unread(uint16_t code);
// Empties the key queue and any half-read extended key.
void key_reset();
