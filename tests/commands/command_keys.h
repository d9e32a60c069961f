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
#include "support/keys.h"

namespace command_keys {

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
