// The signal handlers, the mask they are held off by and the stack the fault handler runs
// on. A signal whose default action ends the process sets sig_arrived.fatal, which ends
// the program (program_end{128 + signal}; the terminal is restored and sig_end_by then
// ends the process by that signal); SIGTSTP, SIGCONT and SIGWINCH set flags of their own.
// While a child program runs the signals are let in; the child itself starts with every
// signal at its default action and none held off.
#include "console/signals.h"
#include "console/tunables.h"

#include <csignal>
#include <cstddef>

signal_flags sig_arrived;

namespace {

// The signals whose default action ends the process and that come from outside, at any
// time, together with the real-time ones (SIGRTMIN to SIGRTMAX). They only set a flag
// and are held off while the program works. SIGXFSZ and SIGPIPE come from a write of
// the program's own, but the kernel leaves them pending like the others.
const int ending_signals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGIO,
#ifdef SIGPWR
                              SIGPWR,
#endif
#ifdef SIGSTKFLT
                              SIGSTKFLT
#endif
};
// The signals the running instruction raises: a fault, a breakpoint (SIGTRAP), a system
// call a seccomp filter traps (SIGSYS), abort(). Raised while held off, such a signal is
// not left pending: the kernel ends the process at once. So these are never held off, and
// their handler restores the terminal itself, whether the instruction or kill() sent it.
const int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
const int other_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Calls f with each of the ending signals.
template <typename F>
void each_ending_signal(F f) {
    for (int sig : ending_signals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Everything kept about the signals while the terminal is open.
struct signal_state {
    sigset_t held{};                      // the signals held off while the program works
    sigset_t let_in{};                    // the signal mask the program started with
    stack_t previous_stack{};             // the signal stack there was before the faults' own
    void (*restore_on_fault)() = nullptr; // what the fault handler calls first
};

signal_state signals;

// The stack the fault handler runs on, so that it runs after a stack overflow too.
alignas(16) char fault_stack[fault_stack_size];

void on_fatal(int sig) {
    if (!sig_arrived.fatal) sig_arrived.fatal = sig;
}
void on_resize(int) {
    sig_arrived.resized = 1;
}
void on_stop(int) {
    sig_arrived.stop_asked = 1;
}
void on_continue(int) {
    sig_arrived.continued = 1;
}

// A fault: the terminal restored, then the process ends by the same signal. The handler
// is the default one again from its start (SA_RESETHAND); the signal raised here comes in
// as the handler returns, if the instruction that faulted does not raise it first.
void on_fault(int sig) {
    if (signals.restore_on_fault) signals.restore_on_fault();
    raise(sig);
}

void set_handler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// The fault handler runs on a stack of its own, with every other signal held off.
void set_fault_handler(int sig) {
    struct sigaction sa {};
    sa.sa_handler = on_fault;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
}

// A SIGPIPE the program ignores stays ignored. Opening an output stream ignores it, so that
// a printer whose reader has gone gives a failed write instead of ending the viewer; it
// stays so when the handlers are set again after a child program, as it does when the
// program was started with it ignored.
bool keeps_ignored(int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return sig == SIGPIPE && now.sa_handler == SIG_IGN;
}

void install_handlers() {
    each_ending_signal([](int sig) {
        if (!keeps_ignored(sig)) set_handler(sig, on_fatal);
    });
    for (int sig : fault_signals) set_fault_handler(sig);
    set_handler(SIGWINCH, on_resize);
    set_handler(SIGTSTP, on_stop);
    set_handler(SIGCONT, on_continue);
}

void remove_handlers() {
    each_ending_signal([](int sig) {
        if (!keeps_ignored(sig)) set_handler(sig, SIG_DFL);
    });
    for (int sig : fault_signals) set_handler(sig, SIG_DFL);
    for (int sig : other_signals) set_handler(sig, SIG_DFL);
}

// The signals held off while the program works: all handled ones but the faults.
void choose_held() {
    sigemptyset(&signals.held);
    each_ending_signal([](int sig) { sigaddset(&signals.held, sig); });
    for (int sig : other_signals) sigaddset(&signals.held, sig);
}

// Holds the handled signals off.
void hold_signals() {
    sigprocmask(SIG_BLOCK, &signals.held, nullptr);
}

// Gives the fault handler its own stack, and puts back the one there was.
void use_fault_stack() {
    stack_t own{};
    own.ss_sp = fault_stack;
    own.ss_size = sizeof fault_stack;
    sigaltstack(&own, &signals.previous_stack);
}
void put_back_stack() {
    sigaltstack(&signals.previous_stack, nullptr);
}

// The signal mask the program started with; signals held off until now arrive here.
void let_signals_in() {
    sigprocmask(SIG_SETMASK, &signals.let_in, nullptr);
}

} // namespace

void sig_take(void (*restore_on_fault)()) {
    sig_arrived.fatal = 0;
    sig_arrived.resized = 0;
    sig_arrived.stop_asked = 0;
    sig_arrived.continued = 0;
    signals.restore_on_fault = restore_on_fault;
    use_fault_stack();
    install_handlers();
    sigprocmask(SIG_SETMASK, nullptr, &signals.let_in);
    choose_held();
    hold_signals();
}

void sig_give_back() {
    let_signals_in();
    remove_handlers();
    put_back_stack();
}

sigset_t sig_let_in() {
    sigset_t was;
    sigprocmask(SIG_SETMASK, &signals.let_in, &was);
    return was;
}

void sig_put_back_mask(const sigset_t& mask) {
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

int sig_ppoll(pollfd* fds, nfds_t n, const timespec* timeout) {
    return ppoll(fds, n, timeout, &signals.let_in);
}

void sig_stop() {
    set_handler(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);   // held off until the signals are let in
    let_signals_in(); // stopped here until SIGCONT
    hold_signals();
    set_handler(SIGTSTP, on_stop);
}

void sig_hand_to_child() {
    set_handler(SIGINT, SIG_IGN);
    set_handler(SIGQUIT, SIG_IGN);
    set_handler(SIGTSTP, SIG_DFL);
    let_signals_in();
}

void sig_take_back_from_child() {
    install_handlers();
    hold_signals();
}

void sig_child_defaults(posix_spawnattr_t* attr) {
    sigset_t defaults, none;
    sigfillset(&defaults); // SIGKILL and SIGSTOP too, which cannot be anything else
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setsigmask(attr, &none);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

void sig_ignore_broken_pipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void sig_end_by(int sig) {
    set_handler(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}
