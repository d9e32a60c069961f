// Counting ahead: while the viewer waits for a key, it counts the display lines of the file
// on a stream of its own, as End reads them with wrap off. End and Alt-L then take the
// lines already counted instead of reading them. Without --no-limit the count writes its
// entries into the line index itself, above the lines the viewer has read, where no reader
// looks but the count's own: those the viewer has read already hold what the count finds,
// while every line was read at the count's width in the file as it is. Nothing on the
// screen or in the rest of the viewer's state changes until End or Alt-L takes them.
#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/tunables.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// Whether the count has its stream, opened now if it had none; a stream that cannot be
// opened ends the count.
bool count_started() {
    if (vs.ahead.fp) return true;
    vs.ahead.fp = dos_open_again(vs.view_fp);
    if (!vs.ahead.fp) {
        vs.ahead.done = mode_on;
        return false;
    }
    vs.ahead.stamp = dos_stamp(vs.ahead.fp);
    // With --no-limit the count keeps only the line index's checkpoints, however long the
    // file is.
    if (vs.no_limit) index_open(vs.ahead.entries, true, 0);
    return true;
}

// The count has found an entry that the viewer read otherwise: the file has changed since
// the viewer read it, and the count can serve no reader.
void count_disagrees() {
    count_ahead_forget();
    vs.ahead.done = mode_on;
}

// Records the count's entries first to first + k - 1 from pos: those of lines the viewer
// has read are only compared with its own.
void record_counted(line_no first, const int64_t* pos, int k) {
    if (vs.ahead.entries.sparse) return index_set_run(vs.ahead.entries, first, pos, k);
    const auto read = static_cast<int>(std::clamp<line_no>(vs.lines_indexed + 1 - first, 0, k));
    for (int j = 0; j < read; ++j)
        if (index_get(vs.line_index, first + j) != pos[j]) return count_disagrees();
    index_set_run(vs.line_index, first + read, pos + read, k - read);
}

// One step: the lines the stream already holds at once, else one line read. The count
// stops before the line limit: its last line is left to the reader that takes the count.
void count_step() {
    const int k = scan_lines(vs.ahead.fp, count_ahead_width, vs.ahead.count, step_lines);
    if (k > 0) {
        int64_t positions[ahead_room];
        dos_take_lines(vs.ahead.fp, vs.ahead_ends, k, positions);
        const line_no first = vs.ahead.count + 1;
        vs.ahead.count += k;
        record_counted(first, positions, k);
        return;
    }
    if (vs.ahead.count >= line_limit() - 1 || dos_skip_line(count_ahead_width, vs.ahead.fp) == 0) {
        vs.ahead.done = mode_on; // the line limit, or the end of the file at once
        return;
    }
    const int64_t pos = dos_tell(vs.ahead.fp);
    const bool at_end = dos_eof(vs.ahead.fp);
    record_counted(++vs.ahead.count, &pos, 1);
    if (at_end) vs.ahead.done = mode_on;
}

// Whether a count may go on: a dense one only while the line index holds nothing read at
// another width, which it would contradict.
bool count_can_go_on() {
    return vs.ahead.done == mode_off && (vs.no_limit || !vs.line_index.mixed_widths);
}

} // namespace

void count_ahead_forget() {
    dos_close(vs.ahead.fp);
    vs.ahead = counted_lines{};
}

void count_ahead_while_idle() {
    if (vs.file_kind != kind_text || !count_can_go_on() || !dos_input_complete(vs.view_fp)) return;
    con_flush(); // the screen is shown before the count goes on
    if (!key_idle() || !count_started()) return;
    // A look at the keyboard every step_lines lines or so: some tens of microseconds of reading.
    do {
        const line_no goal = vs.ahead.count + step_lines;
        while (vs.ahead.done == mode_off && vs.ahead.count < goal) count_step();
    } while (vs.ahead.done == mode_off && key_idle());
}

void count_ahead_to_end() {
    if (vs.file_kind != kind_text || !count_can_go_on() || !count_started()) return;
    // A look at the clock for the progress every 1024 lines or so, as the readers do.
    constexpr line_no progress_lines = 1024;
    while (vs.ahead.done == mode_off) {
        const line_no goal = vs.ahead.count + progress_lines;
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
    // A dense count holds, from line count on, the entries the viewer would read there,
    // while the reader stands on a line it has read itself.
    if (!vs.ahead.entries.sparse) return !vs.line_index.mixed_widths && count <= vs.lines_indexed;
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
    // A dense count's entries are in the line index already.
    if (sparse) index_take_checkpoints(vs.line_index, vs.ahead.entries, count, last);
    count = last;
    if (last > vs.lines_indexed) vs.lines_indexed = last;
    vs.file_pos = index_get(vs.line_index, last);
    seek_entry(last);
}
