// Progress of long work with --no-limit: End, Alt-L, a search, marking to the end and
// printing show how far through the file they have read, as a percentage of its size in
// the message field, once they have taken a moment.
#include <cstdio>

#include "console/console.h"
#include "console/tunables.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

int64_t began_ms = -1; // when the work began; -1 while none is under way
int64_t shown_ms = 0;  // when its progress was shown last

} // namespace

void progress_begin() {
    if (!vs.no_limit) return;
    began_ms = dos_clock_ms();
    shown_ms = began_ms + progress_after_ms - progress_every_ms;
}

void progress_end() {
    began_ms = -1;
}

void progress_show(dos_stream* s) {
    if (began_ms < 0 || !s) return;
    const int64_t now = dos_clock_ms();
    if (now - shown_ms < progress_every_ms) return;
    shown_ms = now;
    const int64_t size = dos_stamp(s).size;
    const int64_t at = dos_tell(s);
    const int percent = size > 0 ? static_cast<int>(std::min<int64_t>(at * 100 / size, 99)) : 0;
    char message[20];
    std::snprintf(message, sizeof message, "(*Reading %d%%*)", percent);
    con_pen pen = con_save_pen(); // the work's own drawing goes on as it was
    draw_status_so_far(message);
    con_restore_pen(pen);
    con_flush();
}
