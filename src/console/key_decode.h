// The key decoder: the bytes a terminal sends for keys and for the mouse wheel, turned
// into 16-bit DOS key codes (scan code high, character low). Pure functions: no terminal,
// no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The terminal dialects the decoder has to tell apart. Only the Linux console sends the
// keypad + - * / in application keypad mode as ESC O l, S, R, Q, which other terminals
// use for the keypad comma and F2 to F4.
struct key_dialect {
    bool linux_console = false;
    // The keypad is in application mode on a terminal that sends plain digits there while
    // NumLock is on (xterm, rxvt-unicode, st, mlterm, zutty, VTE): ESC O p to y and ESC O n
    // then come only from the keys NumLock leaves off, the cursor and editing keys. Without
    // it they are the digits, as a VT100-style keypad sends them.
    bool keypad_cursor_keys = false;
};

// What the first bytes of the input are.
struct key_decoded {
    size_t used;   // bytes taken; 0 when they are an incomplete prefix of a key
    uint16_t code; // the key; 0 when the bytes are swallowed (an unknown sequence, a
                   // mouse report other than the wheel's)
};

// Decodes the first key of in. When in holds only the start of a key (a lone ESC, part
// of a sequence or of a UTF-8 character), used is 0 and the caller waits for more bytes;
// with timed_out no more are coming, and what there is is decided now (a lone ESC is
// Esc, ESC and one byte is Alt with it, a longer fragment is swallowed).
key_decoded key_decode(std::string_view in, bool timed_out, key_dialect dialect = {});

// Whether in begins with a sequence already under way: ESC [ or ESC O, with or without an
// ESC for Alt before it. Its rest may come much later than a terminal's own burst (a
// sequence split in transit, over ssh), so it is waited for far longer than the moment a
// lone ESC waits to be told from the Esc key.
bool key_sequence_begun(std::string_view in);

// Appends the codes of every whole key at the start of in to keys (swallowed ones are
// left out) and returns the number of bytes used; an incomplete key at the end is left
// unless timed_out.
size_t key_decode_all(std::string_view in, bool timed_out, std::vector<uint16_t>& keys,
                      key_dialect dialect = {});
