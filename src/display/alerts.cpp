// The alerts: a message on row 1 of the viewing area in black on red with a beep, and the
// report of a file that cannot be read in the middle of a cleared screen.
#include <string>

#include "console/ascii.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

void show_alert(int16_t column, const char* text) {
    con_goto(1, 1);
    con_colours(palette::alert);
    con_clear_eol();
    con_beep();
    con_goto(column, 1);
    con_write(text);
}

void alert_and_wait(const std::string& text) {
    int16_t column = static_cast<int16_t>(40 - static_cast<int>(text.size()) / 2);
    show_alert(column < 1 ? 1 : column, text.c_str());
    key_read();
    text_colours();
}

void report_open_failure(const char* path) {
    note_unviewable(path, dos_open_reason());
    std::string name = ascii_upper(path);
    // BEL, BS, LF and CR would ring or move the cursor instead of showing a glyph.
    blank_bytes(name.data(), name.size(), acting_bytes);
    con_clear();
    con_goto(33, 12);
    con_print("Can't read %s ", name.c_str());
    con_beep();
    con_goto(33, 13);
    con_print("Press any key");
    key_read();
    plain_screen();
}
