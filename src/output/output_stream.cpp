// Opening and closing the output of marked lines and of printing, with the name its
// messages show, and telling the user when something could not be written.
#include "output/output_stream.h"

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

bool open_output(const char* name) {
    vs.out_opened = name;
    vs.out_fp = dos_open_output(name, vs.view_fp);
    return vs.out_fp != nullptr;
}

bool close_output() {
    bool written = dos_close_output(vs.out_fp);
    vs.out_fp = nullptr;
    if (!written) alert_and_wait("can't write " + vs.out_opened + " Press any key");
    return written;
}
