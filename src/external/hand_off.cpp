// Letting go of the viewed file around an outside program and taking it again: the shell
// and the editor may change, move or delete the file while it is closed. A file that comes
// back as it went keeps its line index and every count; one that has changed is counted
// afresh, from its start, as far as each command needs.
#include "external/hand_off.h"

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "search/search.h"

void forget_the_old_file() {
    open_line_index();
    forget_file_counts();
    search_new_file();
}

void report_not_run(const std::string& program) {
    alert_and_wait("can't run " + program + " Press any key");
}

void clear_reading() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

let_go_file let_go_of_file() {
    let_go_file kept;
    // Spooled input is the viewer's own copy, the only one there is: it is kept as it is.
    if (dos_spooled(vs.view_fp)) return kept;
    note_input_failures();
    kept.stamp = dos_stamp(vs.view_fp);
    std::swap(kept.index, vs.line_index);
    kept.file_pos = vs.file_pos;
    vs.file_pos = 0;
    count_ahead_forget();
    dos_close(vs.view_fp);
    vs.view_fp = nullptr;
    return kept;
}

bool take_file_again(let_go_file& kept) {
    con_whole_screen();
    text_colours();
    con_cursor(0);
    if (vs.view_fp) { // spooled input, never let go
        kept.changed = false;
        return true;
    }
    vs.view_fp = dos_open_shared(vs.full_path.c_str());
    if (vs.view_fp) dos_count_chars(vs.view_fp, showing_utf8());
    if (!vs.view_fp) {
        index_release(kept.index);
        vs.file_kind = kind_none;
        plain_screen();
        report_open_failure(vs.full_path.c_str());
        return false;
    }
    kept.changed = !(dos_stamp(vs.view_fp) == kept.stamp);
    if (kept.changed) {
        forget_the_old_file();
    } else {
        std::swap(vs.line_index, kept.index);
        vs.file_pos = kept.file_pos;
    }
    index_release(kept.index);
    return true;
}

bool read_forward_to(const let_go_file& kept, line_no& count, line_no target) {
    if (!kept.changed && target <= vs.lines_indexed) { // every line up to target is known
        count = target;
        seek_entry(target);
        vs.file_pos = dos_tell(vs.view_fp);
        return true;
    }
    return read_to_line(count, target, last_line_rule::not_counted);
}

line_no show_page_after(const let_go_file& kept, line_no target) {
    clear_reading();
    line_no bottom = draw_page(0, target, vs.ruler_row);
    show_status(vs.top_line, 0, "");
    if (kept.changed) vs.search_from = bottom; // a failed search comes back to this page
    return bottom;
}
