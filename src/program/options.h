// The command line: options in the GNU manner before the files, then the files.
//
//   orvo [OPTION]... [FILE]...
//   -h, --help, -V, --version, -u, --utf8, -t, --text, --mouse, --vga, --raw,
//   -F, --quit-if-one-screen, --alt-screen, --follow, --less-keys, --regex (and the --no-
//   form of each mode),
//   +N (open the first file at line N), -- (the files follow);
//   the variable ORVO holds default options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/line_index.h"

// What the command line asks for.
struct program_options {
    bool help = false;              // -h, --help
    bool version = false;           // -V, --version
    bool utf8 = false;              // -u, --utf8: UTF-8 text shown as its characters
    bool utf8_chosen = false;       // -u, --utf8 or --no-utf8 given, here or in ORVO
    bool text = false;              // -t, --text: every file read by the text rule
    bool mouse = false;             // --mouse: the wheel scrolls
    bool vga = false;               // --vga: the VGA palette where the terminal has 24-bit
    bool raw = false;               // --raw: compressed files as their own bytes
    bool one_screen = false;        // -F, --quit-if-one-screen: a short input printed
    bool alt_screen = false;        // --alt-screen: viewed on the alternate screen
    bool follow = false;            // --follow: each file opens following its end
    bool no_limit = false;          // --no-limit: lines numbered past 65000 (off: --limit)
    bool less_keys = false;         // --less-keys: the keys of less as well
    bool regex = false;             // --regex: search texts are regular expressions
    line_no start_line = 0;         // +N: the first file opens at line N; 0 when not given
    std::vector<std::string> files; // the file arguments, patterns among them, as given
    std::string wrong;              // the first option that is not one, as typed
    bool wrong_in_defaults = false; // and it was in ORVO
};

// Reads the arguments after the program's name, after the default options (the words of
// the variable ORVO), which the command line overrides: "--no-utf8" there turns off a
// "--utf8" of ORVO. Options are taken up to the first argument that is not one (a lone
// "-" is a file), or up to "--"; every argument after that is a file.
program_options parse_options(const std::vector<std::string>& args,
                              const std::vector<std::string>& defaults = {});

// The text of --help, with the program's name in it.
std::string help_text(const std::string& name);
// The text of --version.
std::string version_text();
