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
#include "support/script_keyboard.h"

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
    // A key typed while the program waits for an output, or the program it went to.
    keys& at_output_wait(uint16_t code) {
        list.push_back({code, ::at_output_wait});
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
