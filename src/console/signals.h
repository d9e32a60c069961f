// How the program handles signals. Every change to a signal's action, to the signal mask
// or to the stack the handlers run on is made here, for this process and for the child
// programs it starts (scripts/check_layers.sh checks); the terminal backend calls these
// around its waits, on its way out and when it hands the terminal to a child, and the
// process and output services for a child's signals and for SIGPIPE.
//
// Signals from outside only set a flag in sig_arrived. They are held off while the program
// works and let in only during a wait (sig_ppoll) or a mode change (sig_let_in), so no
// system calls change the mask around a key. Faults (SIGSEGV and the like) cannot wait for
// a flag to be seen: their handler calls the restore that sig_take was given, then the
// process ends by the same signal.
#pragma once

#include <poll.h>
#include <spawn.h>

#include <csignal>
#include <ctime>

// What the handlers saw arrive; the terminal's waits and looks turn each into an action and
// clear it.
struct signal_flags {
    volatile sig_atomic_t fatal;      // the first of the ending signals that arrived, 0 none
    volatile sig_atomic_t resized;    // SIGWINCH
    volatile sig_atomic_t stop_asked; // SIGTSTP
    volatile sig_atomic_t continued;  // SIGCONT
};
extern signal_flags sig_arrived;

// Takes the signals over as the terminal is opened: the flags cleared, the handlers set,
// the faults' own stack in use, the mask the program started with kept to let signals in
// by, and the handled signals held off. restore_on_fault runs in the fault handler, so it
// may make async-signal-safe calls only.
void sig_take(void (*restore_on_fault)());
// Hands the signals back as the terminal is closed: the mask the program started with,
// the default actions (SIGPIPE stays ignored when it was) and the stack there was before.
// A signal held off until now only sets its flag.
void sig_give_back();

// Lets the handled signals in (the mask the program started with) for a call that may wait;
// returns the mask there was, for sig_put_back_mask.
sigset_t sig_let_in();
void sig_put_back_mask(const sigset_t& mask);
// ppoll with the handled signals let in during the wait alone, so that none slips in after
// the last look at the flags and none is kept out by a wait that does not end.
int sig_ppoll(pollfd* fds, nfds_t n, const timespec* timeout);

// Stops the process as SIGTSTP asked, and returns once SIGCONT has come, with the handled
// signals held off again.
void sig_stop();
// While a child program has the terminal: Ctrl-C and Ctrl-\ are the child's (ignored here),
// Ctrl-Z stops the child and the program together, and the signals are let in.
void sig_hand_to_child();
// The handlers set again and the handled signals held off, once the child has ended.
void sig_take_back_from_child();
// The signal state a child program starts with: every signal at its default action (the
// program catches or ignores many, SIGPIPE among them, and an ignored one would stay so
// across the exec) and an empty mask.
void sig_child_defaults(posix_spawnattr_t* attr);

// Ignores SIGPIPE from now on, so that a write to a pipe whose reader has gone fails (EPIPE)
// instead of ending the program; it stays ignored when the handlers are set again.
void sig_ignore_broken_pipe();

// Ends the process by sig, at its default action, once the terminal is restored.
void sig_end_by(int sig);
