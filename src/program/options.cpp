// Reading the command line's options, and the texts of --help and --version.
#include "program/options.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// One option: its letter after "-" (0 for none), its name after "--", the line --help
// shows for it, the switch it sets, and whether it is a mode that "--no-" turns off.
struct option_row {
    char letter;
    const char* name;
    const char* help;
    bool program_options::*flag;
    bool mode;
};

// clang-format off
const option_row option_table[] = {
    // letter  name       help                                          flag                        mode
    {'h',      "help",    "show this help and exit",                    &program_options::help,     false},
    {'V',      "version", "show the name and version and exit",         &program_options::version,  false},
    {'u',      "utf8",    "show UTF-8 text as its characters",          &program_options::utf8,     true},
    {'t',      "text",    "read every file as text, line by line",      &program_options::text,     true},
    {0,        "mouse",   "let the mouse wheel scroll the file",        &program_options::mouse,    true},
    {0,        "vga",     "the exact VGA colours in 24-bit terminals",  &program_options::vga,      true},
    {0,        "raw",     "show a compressed file's own bytes",         &program_options::raw,      true},
    {'F',      "quit-if-one-screen", "print an input that fits one page, and exit",
                                      &program_options::one_screen, true},
    {0,        "alt-screen", "view on the alternate screen, give the shell's back",
                                      &program_options::alt_screen, true},
    {0,        "follow",  "follow the end as it grows, as Ctrl-F does", &program_options::follow,   true},
    {0,        "no-limit", "number lines past 65000: files of any size", &program_options::no_limit, false},
    {0,        "less-keys", "take the keys of less too: space, b, j, k, g, G, /, n, q",
                                      &program_options::less_keys, true},
    {0,        "regex",   "search texts are Perl-compatible regular expressions", &program_options::regex, true},
};
// The off form of --no-limit, which "--no-no-limit" would spell badly.
constexpr const char* limit_name = "limit";
// clang-format on

const option_row* by_letter(char letter) {
    for (const option_row& row : option_table)
        if (row.letter != 0 && row.letter == letter) return &row;
    return nullptr;
}

const option_row* by_name(const std::string& name) {
    for (const option_row& row : option_table)
        if (name == row.name) return &row;
    return nullptr;
}

// "+N": the line to open the first file at, 1 to 4294967295 (a larger number counts as
// that, and without --no-limit anything above 65535 as 65535, as at the Alt-L prompt). False when
// arg is not a plus followed by digits only.
bool parse_start_line(const std::string& arg, line_no& line) {
    if (arg.size() < 2) return false;
    uint64_t value = 0;
    for (size_t i = 1; i < arg.size(); ++i) {
        if (arg[i] < '0' || arg[i] > '9') return false;
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(arg[i] - '0'), UINT32_MAX);
    }
    line = static_cast<line_no>(value);
    return true;
}

// Sets the switch of row; notes that -u or --no-utf8 was given, which spooled input then
// follows rather than the locale.
void set_flag(program_options& options, const option_row& row, bool on) {
    options.*row.flag = on;
    if (row.flag == &program_options::utf8) options.utf8_chosen = true;
}

// Takes one option argument; false when it is not an option the program has.
bool take_option(const std::string& arg, program_options& options) {
    if (arg[0] == '+') return parse_start_line(arg, options.start_line);
    if (arg.rfind("--", 0) == 0) {
        std::string name = arg.substr(2);
        if (name == limit_name) {
            options.no_limit = false;
            return true;
        }
        bool on = name.rfind("no-", 0) != 0 || name == "no-limit";
        const option_row* row = by_name(on ? name : name.substr(3));
        if (!row || (!on && !row->mode)) return false;
        set_flag(options, *row, on);
        return true;
    }
    // One or more letters: "-h", "-hV".
    for (size_t i = 1; i < arg.size(); ++i) {
        const option_row* row = by_letter(arg[i]);
        if (!row) return false;
        set_flag(options, *row, true);
    }
    return true;
}

bool looks_like_option(const std::string& arg) {
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '+');
}

} // namespace

program_options parse_options(const std::vector<std::string>& args,
                              const std::vector<std::string>& defaults) {
    program_options options;
    for (const std::string& word : defaults) { // options only; the command line comes after
        bool taken = looks_like_option(word) && take_option(word, options);
        if (!taken && options.wrong.empty()) {
            options.wrong = word;
            options.wrong_in_defaults = true;
        }
    }
    size_t i = 0;
    for (; i < args.size() && looks_like_option(args[i]); ++i) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        if (!take_option(args[i], options) && options.wrong.empty()) options.wrong = args[i];
    }
    options.files.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // Where line numbers keep to 16 bits, +N above 65535 counts as 65535.
    if (!options.no_limit) options.start_line = std::min<line_no>(options.start_line, 65535);
    return options;
}

std::string help_text(const std::string& name) {
    std::string text = "Usage: " + name + " [OPTION]... [FILE]...\n" +
                       "View each FILE in turn, full screen. A FILE holding '*' is a pattern:\n"
                       "every regular file it matches is viewed, in name order. A FILE of -\n"
                       "is standard input; pipes and gzip, xz, bzip2 and zstd files are read\n"
                       "as they arrive. With no FILE, standard input when it is a pipe or a\n"
                       "file; else the usage text and a wide listing of the current directory.\n"
                       "\n"
                       "  +N             open the first file at line N, as Alt-L N does\n";
    for (const option_row& row : option_table) {
        std::string left = row.letter ? std::string("  -") + row.letter + ", --" + row.name
                                      : std::string("      --") + row.name;
        // A name too long for the column has its help on the line below.
        std::string gap =
            left.size() < 17 ? std::string(17 - left.size(), ' ') : "\n" + std::string(17, ' ');
        text += left + gap + row.help + "\n";
    }
    text += "  --             end of the options: every argument after it is a FILE\n"
            "Each mode has a --no- form too (--no-utf8); --limit turns --no-limit off.\n"
            "The environment variable ORVO holds options read before the command line,\n"
            "which wins: for today's files, export ORVO='--utf8 --text'.\n"
            "In a UTF-8 locale, piped and compressed input is shown as --utf8 shows it\n"
            "unless --no-utf8 is given.\n"
            "\n"
            "When standard output is not a terminal, the files are copied to it unchanged.\n"
            "Exit status: 0 when every file was viewed, 1 when one could not be, 2 for a\n"
            "wrong option or when there is no terminal to view on.\n";
    return text;
}

std::string version_text() {
    return std::string("orvo ") + ORVO_VERSION + "\n";
}
