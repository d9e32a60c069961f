// Key scripts for the in-process tests: the code a typed character gives, and scripts
// built step by step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_decode.h"
#include "console/keys.h"

constexpr uint16_t key_F = 0x2146;
constexpr uint16_t key_f = 0x2166;
constexpr uint16_t key_M = 0x324D;
constexpr uint16_t key_m = 0x326D;
constexpr uint16_t key_N = 0x314E;
constexpr uint16_t key_P = 0x1950;
constexpr uint16_t key_p = 0x1970;
constexpr uint16_t key_Q = 0x1051;
constexpr uint16_t key_q = 0x1071;
constexpr uint16_t key_S = 0x1F53;
constexpr uint16_t key_s = 0x1F73;
constexpr uint16_t key_U = 0x1655;
constexpr uint16_t key_u = 0x1675;
constexpr uint16_t key_W = 0x1157;
constexpr uint16_t key_w = 0x1177;
constexpr uint16_t key_X = 0x2D58;
constexpr uint16_t key_x = 0x2D78;
constexpr uint16_t key_a = 0x1E61;
constexpr uint16_t key_backslash = 0x2B5C;
constexpr uint16_t key_slash = 0x352F;

// The key code a typed ASCII character gives, as the terminal's key decoder makes it.
inline uint16_t char_key(char c) {
    return key_decode(std::string_view(&c, 1), true).code;
}

// A key script built step by step.
struct keys {
    std::vector<script_key> list;
    keys& press(uint16_t code) {
        list.push_back({code});
        return *this;
    }
    keys& times(int n, uint16_t code) {
        for (int i = 0; i < n; ++i) press(code);
        return *this;
    }
    // A key typed while a long read runs, seen after `polls` empty looks.
    keys& during_read(uint16_t code, int polls) {
        list.push_back({code, polls});
        return *this;
    }
    // A key typed once the program has done the work it does while the user is idle.
    keys& after_idle(uint16_t code) {
        list.push_back({code, ::after_idle});
        return *this;
    }
    keys& type(const std::string& text) {
        for (char c : text) press(char_key(c));
        return *this;
    }
    // Alt-L, an answer typed at its prompt and Enter.
    keys& go_to(const std::string& answer) {
        return press(key_alt_l).type(answer).press(key_enter);
    }
    keys& go_to(int line) { return go_to(std::to_string(line)); }
    // A search command, the text typed at its prompt and Enter.
    keys& find(uint16_t command, const std::string& text) {
        return press(command).type(text).press(key_enter);
    }
    // Ends marking with M and sends the run to the file `name` through F)ile.
    keys& to_file(const std::string& name) {
        return press(key_M).press(key_F).type(name).press(key_enter);
    }
};
