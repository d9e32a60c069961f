// The filters spooled input goes through on its way to the viewer: the colour filter,
// which leaves out the SGR sequences and hyperlinks that programs write into pipes, and
// then the overstrike filter, which folds man's "N BS N" bold and "_ BS x" underline into
// the one character they show. Pure functions over bytes: a state record, bytes in, bytes
// out, the bytes coming in pieces of any size.
#pragma once

#include <string>
#include <string_view>

// Leaves out the SGR sequences (ESC [ params m) and the hyperlinks (ESC ] 8 ; ... ST, ST
// being ESC \ or BEL); every other byte goes through as it is, other sequences included.
// A sequence may be cut between two pieces.
struct colour_filter {
    enum state_t { text, esc, csi, osc, hyperlink, hyperlink_esc } state = text;
    std::string held; // the bytes of a sequence not yet decided
};

// Overstruck text: each pair "x BS y" that shows one character becomes that character,
// so that a line is as long as it looks; any other backspace stays. A character is a
// whole UTF-8 sequence.
struct overstrike_filter {
    std::string last;        // the character written last, held until the next shows
    bool backspaced = false; // a BS came after it
    bool let_go = false;     // last is out already: the input paused after it
    std::string partial;     // the first bytes of a character cut by the piece's end
};

// The two filters, one after the other.
struct text_filters {
    colour_filter colour;
    overstrike_filter strike;
};

// Takes the next piece of the input: what the filters have decided goes to out, what may
// still change with the bytes that follow is held.
void filters_take(text_filters& f, std::string_view in, std::string& out);
// The input has paused, and a reader waits at the end of what has come: the character
// held for a BS that may follow goes to out, so that a line still being written (a
// prompt) shows whole. A BS that comes later and makes a pair that shows it unchanged is
// left out; any other stays.
void filters_pause(text_filters& f, std::string& out);
// The input has ended: what the filters hold goes to out as it is (a sequence cut by the
// end, a hyperlink's too), and they are as new.
void filters_end(text_filters& f, std::string& out);
