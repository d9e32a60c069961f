// Following the end of the input, as tail -f does: End, then each line a growing file or
// a pipe brings shown at the bottom of the page as it comes, until a key. A file that is
// truncated or replaced meanwhile is read again from its first line.
#include <cstdint>

#include "commands/commands.h"
#include "console/console.h"
#include "console/tunables.h"
#include "display/display.h"
#include "external/hand_off.h"
#include "frame/dos.h"
#include "frame/state.h"

namespace {

const char following_message[] = "(*Following*)";
const char restarted_message[] = "(*Restarted*)";

// What following knows of the input.
struct followed {
    line_no lines = 0; // display lines read, the last one perhaps still to be ended
    int64_t size = 0;  // the input's size as the last reading began
    int16_t h = 0;     // the offset End draws the last page at
};

// How the input has changed since the last look.
enum class input_change { none, grown, truncated, replaced };

// The message field while following; at the line limit the end's own message, for no
// more lines can show.
void show_following(const followed& f, const char* message) {
    show_status(vs.top_line, page_offset(f.h), at_line_limit() ? end_message() : message);
}

// Reads on from the start of the last line read, which may have grown since, to the end of
// what the input holds, and shows the last page. False when a key stopped the reading.
bool catch_up(followed& f) {
    f.size = dos_stamp(vs.view_fp).size; // what comes while it reads shows at the next look
    vs.bottom_line = f.lines > 0 ? f.lines - 1 : 0;
    vs.last_line = 0;
    const bool ended = read_rest(following_message);
    const bool stopped = !ended && !dos_end_pending(vs.view_fp);
    if (ended) vs.last_line = vs.bottom_line;
    f.lines = vs.bottom_line;
    show_last_page_read(f.h);
    return !stopped;
}

// Whether the file the path names now is another than the one read: it was replaced
// (a log rotated, a file written anew and renamed over it). A path that names nothing
// for the moment is no change.
bool path_replaced(const dos_file_stamp& now) {
    if (dos_spooled(vs.view_fp)) return false; // read from a pipe: nothing to name again
    const dos_file_stamp named = dos_path_stamp(vs.full_path.c_str());
    return named.size >= 0 && (named.device != now.device || named.inode != now.inode);
}

// Looks at the input's size and identity. Growth past the line limit shows nothing more.
input_change look_at_input(const followed& f) {
    const dos_file_stamp now = dos_stamp(vs.view_fp);
    if (path_replaced(now)) return input_change::replaced;
    if (now.size < f.size) return input_change::truncated;
    if (now.size == f.size || at_line_limit()) return input_change::none;
    return input_change::grown;
}

// The input is read again from its first line, a replaced file from the file its path
// names now, with all that was known of it forgotten. False when that cannot be opened.
bool start_again(followed& f, bool reopen) {
    if (reopen) {
        dos_stream* fresh = dos_open_shared(vs.full_path.c_str());
        if (!fresh) return false;
        note_input_failures();
        count_ahead_forget(); // its own stream on the old file goes with it
        dos_close(vs.view_fp);
        vs.view_fp = fresh;
        dos_count_chars(fresh, showing_utf8());
        dos_follow(fresh, true);
    }
    forget_the_old_file();
    if (!reopen) count_ahead_forget(); // what it counted is of the file as it was
    f.lines = 0;
    vs.top_line = 0;
    return true;
}

// The input has changed as look_at_input found: new lines are read and shown at the bottom
// of the page, or after a truncation or a replacement the input from its first line. The
// message field says which, or nothing when the input did not change. False when a key
// stopped the reading.
bool show_change(followed& f, input_change change) {
    if (change == input_change::none) return true;
    const bool again = change != input_change::grown;
    if (again && !start_again(f, change == input_change::replaced)) return true;
    if (!catch_up(f)) return false;
    show_following(f, again ? restarted_message : following_message);
    return true;
}

// Goes to the end of the input, as End does, and reads on from the start of its last line,
// which End may have found cut short. A file truncated or replaced since it was read is
// read from its first line instead. False when a key stopped the reading.
bool reach_end(followed& f) {
    f.size = vs.file_pos; // the file held this much when its lines were read
    const input_change change = look_at_input(f);
    const bool again = (change == input_change::truncated || change == input_change::replaced) &&
                       start_again(f, change == input_change::replaced);
    const bool reached = again ? catch_up(f) : go_to_end(f.lines) && catch_up(f);
    if (reached) show_following(f, again ? restarted_message : following_message);
    return reached;
}

} // namespace

void follow_input() {
    followed f;
    f.h = vs.wrap_on == mode_on ? 0 : vs.h_offset;
    dos_follow(vs.view_fp, true); // what a pipe has brought shows, and no more is waited for
    if (reach_end(f)) {
        while (!dos_follow_wait(vs.view_fp, follow_look_ms))
            if (!show_change(f, look_at_input(f))) break;
    }
    dos_follow(vs.view_fp, false);
    show_status(vs.top_line, page_offset(f.h), clear_message);
    // The key that stopped following is the next command, but the key that follows (Ctrl-F,
    // or F with --less-keys) only stops it.
    if (!key_waiting()) return;
    const uint16_t key = key_read();
    const command_row* row = find_command(key);
    if (!row || row->run != follow_input) key_unread(key);
}
