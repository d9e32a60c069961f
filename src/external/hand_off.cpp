// Letting go of the viewed file around an outside program and taking it again: the shell
// and the editor may change, move or delete the file while it is closed. A file that comes
// back as it went keeps its line index and every count; one that has changed is counted
// afresh, from its start, as far as each command needs.
#include "external/hand_off.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "search/search.h"

namespace {

// The file as it was let go, and its line index while the outside program runs.
dos_file_stamp stamp_before;
std::vector<int32_t> kept_index;
int32_t kept_pos = 0;
// Whether the file taken again is another than the one let go.
bool changed = false;

// What was known of the file before no longer holds: its last line, whether the page met
// its end, and the lines the search remembers (find again goes on from the page shown).
void forget_the_old_file() {
    vs.line_index.assign(line_index_entries, 0);
    forget_file_counts();
    search_new_file();
}

} // namespace

void report_not_run(const std::string& program) {
    alert_and_wait("can't run " + program + " Press any key");
}

void clear_reading() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

void let_go_of_file() {
    // Spooled input is the viewer's own copy, the only one there is: it is kept as it is.
    if (dos_spooled(vs.view_fp)) return;
    note_input_failures();
    stamp_before = dos_stamp(vs.view_fp);
    kept_index.swap(vs.line_index);
    std::vector<int32_t>().swap(vs.line_index);
    kept_pos = vs.file_pos;
    vs.file_pos = 0;
    count_ahead_forget();
    dos_close(vs.view_fp);
    vs.view_fp = nullptr;
}

bool take_file_again() {
    con_whole_screen();
    text_colours();
    con_cursor(0);
    if (vs.view_fp) { // spooled input, never let go
        changed = false;
        return true;
    }
    vs.view_fp = dos_open_shared(vs.full_path.c_str());
    if (vs.view_fp) dos_count_chars(vs.view_fp, showing_utf8());
    if (!vs.view_fp) {
        std::vector<int32_t>().swap(kept_index);
        vs.file_kind = kind_none;
        plain_screen();
        report_open_failure(vs.full_path.c_str());
        return false;
    }
    changed = !(dos_stamp(vs.view_fp) == stamp_before);
    if (changed) {
        forget_the_old_file();
    } else {
        vs.line_index.swap(kept_index);
        vs.file_pos = kept_pos;
    }
    std::vector<int32_t>().swap(kept_index);
    return true;
}

bool read_forward_to(uint16_t& count, uint16_t target) {
    if (!changed && target <= vs.lines_indexed) { // every line up to target is known
        count = target;
        seek_entry(target);
        vs.file_pos = vs.line_index[target];
        return true;
    }
    return read_to_line(count, target, last_line_rule::not_counted);
}

uint16_t show_page_after(uint16_t target) {
    clear_reading();
    uint16_t bottom = draw_page(0, target, vs.ruler_row);
    show_status(vs.top_line, 0, "");
    if (changed) vs.search_from = bottom; // a failed search comes back to this page
    return bottom;
}
