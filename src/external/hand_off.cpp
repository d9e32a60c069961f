// Letting go of the viewed file around an outside program and taking it again: the shell
// and the editor may change, move or delete the file while it is closed.
#include "external/hand_off.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/frame.h"
#include "frame/state.h"

namespace hand_off {

namespace {} // namespace

void clear_reading() {
    show_status(vs.top_line, vs.h_offset, clear_message);
}

void plain_screen() {
    con_window(1, 1, 80, 25);
    con_fg(vs.plain_color);
    con_bg(0);
    con_clear();
}

void let_go_of_file() {
    vs.file_pos = 0;
    std::vector<int32_t>().swap(vs.line_index);
    dos_close(vs.view_fp);
    vs.view_fp = nullptr;
}

bool take_file_again() {
    con_window(1, 1, 80, 25);
    text_colours();
    con_cursor(0);
    vs.line_index.assign(line_index_entries, 0);
    vs.view_fp = dos_open_shared(vs.full_path.c_str());
    if (vs.view_fp) return true;
    std::vector<int32_t>().swap(vs.line_index);
    vs.file_kind = 3;
    plain_screen();
    report_open_failure(vs.full_path.c_str());
    return false;
}

bool read_forward_to(uint16_t& count, uint16_t target) {
    while (!dos_eof(vs.view_fp)) {
        next_line(vs.read_width);
        if (dos_eof(vs.view_fp)) return false;
        record_line(++count);
        if (count == target) return true;
    }
    return false;
}

uint16_t show_page_after(uint16_t target) {
    clear_reading();
    uint16_t bottom = draw_page(21, 0, target, vs.ruler_row);
    show_status(vs.top_line, 0, "");
    return bottom;
}

} // namespace hand_off
