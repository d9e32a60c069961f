// Printing the whole viewed text file on the printer "lpt1", stopping early at a key,
// then showing the first page again.
#include "output/output.h"

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"
#include "output/output_stream.h"

namespace {

// Each read takes at most this many bytes less one, stopping after a line feed.
constexpr int print_buf_size = 256;

// Two lines of 16 blanks end every print; text mode makes each end CR CR LF.
const char trailer_line[] = "                \r\n";

// Sends the file from its first byte to the printer as it is stored, until its end, a
// text beginning with a NUL byte, or a key waiting (which the command loop then reads).
void send_file() {
    char buf[print_buf_size];
    dos_seek(vs.view_fp, 0);
    progress_scope progress;
    while (!key_waiting()) {
        progress_show(vs.view_fp);
        int n = dos_gets(buf, print_buf_size, vs.view_fp);
        if (n <= 0 || buf[0] == '\0') break;
        dos_write(vs.out_fp, buf, static_cast<size_t>(n));
    }
    for (int i = 0; i < 2; ++i) dos_write(vs.out_fp, trailer_line, sizeof trailer_line - 1);
}

} // namespace

void print_file() {
    if (vs.file_kind == kind_binary) return;
    if (open_output("lpt1")) {
        send_file();
        close_output();
    } else {
        alert_and_wait("can't open lpt1 Press any key");
    }
    vs.bottom_line = draw_first_page(0, 1);
}
