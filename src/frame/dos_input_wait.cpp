// Waiting for spooled input with the keyboard: a read that needs bytes not yet there
// waits for them or for a key, and between commands the viewer takes what arrives while
// the user types nothing. A key always ends the wait.
#include <cstdint>

#include "console/console.h"
#include "frame/dos.h"
#include "frame/dos_spool.h"

void (*dos_waiting_for_input)(bool waiting) = nullptr;

bool spool_more(dos_spool* sp) {
    // One step at a time: the reader wants the next bytes, not all there are. Nothing
    // more for now: a character held for a backspace that may follow shows.
    bool added = spool_step_now(sp) || spool_pause(sp);
    bool notice = false;
    while (!added && !spool_complete(sp)) {
        if (!notice) {
            notice = true;
            if (dos_waiting_for_input) dos_waiting_for_input(true);
        }
        // The source is waited on only when the decoder needs it; else a look at the keys.
        const int source = spool_source(sp);
        if (key_waiting_or_fd(source, source >= 0 ? -1 : 0)) break;
        added = spool_step_now(sp);
    }
    if (notice && dos_waiting_for_input) dos_waiting_for_input(false);
    return added;
}

void dos_input_while_idle(dos_stream* s) {
    if (!s || dos_input_complete(s)) return;
    con_flush(); // the screen is shown before the input is taken
    while (!dos_input_complete(s) && key_idle_until_fd(dos_input_fd(s))) dos_pump_input(s);
}
