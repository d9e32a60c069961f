// The terminal backend: mirrors the grid on the user's terminal and turns its input
// into key codes. Only this part of the program touches termios and the tty, and only
// console/signals.cpp, which it calls, changes how a signal is handled.
#pragma once

// Attaches /dev/tty: raw mode, signal handlers, keys from the terminal and flushes to it.
// False when there is no terminal to draw on.
bool term_open();
// Last flush, normal mode back, unread keys drained. Safe to call when not open.
void term_close();
// The rows of the screen that scroll as a region (the program's viewing area), whenever
// the terminal is open.
void term_scroll_area(int top, int bottom);
// Mouse reporting while the program draws, so that the wheel's steps arrive as keys; it is
// off whenever the terminal is handed back. Takes effect at the next term_open.
void term_mouse(bool on);
// The sixteen colours written as the exact VGA palette in 24-bit colour, where COLORTERM
// says the terminal takes it (truecolor or 24bit). Takes effect at the next term_open.
void term_vga(bool on);
// The program draws on the terminal's alternate screen, and the shell's screen shows again,
// as it was, whenever the terminal is handed back (a child program, Ctrl-Z, the end);
// a child program starts below it with the rows the grid shows for it written out as
// lines. Takes effect at the next term_open.
void term_alt_screen(bool on);
// A descriptor of the terminal for a child program's standard streams, opened for it alone
// and blocking: the program's own is non-blocking, and a child handed that open file
// description would share the flag. Closed on exec here; the caller closes it after the
// spawn. -1 when there is no terminal.
int term_child_tty();
// After term_close: when a signal whose default action ends the process ended the
// program, ends the process by that same signal, so that its parent sees it. Returns
// when there was none.
void term_end_by_signal();

// The text shown instead of the grid while the terminal is smaller than 80 by 23.
inline constexpr const char* term_too_small_text = "Please make the terminal at least 80 by 23.";
