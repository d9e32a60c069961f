#include "support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/frame.h"

void reset_all() {
    reset_viewer_state();
    con_reset();
    key_script({});
}

temp_dir::temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string temp_dir::file(const std::string& name, const std::string& content) const {
    std::string p = path + "/" + name;
    std::ofstream out(p, std::ios::binary);
    out << content;
    return p;
}

std::string numbered_lines(int n, const std::string& eol) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + eol;
    return s;
}

int run_orvo(const std::vector<std::string>& args, const std::vector<script_key>& keys) {
    key_script(keys);
    std::vector<std::string> words{"orvo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
        return orvo_main(static_cast<int>(words.size()), argv.data());
    } catch (const program_end& end) {
        return end.status;
    }
}

std::string screen_text(int col, int row, int len) {
    std::string s;
    for (int x = col; x < col + len && x <= con_cols; ++x)
        s += static_cast<char>(con.cells[row - 1][x - 1].ch);
    return s;
}

std::string screen_row(int row) {
    return screen_text(1, row, con_cols);
}

std::string screen_line(int row) {
    std::string s = screen_row(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

uint8_t screen_attr(int col, int row) {
    return con.cells[row - 1][col - 1].attr;
}
