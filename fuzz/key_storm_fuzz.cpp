// A key storm through the whole program, run in-process with the scripted keyboard on a
// fuzzed file. The input gives both:
//
//   byte 0      bit 0: view two files through a pattern instead of one file;
//               bits 1-7: 120 and above repeat the file's bytes 10000 times per step,
//               so that a few bytes make a file of more lines than the viewer counts
//   bytes 1-2   n, the length of the file's bytes (little endian, modulo what there is)
//   n bytes     the file's bytes
//   the rest    the keys, one byte each picked from the program's keys (mostly the
//               command keys, and what the prompts and the input fields take); a few byte
//               values take the next bytes as a raw key code, or as the number of polls
//               after which the next key is typed during a long read (63: the key is
//               typed once the program has done its idle work, counting lines ahead)
//
// The shell is /bin/false and PATH is empty, so no editor or print spooler is found; the
// program runs in a directory of its own, where the mark mode's F)ile prompt creates the
// files named by the storm's keys, and the viewed files lie in another one (both in a
// temporary directory removed at exit). The key
// codes never carry a '/', so no name typed can leave that directory.
//
// Checked before every key: the viewed files are unchanged (bytes and modification time)
// and the line buffers have their sizes. Checked before every command key: when a page
// was drawn since the last command, top_line = bottom_line - 20; the line index has its
// size (a sparse one no more blocks than it may); no line number is past the line limit
// (or, for the rows after it, 21 more). The modes come from a hash of the input:
// --utf8, --text, --no-limit (with an index of two blocks, so that it lets go of them
// often) and --regex. (--less-keys is left out: its F follows the end until a key, which
// a storm that has run out of keys never types.)
// Line index accesses are checked by the standard library's assertions and
// AddressSanitizer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "console/console.h"
#include "console/key_decode.h"
#include "console/keys.h"
#include "display/display.h"
#include "frame/state.h"
#include "program/program.h"
#include "support/script_keyboard.h"

namespace fs = std::filesystem;

// --- Counting the pages drawn --------------------------------------------------------

namespace {
long pages_drawn = 0;
void count_page() {
    ++pages_drawn;
}
} // namespace

namespace {

constexpr size_t max_file_size = 1 << 20;
constexpr size_t max_keys = 3000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key_storm: %s (top_line %lld, bottom_line %lld, last_line %lld)\n", what,
                 static_cast<long long>(vs.top_line), static_cast<long long>(vs.bottom_line),
                 static_cast<long long>(vs.last_line));
    std::abort();
}

// --- The keys ------------------------------------------------------------------------

// The code of an ASCII key typed alone.
uint16_t ascii(char c) {
    return key_decode(std::string_view(&c, 1), true).code;
}

struct weighted_key {
    uint16_t code;
    int weight;
};

// What the storm types, and how often, out of the weights' sum.
std::vector<weighted_key> storm_keys() {
    std::vector<weighted_key> keys = {
        // moving through the file
        {key_down, 14},
        {key_up, 10},
        {key_pgdn, 14},
        {key_pgup, 10},
        {key_home, 4},
        {key_end, 8},
        {key_left, 4},
        {key_right, 6},
        {key_ctrl_left, 2},
        {key_ctrl_right, 2},
        {key_ctrl_end, 4},
        {key_grey_plus, 3},
        {key_grey_minus, 3},
        // modes, help, searching, going to a line, marking, printing
        {ascii('W'), 4},
        {key_ctrl_t, 3},
        {key_alt_r, 3},
        {key_f1, 2},
        {ascii('S'), 3},
        {ascii('f'), 3},
        {ascii('\\'), 1},
        {key_f3, 5},
        {key_alt_l, 5},
        {ascii('M'), 6},
        {ascii('U'), 2},
        {ascii('P'), 2},
        {ascii('N'), 2},
        // the outside programs, and the keys that end a file or the program
        {key_alt_d, 1},
        {key_alt_e, 1},
        {key_f10, 1},
        {key_esc, 3},
        {ascii('q'), 1},
        {ascii('x'), 1},
        // typing into the input fields
        {key_enter, 12},
        {key_backspace, 2},
        {key_del, 2},
        {key_ins, 2},
        {key_tab, 1},
    };
    for (char c : std::string_view("aeilnx0125 .-F")) keys.push_back({ascii(c), 3});
    return keys;
}

// 256 entries: the key each input byte stands for; 0 marks the byte values with a meaning
// of their own (the last ones).
constexpr int raw_code_byte = 255;    // the next two bytes are a key code
constexpr int during_read_byte = 254; // the next byte is a poll count for the key after it

struct key_table {
    uint16_t code[256] = {};
    key_table() {
        std::vector<uint16_t> spread;
        for (const auto& k : storm_keys()) spread.insert(spread.end(), k.weight, k.code);
        for (size_t b = 0; b < during_read_byte; ++b)
            code[b] = spread[b * spread.size() / during_read_byte];
    }
};

// A raw code, without a '/' in its character byte: the typed output name stays a name
// in the program's directory.
uint16_t raw_code(uint8_t high, uint8_t low) {
    if (low == '/') low = '_';
    return static_cast<uint16_t>(high << 8 | low);
}

std::vector<script_key> make_keys(const uint8_t* data, size_t size) {
    static const key_table table;
    std::vector<script_key> keys;
    int polls = -1;
    for (size_t i = 0; i < size && keys.size() < max_keys; ++i) {
        if (data[i] == during_read_byte && i + 1 < size) {
            polls = data[++i] % 64;
            if (polls == 63) polls = after_idle;
            continue;
        }
        uint16_t code = table.code[data[i]];
        if (data[i] == raw_code_byte) {
            if (i + 2 >= size) break;
            code = raw_code(data[i + 1], data[i + 2]);
            i += 2;
        }
        keys.push_back({code, polls});
        polls = -1;
    }
    return keys;
}

// --- The files -----------------------------------------------------------------------

std::string work_dir;            // removed at exit
std::string view_dir;            // the viewed files
std::string run_dir;             // the program's current directory
std::vector<std::string> viewed; // paths of the viewed files
std::string viewed_bytes;
struct stat viewed_stat[2];

const timespec old_time[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01

void write_viewed(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create a viewed file");
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot write a viewed file");
        done += static_cast<size_t>(n);
    }
    // An old time stamp, so that any write would show in it, however soon.
    if (futimens(fd, old_time) != 0) fail("cannot set a time stamp");
    close(fd);
}

std::string read_whole(const std::string& path) {
    std::string out;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return out;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

void check_files_unchanged() {
    for (size_t i = 0; i < viewed.size(); ++i) {
        struct stat st {};
        if (stat(viewed[i].c_str(), &st) != 0) fail("a viewed file has gone");
        const struct stat& was = viewed_stat[i];
        if (st.st_size != was.st_size || st.st_mtim.tv_sec != was.st_mtim.tv_sec ||
            st.st_mtim.tv_nsec != was.st_mtim.tv_nsec || st.st_ino != was.st_ino)
            fail("a viewed file was changed (size or time stamp)");
    }
}

void check_bytes_unchanged() {
    for (const auto& path : viewed)
        if (read_whole(path) != viewed_bytes) fail("a viewed file's bytes changed");
}

// --- The checks between keys ---------------------------------------------------------

long pages_at_last_command = 0;
long storms = 0, keys_run = 0, commands_run = 0; // reported at exit

bool tracing = false;          // ORVO_STORM_TRACE set: every key and the state before it on stderr
std::vector<script_key> storm; // the keys of the storm running
size_t next_key = 0;           // the one the keyboard hands out next

void before_key() {
    ++keys_run;
    uint16_t code = next_key < storm.size() ? storm[next_key].code : 0;
    ++next_key;
    if (tracing)
        std::fprintf(stderr,
                     "key %04X  file_kind %d top %lld bottom %lld last %lld end_scroll %lld\n",
                     code, vs.file_kind, static_cast<long long>(vs.top_line),
                     static_cast<long long>(vs.bottom_line), static_cast<long long>(vs.last_line),
                     static_cast<long long>(vs.end_scroll));
    check_files_unchanged();
    if (viewed_bytes.size() <= 65536) check_bytes_unchanged();
    if (vs.file_kind == 3) return;
    if (vs.line_buf.size() != (vs.utf8_on == mode_on ? utf8_line_buf_size : line_buf_size) ||
        vs.show_buf.size() != show_buf_size)
        fail("line buffers of the wrong size while a file is open");
}

void before_command() {
    ++commands_run;
    if (tracing) std::fprintf(stderr, "(the command loop reads the next key)\n");
    if (!vs.line_index.sparse && vs.line_index.dense.size() != dense_entries)
        fail("line index of the wrong size");
    if (vs.line_index.sparse && vs.line_index.blocks.size() > vs.line_index.blocks_most)
        fail("the sparse line index holds more blocks than it may");
    // No line number goes past the line limit; the rows of a page drawn past the end
    // number at most 21 more.
    if (vs.last_line > line_limit()) fail("last_line past the line limit");
    if (vs.bottom_line > line_limit() + 21) fail("bottom_line past the rows after the limit");
    if (vs.top_line < 1 || vs.top_line > line_limit() + 1) fail("top_line out of range");
    if (pages_drawn != pages_at_last_command && vs.top_line != as_line(vs.bottom_line - 20))
        fail("top_line is not bottom_line - 20 after a page was drawn");
    pages_at_last_command = pages_drawn;
}

// --- One storm -----------------------------------------------------------------------

void clear_run_dir() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run_dir, ec)) fs::remove_all(entry.path(), ec);
}

int run_program(const std::string& arg, const std::vector<std::string>& modes,
                const std::vector<script_key>& keys) {
    reset_viewer_state();
    con_reset();
    key_script(keys);
    std::vector<std::string> words{"orvo"};
    words.insert(words.end(), modes.begin(), modes.end());
    words.push_back(arg);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
        return orvo_main(static_cast<int>(words.size()), argv.data());
    } catch (const program_end& end) {
        return end.status;
    }
}

void at_exit() {
    std::error_code ec;
    fs::remove_all(work_dir, ec);
    std::fprintf(stderr, "key_storm: %ld storms, %ld keys, %ld of them command keys\n", storms,
                 keys_run, commands_run);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (fs::temp_directory_path() / "orvo-storm-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) fail("cannot make a work directory");
    work_dir = tmpl;
    view_dir = work_dir + "/view";
    run_dir = work_dir + "/run";
    fs::create_directory(view_dir);
    fs::create_directory(run_dir);
    std::atexit(at_exit);
    // No outside program but a shell that ends at once.
    setenv("PATH", "", 1);
    setenv("SHELL", "/bin/false", 1);
    unsetenv("COMSPEC");
    tracing = std::getenv("ORVO_STORM_TRACE") != nullptr;
    key_script_watch(before_key);
    key_script_command_watch(before_command);
    page_drawn_watch = count_page;
    return 0;
}

// The options a storm runs with, from a hash of its input, so that an input always runs
// alike: none, --utf8, --text or both.
std::vector<std::string> modes_of(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    std::vector<std::string> modes;
    if (h & 1) modes.push_back("--utf8");
    if (h & 2) modes.push_back("--text");
    if (h & 4) modes.push_back("--no-limit");
    if (h & 8) modes.push_back("--regex");
    return modes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    bool two_files = data[0] & 1;
    int repeat_step = (data[0] >> 1) - 119;
    size_t n = static_cast<size_t>(data[1] | data[2] << 8) % (size - 2);
    std::string chunk(reinterpret_cast<const char*>(data + 3), n);
    size_t repeats = repeat_step > 0 ? 10000u * static_cast<unsigned>(repeat_step) : 1;
    if (!chunk.empty()) repeats = std::min(repeats, max_file_size / chunk.size());
    viewed_bytes.clear();
    for (size_t i = 0; i < repeats; ++i) viewed_bytes += chunk;
    storm = make_keys(data + 3 + n, size - 3 - n);
    next_key = 0;

    viewed = {view_dir + "/a.txt"};
    if (two_files) viewed.push_back(view_dir + "/b.txt");
    for (size_t i = 0; i < viewed.size(); ++i) {
        write_viewed(viewed[i], viewed_bytes);
        if (stat(viewed[i].c_str(), &viewed_stat[i]) != 0) fail("cannot stat a viewed file");
    }
    if (!two_files) std::remove((view_dir + "/b.txt").c_str());
    clear_run_dir();

    pages_drawn = pages_at_last_command = 0;
    ++storms;
    // The fuzzer's own files are named relative to the directory it was started in.
    std::string fuzzer_dir = fs::current_path().string();
    if (chdir(run_dir.c_str()) != 0) fail("cannot enter the run directory");
    index_blocks_most = 2;
    run_program(two_files ? view_dir + "/*.txt" : viewed[0], modes_of(data, size), storm);
    check_files_unchanged();
    check_bytes_unchanged();
    if (fs::current_path() != fs::path(run_dir)) fail("the program left its directory");
    if (chdir(fuzzer_dir.c_str()) != 0) fail("cannot go back to the fuzzer's directory");
    reset_viewer_state();
    con_reset();
    key_script({});
    return 0;
}
