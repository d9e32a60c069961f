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
    // With --no-limit the count keeps only the line index's checkpoints, however long the
    // file is.
    index_open(vs.ahead.entries, vs.no_limit, 0);
    return true;
}

// One step: the lines the stream already holds at once, else one line read. The count
// stops before the line limit: its last line is left to the reader that takes the count.
void count_step() {
    int k = scan_lines(vs.ahead.fp, count_ahead_width, vs.ahead.count, step_lines);
    if (k > 0) {
        take_lines(vs.ahead.fp, k, vs.ahead.entries, vs.ahead.count);
        return;
    }
    if (vs.ahead.count >= line_limit() - 1 || dos_skip_line(count_ahead_width, vs.ahead.fp) == 0) {
        vs.ahead.done = mode_on; // the line limit, or the end of the file at once
        return;
    }
    index_set(vs.ahead.entries, ++vs.ahead.count, dos_tell(vs.ahead.fp));
    if (dos_eof(vs.ahead.fp)) vs.ahead.done = mode_on;
}

} // namespace

void count_ahead_forget() {
    dos_close(vs.ahead.fp);
    vs.ahead = counted_lines{};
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
        const line_no goal = vs.ahead.count + step_lines;
        while (vs.ahead.done == mode_off && vs.ahead.count < goal) count_step();
    } while (vs.ahead.done == mode_off && key_idle());
}

void count_ahead_to_end() {
    if (vs.file_kind != kind_text || vs.ahead.done == mode_on) return;
    if (!vs.ahead.fp && !start_count()) {
        vs.ahead.done = mode_on;
        return;
    }
    while (vs.ahead.done == mode_off) {
        const line_no goal = vs.ahead.count + step_lines;
        while (vs.ahead.done == mode_off && vs.ahead.count < goal) count_step();
        progress_show(vs.ahead.fp);
    }
}

void count_ahead_check() {
    if (vs.ahead.fp && dos_stamp(vs.view_fp) != vs.ahead.stamp) count_ahead_forget();
}

bool count_ahead_agrees(line_no count) {
    // The last line counted is read by the caller, which so meets the end or the line
    // limit itself.
    if (!vs.ahead.fp || vs.file_kind != kind_text || vs.read_width != count_ahead_width ||
        vs.ahead.count <= count + 1)
        return false;
    if (!vs.ahead.entries.sparse)
        return vs.ahead.entries.dense[count] == vs.line_index.dense[count];
    // A sparse count keeps checkpoints only: the two must agree at the one below count.
    const line_no below = count - count % index_step;
    const int64_t pos = index_get(vs.line_index, below);
    return pos >= 0 && pos == index_get(vs.ahead.entries, below);
}

void take_counted_lines(line_no& count, line_no most) {
    if (!count_ahead_agrees(count)) return;
    line_no last = std::min(vs.ahead.count - 1, most);
    // From a sparse count the reader goes on from the last checkpoint it can take.
    const bool sparse = vs.ahead.entries.sparse;
    if (sparse) last -= last % index_step;
    if (last <= count) return;
    if (dos_stamp(vs.view_fp) != vs.ahead.stamp) { // written since: count afresh
        count_ahead_forget();
        return;
    }
    if (sparse) {
        index_take_checkpoints(vs.line_index, vs.ahead.entries, count, last);
    } else {
        const auto& from = vs.ahead.entries.dense;
        std::copy(from.begin() + count + 1, from.begin() + last + 1,
                  vs.line_index.dense.begin() + count + 1);
    }
    count = last;
    if (last > vs.lines_indexed) vs.lines_indexed = last;
    vs.file_pos = index_get(vs.line_index, last);
    seek_entry(last);
}
