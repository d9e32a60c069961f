// Key codes as the keyboard layer delivers them: scan code high, character low.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/tunables.h"

constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_shift_tab = 0x0F00;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_ctrl_t = 0x1414;
constexpr uint16_t key_ctrl_l = 0x260C;
constexpr uint16_t key_ctrl_f = 0x2106;
constexpr uint16_t key_ctrl_c = 0x2E03;
constexpr uint16_t key_alt_d = 0x2000;
constexpr uint16_t key_alt_e = 0x1200;
constexpr uint16_t key_alt_l = 0x2600;
constexpr uint16_t key_alt_r = 0x1300;
constexpr uint16_t key_f1 = 0x3B00;
constexpr uint16_t key_f2 = 0x3C00;
constexpr uint16_t key_f3 = 0x3D00;
constexpr uint16_t key_f4 = 0x3E00;
constexpr uint16_t key_f5 = 0x3F00;
constexpr uint16_t key_f6 = 0x4000;
constexpr uint16_t key_f7 = 0x4100;
constexpr uint16_t key_f8 = 0x4200;
constexpr uint16_t key_f9 = 0x4300;
constexpr uint16_t key_f10 = 0x4400;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_pgup = 0x4900;
constexpr uint16_t key_grey_minus = 0x4A2D;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_grey_plus = 0x4E2B;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_pgdn = 0x5100;
constexpr uint16_t key_ins = 0x5200;
constexpr uint16_t key_del = 0x5300;
constexpr uint16_t key_ctrl_left = 0x7300;
constexpr uint16_t key_ctrl_right = 0x7400;
constexpr uint16_t key_ctrl_end = 0x7500;

// Control keys that only --less-keys gives a meaning, as the terminal's bytes decode.
constexpr uint16_t key_ctrl_b = 0x3002;
constexpr uint16_t key_ctrl_d = 0x2004;
constexpr uint16_t key_ctrl_e = 0x1205;
constexpr uint16_t key_ctrl_g = 0x2207;
constexpr uint16_t key_ctrl_n = 0x310E;
constexpr uint16_t key_ctrl_p = 0x1910;
constexpr uint16_t key_ctrl_u = 0x1615;
constexpr uint16_t key_ctrl_v = 0x2F16;
constexpr uint16_t key_ctrl_y = 0x1519;

// Letters and signs the viewer's tables name, as typed on their own.
constexpr uint16_t key_a = 0x1E61;
constexpr uint16_t key_b = 0x3062;
constexpr uint16_t key_d = 0x2064;
constexpr uint16_t key_e = 0x1265;
constexpr uint16_t key_F = 0x2146;
constexpr uint16_t key_f = 0x2166;
constexpr uint16_t key_G = 0x2247;
constexpr uint16_t key_g = 0x2267;
constexpr uint16_t key_h = 0x2368;
constexpr uint16_t key_j = 0x246A;
constexpr uint16_t key_k = 0x256B;
constexpr uint16_t key_M = 0x324D;
constexpr uint16_t key_m = 0x326D;
constexpr uint16_t key_N = 0x314E;
constexpr uint16_t key_n = 0x316E;
constexpr uint16_t key_P = 0x1950;
constexpr uint16_t key_p = 0x1970;
constexpr uint16_t key_Q = 0x1051;
constexpr uint16_t key_q = 0x1071;
constexpr uint16_t key_r = 0x1372;
constexpr uint16_t key_S = 0x1F53;
constexpr uint16_t key_s = 0x1F73;
constexpr uint16_t key_U = 0x1655;
constexpr uint16_t key_u = 0x1675;
constexpr uint16_t key_v = 0x2F76;
constexpr uint16_t key_y = 0x1579;
constexpr uint16_t key_W = 0x1157;
constexpr uint16_t key_w = 0x1177;
constexpr uint16_t key_X = 0x2D58;
constexpr uint16_t key_x = 0x2D78;
constexpr uint16_t key_backslash = 0x2B5C;
constexpr uint16_t key_slash = 0x352F;
constexpr uint16_t key_question = 0x353F;
constexpr uint16_t key_space = 0x3920;
constexpr uint16_t key_colon = 0x273A;
constexpr uint16_t key_equals = 0x0D3D;
constexpr uint16_t key_less = 0x333C;
constexpr uint16_t key_greater = 0x343E;
// The main-row + and -, as typed: the viewer takes them for the keypad's Grey keys.
constexpr uint16_t key_plus = 0x0D2B;
constexpr uint16_t key_minus = 0x0C2D;

// The keys that close the file or end the program from the page, as the command loop's
// table has them: while the terminal is too small to show the page, no other key acts.
constexpr uint16_t quit_keys[] = {key_esc, key_Q, key_q, key_X, key_x, key_f10};
constexpr bool is_quit_key(uint16_t code) {
    for (uint16_t quit : quit_keys)
        if (quit == code) return true;
    return false;
}

// The mouse wheel turned up or down, as the terminal reports it while mouse reporting is
// on. No key of the keyboard has these codes; they carry no character, and the scan byte
// key_char gives after its 0 is no letter, so a reader of characters takes no choice by it.
constexpr uint16_t key_wheel_up = 0xF100;
constexpr uint16_t key_wheel_down = 0xF200;

// A key as presses of a key the tables know: a step of the wheel is wheel_lines presses
// of Up or Down, any other key one press of itself.
struct key_presses {
    uint16_t code;
    int times;
};
constexpr key_presses presses_of(uint16_t code) {
    if (code == key_wheel_up) return {key_up, wheel_lines};
    if (code == key_wheel_down) return {key_down, wheel_lines};
    return {code, 1};
}

// The row of a key table whose code is `code`, or nullptr: every table of keys is an
// array of rows with a 16-bit `code` field, matched on all 16 bits.
template <typename Row, size_t n>
const Row* find_key_row(const Row (&table)[n], uint16_t code) {
    for (const Row& row : table)
        if (row.code == code) return &row;
    return nullptr;
}
