// The colour filter and the overstrike filter of spooled input, and the two in a row.
#include "frame/text_filters.h"

#include "console/tunables.h"
#include "console/utf8.h"

namespace {

constexpr std::string_view link_start = "\x1b]8;";

// --- The colour filter --------------------------------------------------------------------

// The held bytes go through as they are, and the filter is back in text.
void let_through(colour_filter& f, std::string& out) {
    out += f.held;
    f.held.clear();
    f.state = colour_filter::text;
}

void filter_byte(colour_filter& f, char c, std::string& out);

// A byte inside a hyperlink, whose bytes are held: its ST (BEL, or ESC \) drops them all.
// A line end lets them through as they are, the line end with them; so does a byte that
// would make the link link_most bytes long unended, which is then taken afresh.
void link_byte(colour_filter& f, char c, std::string& out) {
    using s = colour_filter::state_t;
    if (c == '\a' || (f.state == s::hyperlink_esc && c == '\\')) {
        f.held.clear();
        f.state = s::text;
    } else if (c == '\n') {
        f.held += c;
        let_through(f, out);
    } else if (f.held.size() + 1 >= link_most) {
        let_through(f, out);
        filter_byte(f, c, out); // it may begin a sequence of its own
    } else {
        f.held += c;
        f.state = c == '\x1b' ? s::hyperlink_esc : s::hyperlink;
    }
}

void filter_byte(colour_filter& f, char c, std::string& out) {
    using s = colour_filter::state_t;
    switch (f.state) {
    case s::text:
        if (c != '\x1b') {
            out += c;
            return;
        }
        f.state = s::esc;
        f.held = c;
        return;
    case s::esc:
        if (c == '[' || c == ']') {
            f.held += c;
            f.state = c == '[' ? s::csi : s::osc;
            return;
        }
        let_through(f, out);
        filter_byte(f, c, out); // it may begin a sequence of its own
        return;
    case s::csi:
        f.held += c;
        if (c >= 0x40 && c <= 0x7E) { // the final byte: SGR is left out, the rest kept
            if (c == 'm') f.held.clear();
            let_through(f, out);
        } else if (c < 0x20 || f.held.size() > held_most) {
            let_through(f, out);
        }
        return;
    case s::osc:
        f.held += c;
        if (f.held.size() == link_start.size() && f.held == link_start) {
            f.state = s::hyperlink;
        } else if (link_start.compare(0, f.held.size(), f.held) != 0) {
            let_through(f, out);
        }
        return;
    case s::hyperlink: // held up to its ST, then dropped
    case s::hyperlink_esc:
        link_byte(f, c, out);
        return;
    }
}

// --- The overstrike filter ------------------------------------------------------------------

// The character after "last BS": what the pair shows, or nothing when it is no overstrike.
// A line's end or another BS after it is none.
bool overstruck(const std::string& first, const std::string& second, std::string& shown) {
    if (second == "\n" || second == "\b") return false;
    if (first == second || first == "_") {
        shown = second;
        return true;
    }
    if (second == "_") {
        shown = first;
        return true;
    }
    return false;
}

// The held character goes out, unless it went out when the input paused.
void put_last(overstrike_filter& f, std::string& out) {
    if (!f.let_go) out += f.last;
    f.last.clear();
    f.let_go = false;
}

// Takes the next whole character (its bytes). A line's end goes out at once, never held:
// nothing overstrikes it, and a line that has arrived is then whole in the spool (the
// first page shows as soon as its 21 lines have come).
void overstrike_char(overstrike_filter& f, const std::string& ch, std::string& out) {
    if (f.backspaced) {
        f.backspaced = false;
        std::string shown;
        if (overstruck(f.last, ch, shown)) {
            if (!f.let_go) {
                f.last = shown; // "x BS x BS x" folds on
                return;
            }
            // Out already: a pair that shows it unchanged is left out, any other kept.
            if (shown == f.last) return;
        }
        put_last(f, out);
        out += '\b';
    } else if (ch == "\b" && !f.last.empty()) {
        f.backspaced = true;
        return;
    }
    put_last(f, out);
    if (ch == "\n")
        out += ch;
    else
        f.last = ch;
}

// The input has paused: the held character goes out. It stays the character a BS that
// comes later overstrikes, and a BS after it stays held, as it shows nothing until its
// next character.
void overstrike_pause(overstrike_filter& f, std::string& out) {
    if (f.let_go) return;
    out += f.last;
    f.let_go = !f.last.empty();
}

// The bytes of the character at bytes[i]: its lead byte's high bits say how many, so that
// a malformed sequence is one character too, up to the first byte that does not go on
// one. 0 when the end of the bytes cuts it.
size_t char_bytes(std::string_view bytes, size_t i) {
    const size_t want = utf8_announced_length(static_cast<unsigned char>(bytes[i]));
    size_t n = 1;
    while (n < want && i + n < bytes.size() &&
           utf8_continuation(static_cast<unsigned char>(bytes[i + n])))
        ++n;
    return n < want && i + n == bytes.size() ? 0 : n;
}

// Takes bytes, groups them into characters and folds the overstrikes among them. A
// character cut by the end of the bytes waits for the rest of it. A lead byte's high bits
// say how long its character is, so that a malformed sequence is one character too.
void overstrike_bytes(overstrike_filter& f, std::string_view in, std::string& out) {
    std::string bytes;
    bytes.swap(f.partial);
    bytes += in;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = char_bytes(bytes, i);
        if (n == 0) {
            f.partial = bytes.substr(i);
            return;
        }
        overstrike_char(f, bytes.substr(i, n), out);
        i += n;
    }
}

// What the filter still holds, once the input has ended.
void overstrike_end(overstrike_filter& f, std::string& out) {
    if (!f.partial.empty()) overstrike_char(f, f.partial, out);
    const bool backspaced = f.backspaced;
    put_last(f, out);
    if (backspaced) out += '\b';
    f = {};
}

// Characters without a BS or a line end, no overstrike begun: each one shows the one
// before it, so all but the last go out as they are, and the last is held as
// overstrike_bytes would hold it. Grouped as overstrike_bytes groups them, without taking
// them one by one.
void take_unstruck(overstrike_filter& f, std::string_view in, std::string& out) {
    std::string bytes;
    bytes.swap(f.partial);
    bytes += in;
    size_t i = 0, last = std::string::npos;
    while (i < bytes.size()) {
        const size_t n = char_bytes(bytes, i);
        if (n == 0) break; // cut by the end: it waits
        last = i;
        i += n;
    }
    if (last != std::string::npos) {
        put_last(f, out);
        out.append(bytes, 0, last);
        f.last.assign(bytes, last, i - last);
    }
    f.partial.assign(bytes, i);
}

// Bytes without ESC or BS, the colour filter in plain text and no overstrike begun: the
// filters change none of them. Up to the last line end they go out at once after what the
// overstrike filter holds (which holds nothing past a line end); the rest is held as
// the overstrike filter holds it.
void take_plain(overstrike_filter& f, std::string_view in, std::string& out) {
    const size_t lf = in.rfind('\n');
    if (lf != std::string_view::npos) {
        out.reserve(out.size() + lf + 8);
        put_last(f, out);
        out += f.partial;
        f.partial.clear();
        out.append(in, 0, lf + 1);
    }
    take_unstruck(f, lf == std::string_view::npos ? in : in.substr(lf + 1), out);
}

} // namespace

void filters_take(text_filters& f, std::string_view in, std::string& out) {
    if (f.colour.state == colour_filter::text && !f.strike.backspaced &&
        in.find('\x1b') == std::string_view::npos && in.find('\b') == std::string_view::npos)
        return take_plain(f.strike, in, out);
    std::string kept;
    kept.reserve(in.size());
    for (char c : in) filter_byte(f.colour, c, kept);
    out.reserve(out.size() + kept.size());
    overstrike_bytes(f.strike, kept, out);
}

void filters_pause(text_filters& f, std::string& out) {
    overstrike_pause(f.strike, out);
}

void filters_end(text_filters& f, std::string& out) {
    std::string held; // a sequence cut by the end goes out as it is, a hyperlink's too
    held.swap(f.colour.held);
    f.colour = {};
    overstrike_bytes(f.strike, held, out);
    overstrike_end(f.strike, out);
}
