// The scripted keyboard that the tests and the fuzzers drive the program with: a backend
// that hands out key codes from a list. Every key is typed while the program waits for
// one, unless the script marks it as typed during the next long read; when the script
// runs out, the program ends with status_script_end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Status with which a test run ends when its key script has run out.
constexpr int status_script_end = -100;

// One key of a test script. With polls -1 the key is typed while the program waits for
// a key; with polls n >= 0 it is typed during a long read and key_waiting first sees it
// after n calls that answered no; with after_idle it is typed while the program waits,
// once the program has done the work it does while the user is idle. A wait for spooled
// input with no key left in the script ends the program as a wait for a key does.
constexpr int after_idle = -2;
// With at_input_wait the key is typed while a long read waits for spooled input that has
// not arrived yet (or, as any key, when the program waits for one first).
constexpr int at_input_wait = -3;
// With at_output_wait the key is typed while the program waits for an output that takes no
// more, or for the program it went to to end (or, as any key, when the program waits for
// one first). Such a wait with no key of this kind next waits as long as it takes.
constexpr int at_output_wait = -4;
struct script_key {
    uint16_t code;
    int polls = -1;
};
// Attaches the scripted keyboard with these keys.
void key_script(const std::vector<script_key>& keys);
// Keys of the script not yet taken.
size_t key_script_left();
// Calls before_key (nullptr: nothing) each time the scripted keyboard hands out a key,
// so that a test can look at the program's state between any two keys. It stays set
// across key_script calls.
void key_script_watch(void (*before_key)());
// Calls before_command (nullptr: nothing) each time the command loop is about to read
// the next command key. It stays set across key_script calls.
void key_script_command_watch(void (*before_command)());
// Calls on_flush (nullptr: nothing) each time the program shows the grid on the terminal,
// so that a test can see what the user sees at that moment. It stays set across
// key_script calls.
void key_script_flush_watch(void (*on_flush)());
