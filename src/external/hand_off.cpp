// Letting go of the viewed file around an outside program and taking it again: the shell
// and the editor may change, move or delete the file while it is closed.
#include "external/hand_off.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace hand_off {

namespace {

// Eleven blanks clear the message field; shorter messages would leave it as it was.
const char clear_message[] = "           ";

} // namespace

void text_colours() {
    con_fg(vs.text_fg);
    con_bg(vs.text_bg);
}

void clear_reading() {
    draw_status(vs.top_line, vs.h_offset, clear_message);
    text_colours();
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

namespace {

// The name as a failure message shows it: upper case, and BEL, BS, LF and CR as blanks,
// since they would ring or move the cursor instead of showing a glyph.
std::string shown_name(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D) c = ' ';
    }
    return name;
}

// Tells the user the file can no longer be read, the way a file that fails to open is
// reported, and waits for a key.
void report_unreadable() {
    std::string name = shown_name(vs.full_path);
    plain_screen();
    con_goto(33, 12);
    con_print("Can't read %s ", name.c_str());
    con_beep();
    con_goto(33, 13);
    con_print("Press any key");
    key_read();
    plain_screen();
}

} // namespace

bool take_file_again() {
    con_window(1, 1, 80, 25);
    text_colours();
    con_cursor(0);
    vs.line_index.assign(line_index_entries, 0);
    vs.view_fp = dos_open_shared(vs.full_path.c_str());
    if (vs.view_fp) return true;
    std::vector<int32_t>().swap(vs.line_index);
    vs.file_kind = 3;
    report_unreadable();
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
    draw_status(vs.top_line, 0, "");
    text_colours();
    return bottom;
}

} // namespace hand_off
