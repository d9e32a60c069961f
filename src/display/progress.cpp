// Progress of long work with --no-limit: End, Alt-L, a search, marking to the end and
// printing show how far through the file they have read, as a percentage of its size in
// the message field, once they have taken a moment.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "console/console.h"
#include "console/tunables.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

int64_t began_ms = -1; // when the work began; -1 while none is under way
int64_t shown_ms = 0;  // when its progress was shown last

// The message field, row 23 from column 65, as two bytes a cell: as something other than
// the progress left it last (while `held`), and as the progress left it last.
constexpr int field_left = 65, field_row = 23, field_cells = 16;
using field_cells_t = uint8_t[2 * field_cells];
bool held = false;
field_cells_t before_progress, with_progress;

void save_field(field_cells_t& cells) {
    con_save(field_left, field_row, 80, field_row, cells);
}

// Whether the field shows the progress as it was left last.
bool field_shows_progress() {
    field_cells_t field;
    save_field(field);
    return std::equal(std::begin(field), std::end(field), std::begin(with_progress));
}

} // namespace

void progress_begin() {
    if (!vs.no_limit) return;
    began_ms = dos_clock_ms();
    shown_ms = began_ms + progress_after_ms - progress_every_ms;
    held = false;
}

void progress_end() {
    began_ms = -1;
    if (!held) return;
    held = false;
    // Work after which nothing draws the status (marking to the end) would leave the
    // progress on show: the field is put back as it was.
    if (field_shows_progress()) {
        con_restore(field_left, field_row, 80, field_row, before_progress);
        con_flush();
    }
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
    // What the field shows unless it is the progress shown last: a message drawn since.
    if (!held || !field_shows_progress()) save_field(before_progress);
    held = true;
    con_pen pen = con_save_pen(); // the work's own drawing goes on as it was
    text_colours();               // the title rule in the text colours, even while marking
    draw_status_so_far(message);
    con_restore_pen(pen);
    save_field(with_progress);
    con_flush();
}
