// The terminal backend: mirrors the grid on the user's terminal and turns its input
// into key codes. Only this part of the program touches termios, the tty and signals.
#pragma once

// Attaches /dev/tty: raw mode, signal handlers, keys from the terminal and flushes to it.
// False when there is no terminal to draw on.
bool term_open();
// Last flush, normal mode back, unread keys drained. Safe to call when not open.
void term_close();
