// What the mark, prompt and printing tests share: a key script builder, the colours of
// the viewing area, and a fixture that runs in the temporary directory with PATH holding
// only a private bin directory, where a stand-in print spooler can be put.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

constexpr uint16_t key_M = 0x324D;
constexpr uint16_t key_m = 0x326D;
constexpr uint16_t key_U = 0x1655;
constexpr uint16_t key_u = 0x1675;
constexpr uint16_t key_F = 0x2146;
constexpr uint16_t key_f = 0x2166;
constexpr uint16_t key_S = 0x1F53;
constexpr uint16_t key_N = 0x314E;
constexpr uint16_t key_P = 0x1950;
constexpr uint16_t key_p = 0x1970;
constexpr uint16_t key_W = 0x1157;
constexpr uint16_t key_x = 0x2D78;

constexpr uint8_t text_attr = 0x1E;   // yellow on blue
constexpr uint8_t marked_attr = 0x70; // black on light grey
constexpr uint8_t alert_attr = 0x40;  // black on red

// The US-layout scan code of a letter, digit or blank, with the character.
inline uint16_t char_key(char c) {
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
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
    keys& press(uint16_t code, int times = 1) {
        for (int i = 0; i < times; ++i) list.push_back({code});
        return *this;
    }
    // A key typed while a long read runs, seen after `polls` empty looks.
    keys& during_read(uint16_t code, int polls) {
        list.push_back({code, polls});
        return *this;
    }
    keys& type(const std::string& text) {
        for (char c : text) press(char_key(c));
        return *this;
    }
    // Ends marking with M and sends the run to the file `name` through F)ile.
    keys& to_file(const std::string& name) {
        return press(key_M).press(key_F).type(name).press(key_enter);
    }
};

// True when every cell of the viewing-area row has the attribute.
inline bool row_has_attr(int row, uint8_t attr) {
    for (int col = 1; col <= con_cols; ++col)
        if (screen_attr(col, row) != attr) return false;
    return true;
}

class output_test : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        char* cwd = getcwd(nullptr, 0);
        saved_cwd = cwd;
        std::free(cwd);
        bin = dir.path + "/bin";
        mkdir(bin.c_str(), 0755);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        setenv("PATH", bin.c_str(), 1);
    }

    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        [[maybe_unused]] int rc = chdir(saved_cwd.c_str());
        orvo_test::TearDown();
    }

    // Puts an executable script `name` (lp or lpr) on PATH with the given body.
    void spooler(const std::string& body, const std::string& name = "lp") const {
        std::string p = bin + "/" + name;
        std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
        chmod(p.c_str(), 0755);
    }
    // A spooler that stores what it is sent in the file "printed".
    void storing_spooler(const std::string& name = "lp") const {
        spooler("exec /bin/cat > '" + dir.path + "/printed'", name);
    }

    // The contents of a file of the temporary directory, or nothing when it is missing.
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(dir.path + "/" + name, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string bin;

  private:
    std::string saved_path, saved_cwd;
};
