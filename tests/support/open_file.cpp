/*
 * Replaces the file held in the shared viewer state vs, closing the old stream before opening the
 * new one.
 */
#include "support/open_file.h"

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

bool open_view(const std::string& path, int16_t kind) {
    if (vs.view_fp) dos_close(vs.view_fp);
    vs.view_fp = dos_open_shared(path.c_str());
    // A failed open leaves the other fields unchanged.
    if (!vs.view_fp) return false;
    vs.file_kind = kind;
    vs.full_path = path;
    vs.line_buf.assign(line_buf_size, 0);
    vs.show_buf.assign(show_buf_size, 0);
    open_line_index();
    con_fg(vs.text_fg);
    con_bg(vs.text_bg);
    return true;
}
