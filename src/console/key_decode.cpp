// Terminal key bytes to DOS key codes. Four kinds of input arrive:
//
//   a character      "q" -> 0x1071, "\r" -> Enter 0x1C0D, "\x14" -> Ctrl-T 0x1414,
//                    "\xC3\xA9" (UTF-8 e-acute) -> its code page 437 byte, 0x0082
//   Alt + character  ESC "d" -> Alt-D 0x2000
//   a sequence       CSI  = ESC "[" params final: ESC "[A" Up, ESC "[6~" PgDn,
//                           ESC "[1;5D" Ctrl-Left, ESC "[[A" F1 (Linux console),
//                           ESC "[8^" Ctrl-End and ESC "[7$" Shift-Home (rxvt)
//                    SS3  = ESC "O" final: ESC "OP" F1, ESC "Ok" keypad +, ESC "Oc"
//                           Ctrl-Right (rxvt), ESC "O5D" Ctrl-Left (older xterm)
//                    ESC before a sequence is Alt with its key: ESC ESC "[A" Alt-Up.
//   a mouse report   ESC "[<65;10;5M" the wheel down, ESC "[<64;10;5M" up; the others
//                    (ESC "[<0;10;5M" a click) and ESC "[M" with three bytes: no key
//
// The parameters of a sequence carry the xterm modifier number m = 1 + (1 shift, 2 alt,
// 4 ctrl, 8 meta): ESC "[5;3~" is Alt-PgUp.
#include "console/key_decode.h"

#include <array>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/utf8.h"

namespace {

constexpr uint8_t esc = 0x1B;

// --- Characters -----------------------------------------------------------------------

// One key of the US layout: its scan code and the characters it types.
struct us_key {
    uint8_t scan;
    char plain, shifted;
};

// clang-format off
constexpr us_key us_keys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'}, {0x39, ' ', ' '},
};
// clang-format on

// The letter rows and the scan code of their first key.
struct letter_row {
    uint8_t first_scan;
    const char* letters;
};
constexpr letter_row letter_rows[] = {{0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};

// The scan code of every ASCII byte. A control byte has the scan code of the key typed
// with Ctrl (0x14 is Ctrl-T), except the keys that have their own.
constexpr std::array<uint8_t, 128> make_scan_codes() {
    std::array<uint8_t, 128> scan{};
    for (const us_key& k : us_keys) {
        scan[static_cast<uint8_t>(k.plain)] = k.scan;
        scan[static_cast<uint8_t>(k.shifted)] = k.scan;
    }
    for (const letter_row& row : letter_rows)
        for (int i = 0; row.letters[i]; ++i) {
            scan[static_cast<uint8_t>(row.letters[i])] = static_cast<uint8_t>(row.first_scan + i);
            scan[static_cast<uint8_t>(row.letters[i] - 'a' + 'A')] =
                static_cast<uint8_t>(row.first_scan + i);
        }
    for (int c = 0; c < 0x20; ++c) scan[c] = scan[c + 0x40];
    scan[0x08] = 0x0E; // Backspace
    scan[0x09] = 0x0F; // Tab
    scan[0x0D] = 0x1C; // Enter
    scan[0x1B] = 0x01; // Esc
    scan[0x7F] = 0x0E; // Backspace as most terminals send it
    return scan;
}

constexpr std::array<uint8_t, 128> scan_codes = make_scan_codes();

// The key code of an ASCII byte typed on its own.
uint16_t char_key(uint8_t c) {
    if (c == 0x7F) return key_backspace;
    return static_cast<uint16_t>(scan_codes[c] << 8 | c);
}

// The key code of Alt with an ASCII byte: the scan code alone; the digit row has the
// codes 0x78 to 0x83 of its own, and Alt-Tab is 0xA500.
uint16_t alt_char_key(uint8_t c) {
    if (c == '\t') return 0xA500;
    uint8_t scan = scan_codes[c];
    if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);
    return static_cast<uint16_t>(scan << 8);
}

// A UTF-8 character: its code page 437 byte, or swallowed when it has none.
key_decoded decode_utf8(std::string_view in, bool timed_out) {
    auto lead = static_cast<uint8_t>(in[0]);
    size_t len = utf8_sequence_length(lead);
    if (len == 0) return {1, 0}; // a stray continuation or invalid byte
    uint32_t cp = lead & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if (i >= in.size()) return timed_out ? key_decoded{in.size(), 0} : key_decoded{0, 0};
        auto b = static_cast<uint8_t>(in[i]);
        if ((b & 0xC0) != 0x80) return {i, 0};
        cp = cp << 6 | (b & 0x3F);
    }
    int byte = cp437_from_unicode(cp);
    return {len, static_cast<uint16_t>(byte < 0 ? 0 : byte)};
}

// --- Extended keys ----------------------------------------------------------------------

constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

// The codes of an extended key alone and with Shift, Ctrl or Alt.
struct ext_key {
    uint16_t plain, shift, ctrl, alt;
};

// clang-format off
enum ext : uint8_t {
    no_key, up, down, left, right, home, end, pgup, pgdn, ins, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    backtab, kp_plus, kp_minus, kp_star, kp_slash, kp_enter, kp_dot,
    kp0, kp1, kp2, kp3, kp4, kp5, kp6, kp7, kp8, kp9,
};
// clang-format on

constexpr ext_key fkey(int n) { // F1 to F10
    auto i = static_cast<uint16_t>((n - 1) << 8);
    return {static_cast<uint16_t>(0x3B00 + i), static_cast<uint16_t>(0x5400 + i),
            static_cast<uint16_t>(0x5E00 + i), static_cast<uint16_t>(0x6800 + i)};
}

constexpr ext_key same(uint16_t code) {
    return {code, code, code, code};
}

// clang-format off
constexpr ext_key ext_keys[] = {
    //              plain   shift   ctrl    alt
    /* no_key   */ {0,      0,      0,      0},
    /* up       */ {0x4800, 0x4800, 0x8D00, 0x9800},
    /* down     */ {0x5000, 0x5000, 0x9100, 0xA000},
    /* left     */ {0x4B00, 0x4B00, 0x7300, 0x9B00},
    /* right    */ {0x4D00, 0x4D00, 0x7400, 0x9D00},
    /* home     */ {0x4700, 0x4700, 0x7700, 0x9700},
    /* end      */ {0x4F00, 0x4F00, 0x7500, 0x9F00},
    /* pgup     */ {0x4900, 0x4900, 0x8400, 0x9900},
    /* pgdn     */ {0x5100, 0x5100, 0x7600, 0xA100},
    /* ins      */ {0x5200, 0x5200, 0x9200, 0xA200},
    /* del      */ {0x5300, 0x5300, 0x9300, 0xA300},
    /* f1-f10   */ fkey(1), fkey(2), fkey(3), fkey(4), fkey(5),
                   fkey(6), fkey(7), fkey(8), fkey(9), fkey(10),
    /* f11      */ {0x8500, 0x8700, 0x8900, 0x8B00},
    /* f12      */ {0x8600, 0x8800, 0x8A00, 0x8C00},
    /* backtab  */ {0x0F00, 0x0F00, 0x9400, 0xA500},
    /* kp_plus  */ {0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    /* kp_minus */ {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    /* kp_star  */ {0x372A, 0x372A, 0x9600, 0x3700},
    /* kp_slash */ {0x352F, 0x352F, 0x9500, 0xA400},
    /* kp_enter */ {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    /* kp_dot   */ same(0x532E),
    /* kp0-kp4  */ same(0x5230), same(0x4F31), same(0x5032), same(0x5133), same(0x4B34),
    /* kp5-kp9  */ same(0x4C35), same(0x4D36), same(0x4737), same(0x4838), same(0x4939),
};
// clang-format on
static_assert(sizeof ext_keys / sizeof ext_keys[0] == kp9 + 1);

// The code of key k with the modifiers mods; 0 for no key.
uint16_t ext_code(ext k, int mods) {
    const ext_key& e = ext_keys[k];
    if (mods & mod_ctrl) return e.ctrl;
    if (mods & (mod_alt | mod_meta)) return e.alt;
    return mods & mod_shift ? e.shift : e.plain;
}

// A sequence's final byte, the key it stands for and the modifier it implies.
struct final_key {
    char final;
    ext key;
    int mods = 0;
};

// ESC [ A, ESC [ 1 ; 5 D, ESC [ Z; the lower-case arrows are rxvt's Shift forms, ESC [ a.
// clang-format off
constexpr final_key csi_finals[] = {
    {'A', up}, {'B', down}, {'C', right}, {'D', left}, {'F', end}, {'H', home},
    {'P', f1}, {'Q', f2}, {'R', f3}, {'S', f4}, {'Z', backtab},
    {'a', up, mod_shift}, {'b', down, mod_shift}, {'c', right, mod_shift}, {'d', left, mod_shift},
};
// clang-format on

// ESC O A, ESC O P, the keypad in application mode (ESC O k is +, ESC O p to y the
// digits), and rxvt's Ctrl arrows ESC O a. ESC O l is the keypad comma of VT100-style
// keypads, where PC terminals put their +.
// clang-format off
constexpr final_key ss3_finals[] = {
    {'A', up}, {'B', down}, {'C', right}, {'D', left}, {'F', end}, {'H', home},
    {'P', f1}, {'Q', f2}, {'R', f3}, {'S', f4},
    {'M', kp_enter}, {'j', kp_star}, {'k', kp_plus}, {'l', kp_plus}, {'m', kp_minus},
    {'n', kp_dot}, {'o', kp_slash},
    {'p', kp0}, {'q', kp1}, {'r', kp2}, {'s', kp3}, {'t', kp4},
    {'u', kp5}, {'v', kp6}, {'w', kp7}, {'x', kp8}, {'y', kp9},
    {'a', up, mod_ctrl}, {'b', down, mod_ctrl}, {'c', right, mod_ctrl}, {'d', left, mod_ctrl},
};
// clang-format on

// The Linux console's keypad in application mode sends - * / as ESC O S, R, Q.
constexpr final_key linux_ss3_finals[] = {{'S', kp_minus}, {'R', kp_star}, {'Q', kp_slash}};

// The keypad in application mode with NumLock off, where NumLock on gives plain digits:
// ESC O x is Up, ESC O w Home, ESC O p Ins, ESC O n Del; ESC O u, the 5 in the middle, is
// no key, as ESC [ E is.
// clang-format off
constexpr final_key keypad_cursor_finals[] = {
    {'p', ins},   {'q', end},  {'r', down}, {'s', pgdn}, {'t', left}, {'u', no_key},
    {'v', right}, {'w', home}, {'x', up},   {'y', pgup}, {'n', del},
};
// clang-format on

// The row of final byte c in a table, or nullptr.
template <size_t n>
const final_key* final_row(const final_key (&table)[n], char c) {
    for (const final_key& f : table)
        if (f.final == c) return &f;
    return nullptr;
}

// The key of final byte c in a table, adding the modifier the table gives it.
template <size_t n>
ext final_in(const final_key (&table)[n], char c, int& mods) {
    const final_key* f = final_row(table, c);
    if (!f) return no_key;
    mods |= f->mods;
    return f->key;
}

// The key of ESC [ n ~: 1 and 7 Home, 4 and 8 End (rxvt uses 7 and 8), 11 to 24 the
// function keys, 25 to 34 rxvt's Shift-F3 to Shift-F10 (its Shift-F1 and Shift-F2 are
// 23 and 24, which stay F11 and F12 as every other terminal sends them); anything else
// (200 and 201 mark a paste) is no key.
ext tilde_key(int n) {
    // clang-format off
    static constexpr ext keys[] = {
        no_key, home, ins,    del, end, pgup, pgdn,   home, end, no_key, // 0 to 9
        no_key, f1,   f2,     f3,  f4,  f5,   no_key, f6,   f7,  f8,     // 10 to 19
        f9,     f10,  no_key, f11, f12, f3,   f4,     no_key, f5, f6,    // 20 to 29
        no_key, f7,   f8,     f9,  f10,                                  // 30 to 34
    };
    // clang-format on
    return n >= 0 && n < static_cast<int>(sizeof keys) ? keys[n] : no_key;
}

// The modifier the number of ESC [ n ~ itself carries: Shift for rxvt's shifted function
// keys.
int tilde_mods(int n) {
    return n >= 25 ? mod_shift : 0;
}

// --- Sequences ------------------------------------------------------------------------

// A parsed sequence: how many bytes it took, its key and modifiers, or that it is not
// complete yet.
struct sequence {
    size_t used = 0;
    ext key = no_key;
    int mods = 0;
    bool incomplete = false;
};

// The numbers of "1;5" (missing ones are 1); false when the text holds anything else.
bool parse_params(std::string_view text, int (&p)[2]) {
    p[0] = p[1] = 1;
    int count = 0, value = -1;
    for (char c : text) {
        if (c == ';') {
            if (count < 2 && value >= 0) p[count] = value;
            ++count;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 9999) return false;
        } else {
            return false;
        }
    }
    if (count < 2 && value >= 0) p[count] = value;
    return true;
}

int xterm_mods(int m) {
    return m > 1 ? m - 1 : 0;
}

// rxvt ends ESC [ 5 ~ with $ for Shift, ^ for Ctrl and @ for both.
int rxvt_mods(char final) {
    return final == '$' ? mod_shift : final == '^' ? mod_ctrl : mod_ctrl | mod_shift;
}

// The modifiers of a sequence ending in a letter: its second number, or its only one in
// the older form ESC [ 5 D.
int letter_mods(std::string_view params, const int (&p)[2]) {
    return xterm_mods(params.find(';') != std::string_view::npos ? p[1] : p[0]);
}

// Whether text is a number alone, as rxvt puts before its $.
bool digits_only(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Finds the end of the sequence starting at in[start]: parameter and intermediate bytes,
// then a final byte. $ is an intermediate byte (a terminal's answer ESC [ 2 ; 1 $ y), but
// right after a number alone it is rxvt's final for Shift (ESC [ 7 $, Shift-Home). Sets
// used, or incomplete; a broken sequence is swallowed up to the byte that broke it.
size_t find_final(std::string_view in, size_t start, sequence& s) {
    size_t i = start;
    while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x3F &&
           !(in[i] == '$' && digits_only(in.substr(start, i - start))))
        ++i;
    if (i == in.size()) {
        s.incomplete = true;
        return i;
    }
    bool final = (in[i] >= 0x40 && in[i] <= 0x7E) || in[i] == '$';
    s.used = final ? i + 1 : i;
    return final ? i : std::string_view::npos;
}

// ESC [ ...: the CSI forms, with the Linux console's ESC [ [ A to E for F1 to F5.
sequence parse_csi(std::string_view in) {
    sequence s;
    if (in.size() >= 3 && in[2] == '[') {
        if (in.size() == 3) return {0, no_key, 0, true};
        bool f1_to_f5 = in[3] >= 'A' && in[3] <= 'E';
        return {4, f1_to_f5 ? static_cast<ext>(f1 + (in[3] - 'A')) : no_key, 0, false};
    }
    size_t at = find_final(in, 2, s);
    if (s.incomplete || at == std::string_view::npos) return s;
    int p[2];
    std::string_view params = in.substr(2, at - 2);
    if (!parse_params(params, p)) return s;
    char final = in[at];
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        s.key = tilde_key(p[0]);
        s.mods = (final == '~' ? xterm_mods(p[1]) : rxvt_mods(final)) | tilde_mods(p[0]);
    } else if (params.find(';') == std::string_view::npos || p[0] == 1) {
        // a key is ESC [ 1 ; m X; ESC [ 24 ; 1 R is a cursor report, no key
        s.mods = letter_mods(params, p);
        s.key = final_in(csi_finals, final, s.mods);
    }
    return s;
}

// ESC O ...: the SS3 forms, some with a modifier, as ESC O 5 D or ESC O 1 ; 2 P.
sequence parse_ss3(std::string_view in, key_dialect dialect) {
    sequence s;
    size_t at = find_final(in, 2, s);
    if (s.incomplete || at == std::string_view::npos) return s;
    int p[2];
    std::string_view params = in.substr(2, at - 2);
    if (!parse_params(params, p)) return s;
    s.mods = letter_mods(params, p);
    const final_key* own = nullptr; // the dialect's own meaning of the final byte
    if (params.empty() && dialect.linux_console) own = final_row(linux_ss3_finals, in[at]);
    if (params.empty() && dialect.keypad_cursor_keys && !own)
        own = final_row(keypad_cursor_finals, in[at]);
    s.key = own ? own->key : final_in(ss3_finals, in[at], s.mods);
    if (own) s.mods |= own->mods;
    return s;
}

// --- Mouse reports ----------------------------------------------------------------------

// The wheel's button numbers in a mouse report, and the bits Shift, Meta and Ctrl add.
constexpr int wheel_up_button = 64, wheel_down_button = 65;
constexpr int mouse_modifier_bits = 4 | 8 | 16;
// ESC [ M and the three bytes of button, column and row: the X10 form of a report.
constexpr size_t x10_report_size = 6;

// A mouse report in the SGR form, ESC [ < b ; x ; y then M for a press or m for a release:
// ESC [ < 65 ; 10 ; 5 M is the wheel turned down over column 10, row 5. The wheel is b 64
// (up) or 65 (down), and it scrolls with Shift, Meta or Ctrl held as well; every other
// report (a button pressed or let go, the mouse moved, the wheel sideways) is swallowed.
// Pre: in begins with ESC [ <.
key_decoded decode_sgr_mouse(std::string_view in, bool timed_out) {
    sequence s;
    size_t at = find_final(in, 3, s);
    if (s.incomplete) return timed_out ? key_decoded{in.size(), 0} : key_decoded{0, 0};
    int p[2];
    if (at == std::string_view::npos || in[at] != 'M' || !parse_params(in.substr(3, at - 3), p))
        return {s.used, 0};
    int button = p[0] & ~mouse_modifier_bits;
    uint16_t code = button == wheel_up_button     ? key_wheel_up
                    : button == wheel_down_button ? key_wheel_down
                                                  : 0;
    return {s.used, code};
}

// A mouse report in the X10 form, ESC [ M and three bytes of any value (button, column and
// row, each plus 32): swallowed whole, so that none of its bytes is taken for a key.
// Pre: in begins with ESC [ M.
key_decoded decode_x10_mouse(std::string_view in, bool timed_out) {
    if (in.size() >= x10_report_size) return {x10_report_size, 0};
    return timed_out ? key_decoded{in.size(), 0} : key_decoded{0, 0};
}

// --- Sequences to key codes ------------------------------------------------------------

// The key of the sequence at the start of in (ESC [ or ESC O), with extra modifiers. A
// terminal sends mouse reports only while mouse reporting is on, so they are told apart
// whatever the terminal.
key_decoded decode_sequence(std::string_view in, bool timed_out, key_dialect dialect,
                            int extra_mods) {
    if (in[1] == '[' && in.size() >= 3 && in[2] == '<') return decode_sgr_mouse(in, timed_out);
    if (in[1] == '[' && in.size() >= 3 && in[2] == 'M') return decode_x10_mouse(in, timed_out);
    sequence s = in[1] == '[' ? parse_csi(in) : parse_ss3(in, dialect);
    if (s.incomplete) {
        if (!timed_out) return {0, 0};
        if (in.size() == 2) return {2, alt_char_key(static_cast<uint8_t>(in[1]))};
        return {in.size(), 0};
    }
    return {s.used, ext_code(s.key, s.mods | extra_mods)};
}

// Input starting with ESC: Esc, Alt with a character, a sequence, or Alt with a sequence.
key_decoded decode_escape(std::string_view in, bool timed_out, key_dialect dialect) {
    if (in.size() == 1) return timed_out ? key_decoded{1, key_esc} : key_decoded{0, 0};
    auto next = static_cast<uint8_t>(in[1]);
    if (next == '[' || next == 'O') return decode_sequence(in, timed_out, dialect, 0);
    if (next >= 0x80) return {1, key_esc}; // the character that follows stands on its own
    if (next != esc) return {2, alt_char_key(next)};
    // ESC ESC: Alt with a sequence, or else Esc typed twice.
    if (in.size() == 2) return timed_out ? key_decoded{1, key_esc} : key_decoded{0, 0};
    if (in[2] != '[' && in[2] != 'O') return {1, key_esc};
    key_decoded inner = decode_sequence(in.substr(1), timed_out, dialect, mod_alt);
    return inner.used ? key_decoded{inner.used + 1, inner.code} : inner;
}

} // namespace

key_decoded key_decode(std::string_view in, bool timed_out, key_dialect dialect) {
    if (in.empty()) return {0, 0};
    auto first = static_cast<uint8_t>(in[0]);
    if (first == esc) return decode_escape(in, timed_out, dialect);
    if (first < 0x80) return {1, char_key(first)};
    return decode_utf8(in, timed_out);
}

bool key_sequence_begun(std::string_view in) {
    if (in.size() >= 2 && in[0] == esc && in[1] == esc) in.remove_prefix(1);
    return in.size() >= 2 && in[0] == esc && (in[1] == '[' || in[1] == 'O');
}

size_t key_decode_all(std::string_view in, bool timed_out, std::vector<uint16_t>& keys,
                      key_dialect dialect) {
    size_t done = 0;
    while (done < in.size()) {
        key_decoded k = key_decode(in.substr(done), timed_out, dialect);
        if (k.used == 0) break;
        if (k.code) keys.push_back(k.code);
        done += k.used;
    }
    return done;
}
