// Waiting for spooled input with the keyboard: a read that needs bytes not yet there
// waits for them or for a key, and between commands the viewer takes what arrives while
// the user types nothing. A key always ends the wait.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "console/console.h"
#include "frame/dos.h"
#include "frame/dos_spool.h"

void (*dos_waiting_for_input)(bool waiting) = nullptr;

namespace {

using wait_clock = std::chrono::steady_clock;

// The milliseconds left until t, 0 once it has come (rounded up, so that a wait that
// ends before t is followed by another).
int ms_until(wait_clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - wait_clock::now());
    return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

} // namespace

int64_t (*dos_clock_source)() = nullptr;

int64_t dos_clock_ms() {
    if (dos_clock_source) return dos_clock_source();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               wait_clock::now().time_since_epoch())
        .count();
}

bool spool_more(dos_spool* sp, int timeout_ms) {
    const auto until = wait_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    // One step at a time: the reader wants the next bytes, not all there are. Nothing
    // more for now: a character held for a backspace that may follow shows.
    bool added = spool_step_now(sp) || spool_pause(sp);
    bool notice = false;
    while (!added && !spool_complete(sp)) {
        if (!notice) {
            notice = true;
            if (dos_waiting_for_input) dos_waiting_for_input(true);
        }
        const int left = timeout_ms < 0 ? -1 : ms_until(until);
        if (left == 0) break;
        // The source is waited on only when the decoder needs it; else a look at the keys.
        const int source = spool_source(sp);
        if (key_waiting_or_fd(source, source >= 0 ? left : 0)) break;
        added = spool_step_now(sp);
    }
    if (notice && dos_waiting_for_input) dos_waiting_for_input(false);
    return added;
}

void spool_wait_for_lines(dos_spool* sp, long lines, int after_first_ms) {
    while (!spool_complete(sp) && spool_length(sp) == 0)
        if (!spool_more(sp)) return;
    const auto until = wait_clock::now() + std::chrono::milliseconds(after_first_ms);
    while (!spool_complete(sp) && spool_lines(sp) < lines) {
        const int left = ms_until(until);
        if (left == 0 || !spool_more(sp, left)) return;
    }
}

void dos_input_while_idle(dos_stream* s) {
    if (!s || dos_input_complete(s)) return;
    con_flush(); // the screen is shown before the input is taken
    while (!dos_input_complete(s) && key_idle_until_fd(dos_input_fd(s))) dos_pump_input(s);
}
