// The manual page's KEYS section against the program's own key tables: every key the
// manual names is one the program acts on in that place, and every key the program acts
// on is named there. The keys are read from the tag lines of the section's lists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "display/display.h"
#include "output/output.h"
#include "program/options.h"
#include "support/keys.h"

namespace {

const std::string manual_path = std::string(ORVO_SOURCE_DIR) + "/doc/orvo.1";

// The arguments of a request line: blank-separated words, double quotes around a word
// that holds blanks.
std::vector<std::string> request_args(const std::string& line) {
    std::vector<std::string> args;
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? end : end - i - 1);
            i = end == std::string::npos ? end : end + 1;
        } else {
            size_t end = line.find(' ', i);
            word = line.substr(i, end == std::string::npos ? end : end - i);
            i = end;
        }
        args.push_back(word);
    }
    return args;
}

// A key name as printed: the escapes for backslash and minus replaced.
std::string unescaped(std::string s) {
    static const std::pair<std::string, std::string> escapes[] = {
        {"\\e", "\\"}, {"\\-", "-"}, {"\\(aq", "'"}};
    for (const auto& [from, to] : escapes)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    return s;
}

// The key names of one tag line: the whole text of .B, or the bold words of .BR, whose
// roman words in between are the separators.
std::vector<std::string> tag_names(const std::string& line) {
    std::vector<std::string> args = request_args(line);
    std::vector<std::string> names;
    if (line.starts_with(".B ")) {
        std::string all;
        for (const std::string& a : args) all += (all.empty() ? "" : " ") + a;
        names.push_back(unescaped(all));
    } else if (line.starts_with(".BR ")) {
        for (size_t k = 0; k < args.size(); k += 2) names.push_back(unescaped(args[k]));
    }
    return names;
}

// The key names of each subsection of KEYS, from the line after every .TP.
std::map<std::string, std::vector<std::string>> manual_keys() {
    std::ifstream in(manual_path);
    std::map<std::string, std::vector<std::string>> keys;
    std::string line, section, subsection;
    bool tag_next = false;
    while (std::getline(in, line)) {
        if (line.starts_with(".SH ")) {
            section = line.substr(4);
            subsection.clear();
        } else if (line.starts_with(".SS ")) {
            subsection = line.substr(4);
            if (section == "KEYS") keys[subsection];
        } else if (tag_next && section == "KEYS" && !subsection.empty()) {
            std::vector<std::string> names = tag_names(line);
            EXPECT_FALSE(names.empty()) << "a tag that names no key: " << line;
            for (const std::string& n : names) keys[subsection].push_back(n);
        }
        tag_next = line == ".TP";
    }
    return keys;
}

// The key code of a name as the manual writes it; 0 for a name it does not know.
uint16_t key_code(const std::string& name) {
    static const std::map<std::string, uint16_t> named = {
        {"Esc", key_esc},
        {"Space", key_space},
        {"Enter", key_enter},
        {"Backspace", key_backspace},
        {"Ins", key_ins},
        {"Del", key_del},
        {"Home", key_home},
        {"End", key_end},
        {"PgUp", key_pgup},
        {"PgDn", key_pgdn},
        {"Up", key_up},
        {"Down", key_down},
        {"Left", key_left},
        {"Right", key_right},
        {"Ctrl-Left", key_ctrl_left},
        {"Ctrl-Right", key_ctrl_right},
        {"Ctrl-End", key_ctrl_end},
        {"Grey +", key_grey_plus},
        {"Grey -", key_grey_minus},
        {"F1", key_f1},
        {"F2", key_f2},
        {"F3", key_f3},
        {"F4", key_f4},
        {"F5", key_f5},
        {"F6", key_f6},
        {"F7", key_f7},
        {"F8", key_f8},
        {"F9", key_f9},
        {"F10", key_f10},
    };
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() == 1) return char_key(name[0]);
    // Ctrl and Alt with a letter, as the terminal sends them.
    if (name.size() == 6 && name.starts_with("Ctrl-") && std::isalpha(name[5]))
        return char_key(static_cast<char>(std::toupper(name[5]) & 0x1F));
    if (name.size() == 5 && name.starts_with("Alt-") && std::isalpha(name[4])) {
        std::string bytes = {'\x1b', static_cast<char>(std::tolower(name[4]))};
        return key_decode(bytes, true).code;
    }
    return 0;
}

std::string hex(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

// The codes of a subsection's key names; every name must be known and named once.
std::set<uint16_t> manual_codes(const std::vector<std::string>& names) {
    std::set<uint16_t> codes;
    for (const std::string& name : names) {
        uint16_t code = key_code(name);
        EXPECT_NE(code, 0) << "the manual names a key that is not known: " << name;
        EXPECT_TRUE(codes.insert(code).second) << name << " is listed twice";
    }
    return codes;
}

// Fails for each code that one side has and the other has not.
void expect_same_keys(const std::set<uint16_t>& manual, const std::set<uint16_t>& program,
                      const std::string& where) {
    for (uint16_t code : program)
        EXPECT_TRUE(manual.count(code))
            << where << ": key " << hex(code) << " is not in the manual";
    for (uint16_t code : manual)
        EXPECT_TRUE(program.count(code))
            << where << ": the manual lists key " << hex(code) << ", which does nothing there";
}

TEST(manual_keys, lists_the_four_key_places) {
    std::set<std::string> places;
    for (const auto& [name, keys] : manual_keys()) {
        places.insert(name);
        EXPECT_FALSE(keys.empty()) << name << " lists no keys";
    }
    EXPECT_EQ(places, (std::set<std::string>{"Viewing", "With \\-\\-less\\-keys", "Marking",
                                             "Where marked lines go", "Editing a prompt"}));
}

TEST(manual_keys, viewing_keys_are_the_command_table) {
    std::set<uint16_t> table;
    for (size_t i = 0; i < command_table_size; ++i) table.insert(command_table[i].code);
    expect_same_keys(manual_codes(manual_keys()["Viewing"]), table, "command loop");
}

// The keys of less: each name of one key is a row of the table laid over the viewing keys,
// and each ":x" a row of the keys read after ':', whose own row is not named.
TEST(manual_keys, less_keys_are_the_less_key_table) {
    std::map<std::string, std::vector<std::string>> keys = manual_keys();
    std::vector<std::string> single, after_colon;
    for (const std::string& name : keys["With \\-\\-less\\-keys"])
        (name.size() == 2 && name[0] == ':' ? after_colon : single).push_back(name);
    std::set<uint16_t> table, colon_table;
    for (size_t i = 0; i < less_key_table_size; ++i)
        if (less_key_table[i].code != key_colon) table.insert(less_key_table[i].code);
    for (size_t i = 0; i < colon_key_table_size; ++i) colon_table.insert(colon_key_table[i].code);
    expect_same_keys(manual_codes(single), table, "--less-keys");
    std::vector<std::string> letters;
    for (const std::string& name : after_colon) letters.push_back(name.substr(1));
    expect_same_keys(manual_codes(letters), colon_table, "after ':'");
}

TEST(manual_keys, marking_keys_are_mark_modes_keys) {
    std::set<uint16_t> table;
    for (size_t i = 0; i < mark_keys_size; ++i) table.insert(mark_keys[i].code);
    expect_same_keys(manual_codes(manual_keys()["Marking"]), table, "mark mode");
}

TEST(manual_keys, editing_keys_are_the_input_fields_keys) {
    std::set<uint16_t> table;
    for (size_t i = 0; i < field_keys_size; ++i) table.insert(field_keys[i].code);
    expect_same_keys(manual_codes(manual_keys()["Editing a prompt"]), table, "input field");
}

// The output prompt reads characters and takes either case of each choice's letter.
TEST(manual_keys, output_choices_are_listed_in_both_cases) {
    std::map<std::string, std::vector<std::string>> keys = manual_keys();
    std::set<std::string> listed;
    for (const std::string& name : keys["Where marked lines go"]) {
        EXPECT_EQ(name.size(), 1u) << "the prompt reads letters, not " << name;
        listed.insert(name);
    }
    std::set<std::string> choices;
    for (size_t i = 0; i < output_choices_size; ++i) {
        char letter = output_choices[i].letter;
        choices.insert(std::string(1, letter));
        choices.insert(std::string(1, static_cast<char>(std::tolower(letter))));
    }
    EXPECT_EQ(listed, choices);
}

// The manual's title line names the version --version prints ("orvo 1.15c").
TEST(manual_version, is_the_programs_own) {
    std::ifstream in(manual_path);
    std::string title;
    std::getline(in, title);
    std::string version = version_text().substr(5); // after "orvo "
    version.pop_back();                             // the line end
    EXPECT_NE(title.find("\"Orvo " + version + "\""), std::string::npos) << title;
}

} // namespace
