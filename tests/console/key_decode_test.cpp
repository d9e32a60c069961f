#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/key_decode.h"
#include "console/keys.h"

namespace {

struct decode_case {
    std::string bytes;
    std::vector<uint16_t> keys;
};

// The input as C escapes, so a failure shows which bytes were fed.
std::string shown(const std::string& bytes) {
    std::string s;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            s += "ESC ";
        } else if (c >= 0x21 && c < 0x7F) {
            s += static_cast<char>(c);
            s += ' ';
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X ", c);
            s += hex;
        }
    }
    return s;
}

std::string codes(const std::vector<uint16_t>& keys) {
    std::string s;
    char hex[8];
    for (uint16_t k : keys) {
        std::snprintf(hex, sizeof hex, "%04X ", k);
        s += hex;
    }
    return s;
}

// Feeds each case as one burst with nothing after it, and compares the keys.
void expect_decodes(const std::vector<decode_case>& cases, key_dialect dialect = {}) {
    for (const decode_case& c : cases) {
        std::vector<uint16_t> keys;
        size_t used = key_decode_all(c.bytes, true, keys, dialect);
        EXPECT_EQ(used, c.bytes.size()) << "input: " << shown(c.bytes);
        EXPECT_EQ(codes(keys), codes(c.keys)) << "input: " << shown(c.bytes);
    }
}

TEST(key_decode, characters_carry_their_us_scan_codes) {
    expect_decodes({
        {"q", {0x1071}},   {"Q", {0x1051}},    {"\\", {0x2B5C}},         {"a", {0x1E61}},
        {"Z", {0x2C5A}},   {"m", {0x326D}},    {"1", {0x0231}},          {"0", {0x0B30}},
        {"!", {0x0221}},   {" ", {0x3920}},    {"/", {0x352F}},          {"?", {0x353F}},
        {"'", {0x2827}},   {"`", {0x2960}},    {"~", {0x297E}},          {"=", {0x0D3D}},
        {"+", {key_plus}}, {"-", {key_minus}}, {"wW", {0x1177, 0x1157}},
    });
}

TEST(key_decode, control_keys) {
    expect_decodes({
        {"\r", {key_enter}},
        {"\t", {key_tab}},
        {"\x7F", {key_backspace}},
        {"\x08", {key_backspace}},
        {"\x14", {key_ctrl_t}},
        {"\x03", {key_ctrl_c}},
        {"\x01", {0x1E01}},
        {"\x1A", {0x2C1A}},
        {"\n", {0x240A}},
        {std::string(1, '\0'), {0x0300}},
        {"\x1C", {0x2B1C}},
    });
}

TEST(key_decode, cursor_and_editing_keys_in_every_dialect) {
    expect_decodes({
        {"\x1b[A", {key_up}},   {"\x1bOA", {key_up}},    {"\x1b[B", {key_down}},
        {"\x1bOB", {key_down}}, {"\x1b[C", {key_right}}, {"\x1bOC", {key_right}},
        {"\x1b[D", {key_left}}, {"\x1bOD", {key_left}},  {"\x1b[H", {key_home}},
        {"\x1bOH", {key_home}}, {"\x1b[1~", {key_home}}, {"\x1b[7~", {key_home}},
        {"\x1b[F", {key_end}},  {"\x1bOF", {key_end}},   {"\x1b[4~", {key_end}},
        {"\x1b[8~", {key_end}}, {"\x1b[5~", {key_pgup}}, {"\x1b[6~", {key_pgdn}},
        {"\x1b[2~", {key_ins}}, {"\x1b[3~", {key_del}},  {"\x1b[Z", {key_shift_tab}},
    });
}

TEST(key_decode, function_keys_in_every_dialect) {
    expect_decodes({
        {"\x1bOP", {key_f1}},    {"\x1b[11~", {key_f1}}, {"\x1b[[A", {key_f1}},
        {"\x1bOQ", {key_f2}},    {"\x1b[12~", {key_f2}}, {"\x1b[[B", {key_f2}},
        {"\x1bOR", {key_f3}},    {"\x1b[13~", {key_f3}}, {"\x1b[[C", {key_f3}},
        {"\x1bOS", {key_f4}},    {"\x1b[14~", {key_f4}}, {"\x1b[[D", {key_f4}},
        {"\x1b[15~", {key_f5}},  {"\x1b[[E", {key_f5}},  {"\x1b[17~", {key_f6}},
        {"\x1b[18~", {key_f7}},  {"\x1b[19~", {key_f8}}, {"\x1b[20~", {key_f9}},
        {"\x1b[21~", {key_f10}},
    });
}

TEST(key_decode, modified_keys) {
    expect_decodes({
        {"\x1b[1;5D", {key_ctrl_left}}, // xterm, VTE, tmux
        {"\x1b[1;5C", {key_ctrl_right}},
        {"\x1b[1;5F", {key_ctrl_end}},
        {"\x1b[4;5~", {key_ctrl_end}}, // screen and the Linux console style
        {"\x1b[5D", {key_ctrl_left}},  // older xterm
        {"\x1bO5C", {key_ctrl_right}},
        {"\x1bOd", {key_ctrl_left}}, // rxvt
        {"\x1bOc", {key_ctrl_right}},
        {"\x1b[8^", {key_ctrl_end}},
        {"\x1b[a", {key_up}}, // rxvt Shift-Up: Shift leaves arrows alone
        {"\x1b[1;2A", {key_up}},
        {"\x1b[1;5H", {0x7700}},  // Ctrl-Home
        {"\x1b[5;5~", {0x8400}},  // Ctrl-PgUp
        {"\x1b[6;5~", {0x7600}},  // Ctrl-PgDn
        {"\x1b[1;3A", {0x9800}},  // Alt-Up
        {"\x1b[1;2P", {0x5400}},  // Shift-F1
        {"\x1b[21;5~", {0x6700}}, // Ctrl-F10
        {"\x1b[21;3~", {0x7100}}, // Alt-F10
    });
}

TEST(key_decode, alt_keys) {
    expect_decodes({
        {"\x1b"
         "d",
         {key_alt_d}},
        {"\x1b"
         "e",
         {key_alt_e}},
        {"\x1b"
         "l",
         {key_alt_l}},
        {"\x1b"
         "r",
         {key_alt_r}},
        {"\x1b"
         "R",
         {key_alt_r}},
        {"\x1b"
         "q",
         {0x1000}},
        {"\x1b"
         "m",
         {0x3200}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b"
         "=",
         {0x8300}},
        {"\x1b\x1b[A", {0x9800}},  // ESC before a whole sequence: Alt-Up
        {"\x1b\x1b[6~", {0xA100}}, // Alt-PgDn
        {"\x1b\x1bOP", {0x6800}},  // Alt-F1
    });
}

TEST(key_decode, keypad_and_main_row_plus_and_minus) {
    expect_decodes({
        {"\x1bOk", {key_grey_plus}},
        {"\x1bOm", {key_grey_minus}},
        {"\x1bOl", {key_grey_plus}}, // VT100-style keypads put + on the comma key
        {"+", {key_plus}},
        {"-", {key_minus}},
        {"\x1bOM", {key_enter}},
        {"\x1bOj", {0x372A}},
        {"\x1bOx", {0x4838}}, // keypad 8 with NumLock: a digit, not Up
        {"\x1bOq", {0x4F31}},
    });
    key_dialect linux_console{true};
    expect_decodes({{"\x1bOl", {key_grey_plus}},
                    {"\x1bOS", {key_grey_minus}},
                    {"\x1b[[D", {key_f4}},
                    {"\x1bOR", {0x372A}}},
                   linux_console);
}

// rxvt ends the number of a key with $ for Shift, ^ for Ctrl and @ for both, and sends
// Shift-F3 to Shift-F10 as ESC [ 25 ~ to ESC [ 34 ~.
TEST(key_decode, rxvt_shift_ctrl_and_ctrl_shift_forms) {
    expect_decodes({
        {"\x1b[7$", {key_home}}, // Shift-Home
        {"\x1b[8$", {key_end}},  // Shift-End
        {"\x1b[5$", {key_pgup}},
        {"\x1b[6$", {key_pgdn}},
        {"\x1b[2$", {key_ins}},
        {"\x1b[3$", {key_del}},
        {"\x1b[1$", {key_home}}, // Find, as rxvt's keypad Home
        {"\x1b[4$", {key_end}},  // Select
        {"\x1b[7^", {0x7700}},   // Ctrl-Home
        {"\x1b[8^", {key_ctrl_end}},
        {"\x1b[5^", {0x8400}}, // Ctrl-PgUp
        {"\x1b[6^", {0x7600}}, // Ctrl-PgDn
        {"\x1b[2^", {0x9200}}, // Ctrl-Ins
        {"\x1b[3^", {0x9300}}, // Ctrl-Del
        {"\x1b[7@", {0x7700}}, // Ctrl-Shift-Home: Ctrl wins
        {"\x1b[8@", {key_ctrl_end}},
        {"\x1b[6@", {0x7600}},
        {"\x1b[11^", {0x5E00}}, // Ctrl-F1
        {"\x1b[13^", {0x6000}}, // Ctrl-F3
        {"\x1b[21^", {0x6700}}, // Ctrl-F10
        {"\x1b[23$", {0x8700}}, // Shift-F11
        {"\x1b[24$", {0x8800}}, // Shift-F12
        {"\x1b[23^", {0x8900}}, // Ctrl-F11
        {"\x1b[24@", {0x8A00}}, // Ctrl-Shift-F12
        {"\x1b[25~", {0x5600}}, // Shift-F3
        {"\x1b[26~", {0x5700}}, // Shift-F4
        {"\x1b[28~", {0x5800}}, // Shift-F5
        {"\x1b[29~", {0x5900}},
        {"\x1b[31~", {0x5A00}},
        {"\x1b[32~", {0x5B00}},
        {"\x1b[33~", {0x5C00}},
        {"\x1b[34~", {0x5D00}}, // Shift-F10
        {"\x1b[25^", {0x6000}}, // Ctrl-Shift-F3: Ctrl wins
        {"\x1b[23~", {0x8500}}, // F11, as every other terminal sends it, not rxvt's Shift-F1
        {"\x1b[27~", {}},
        {"\x1b\x1b[7$", {0x9700}}, // Alt-Shift-Home
        {"\x1b[7$q\x1b[8$", {key_home, 0x1071, key_end}},
        // $ after anything but a number alone is an intermediate byte: these answers of a
        // terminal are swallowed whole, their final letter with them.
        {"\x1b[2;1$y", {}},
        {"\x1b[?1036;2$yq", {0x1071}},
    });
    EXPECT_EQ(key_decode("\x1b[7$", false).used, 4u);
    EXPECT_EQ(key_decode("\x1b[7", false).used, 0u);
    EXPECT_EQ(key_decode("\x1b[2;1$", false).used, 0u);
}

// A keypad in application mode whose terminal sends plain digits while NumLock is on:
// ESC O digit comes from the keys NumLock leaves off.
TEST(key_decode, keypad_in_application_mode_with_numlock_off) {
    key_dialect keypad{false, true};
    expect_decodes(
        {
            {"\x1bOx", {key_up}},
            {"\x1bOr", {key_down}},
            {"\x1bOt", {key_left}},
            {"\x1bOv", {key_right}},
            {"\x1bOy", {key_pgup}},
            {"\x1bOs", {key_pgdn}},
            {"\x1bOw", {key_home}},
            {"\x1bOq", {key_end}},
            {"\x1bOp", {key_ins}},
            {"\x1bOn", {key_del}},
            {"\x1bOu", {}},           // the 5 in the middle, as ESC [ E
            {"\x1b\x1bOx", {0x9800}}, // Alt-Up
            // The rest of the keypad and the SS3 keys are as in every dialect.
            {"\x1bOk", {key_grey_plus}},
            {"\x1bOm", {key_grey_minus}},
            {"\x1bOM", {key_enter}},
            {"\x1bOj", {0x372A}},
            {"\x1bOo", {0x352F}},
            {"\x1bOA", {key_up}},
            {"\x1bOP", {key_f1}},
            {"\x1bOS", {key_f4}},
            {"\x1bOd", {key_ctrl_left}},
            {"\x1bO5C", {key_ctrl_right}},
            {"8", {0x0938}}, // NumLock on: the digit as typed
        },
        keypad);
}

TEST(key_decode, unknown_sequences_are_swallowed_whole) {
    expect_decodes({
        {"\x1b[99~", {}},
        {"\x1b[1;5X", {}},
        {"\x1b[?1;2c", {}}, // a terminal's answer
        {"\x1b[>0;276;0c", {}},
        {"\x1b[38;5;1m", {}},
        {"\x1b[E", {}}, // keypad 5 without NumLock
        {"\x1bOX", {}},
        {"\x1b[I", {}}, // focus in
        {"\x1b[99~q", {0x1071}},
        {"\x1b[1\x1b[A", {key_up}}, // a broken sequence ends where the next begins
        {"\x1b[24;1R", {}},
    });
}

// The wheel in the SGR form scrolls with or without modifiers; every other report, and
// every report in the X10 form, is swallowed whole, so none of its bytes is typed.
TEST(key_decode, mouse_reports_give_the_wheel_alone) {
    expect_decodes({
        {"\x1b[<64;10;5M", {key_wheel_up}},
        {"\x1b[<65;80;25M", {key_wheel_down}},
        {"\x1b[<69;1;1M", {key_wheel_down}}, // Shift
        {"\x1b[<72;1;1M", {key_wheel_up}},   // Meta
        {"\x1b[<81;1;1M", {key_wheel_down}}, // Ctrl
        {"\x1b[<65;300;120M", {key_wheel_down}},
        {"\x1b[<65;10;5Mq\x1b[<64;10;5M", {key_wheel_down, 0x1071, key_wheel_up}},
        {"\x1b[<0;10;5M", {}}, // the left button pressed
        {"\x1b[<0;10;5m", {}}, // and let go
        {"\x1b[<2;10;5M", {}},
        {"\x1b[<32;11;5M", {}}, // moved with the button held
        {"\x1b[<66;10;5M", {}}, // the wheel sideways
        {"\x1b[<67;10;5M", {}},
        {"\x1b[<65;10;5m", {}},
        {"\x1b[<96;10;5M", {}},
        {"\x1b[M qq", {}}, // X10: the button, then column and row as bytes
        {"\x1b[Ma!!\x1b[A", {key_up}},
        {"\x1b[M\xFF\xFF\xFFq", {0x1071}},
        {"\x1b\x1b[<65;1;1M", {key_wheel_down}},
    });
}

TEST(key_decode, an_incomplete_mouse_report_waits_and_is_dropped_at_the_time_out) {
    for (std::string prefix : {"\x1b[<", "\x1b[<65", "\x1b[<65;10;5", "\x1b[M", "\x1b[M q"}) {
        EXPECT_EQ(key_decode(prefix, false).used, 0u) << "input: " << shown(prefix);
        key_decoded k = key_decode(prefix, true);
        EXPECT_EQ(k.used, prefix.size()) << "input: " << shown(prefix);
        EXPECT_EQ(k.code, 0) << "input: " << shown(prefix);
    }
}

// A reader of characters gets a 0, then the scan byte: no choice letter of a prompt.
TEST(key_decode, wheel_codes_are_no_key_and_no_letter) {
    for (uint16_t code : {key_wheel_up, key_wheel_down}) {
        EXPECT_EQ(code & 0xFF, 0);
        EXPECT_GT(code >> 8, 0xD0);
        for (char letter : {'F', 'P', 'S', 'N'}) {
            EXPECT_NE(code >> 8, letter);
            EXPECT_NE(code >> 8, letter + 0x20);
        }
    }
}

TEST(key_decode, bracketed_paste_passes_its_text_as_characters) {
    expect_decodes({{"\x1b[200~ab\x1b[201~", {0x1E61, 0x3062}}});
}

TEST(key_decode, utf8_characters_become_code_page_437_bytes_or_are_dropped) {
    expect_decodes({
        {"\xC3\xA9", {0x0082}},     // e acute
        {"\xC3\xBC", {0x0081}},     // u umlaut
        {"\xE2\x95\x90", {0x00CD}}, // double horizontal line
        {"\xC2\xA0", {0x00FF}},     // no-break space
        {"\xE2\x82\xAC", {}},       // euro sign: not in the code page
        {"\xF0\x9F\x98\x80", {}},   // emoji
        {"\xE2\x96\xBA", {}},       // a glyph of a control byte is not typed
        {"\x80", {}},               // stray continuation byte
        {"\xFF", {}},
        {"\xC3q", {0x1071}}, // a broken character ends at the next key
        {"\xC3\xA9q", {0x0082, 0x1071}},
    });
}

// xterm as installed and mlterm set the eighth bit for Alt: Alt-L, Alt-R, Alt-D and Alt-E
// arrive as the UTF-8 of U+00EC, U+00F2, U+00E4 and U+00E5. The decoder keeps them the
// characters they are, so that the prompts can take them as typed.
TEST(key_decode, eighth_bit_alt_letters_stay_characters) {
    expect_decodes({
        {"\xC3\xAC", {0x008D}},
        {"\xC3\xB2", {0x0095}},
        {"\xC3\xA4", {0x0084}},
        {"\xC3\xA5", {0x0086}},
        {"\xC3\xAC\xC3\xB2", {0x008D, 0x0095}},
    });
}

TEST(key_decode, an_incomplete_prefix_waits_for_more_bytes) {
    for (std::string prefix : {"\x1b", "\x1b[", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1b\x1b",
                               "\x1b\x1b[", "\x1b[[", "\xC3", "\xE2\x95", "\x1b[200"}) {
        key_decoded k = key_decode(prefix, false);
        EXPECT_EQ(k.used, 0u) << "input: " << shown(prefix);
    }
    std::vector<uint16_t> keys;
    EXPECT_EQ(key_decode_all("q\x1b[", false, keys), 1u);
    EXPECT_EQ(codes(keys), codes({0x1071}));
}

// A key that comes in two pieces: the first piece's whole keys at once, the rest waiting
// as a sequence begun (which the terminal waits for long), then the key once it is whole.
struct split_case {
    std::string first, second;
    std::vector<uint16_t> keys_first, keys_second;
};

TEST(key_decode, a_sequence_split_in_two_is_its_key_once_the_rest_comes) {
    const split_case cases[] = {
        {"\x1b[<65;10;5M\x1b[<65;1", "0;5M", {key_wheel_down}, {key_wheel_down}},
        {"\x1b[<", "65;1;1M", {}, {key_wheel_down}},
        {"q\x1b[", "6~", {0x1071}, {key_pgdn}},
        {"\x1b[1;", "5D", {}, {0x7300}}, // Ctrl-Left
        {"\x1bO", "P", {}, {key_f1}},
        {"\x1b\x1b[", "A", {}, {0x9800}}, // Alt-Up
        {"\x1b[M", " qq", {}, {}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE("input: " + shown(c.first) + "| " + shown(c.second));
        std::vector<uint16_t> keys;
        std::string rest = c.first.substr(key_decode_all(c.first, false, keys));
        EXPECT_EQ(codes(keys), codes(c.keys_first));
        EXPECT_TRUE(key_sequence_begun(rest));
        keys.clear();
        rest += c.second;
        EXPECT_EQ(key_decode_all(rest, false, keys), rest.size());
        EXPECT_EQ(codes(keys), codes(c.keys_second));
    }
}

// A lone ESC (perhaps the Esc key, perhaps Alt with what follows) and the start of a
// character wait only the short moment; so does nothing at all.
TEST(key_decode, only_esc_bracket_or_esc_o_is_a_sequence_begun) {
    for (std::string in : {"", "\x1b", "\x1b\x1b", "\xC3", "\xE2\x95", "q", "["})
        EXPECT_FALSE(key_sequence_begun(in)) << "input: " << shown(in);
}

TEST(key_decode, when_no_more_bytes_come_the_fragment_is_decided) {
    expect_decodes({
        {"\x1b", {key_esc}},
        {"\x1b\x1b", {key_esc, key_esc}},
        {"\x1b\x1bq", {key_esc, 0x1000}},
        {"\x1b[", {0x1A00}}, // Alt-[
        {"\x1bO", {0x1800}}, // Alt-O
        {"\x1b[1;5", {}},
        {"\xE2\x95", {}},
        {"\x1b\xC3\xA9", {key_esc, 0x0082}},
    });
}

} // namespace
