// The terminal backend. The grid is mirrored on /dev/tty by the renderer, one write per
// flush; keys are read from /dev/tty in raw mode and decoded into the key queue.
//
// Signals from outside only set flags (console/signals.cpp handles them). They are held off
// while the program works and let in only while it waits for the tty or looks at it, so no
// system calls change the signal mask around a key; the key wait and the looks turn the
// flags into actions: a signal whose default action ends the process ends the program
// (program_end{128 + signal}; term_close restores the terminal and term_end_by_signal then
// ends the process by that signal), SIGTSTP restores the terminal and stops, SIGCONT takes
// raw mode again and redraws, SIGWINCH re-reads the size and redraws. Faults (SIGSEGV and
// the like) cannot wait for a flag to be seen: their handler restores the terminal itself
// (restore_on_fault).
//
// The tty is written without blocking, and a write the terminal does not take waits in
// ppoll with the signals let in, so a terminal that stops reading cannot keep a fatal
// signal out. The way out does not wait long for the terminal: after a fatal signal, or
// once the terminal takes no more, what is left of the frame is dropped, and the bytes that
// restore the terminal get a short wait of their own to be written; they begin with CAN,
// which ends any sequence the frame cut short left open.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_decode.h"
#include "console/keys.h"
#include "console/render.h"
#include "console/safe_text.h"
#include "console/signals.h"
#include "console/tunables.h"

namespace {

// Alt sends ESC before its key (xterm's metaSendsEscape, DECSET 1036), which xterm as
// installed and mlterm otherwise leave off: they set the eighth bit for Alt. The setting
// the terminal had is saved first (XTSAVE) and put back when the terminal is handed back
// (XTRESTORE); a terminal that knows neither sequence ignores them.
constexpr const char* alt_save = "\x1b[?1036s";
constexpr const char* alt_sends_esc = "\x1b[?1036h";
constexpr const char* alt_restore = "\x1b[?1036r";

// Mouse reporting (with --mouse): presses and releases only (1000), in the SGR form (1006),
// which has no limit on the row and column. Off in the other order.
constexpr const char* mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr const char* mouse_off = "\x1b[?1006l\x1b[?1000l";

// The alternate screen (with --alt-screen), DECSET 1049: the cursor is saved and the
// alternate screen shown, cleared; leaving it shows the shell's screen again as it was,
// with the cursor where it was.
constexpr const char* alt_screen_on = "\x1b[?1049h";
constexpr const char* alt_screen_off = "\x1b[?1049l";

// What the program asks of the terminal: set before term_open, or while it is open, and
// kept across term_open.
struct terminal_settings {
    int area_top = 0, area_bottom = 0; // the scroll area (term_scroll_area)
    bool mouse = false;                // --mouse: mouse reporting while the program draws
    bool vga = false;                  // --vga: the VGA palette where 24-bit colour is taken
    bool alt_screen = false;           // --alt-screen: the program draws on the alternate screen
};

// Everything the backend keeps about the terminal.
struct terminal_state {
    terminal_settings wanted;      // kept when term_open resets the rest
    int fd = -1;                   // /dev/tty, -1 while not open
    termios normal{};              // the mode the terminal had, restored on every way out
    bool raw = false;              // raw mode is on
    bool lost = false;             // writing failed: the terminal has gone
    bool leaving = false;          // on the way out: no long wait for the terminal to take bytes
    bool stuck = false;            // it took no more: the rest of the way out goes at once
    render_screen shown;           // what the terminal shows
    render_screen sent;            // the grid as the last render took it
    render_mode mode;              // UTF-8 or not, colours, erasing
    key_dialect dialect;           // how the terminal sends keys
    bool mouse = false;            // the mouse is reported while raw mode is on (--mouse)
    bool alt_screen = false;       // the alternate screen is shown while raw mode is on
    bool full_redraw = true;       // what the terminal shows is unknown: clear and draw it all
    bool too_small = false;        // smaller than 80 by 23: the message instead of the grid
    bool small_shown = false;      // the message is on the terminal
    std::string input;             // bytes read and not yet decoded
    std::vector<uint16_t> decoded; // keys decoded from input, kept to spare an allocation a key
    timespec input_at{};           // when the last of them arrived
    timespec last_look{};          // the last non-blocking look at the tty
    int polls = 0;                 // key_waiting calls since the clock was last read
    timespec last_flush{};
};

terminal_state term;

// What restores the terminal from a fault handler, ready before it is needed: the handler
// may only make async-signal-safe calls and must not read state the program is changing.
struct restore_at_once {
    int fd = -1;
    termios normal{}; // a copy of the mode the terminal had
    char bytes[96]{}; // CAN, no scroll region, the cursor below the page, colours, Alt,
                      // keypad, mouse, the shell's screen
    size_t length = 0;
};

restore_at_once at_once;
volatile sig_atomic_t raw_on = 0; // raw mode is on: a fault handler has a terminal to restore

// --- Time -------------------------------------------------------------------------------

// A clock read without a system call (the kernel maps it into the process).
timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return t;
}

long ms_between(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000L + (b.tv_nsec - a.tv_nsec) / 1000000L;
}

// --- Output -----------------------------------------------------------------------------

// Waits until the terminal takes output again. The handled signals come in meanwhile,
// so a terminal that has stopped reading does not keep them out.
void wait_writable() {
    pollfd p{term.fd, POLLOUT, 0};
    sig_ppoll(&p, 1, nullptr);
}

// Writes all of bytes to the terminal: one write() unless the terminal takes less. Once a
// fatal signal has come, or on the way out once the terminal has not taken a write,
// nothing more is written: the terminal is restored at once instead.
void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !term.lost && !term.stuck && !sig_arrived.fatal) {
        ssize_t n = write(term.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EAGAIN && term.leaving)
            term.stuck = true;
        else if (n < 0 && errno == EAGAIN)
            wait_writable();
        else if (n < 0 && errno != EINTR)
            term.lost = true;
    }
}

// Writes the bytes that restore the terminal, waiting at most put_back_ms in all for a
// terminal that is behind to take them, and sets its own mode at once (TCSANOW: draining
// the output could wait for ever). Async-signal-safe: write, poll and the clock only.
void put_back_at_once() {
    const timespec start = now();
    size_t done = 0;
    while (done < at_once.length) {
        ssize_t n = write(at_once.fd, at_once.bytes + done, at_once.length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        long left = put_back_ms - ms_between(start, now());
        if (n == 0 || errno != EAGAIN || left <= 0) break; // nothing more can be done
        pollfd p{at_once.fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    tcsetattr(at_once.fd, TCSANOW, &at_once.normal);
}

// The bytes that turn mouse reporting on or off; none without --mouse.
const char* mouse_bytes(bool on) {
    if (!term.mouse) return "";
    return on ? mouse_on : mouse_off;
}

// The bytes that show the alternate screen or the shell's again; none without --alt-screen.
const char* screen_bytes(bool alternate) {
    if (!term.alt_screen) return "";
    return alternate ? alt_screen_on : alt_screen_off;
}

// Readies put_back_at_once for the terminal just opened.
void prepare_put_back() {
    at_once.fd = term.fd;
    at_once.normal = term.normal;
    int n = std::snprintf(at_once.bytes, sizeof at_once.bytes,
                          "\x18\x1b[r\x1b[%dH\x1b[m\x1b[?25h%s\x1b>%s%s", con_rows, alt_restore,
                          mouse_bytes(false), screen_bytes(false));
    // Cut as snprintf cut it, should the bytes ever outgrow their room.
    at_once.length = n > 0 ? std::min(static_cast<size_t>(n), sizeof at_once.bytes - 1) : 0;
}

// Ends the program when a fatal signal has come; called where a wait may have let one in.
void end_on_fatal() {
    if (sig_arrived.fatal) throw program_end{128 + sig_arrived.fatal};
}

// The fewest rows the grid is shown on: 23, tmux's pane in a terminal of 24 rows.
constexpr int least_rows = con_rows - 2;

// Takes the terminal's size; one smaller than 80 by 23 gets the message instead.
void read_size() {
    winsize ws{};
    int cols = con_cols, rows = con_rows;
    if (ioctl(term.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    // 24 rows show the grid's first 24: its last row is always blank. 23 rows show the
    // grid fitted to them (render_fit).
    term.too_small = cols < con_cols || rows < least_rows;
    term.mode.rows = std::min(rows, con_rows);
    term.mode.exact_width = cols == con_cols;
    term.full_redraw = true;
    term.small_shown = false;
}

// The bytes of one flush: the changes of the grid, or the message on a small terminal.
std::string frame_bytes() {
    std::string out;
    out.reserve(4096); // a whole page of text and its sequences, without regrowing
    int bells = con.bells;
    con.bells = 0;
    if (term.too_small) {
        if (!term.small_shown) out = std::string("\x1b[r\x1b[m\x1b[H\x1b[2J") + term_too_small_text;
        term.small_shown = true;
        term.shown.region = false;
        out.append(static_cast<size_t>(bells > 0), '\a');
        return out;
    }
    render_grid(term.sent);
    if (term.mode.rows < con_rows - 1) {
        render_screen fitted = term.sent;
        render_fit(fitted, term.mode.rows);
        render(term.shown, fitted, term.full_redraw, bells, term.mode, out);
    } else {
        render(term.shown, term.sent, term.full_redraw, bells, term.mode, out);
    }
    term.full_redraw = false;
    return out;
}

// Whether a flush would write nothing: the grid and its cursor are as the last render
// took them, no bell is owed, and no scroll region is to be ended. Waiting for a key
// flushes again right after key_read's own flush; this keeps that second one cheap.
bool nothing_to_send() {
    const render_screen& sent = term.sent;
    return !term.full_redraw && con.bells == 0 && (term.mode.keep_region || !term.shown.region) &&
           con.cur_x == sent.cur_x && con.cur_y == sent.cur_y &&
           (con.cursor_shape == 0) == (sent.shape == 0) &&
           std::memcmp(con.cells, sent.cells, sizeof con.cells) == 0;
}

// Sends what changed on the grid since the last flush; after Ctrl-L, all of it.
void flush_frame() {
    if (term.fd < 0 || !term.raw) return;
    if (sig_arrived.resized) {
        sig_arrived.resized = 0;
        read_size();
    }
    if (con.repaint) { // what another program wrote over the screen goes
        con.repaint = false;
        term.full_redraw = true;
        term.small_shown = false;
    }
    if (!nothing_to_send()) send(frame_bytes());
    term.last_flush = now();
}

// The program's flush; a fatal signal that came in while the terminal did not take the
// frame ends the program at once.
void term_flush() {
    flush_frame();
    end_on_fatal();
}

// The last flush before the terminal is handed back: the frame, with no scroll region
// left set behind it; the message that asks for a larger terminal is not left behind.
void flush_to_hand_back() {
    term.mode.keep_region = false;
    flush_frame();
    term.mode.keep_region = true;
    if (term.small_shown && !term.lost) {
        send("\x1b[H\x1b[2J");
        term.small_shown = false;
    }
}

// Ends a scroll region the renderer left set; the cursor goes home with it.
void end_region() {
    if (!term.shown.region) return;
    send("\x1b[r");
    term.shown.region = false;
    term.shown.cur_x = term.shown.cur_y = 1;
}

// --- Modes ------------------------------------------------------------------------------

// Sets the terminal's mode once what was sent has gone out (TCSADRAIN). The handled
// signals come in during that wait, so a terminal that does not read cannot keep a fatal
// one out. After one, and on the way out, the mode is set at once (TCSANOW): raw mode
// changes only how input is taken, so the bytes sent before are not touched by it.
void set_mode(const termios& mode) {
    while (!sig_arrived.fatal && !term.leaving) {
        sigset_t held = sig_let_in();
        int rc = tcsetattr(term.fd, TCSADRAIN, &mode);
        int error = errno;
        sig_put_back_mask(held);
        if (rc == 0 || error != EINTR) return;
    }
    tcsetattr(term.fd, TCSANOW, &mode);
}

// The keypad mode while the program runs. Application mode (ESC =) reports + and -
// distinctly, and is the only mode in which zutty's keypad sends its cursor keys at all;
// the terminals that set dialect.keypad_cursor_keys send the digits as digits there while
// NumLock is on. The Linux console sends ESC O digits whatever NumLock is in application
// mode, so it keeps the numeric mode (ESC >), where NumLock off gives the cursor keys.
const char* keypad_mode() {
    return term.dialect.linux_console ? "\x1b>" : "\x1b=";
}

// Raw mode: bytes as typed, no echo, Ctrl-C and Ctrl-Z as keys; output processing is
// left as the user has it. Alt sends ESC, the terminal's own setting saved first when the
// terminal is taken (not when raw mode is set again after a SIGCONT), the keypad is in
// the mode keypad_mode chooses, with --mouse the mouse is reported, and with --alt-screen
// the alternate screen is shown (again after a child program or a stop: the next flush
// draws it whole).
void enter_raw() {
    bool taking = !term.raw;
    termios raw = term.normal;
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    // The terminal's suspend character (Ctrl-Z) stops the program as it stops any job;
    // Ctrl-C and Ctrl-\ arrive as keys.
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_on = 1; // before the mode: a fault in between restores a mode that is still normal
    set_mode(raw);
    term.raw = true;
    send(std::string(screen_bytes(true)) + (taking ? alt_save : "") + alt_sends_esc +
         keypad_mode() + mouse_bytes(true));
}

// The terminal as it was: colours, cursor, Alt, keypad, mouse, the shell's screen and mode.
// After a fatal signal, or when the terminal did not take the way out's bytes, the
// prepared bytes with a short wait of put_back_ms at most, which also end the scroll region
// and leave the cursor on the row below the page, where the shell goes on.
void leave_raw() {
    if (!term.raw) return;
    send(std::string("\x1b[m\x1b[?25h") + alt_restore + "\x1b>" + mouse_bytes(false) +
         screen_bytes(false));
    if (sig_arrived.fatal || term.stuck)
        put_back_at_once();
    else
        set_mode(term.normal);
    raw_on = 0;
    term.raw = false;
    term.shown.shape = -1;
    term.shown.pen = -1;
}

// Whether COLORTERM says the terminal takes 24-bit colour.
bool takes_24_bit_colour() {
    const char* value = std::getenv("COLORTERM");
    std::string_view says = value ? value : "";
    return says == "truecolor" || says == "24bit";
}

// Decides from the locale whether glyphs go out in UTF-8, from TERM how colours and
// erasing work, and with --vga from COLORTERM whether colours go out as the VGA palette.
void choose_mode() {
    term.mode.utf8 = locale_is_utf8();
    const char* name = std::getenv("TERM");
    std::string type = name ? name : "";
    term.mode.colors8 = type == "linux";
    term.mode.vga = term.wanted.vga && takes_24_bit_colour();
    term.dialect.linux_console = type == "linux";
    term.dialect.keypad_cursor_keys = !term.dialect.linux_console; // see keypad_mode
    // screen and tmux do not promise that erasing takes the background colour (their
    // terminfo entries have no bce): rows in colour are written out in full there.
    term.mode.bce = !(type.starts_with("screen") || type.starts_with("tmux"));
    term.mode.scroll_top = term.wanted.area_top;
    term.mode.scroll_bottom = term.wanted.area_bottom;
    // Output processing is left as the user has it: with ONLCR every LF comes with a CR.
    term.mode.lf_returns = (term.normal.c_oflag & (OPOST | ONLCR)) == (OPOST | ONLCR);
}

// --- Signals ----------------------------------------------------------------------------

// What the fault handler does before the process ends: the terminal restored when raw mode
// is on, and the keys typed for the program dropped. Async-signal-safe.
void restore_on_fault() {
    if (raw_on) {
        put_back_at_once();
        tcflush(at_once.fd, TCIFLUSH);
    }
}

// Stops the program as SIGTSTP asked, with the terminal restored; takes it back after.
void stop_now() {
    sig_arrived.stop_asked = 0;
    end_region();
    send("\x1b[" + std::to_string(con_rows) + "H");
    leave_raw();
    end_on_fatal(); // one that came while the terminal did not take the bytes
    sig_stop();
    sig_arrived.continued = 0;
    enter_raw();
    read_size();
}

// Turns the flags the handlers set into actions; a fatal signal ends the program.
void handle_signals() {
    end_on_fatal();
    if (sig_arrived.stop_asked) stop_now();
    // The shell may have set its own mode while the program was stopped.
    if (sig_arrived.continued) {
        sig_arrived.continued = 0;
        enter_raw();
        read_size();
    }
    if (sig_arrived.resized) {
        sig_arrived.resized = 0;
        read_size();
    }
}

bool any_flag() {
    return sig_arrived.fatal || sig_arrived.stop_asked || sig_arrived.continued ||
           sig_arrived.resized;
}

// --- Input ------------------------------------------------------------------------------

// Whether key k acts while the message asks for a larger terminal: only the quit keys do,
// for the page they would act on is not shown, and Ctrl-L, which shows the message again.
bool acts_while_too_small(uint16_t k) {
    return is_quit_key(k) || k == key_ctrl_l;
}

// Decodes the bytes read into the key queue; returns the number of keys queued. With
// timed_out an incomplete key is decided now. The keys are taken at the size the terminal
// has when they are decoded.
size_t decode_input(bool timed_out) {
    std::vector<uint16_t>& keys = term.decoded;
    keys.clear();
    term.input.erase(0, key_decode_all(term.input, timed_out, keys, term.dialect));
    if (sig_arrived.resized) {
        sig_arrived.resized = 0;
        read_size();
    }
    size_t queued = 0;
    for (uint16_t k : keys)
        if ((!term.too_small || acts_while_too_small(k)) && key_push(k)) ++queued;
    return queued;
}

// Reads what the tty has. The end of the keyboard input ends the program.
void read_input() {
    char buf[4096];
    ssize_t n = read(term.fd, buf, sizeof buf);
    if (n > 0) {
        term.input.append(buf, static_cast<size_t>(n));
        term.input_at = now();
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    throw program_end{0};
}

// Waits up to timeout_ms (-1: for ever) for the tty to be readable, or also_fd when it is
// given to be ready for also_events, or for a signal. The signals come in only during the
// wait itself, so none slips in after the last look at the flags. Returns 1 when the tty
// is readable, 0 when it is not (the time is up, or only also_fd is ready), -1 for a
// signal.
int wait_tty(int timeout_ms, int also_fd = -1, short also_events = POLLIN) {
    if (any_flag()) return -1;
    pollfd p[2] = {{term.fd, POLLIN, 0}, {also_fd, also_events, 0}};
    timespec t{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int r = sig_ppoll(p, also_fd < 0 ? 1 : 2, timeout_ms < 0 ? nullptr : &t);
    return r < 0 ? -1 : p[0].revents != 0;
}

// How long the bytes of an incomplete key may wait, from the last of them, for the rest:
// a lone ESC only long enough to tell it from the Esc key, a sequence begun far longer.
int key_wait_ms() {
    return key_sequence_begun(term.input) ? sequence_wait_ms : esc_wait_ms;
}

// How long the bytes of an incomplete key may still wait for the rest of it, at least 0.
int esc_left_ms() {
    return std::max(key_wait_ms() - static_cast<int>(ms_between(term.input_at, now())), 0);
}

// Turns the signals' flags into actions and ends the program once the tty is gone.
void handle_signals_and_loss() {
    handle_signals();
    if (term.lost) throw program_end{0};
}

// Blocks until at least one key is queued, flushing first and after every signal.
void wait_for_key() {
    for (;;) {
        handle_signals_and_loss();
        term_flush();
        int r = wait_tty(term.input.empty() ? -1 : esc_left_ms());
        if (r > 0) read_input();
        if (decode_input(r == 0) > 0) return;
    }
}

// Queues what has been typed by t, without waiting; signals held off meanwhile come in
// at the look.
void look_at_tty(timespec t) {
    pollfd p{term.fd, POLLIN, 0};
    const timespec no_wait{};
    if (sig_ppoll(&p, 1, &no_wait) > 0) read_input();
    if (!term.input.empty()) decode_input(ms_between(term.input_at, t) >= key_wait_ms());
}

// The look at the tty during long reads: at most about once a millisecond, without a
// system call in between, and a flush every few tens of milliseconds.
void look_now_and_then() {
    timespec t = now();
    if (ms_between(term.last_look, t) < 1) return;
    term.last_look = t;
    if (ms_between(term.last_flush, t) >= flush_every_ms) term_flush();
    look_at_tty(t);
}

// The signals, then the wait for a key or the look during a long read. Kept out of
// term_fill, so that the calls in between cost no more than a count.
[[gnu::noinline]] void fill_now(bool wait) {
    term.polls = 0;
    handle_signals();
    if (wait)
        wait_for_key();
    else
        look_now_and_then();
}

void term_fill(bool wait) {
    if (!wait && ++term.polls < polls_per_clock) return;
    fill_now(wait);
}

// Many polls at once cost one count; a key found at the look counts as seen at the first.
int term_fill_polls(int n) {
    term.polls += n;
    if (term.polls < polls_per_clock) return n;
    fill_now(false);
    return 0;
}

// --- Child programs ---------------------------------------------------------------------

// On the shell's screen, before a child program (--alt-screen): the rows of the grid that
// hold anything, such as the shell's way back, written as plain lines one after the other
// (the blank rows between them left out), so that the child starts below them.
void write_child_screen() {
    if (!term.alt_screen || term.lost) return;
    std::string out;
    for (const auto& row : con.cells) {
        std::string line = render_text_line(row, con_cols, term.mode.utf8);
        if (!line.empty()) out += line + "\r\n";
    }
    send(out);
}

// The terminal goes to the child in normal mode. Ctrl-C and Ctrl-\ are the child's;
// Ctrl-Z stops the child and the viewer together.
void term_suspend() {
    flush_to_hand_back();
    leave_raw();
    write_child_screen();
    end_on_fatal(); // not a child program started after a fatal signal
    sig_hand_to_child();
}

// Raw mode again; keys typed for the child are dropped, and everything is redrawn.
void term_resume() {
    sig_take_back_from_child();
    sig_arrived.continued = 0;
    sig_arrived.stop_asked = 0;
    enter_raw();
    tcflush(term.fd, TCIFLUSH);
    term.input.clear();
    read_size();
}

// Between two keys the program works on while nothing has been typed; each look is one
// poll() of the tty, so a key typed meanwhile waits no longer than one step of that work.
bool term_idle() {
    handle_signals_and_loss();
    look_at_tty(now());
    return true;
}

// Waits for the tty and fd (ready for events) together, the screen shown first; a lone Esc
// is decided once its wait is over. The flags the signals set are turned into actions as
// at any look. Returns whether keys were queued.
bool wait_keys_or(int fd, short events, int timeout_ms) {
    handle_signals_and_loss();
    term_flush();
    if (!term.input.empty())
        timeout_ms = timeout_ms < 0 ? esc_left_ms() : std::min(esc_left_ms(), timeout_ms);
    if (wait_tty(timeout_ms, fd, events) > 0) read_input();
    size_t keys = term.input.empty() ? 0 : decode_input(esc_left_ms() == 0);
    handle_signals();
    return keys > 0;
}

// The wait for spooled input, the same between commands and during a long read: the user
// is always waited on.
bool term_wait_fd(int fd, int timeout_ms) {
    return wait_keys_or(fd, POLLIN, timeout_ms);
}

// The same wait for an output that takes no more, or the program it went to.
void term_wait_ready(int fd, short events, int timeout_ms) {
    wait_keys_or(fd, events, timeout_ms);
}

const con_backend terminal_backend = {term_flush,      term_fill,      term_suspend, term_resume,
                                      term_fill_polls, term_idle,      nullptr,      term_wait_fd,
                                      term_wait_fd,    term_wait_ready};

// --- Last resorts -----------------------------------------------------------------------

// The terminal's own mode back on a way out that skips term_close (exit(), an uncaught
// exception).
void restore_mode_only() {
    if (term.fd >= 0 && term.raw) {
        term.leaving = true;
        end_region();
        leave_raw();
    }
}

std::terminate_handler previous_terminate = nullptr;

void on_terminate() {
    restore_mode_only();
    if (previous_terminate) previous_terminate();
    std::abort();
}

void arm_last_resorts() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    std::atexit(restore_mode_only);
    previous_terminate = std::set_terminate(on_terminate);
}

} // namespace

namespace {

// The terminal the program runs on: /dev/tty, or, in a session that has none, the one its
// standard input and output both are. Non-blocking: the open file description is the
// program's own (children get other ones), and no write to it may keep the signals out.
int open_terminal() {
    const int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    int fd = open("/dev/tty", flags);
    if (fd >= 0 || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return fd;
    const char* name = ttyname(STDIN_FILENO);
    return name ? open(name, flags) : -1;
}

} // namespace

bool term_open() {
    if (term.fd >= 0) return true;
    int fd = open_terminal();
    if (fd < 0) return false;
    termios mode{};
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0) {
        close(fd);
        return false;
    }
    terminal_settings wanted = term.wanted;
    term = terminal_state{};
    term.wanted = wanted;
    term.fd = fd;
    term.normal = mode;
    term.mouse = term.wanted.mouse;
    term.alt_screen = term.wanted.alt_screen;
    choose_mode();
    prepare_put_back();
    arm_last_resorts();
    sig_take(restore_on_fault);
    enter_raw();
    read_size();
    con_set_backend(&terminal_backend);
    return true;
}

void term_close() {
    if (term.fd < 0) return;
    term.leaving = true;
    if (!sig_arrived.fatal) { // after one, leave_raw restores the terminal at once
        flush_to_hand_back();
        if (con.cursor_shape == 0 && term.raw && !term.too_small) // the shell goes on from there
            send("\x1b[" + std::to_string(con.cur_y) + ";" + std::to_string(con.cur_x) + "H");
    }
    leave_raw();
    tcflush(term.fd, TCIFLUSH); // keys typed but not read must not reach the shell
    sig_give_back();            // one held off meanwhile only sets its flag
    con_set_backend(nullptr);
    close(term.fd);
    term.fd = -1;
}

void term_scroll_area(int top, int bottom) {
    term.wanted.area_top = top;
    term.wanted.area_bottom = bottom;
    term.mode.scroll_top = top;
    term.mode.scroll_bottom = bottom;
}

void term_mouse(bool on) {
    term.wanted.mouse = on;
}

void term_vga(bool on) {
    term.wanted.vga = on;
}

void term_alt_screen(bool on) {
    term.wanted.alt_screen = on;
}

int term_child_tty() {
    return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void term_end_by_signal() {
    int sig = sig_arrived.fatal;
    if (sig == 0 || term.fd >= 0) return;
    sig_end_by(sig);
}
