// Counting ahead: while the viewer waits for a key, it counts the display lines of the file
// on a stream of its own, as End reads them with wrap off. End and Alt-L then take the
// lines already counted with one copy into the line index instead of reading them.
// Nothing on the screen or in the rest of the viewer's state changes until they do.
#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/tunables.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

bool start_count() {
    vs.ahead.fp = dos_open_again(vs.view_fp);
    if (!vs.ahead.fp) return false;
    vs.ahead.stamp = dos_stamp(vs.ahead.fp);
    vs.ahead.entries.assign(line_limit, 0);
    return true;
}

// One step: the lines the stream already holds at once, else one line read. The count
// stops before the line limit: its last line is left to the reader that takes the count.
void count_step() {
    int k = scan_lines(vs.ahead.fp, count_ahead_width, vs.ahead.count, step_lines);
    if (k > 0) return take_lines(vs.ahead.fp, k, vs.ahead.entries.data(), vs.ahead.count);
    if (vs.ahead.count >= line_limit - 1 || dos_skip_line(count_ahead_width, vs.ahead.fp) == 0) {
        vs.ahead.done = mode_on; // the line limit, or the end of the file at once
        return;
    }
    vs.ahead.entries[++vs.ahead.count] = static_cast<int32_t>(dos_tell(vs.ahead.fp));
    if (dos_eof(vs.ahead.fp)) vs.ahead.done = mode_on;
}

} // namespace

void count_ahead_forget() {
    dos_close(vs.ahead.fp);
    vs.ahead = {};
}

void count_ahead_while_idle() {
    if (vs.file_kind != kind_text || vs.ahead.done == mode_on || !dos_input_complete(vs.view_fp))
        return;
    con_flush(); // the screen is shown before the count goes on
    if (!key_idle()) return;
    if (!vs.ahead.fp && !start_count()) {
        vs.ahead.done = mode_on;
        return;
    }
    // A look at the keyboard every step_lines lines or so: a few microseconds of reading.
    do {
        const int goal = vs.ahead.count + step_lines;
        while (vs.ahead.done == mode_off && vs.ahead.count < goal) count_step();
    } while (vs.ahead.done == mode_off && key_idle());
}

void count_ahead_check() {
    if (vs.ahead.fp && dos_stamp(vs.view_fp) != vs.ahead.stamp) count_ahead_forget();
}

bool count_ahead_agrees(uint16_t count) {
    // The last line counted is read by the caller, which so meets the end or the line
    // limit itself.
    return vs.ahead.fp && vs.file_kind == kind_text && vs.read_width == count_ahead_width &&
           vs.ahead.count > count + 1 && vs.ahead.entries[count] == vs.line_index[count];
}

void take_counted_lines(uint16_t& count, uint16_t most) {
    if (!count_ahead_agrees(count)) return;
    const uint16_t last = std::min<uint16_t>(vs.ahead.count - 1, most);
    if (last <= count) return;
    if (dos_stamp(vs.view_fp) != vs.ahead.stamp) { // written since: count afresh
        count_ahead_forget();
        return;
    }
    std::copy(vs.ahead.entries.begin() + count + 1, vs.ahead.entries.begin() + last + 1,
              vs.line_index.begin() + count + 1);
    count = last;
    if (last > vs.lines_indexed) vs.lines_indexed = last;
    vs.file_pos = vs.line_index[last];
    seek_entry(last);
}
