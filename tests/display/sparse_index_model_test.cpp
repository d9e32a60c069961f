// The sparse line index against a full one: on random files and random key scripts, an
// index of one block, which lets go of entries all the time and finds them again from its
// checkpoints, shows exactly what an index that keeps every entry shows; and every entry
// it holds is where that display line begins. On files of fewer than 65000 lines the same
// keys show the same with and without --no-limit.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/viewer_fixture.h"

namespace {

// The display lines of a text file read with width: each ends after an LF or after
// width - 1 bytes. Returns their ends: entry n of the line index is ends[n - 1].
std::vector<int64_t> display_line_ends(const std::string& bytes, int width) {
    const auto most = static_cast<size_t>(width - 1);
    std::vector<int64_t> ends;
    for (size_t at = 0; at < bytes.size();) {
        const size_t lf = bytes.find('\n', at);
        at = std::min(lf == std::string::npos ? bytes.size() : lf + 1, at + most);
        ends.push_back(static_cast<int64_t>(at));
    }
    return ends;
}

// A random text file: lines of random lengths, some longer than a display line, words
// and tabs, CR LF or LF or both, and a last line without a line end or with one. Its
// letters are none of the command keys, so that a piece of it typed where a search
// prompt was not open runs no command.
std::string random_file(std::mt19937& rng) {
    const std::string letters = "abcdeghijklnortuvyz0123456789";
    const int lines = std::uniform_int_distribution<int>(1500, 4000)(rng);
    const int eol_kind = std::uniform_int_distribution<int>(0, 2)(rng);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    for (int n = 1; n <= lines; ++n) {
        text += "n" + std::to_string(n);
        const int p = percent(rng);
        const int length = p < 8    ? std::uniform_int_distribution<int>(200, 700)(rng)
                           : p < 15 ? 0
                                    : std::uniform_int_distribution<int>(1, 90)(rng);
        for (int i = 0; i < length; ++i) {
            const int c = percent(rng);
            text += c < 15    ? ' '
                    : c == 99 ? '\t'
                              : letters[static_cast<size_t>(c) % letters.size()];
        }
        const bool crlf = eol_kind == 0 || (eol_kind == 2 && percent(rng) < 50);
        if (n < lines || percent(rng) < 50) text += crlf ? "\r\n" : "\n";
    }
    return text;
}

// A text of the file to search for: a piece of a random line.
std::string search_text(const std::string& file, std::mt19937& rng) {
    for (;;) {
        const auto at = std::uniform_int_distribution<size_t>(0, file.size() - 1)(rng);
        const size_t lf = file.find('\n', at);
        const size_t len = std::uniform_int_distribution<size_t>(4, 10)(rng);
        std::string piece =
            file.substr(at, std::min(len, (lf == std::string::npos ? file.size() : lf) - at));
        if (piece.size() >= 4 && piece.find_first_of("\r\t") == std::string::npos) return piece;
    }
}

// A random key script: moves, Alt-L anywhere, End and Home, a search and F3, a mark to
// the end sent N)owhere, a page drawn to the right, now and then a key typed once the
// viewer has been idle (so that the lines counted ahead are taken). No W: pages drawn in
// wrap mode leave entries of their own width in the line index, which a full index keeps
// and a sparse one lets go of and reads again, so that the two may then differ (End after
// Down in wrap mode counts one line more than there is with a full index, as without the
// option).
keys random_script(const std::string& file, int lines, std::mt19937& rng) {
    keys k;
    const int length = std::uniform_int_distribution<int>(8, 30)(rng);
    std::uniform_int_distribution<int> what(0, 14);
    for (int i = 0; i < length; ++i) {
        const uint16_t simple[] = {key_pgdn, key_pgdn, key_pgup, key_up,
                                   key_down, key_end,  key_home, key_right};
        switch (const int w = what(rng); w) {
        case 8:
        case 9:
            k.go_to(std::uniform_int_distribution<int>(1, lines + 40)(rng));
            break;
        case 10: // '#' is no command: it is the key that "not found" waits for, if it comes
            k.find(key_F, search_text(file, rng)).press(char_key('#'));
            break;
        case 11:
            k.press(key_f3).press(char_key('#'));
            break;
        case 12:
            k.press(key_M).press(key_ctrl_end).press(key_M).press(key_N);
            break;
        case 13:
            k.times(std::uniform_int_distribution<int>(2, 30)(rng), key_down);
            break;
        case 14:
            k.after_idle(simple[std::uniform_int_distribution<int>(0, 7)(rng)]);
            break;
        default:
            k.press(simple[w]);
        }
    }
    return k;
}

// What a run leaves: every cell but the file's date, the position and what the viewer
// has learnt of the file.
struct outcome {
    int status;
    grid screen;
    line_no top, bottom, last, end_scroll, hit;
    int16_t h;
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os) {
    *os << "status " << o.status << ", top " << o.top << ", bottom " << o.bottom << ", last "
        << o.last << ", end_scroll " << o.end_scroll << ", hit " << o.hit << ", h " << o.h
        << ", screen" << ::testing::PrintToString(o.screen);
}

// The keys shown as their codes, for the trace of a failure.
std::string shown(const keys& k) {
    std::string s;
    for (const script_key& key : k.list)
        s += std::to_string(key.code) + (key.polls == after_idle ? "i " : " ");
    return s;
}

class sparse_index_model : public viewer_test {
  protected:
    void TearDown() override {
        index_blocks_most = saved_blocks;
        viewer_test::TearDown();
    }
    // Views the file with the options, an index of at most blocks blocks and the keys.
    outcome run_with(const std::vector<std::string>& options, size_t blocks, const keys& k) {
        reset_all();
        index_blocks_most = blocks;
        std::vector<std::string> args = options;
        args.push_back(path);
        const int status = run_orvo(args, k.list);

        return {status,       screen_grid_without_date(),
                vs.top_line,  vs.bottom_line,
                vs.last_line, vs.end_scroll,
                vs.hit_line,  vs.h_offset};
    }
    // Every entry the index holds, up to the last line read, is where that line begins.
    ::testing::AssertionResult entries_right(const std::string& bytes) {
        const std::vector<int64_t> ends = display_line_ends(bytes, vs.read_width);
        const line_no upto = std::min<line_no>(vs.lines_indexed, static_cast<line_no>(ends.size()));
        line_no held = 0;
        for (line_no n = 1; n <= upto; ++n) {
            const int64_t pos = index_get(vs.line_index, n);
            if (pos < 0) continue;
            ++held;
            if (pos != ends[static_cast<size_t>(n - 1)])
                return ::testing::AssertionFailure()
                       << "entry " << n << " is " << pos << ", the line begins at "
                       << ends[static_cast<size_t>(n - 1)];
        }
        if (upto > 0 && held == 0) return ::testing::AssertionFailure() << "no entry held";
        return ::testing::AssertionSuccess();
    }
    size_t saved_blocks = index_blocks_most;
};

constexpr size_t every_block = 1 << 20; // an index that never lets go of an entry

TEST_F(sparse_index_model, one_block_shows_what_a_full_index_shows) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const std::string bytes = random_file(rng);
        file(bytes);
        const int lines = static_cast<int>(display_line_ends(bytes, unwrapped_width).size());
        for (int script = 0; script < 6; ++script) {
            const keys k = random_script(bytes, lines, rng);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + shown(k));
            const outcome full = run_with({"--no-limit"}, every_block, k);
            ASSERT_EQ(full.status, status_script_end);
            EXPECT_TRUE(entries_right(bytes));
            const outcome sparse = run_with({"--no-limit"}, 1, k);
            EXPECT_EQ(sparse, full);
            EXPECT_TRUE(entries_right(bytes));
            EXPECT_LE(vs.line_index.blocks.size(), 1u);
        }
    }
}

// Without End's read back from the end, which shows "counting" until a key comes, the
// option changes nothing on a file the line limit does not cut.
TEST_F(sparse_index_model, files_under_the_line_limit_look_the_same_with_and_without_the_option) {
    for (unsigned seed = 101; seed <= 124; ++seed) {
        std::mt19937 rng(seed);
        const std::string bytes = random_file(rng);
        file(bytes);
        const int lines = static_cast<int>(display_line_ends(bytes, unwrapped_width).size());
        for (int script = 0; script < 5; ++script) {
            keys k = random_script(bytes, lines, rng);
            if (k.list.back().code == key_end) k.press(key_up);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + shown(k));
            const outcome faithful = run_with({}, saved_blocks, k);
            ASSERT_EQ(faithful.status, status_script_end);
            EXPECT_EQ(run_with({"--no-limit"}, 1, k), faithful);
        }
    }
}

} // namespace
