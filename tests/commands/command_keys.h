// What the command tests share: key codes of the letter keys, key scripts built step by
// step, and reading the line numbers and counters off the screen.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/harness.h"

namespace command_keys {

constexpr uint16_t key_Q = 0x1051;
constexpr uint16_t key_q = 0x1071;
constexpr uint16_t key_W = 0x1157;
constexpr uint16_t key_w = 0x1177;
constexpr uint16_t key_X = 0x2D58;
constexpr uint16_t key_x = 0x2D78;
constexpr uint16_t key_slash = 0x352F;

constexpr uint8_t text_attr = 0x1E;  // yellow on blue
constexpr uint8_t alert_attr = 0x40; // black on red
constexpr uint8_t ruler_attr = 0x70; // black on light grey

// The US-layout key code of a letter, digit, blank or minus sign.
inline uint16_t char_key(char c) {
    static const char* rows[] = {"1234567890-", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    uint8_t scan = c == ' ' ? 0x39 : 0;
    for (int r = 0; r < 4; ++r)
        if (const char* at = std::strchr(rows[r], lower); at && lower)
            scan = static_cast<uint8_t>(first_scan[r] + (at - rows[r]));
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}

// A key script built step by step.
struct keys {
    std::vector<script_key> list;
    keys& press(uint16_t code, int polls = -1) {
        list.push_back({code, polls});
        return *this;
    }
    keys& times(int n, uint16_t code) {
        for (int i = 0; i < n; ++i) press(code);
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
};

// The number in "line N" on a row of the viewing area, 0 for any other row.
inline int shown_line(int row) {
    std::string s = screen_line(row);
    return s.rfind("line ", 0) == 0 ? std::atoi(s.c_str() + 5) : 0;
}

// The counters and the message field of status row 23, blanks trimmed.
inline std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}
inline std::string status_t() {
    return trimmed(screen_text(8, 23, 5));
}
inline std::string status_h() {
    return trimmed(screen_text(16, 23, 6));
}
inline std::string status_l() {
    return trimmed(screen_text(22, 23, 12));
}
inline std::string status_message() {
    return trimmed(screen_text(65, 23, 16));
}

// A copy of every cell of the screen.
struct grid {
    con_cell cells[con_rows][con_cols];
    bool operator==(const grid&) const = default;
};
inline grid screen_grid() {
    grid g;
    std::memcpy(g.cells, con.cells, sizeof g.cells);
    return g;
}

} // namespace command_keys
