// The editor hand-off (Alt-E): the text file is let go and handed to the editor (Q, or
// the user's own) at the top line of the page, then read again and shown from the line
// after that one. Q is told the display line, the user's own editor the file's line.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "external/external.h"
#include "external/hand_off.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// The line the editor starts at: the page's top line, or 1 on the first pages.
line_no editor_line(line_no bottom) {
    return bottom >= 41 ? bottom - 20 : 1;
}

// The line the user's own editor starts at: the file's line that display line `line`
// begins in, its line ends counted up to there (a line longer than the read width is
// more than one display line). Q is given the display line itself.
line_no line_for(const dos_editor& editor, line_no line) {
    if (editor.is_q) return line;
    const int64_t ends = dos_count_line_ends(vs.view_fp, entry_offset(line - 1));
    return ends < 0 ? line : ends + 1;
}

// The commands around the editor, each waiting for the one before: the screen cleared
// for it, and after Q a pause so its last words can be read (the user's own editor needs
// none). An editor that cannot be started is reported instead.
void run_editor_commands(const dos_editor& editor, const std::string& path, line_no line) {
    run_command("cls");
    run_command("echo off");
    con_cursor(2);
    if (!dos_run_editor(editor, path, line)) {
        report_not_run(editor.is_q ? editor.program : editor.words[0]);
    } else if (editor.is_q) {
        run_command("echo.");
        run_command("pause");
    }
    run_command("echo on");
}

} // namespace

// Hands a text file to the editor at the page's top line and shows the file again
// afterwards. The bottom line is then unchanged when nothing was done, else that of the
// page drawn, or the number of lines read when the file ended first (0 when it has gone).
void run_editor() {
    // A binary file is not edited, nor spooled input: an edit of the copy would be lost.
    if (vs.file_kind == kind_binary || dos_spooled(vs.view_fp)) return;
    std::string path = vs.full_path;
    dos_editor editor = dos_find_editor();
    if (editor.words.empty()) {
        con_whole_screen();
        text_colours();
        return;
    }
    line_no line = editor_line(vs.bottom_line);
    const line_no given = line_for(editor, line);
    line_no count = 0;
    let_go_file kept = let_go_of_file();
    plain_screen();
    run_editor_commands(editor, path, given);
    vs.bottom_line = 0;
    if (!take_file_again(kept)) return;
    draw_status(vs.top_line, 0, "");
    show_status(vs.top_line, vs.h_offset, "(*Reading*)");
    if (!read_forward_to(kept, count, line)) {
        clear_reading();
        vs.bottom_line = count;
        return;
    }
    vs.bottom_line = show_page_after(kept, line);
}
