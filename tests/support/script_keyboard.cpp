#include "support/script_keyboard.h"

#include <poll.h>

#include <algorithm>

#include "console/console.h"

namespace {

std::vector<script_key> script;
size_t script_next = 0;
int script_polls = 0; // empty key_waiting answers since the last key was taken
void (*script_watch)() = nullptr;
void (*command_watch)() = nullptr;
void (*flush_watch)() = nullptr;

// Hands out the next key of the script.
void script_give() {
    if (script_watch) script_watch();
    key_push(script[script_next].code);
    ++script_next;
    script_polls = 0;
}

void script_fill(bool wait) {
    if (script_next >= script.size()) {
        if (wait) throw program_end{status_script_end};
        return;
    }
    // The program waits: a key meant for a long read that never came is typed now.
    if (wait) return script_give();
    const script_key& next = script[script_next];
    if (next.polls < 0) return;
    if (script_polls >= next.polls)
        script_give();
    else
        ++script_polls;
}

// n polls at once: the key due after fewer polls is typed after exactly that many.
int script_fill_polls(int n) {
    if (script_next >= script.size() || script[script_next].polls < 0) return n;
    int before = std::max(script[script_next].polls - script_polls, 0);
    if (n <= before) {
        script_polls += n;
        return n;
    }
    script_give();
    return before;
}

// The program may work on only while the next key is one typed after its idle work.
bool script_idle() {
    return script_next < script.size() && script[script_next].polls == after_idle;
}

void script_before_command() {
    if (command_watch) command_watch();
}

// Waiting for a file descriptor during a long read: each wait is a poll, and the key meant
// for the wait for input is typed. A wait with no key left would wait for ever when
// nothing more comes: the test ends there.
bool script_wait_fd(int fd, int timeout_ms) {
    if (script_next >= script.size()) throw program_end{status_script_end};
    if (script[script_next].polls == at_input_wait) {
        script_give();
        return true;
    }
    size_t before = script_next;
    script_fill(false);
    if (script_next != before) return true;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
    return false;
}

// Waiting for a file descriptor between commands: the user types the next key at once
// unless it is one typed after the idle work.
bool script_wait_fd_idle(int fd, int timeout_ms) {
    if (!script_idle()) return true;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
    return false;
}

// Waiting for an output or the program it went to: the key meant for that wait is typed,
// else the descriptor is waited for.
void script_wait_ready(int fd, short events, int timeout_ms) {
    if (script_next < script.size() && script[script_next].polls == at_output_wait)
        return script_give();
    pollfd p{fd, events, 0};
    poll(&p, 1, timeout_ms);
}

void nothing() {}

void script_flush() {
    if (flush_watch) flush_watch();
}

const con_backend script_backend = {
    .flush = script_flush,
    .fill = script_fill,
    .suspend = nothing,
    .resume = nothing,
    .fill_polls = script_fill_polls,
    .idle = script_idle,
    .before_command = script_before_command,
    .wait_fd = script_wait_fd,
    .wait_fd_idle = script_wait_fd_idle,
    .wait_ready = script_wait_ready,
};

} // namespace

void key_script(const std::vector<script_key>& keys) {
    key_reset();
    script = keys;
    script_next = 0;
    script_polls = 0;
    con_set_backend(&script_backend);
}

size_t key_script_left() {
    return script.size() - script_next;
}

void key_script_watch(void (*before_key)()) {
    script_watch = before_key;
}

void key_script_command_watch(void (*before_command)()) {
    command_watch = before_command;
}

void key_script_flush_watch(void (*on_flush)()) {
    flush_watch = on_flush;
}
