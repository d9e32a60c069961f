// Key codes as the keyboard layer delivers them: scan code high, character low.
#pragma once

#include <cstdint>

constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_shift_tab = 0x0F00;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_ctrl_t = 0x1414;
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
