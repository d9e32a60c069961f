// The search against a plain model of it: random files and texts, every read width, both
// letter cases, with and without the lines counted ahead and with a key typed during the
// read. The model cuts the file into display lines as the text rule does and looks at
// them one by one, as the search always has; the search itself takes the lines its
// buffer holds many at a time.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/ascii.h"
#include "display/display.h"
#include "search/search.h"
#include "support/harness.h"
#include "support/open_file.h"
#include "support/viewer_fixture.h"

namespace {

constexpr int widest = static_cast<int>(line_buf_size) - 1; // the widest read there is

// The most bytes a display line read with width holds.
size_t line_most(int width) {
    return static_cast<size_t>(std::clamp(width, 2, widest) - 1);
}

// The display lines of a text file read with width: each ends after an LF or after
// width - 1 bytes. Returns their ends.
std::vector<size_t> display_line_ends(const std::string& bytes, int width) {
    const size_t most = line_most(width);
    std::vector<size_t> ends;
    for (size_t at = 0; at < bytes.size();) {
        size_t lf = bytes.find('\n', at);
        at = std::min(lf == std::string::npos ? bytes.size() : lf + 1, at + most);
        ends.push_back(at);
    }
    return ends;
}

// One search to try: the file, the read width, the text as typed, the letter case, the
// line after which it starts, and after how many polls a key comes (-1: none).
struct trial {
    const std::string* bytes;
    int width;
    std::string text;
    bool exact;
    uint16_t from;
    int key_polls;
    bool counted; // the lines counted ahead first
};

// How a search ended.
struct outcome {
    enum { hit, not_found, stopped } how;
    line_no hit_line = 0; // hit: the line; stopped: the lines examined
    int16_t h = 0;
    int row = 0;
    bool operator==(const outcome&) const = default;
};

std::string describe(const outcome& o) {
    const char* how[] = {"hit", "not found", "stopped"};
    return std::string(how[o.how]) + " line " + std::to_string(o.hit_line) + " row " +
           std::to_string(o.row) + " H " + std::to_string(o.h);
}

void PrintTo(const outcome& o, std::ostream* os) {
    *os << describe(o);
}

// The search looked at line by line: what it must come to.
outcome model(const trial& t) {
    const std::string& bytes = *t.bytes;
    const std::vector<size_t> ends = display_line_ends(bytes, t.width);
    const std::string text = t.exact ? t.text : ascii_upper(t.text);
    const auto polls_free = static_cast<size_t>(t.key_polls < 0 ? 1 << 30 : t.key_polls);
    const size_t lines = ends.size();
    for (size_t n = t.from; n < lines; ++n) {
        if (n - t.from >= polls_free) return {outcome::stopped, static_cast<uint16_t>(n - t.from)};
        size_t start = n == 0 ? 0 : ends[n - 1];
        std::string line = bytes.substr(start, ends[n] - start);
        line = line.substr(0, line.find('\0')); // a NUL ends the line's text
        if (!t.exact) line = ascii_upper(line);
        size_t p = line.find(text);
        if (p == std::string::npos) continue;
        int h = p + text.size() > 80 ? static_cast<int>(p + text.size()) - 70 : 0;
        auto k = static_cast<uint16_t>(n + 1);
        return {outcome::hit, k, static_cast<int16_t>((h + 4) / 5 * 5), k > 8 ? 8 : k};
    }
    // The last line is followed by one more read, which meets the end at once, unless it
    // met the end itself: no LF, not cut at the width, read by the search.
    const size_t last = lines == 0 ? 0 : ends[lines - 1] - (lines > 1 ? ends[lines - 2] : 0);
    const bool one_more_read =
        t.from == lines || bytes.back() == '\n' || last == line_most(t.width);
    if (lines - t.from + (one_more_read ? 1 : 0) > polls_free)
        return {outcome::stopped, static_cast<uint16_t>(polls_free)};
    return {outcome::not_found};
}

// The viewing-area row shown highlighted, 0 when none is.
int highlighted_row() {
    for (int row = 1; row <= page_rows; ++row)
        if (screen_attr(1, row) == palette::marked || screen_attr(1, row) == palette::match)
            return row;
    return 0;
}

// Runs the search itself on the file at path, set up as find again after line t.from
// on the first page would be.
outcome search(const trial& t, const std::string& path) {
    reset_all();
    EXPECT_TRUE(open_view(path, kind_text));
    vs.read_width = static_cast<int16_t>(t.width);
    if (t.counted) {
        key_script({{key_a, after_idle}});
        count_ahead_while_idle();
    }
    std::vector<script_key> script = {{key_x, t.key_polls}, {key_a}};
    key_script(script);
    std::strcpy(vs.search_text, t.exact ? t.text.c_str() : ascii_upper(t.text).c_str());
    vs.case_exact = t.exact ? mode_on : mode_off;
    vs.search_again = mode_on;
    vs.resume_line = t.from;
    vs.bottom_line = page_rows;
    try {
        find_text();
    } catch (const program_end&) { // the alert of a stopped search waits for Enter
        return {outcome::stopped, vs.top_line};
    }
    if (vs.search_failed == mode_on) return {outcome::not_found};
    return {outcome::hit, vs.hit_line, vs.h_offset, highlighted_row()};
}

// Random file contents: short and long lines, letters of both cases, CR, tabs, NUL bytes,
// bytes above 0x7F; some files span many of the stream's buffers.
std::string random_file(std::mt19937& rng) {
    static const char alphabet[] = "aaabbbAABBcC0123 \t\r\xE1\x80";
    std::uniform_int_distribution<int> size_of(0, 9);
    size_t size = size_of(rng) < 7 ? rng() % 6000 : 60000 + rng() % 90000;
    std::string s;
    while (s.size() < size) {
        int kind = static_cast<int>(rng() % 100);
        size_t length = kind < 3 ? 200 + rng() % 400 : rng() % 90;
        for (size_t i = 0; i < length; ++i)
            s += rng() % 150 == 0 ? '\0' : alphabet[rng() % (sizeof alphabet - 1)];
        if (kind == 3) s += '\0';
        if (kind != 4) s += '\n';
    }
    if (!s.empty() && rng() % 3 == 0) s.pop_back(); // the last line without its line end
    return s;
}

// A text to look for: mostly a piece of the file (which may hold a line end), its
// letter case sometimes changed; at most 31 characters and no NUL, as the prompt gives.
std::string random_text(std::mt19937& rng, const std::string& bytes) {
    std::string text;
    while (text.empty()) {
        size_t length = 1 + rng() % 8;
        if (bytes.size() <= length || rng() % 10 == 0) {
            text = "zq";
            continue;
        }
        text = bytes.substr(rng() % (bytes.size() - length), length);
        text = text.substr(0, text.find('\0'));
    }
    if (rng() % 3 == 0) text = ascii_lower(text[0]) + text.substr(1);
    return text;
}

trial random_trial(std::mt19937& rng, const std::vector<std::string>& files, int width) {
    const std::string& bytes = files[rng() % files.size()];
    const auto lines = static_cast<uint16_t>(display_line_ends(bytes, width).size());
    trial t{&bytes, width, random_text(rng, bytes), rng() % 2 == 0, 0, -1, false};
    if (rng() % 3 == 0) t.from = static_cast<uint16_t>(rng() % (lines + 1));
    // A key now and then, often just about when the search meets the end.
    if (rng() % 4 == 0) t.key_polls = static_cast<int>(rng() % (lines + 3));
    if (rng() % 8 == 0) t.key_polls = std::max(lines - t.from + static_cast<int>(rng() % 3) - 1, 0);
    return t;
}

class search_model_test : public orvo_test {
  protected:
    void expect_as_modelled(const trial& t, const std::string& path) {
        outcome want = model(t);
        outcome got = search(t, path);
        EXPECT_EQ(got, want) << "width " << t.width << ", text \"" << t.text << "\", "
                             << (t.exact ? "exact" : "any case") << ", from line " << t.from
                             << ", key after " << t.key_polls << " polls"
                             << (t.counted ? ", counted" : "");
    }
};

TEST_F(search_model_test, search_finds_what_a_line_by_line_search_finds) {
    std::mt19937 rng(1234);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(random_file(rng));
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i)
        paths.push_back(dir.file("f" + std::to_string(i) + ".txt", files[i]));
    for (int width = 0; width <= widest + 3; ++width) {
        for (int i = 0; i < 4; ++i) {
            trial t = random_trial(rng, files, width);
            expect_as_modelled(t, paths[t.bytes - files.data()]);
        }
    }
    // The lines counted ahead are taken at End's read width only.
    for (int i = 0; i < 300; ++i) {
        trial t = random_trial(rng, files, count_ahead_width);
        t.counted = i % 2 == 0;
        expect_as_modelled(t, paths[t.bytes - files.data()]);
    }
}

// What a run leaves: every cell (but the file's date), the counts and the line index up
// to the last line read.
struct screen_and_counts {
    grid screen;
    line_no top, bottom, hit, resume;
    int16_t h, failed, again;
    std::vector<int32_t> entries;
    bool operator==(const screen_and_counts&) const = default;
};

void PrintTo(const screen_and_counts& o, std::ostream* os) {
    *os << "top " << o.top << ", bottom " << o.bottom << ", hit " << o.hit << ", resume "
        << o.resume << ", H " << o.h << ", failed " << o.failed << ", again " << o.again
        << ", entries " << ::testing::PrintToString(o.entries) << ", screen"
        << ::testing::PrintToString(o.screen);
}

screen_and_counts screen_and_counts_now() {
    screen_and_counts o{screen_grid_without_date(),
                        vs.top_line,
                        vs.bottom_line,
                        vs.hit_line,
                        vs.resume_line,
                        vs.h_offset,
                        vs.search_failed,
                        vs.search_again,
                        {}};
    o.entries.assign(vs.line_index.dense.begin(),
                     vs.line_index.dense.begin() + vs.lines_indexed + 1);
    return o;
}

using search_after_count_test = viewer_test;

struct search_case {
    const char* name;
    uint16_t command;
    const char* text;
    keys after; // typed after the text's Enter
};

// The search key is typed at once, or once the viewer has been idle and counted the lines.
TEST_F(search_after_count_test, search_after_the_count_leaves_what_searching_leaves) {
    const std::vector<named_file> files = counted_files();
    const std::vector<search_case> searches = {
        {"F, a hit near the end", key_F, "LINE 299", keys{}},
        {"S, no hit", key_S, "nowhere", keys{}.press(key_a)},
        {"F, then F3", key_F, "line 3", keys{}.press(key_f3)},
        {"S, a key after 250 polls", key_S, "nowhere",
         keys{}.during_read(key_x, 250).press(key_enter)},
        {"F, a key at the end", key_F, "nowhere", keys{}.during_read(key_x, 300).press(key_enter)},
        {"F, a key just after the end", key_F, "nowhere",
         keys{}.during_read(key_x, 301).press(key_enter)},
    };
    expect_idle_changes_nothing(
        files, searches,
        [](const search_case& c, bool idle) {
            keys k = idle ? keys{}.after_idle(c.command).type(c.text).press(key_enter)
                          : keys{}.find(c.command, c.text);
            for (const script_key& key : c.after.list) k.list.push_back(key);
            return k;
        },
        screen_and_counts_now);
}

// The file is rewritten in place while the text is typed: the search after a count of
// the old file reads what it now holds, as the search without a count does.
TEST_F(search_after_count_test, a_file_written_after_the_count_is_searched_afresh) {
    // At Enter. The first line stays as it was, so the count still agrees with the line
    // index there.
    rewrite_before_last_key(dir.path + "/view.txt", numbered_lines(1) + long_lines(300, 40, "\n"));
    file(numbered_lines(300));
    screen_and_counts read = outcome_of(keys{}.find(key_F, "line 250 x"), screen_and_counts_now);
    file(numbered_lines(300));
    screen_and_counts after_count = outcome_of(
        keys{}.after_idle(key_F).type("line 250 x").press(key_enter), screen_and_counts_now);
    key_script_watch(nullptr);
    EXPECT_EQ(read.hit, 251);
    EXPECT_EQ(after_count, read);
}

} // namespace
