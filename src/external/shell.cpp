// The shell (Alt-D): the file is let go while the user works in their own shell, then the
// directory is put back, the file read again and the page shown before drawn again.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "external/external.h"
#include "external/hand_off.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// Lines to read again before the page is drawn: those before the page on screen, or just
// the first line when that page is among the first lines of the file.
line_no lines_back(line_no bottom) {
    return bottom >= 42 ? bottom - 21 : 1;
}

// The cleared screen the shell starts on, with the way back written in its middle.
void show_shell_screen() {
    plain_screen();
    con_cursor(2);
    con_goto(25, 12);
    con_print(" Type \"Exit\" to return to \"ORVO\" ");
}

} // namespace

// Runs the user's shell, then shows the page that was on screen again. The bottom line is
// then that page's, or the number of lines read when the file ended before it (0 when it
// has gone).
void shell_to_dos() {
    std::string saved_dir = dos_current_dir();
    line_no back = lines_back(vs.bottom_line);
    vs.bottom_line = 0;
    let_go_file kept = let_go_of_file();
    show_shell_screen();
    bool ran = run_command("");
    // Going back by chdir to the saved directory builds no command text from its name.
    dos_change_dir(saved_dir);
    if (!ran) report_not_run(dos_user_shell());
    if (!take_file_again(kept)) return;
    show_status(vs.top_line, vs.h_offset, "(*Reading*)");
    if (!read_forward_to(kept, vs.bottom_line, back)) return clear_reading();
    vs.bottom_line = show_page_after(kept, back);
}
