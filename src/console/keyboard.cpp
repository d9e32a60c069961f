// The key queue and the key_ operations, and the backend seam that the terminal (or the
// tests' scripted keyboard) fills the queue through.
#include "console/console.h"

#include <poll.h>

#include <algorithm>
#include <deque>

#include "console/keys.h"

namespace {

std::deque<uint16_t> queue; // decoded keys not yet read
// -1 means nothing is owed; any other value is a scan byte, 0 to 255.
int pending_scan = -1;      // scan code key_char owes after returning 0

void no_flush() {}
void no_fill(bool wait) {
    // With no backend no key can ever arrive, so a blocking read ends the program instead of
    // looping forever in key_read.
    if (wait) throw program_end{0};
}
void no_op() {}
const con_backend no_backend = {no_flush, no_fill, no_op, no_op};
const con_backend* backend = &no_backend;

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
void key_before_command() {
    if (backend->before_command) backend->before_command();
}

// The result tells only of keys: false can mean that fd became ready or that the time ran out.
bool key_waiting_or_fd(int fd, int timeout_ms) {
    if (!queue.empty()) return true;
    if (backend->wait_fd) {
        backend->wait_fd(fd, timeout_ms);
    } else {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, timeout_ms);
        backend->fill(false);
    }
    return !queue.empty();
}

bool key_idle_until_fd(int fd) {
    if (!queue.empty() || !backend->wait_fd_idle) return false;
    return !backend->wait_fd_idle(fd, fd < 0 ? 0 : -1) && queue.empty();
}

bool key_typed_or_ready(int fd, short events, int timeout_ms, bool waiting_counts) {
    // With waiting_counts off, only growth of the queue counts: if two keys are queued already, a
    // third must arrive for true.
    const size_t before = waiting_counts ? 0 : queue.size();
    pollfd p{fd, events, 0};
    if (queue.size() > before) return true;
    if (poll(&p, 1, 0) != 0) return false; // ready, or failed: the caller's next call says which
    if (backend->wait_ready)
        backend->wait_ready(fd, events, timeout_ms);
    else
        poll(&p, 1, timeout_ms);
    return queue.size() > before;
}

bool key_push(uint16_t code) {
    if (code == key_ctrl_l) {
        con_repaint();
        return false;
    }
    queue.push_back(code);
    return true;
}

// Goes to the front, so several keys must be put back last one first.
void key_unread(uint16_t code) {
    queue.push_front(code);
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

// Returns how many polls found nothing before a key came, or n if none did; a key already queued
// gives 0.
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
    // The queue is tested again because a key may be queued during idle().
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
    // Up, 0x4800, is returned as 0 and then 0x48 on the next call, while Enter, 0x1C0D, gives just
    // 0x0D.
    if ((code & 0xFF) == 0) {
        pending_scan = code >> 8;
        return 0;
    }
    return static_cast<uint8_t>(code & 0xFF);
}
