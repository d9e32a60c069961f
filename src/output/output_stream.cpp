#include "output/output_stream.h"

#include "console/console.h"
#include "display/display.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

// The destination as the messages name it: "lpt1", or the name as typed.
std::string opened_name;

} // namespace

bool open_output(const char* name) {
    opened_name = name;
    vs.out_fp = dos_open_output(name, vs.view_fp);
    return vs.out_fp != nullptr;
}

bool close_output() {
    bool written = dos_close_output(vs.out_fp);
    vs.out_fp = nullptr;
    if (!written) alert_and_wait("can't write " + opened_name + " Press any key");
    return written;
}
