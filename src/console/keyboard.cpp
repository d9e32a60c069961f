// The key queue and the key_ operations, the backend seam, and the scripted keyboard
// that tests drive the program with.
#include "console/console.h"

#include <algorithm>
#include <deque>

namespace {

std::deque<uint16_t> queue; // decoded keys not yet read
int pending_scan = -1;      // scan code key_char owes after returning 0

void no_flush() {}
void no_fill(bool wait) {
    if (wait) throw program_end{0};
}
void no_op() {}
const con_backend no_backend = {no_flush, no_fill, no_op, no_op};
const con_backend* backend = &no_backend;

// The scripted keyboard.
std::vector<script_key> script;
size_t script_next = 0;
int script_polls = 0; // empty key_waiting answers since the last key was taken
void (*script_watch)() = nullptr;

// Hands out the next key of the script.
void script_give() {
    if (script_watch) script_watch();
    queue.push_back(script[script_next].code);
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
const con_backend script_backend = {no_flush, script_fill,       no_op,
                                    no_op,    script_fill_polls, script_idle};

} // namespace

void con_set_backend(const con_backend* b) {
    backend = b ? b : &no_backend;
}
void con_flush() {
    backend->flush();
}
void con_suspend() {
    backend->suspend();
}
void con_resume() {
    backend->resume();
}

void key_push(uint16_t code) {
    queue.push_back(code);
}

void key_reset() {
    queue.clear();
    pending_scan = -1;
}

int key_waiting() {
    if (!queue.empty()) return 1;
    backend->fill(false);
    return queue.empty() ? 0 : 1;
}

int key_free_polls(int n) {
    if (!queue.empty() || n <= 0) return 0;
    if (!backend->fill_polls) {
        for (int i = 0; i < n; ++i)
            if (key_waiting()) return i;
        return n;
    }
    int done = backend->fill_polls(n);
    return queue.empty() ? n : done;
}

bool key_idle() {
    return queue.empty() && backend->idle && backend->idle() && queue.empty();
}

uint16_t key_read() {
    con_flush();
    while (queue.empty()) backend->fill(true);
    uint16_t code = queue.front();
    queue.pop_front();
    return code;
}

uint8_t key_char() {
    if (pending_scan >= 0) {
        auto scan = static_cast<uint8_t>(pending_scan);
        pending_scan = -1;
        return scan;
    }
    uint16_t code = key_read();
    if ((code & 0xFF) == 0) {
        pending_scan = code >> 8;
        return 0;
    }
    return static_cast<uint8_t>(code & 0xFF);
}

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
