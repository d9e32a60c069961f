// The line-end scan, the count of line ends and the text search over a span of bytes, in
// each vector unit the processor runs, against plain byte loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/ascii.h"
#include "frame/byte_scan.h"

namespace {

// The units this processor can run.
std::vector<byte_scan_unit> units() {
    std::vector<byte_scan_unit> all{byte_scan_unit::sse2};
    if (widest_scan_unit() == byte_scan_unit::avx2) all.push_back(byte_scan_unit::avx2);
    return all;
}

const char* unit_name(byte_scan_unit unit) {
    return unit == byte_scan_unit::avx2 ? "avx2" : "sse2";
}

// The scan's ends as a vector: the first k of them.
std::vector<int32_t> scanned(std::string_view bytes, int n, int most, byte_scan_unit unit) {
    std::vector<int32_t> ends(static_cast<size_t>(std::max(most, 0)) + 64, -7);
    const int k = scan_line_ends(bytes, n, ends.data(), most, unit);
    ends.resize(static_cast<size_t>(std::max(k, 0)));
    return ends;
}

// The line ends one by one: each LF ends a line, up to the first longer than n - 1 bytes.
std::vector<int32_t> line_ends_one_by_one(std::string_view bytes, int n, int most) {
    std::vector<int32_t> ends;
    if (n <= 1) return ends;
    int32_t start = 0;
    for (size_t i = 0; i < bytes.size() && static_cast<int>(ends.size()) < most; ++i) {
        if (bytes[i] != '\n') continue;
        const auto end = static_cast<int32_t>(i + 1);
        if (end - start > n - 1) break;
        ends.push_back(end);
        start = end;
    }
    return ends;
}

// The first place at or after from where text begins, tried one by one.
int64_t found_one_by_one(std::string_view bytes, int64_t from, std::string_view text, bool fold) {
    if (from < 0) return -1;
    for (int64_t q = from;
         q + static_cast<int64_t>(text.size()) <= static_cast<int64_t>(bytes.size()); ++q) {
        bool all = true;
        for (size_t j = 0; j < text.size() && all; ++j) {
            const char b = bytes[static_cast<size_t>(q) + j];
            all = (fold ? ascii_upper(b) : b) == text[j];
        }
        if (all) return q;
    }
    return -1;
}

struct scan_case {
    const char* what;
    std::string bytes;
    int n, most;
    std::vector<int32_t> ends;
};

TEST(byte_scan, line_ends) {
    const std::string long_line = std::string(100, 'x') + "\n";
    const scan_case cases[] = {
        {"lines ended by LFs", "ab\ncd\ne", 80, 10, {3, 6}},
        {"empty lines", "\n\n\n", 80, 10, {1, 2, 3}},
        {"no LF", "abcdef", 80, 10, {}},
        {"nothing held", "", 80, 10, {}},
        {"at most most", "a\nb\nc\nd\n", 80, 2, {2, 4}},
        {"most 0", "a\nb\n", 80, 0, {}},
        {"a line of n - 1 bytes with its LF", "abc\nd\n", 5, 10, {4, 6}},
        {"stops before a line longer than n - 1", "ab\nabcdef\nx\n", 4, 10, {3}},
        {"a width of 1 reads nothing", "\n\n", 1, 10, {}},
        {"a long line after short ones", "a\n" + long_line + "b\n", 80, 10, {2}},
        {"a long line within the width", "a\n" + long_line + "b\n", 250, 10, {2, 103, 105}},
        {"an LF at byte 63 and 64", std::string(63, 'x') + "\n\n", 250, 10, {64, 65}},
    };
    for (const scan_case& c : cases)
        for (byte_scan_unit unit : units())
            EXPECT_EQ(scanned(c.bytes, c.n, c.most, unit), c.ends)
                << c.what << ", " << unit_name(unit);
}

struct find_case {
    const char* what;
    std::string bytes;
    int64_t from;
    std::string text;
    bool fold;
    int64_t at;
};

TEST(byte_scan, find_in_bytes) {
    const std::string far = std::string(200, 'a') + "HELLO";
    const find_case cases[] = {
        {"as it is", "say HELLO", 0, "HELLO", false, 4},
        {"lower case does not count", "say hello", 0, "HELLO", false, -1},
        {"lower case folds", "say hello", 0, "HELLO", true, 4},
        {"other bytes do not fold", "`{@[", 0, "@[", true, 2},
        {"looked for from", "ab ab ab", 1, "AB", true, 3},
        {"the whole of it inside", "say HELL", 0, "HELLO", false, -1},
        {"at the very end", far, 0, "HELLO", false, 200},
        {"from past the last place", "HELLO", 1, "HELLO", false, -1},
        {"from negative", "HELLO", -1, "HELLO", false, -1},
        {"an empty text begins at from", "abc", 2, "", false, 2},
        {"an empty text at the end", "abc", 3, "", false, 3},
        {"an empty text past the end", "abc", 4, "", false, -1},
        {"the first of several", "xAxAxA", 0, "A", false, 1},
        {"bytes from 0x80 on are compared as they are", "\xC3\xA9\xC3\x89", 0, "\xC3\x89", true, 2},
    };
    for (const find_case& c : cases)
        for (byte_scan_unit unit : units())
            EXPECT_EQ(find_in_bytes(c.bytes, c.from, c.text, c.fold, unit), c.at)
                << c.what << ", " << unit_name(unit);
}

// The ends every unit gives for bytes, checked against a byte loop's.
void expect_ends_as_a_byte_loop(std::string_view bytes, const std::string& what) {
    const int widths[] = {2, 3, 17, 33, 64, 65, 80, 250};
    for (int n : widths)
        for (int most : {1, 3, 1024}) {
            const auto want = line_ends_one_by_one(bytes, n, most);
            for (byte_scan_unit unit : units())
                ASSERT_EQ(scanned(bytes, n, most, unit), want)
                    << what << ", n " << n << ", most " << most << ", " << unit_name(unit);
        }
}

// Random spans of 0 to 200 bytes (past the 16, 32 and 64-byte steps), LFs thick or thin,
// and spans with an LF every d bytes from every first place: every unit gives the ends a
// byte loop gives. LFs follow the span in memory, outside it.
TEST(byte_scan, line_ends_agree_with_a_byte_loop) {
    std::mt19937 rng(25);
    for (size_t size = 0; size <= 200; ++size)
        for (int density : {2, 8, 40, 300}) {
            std::string buf(size + 64, '\n');
            for (size_t i = 0; i < size; ++i)
                buf[i] = rng() % static_cast<unsigned>(density) == 0 ? '\n' : 'x';
            expect_ends_as_a_byte_loop(std::string_view(buf.data(), size),
                                       "size " + std::to_string(size) + ", density " +
                                           std::to_string(density));
            if (HasFatalFailure()) return;
        }
    for (size_t d = 1; d <= 130; ++d)
        for (size_t first = 0; first < std::min<size_t>(d, 66); ++first) {
            std::string buf(200 + 64, '\n');
            for (size_t i = 0; i < 200; ++i)
                buf[i] = i >= first && (i - first) % d == 0 ? '\n' : 'x';
            expect_ends_as_a_byte_loop(std::string_view(buf.data(), 200),
                                       "an LF every " + std::to_string(d) + " from " +
                                           std::to_string(first));
            if (HasFatalFailure()) return;
        }
}

// Longer spans of lines of random lengths around the widths, so that a line runs over
// several 64-byte chunks with no LF in them before it ends or is cut: the run stops at
// the first line longer than n - 1 bytes, wherever in its chunk that line ends.
TEST(byte_scan, line_ends_across_chunks_without_line_ends_agree_with_a_byte_loop) {
    std::mt19937 rng(27);
    for (int round = 0; round < 300; ++round) {
        std::string buf;
        const unsigned longest = round % 3 == 0 ? 300 : 600;
        while (buf.size() < 1500) {
            buf.append(rng() % longest, 'x');
            buf += '\n';
        }
        buf.append(rng() % 300, 'x'); // the last line may go on past the span
        const size_t size = buf.size();
        buf.append(64, '\n'); // LFs after the span, which must not count
        const std::string_view span(buf.data(), size);
        for (int n : {65, 80, 128, 129, 250, 270})
            for (int most : {2, 1024}) {
                const auto want = line_ends_one_by_one(span, n, most);
                for (byte_scan_unit unit : units())
                    ASSERT_EQ(scanned(span, n, most, unit), want)
                        << "round " << round << ", n " << n << ", most " << most << ", "
                        << unit_name(unit);
            }
    }
}

// Spans of every length up to 200 bytes, LFs among them at random, with LFs right after
// the span that must not count: every unit counts what std::count counts.
TEST(byte_scan, line_end_count_agrees_with_a_byte_loop) {
    std::mt19937 rng(26);
    for (size_t size = 0; size <= 200; ++size)
        for (int density : {1, 3, 40}) {
            std::string buf(size + 64, '\n');
            for (size_t i = 0; i < size; ++i)
                buf[i] = rng() % static_cast<unsigned>(density) == 0 ? '\n' : 'x';
            const std::string_view span(buf.data(), size);
            for (byte_scan_unit unit : units())
                ASSERT_EQ(count_line_ends(span, unit), std::count(span.begin(), span.end(), '\n'))
                    << unit_name(unit) << ", size " << size << ", density " << density;
        }
    EXPECT_EQ(count_line_ends("ab\ncd\n\n"), 3);
}

// A text at every place of spans up to 140 bytes long, among bytes that share its first or
// last byte (in either case) or among bytes it does not hold, with the text again right
// after the span: every unit finds what a byte loop finds, from the start and from the
// place after it.
TEST(byte_scan, find_agrees_with_a_byte_loop_at_every_place) {
    std::mt19937 rng(25);
    const std::string texts[] = {"Q",
                                 "AB",
                                 "A-Z",
                                 "1X2Y3",
                                 "HELLO WORLD 12345",
                                 "-" + std::string(31, 'K') + "-",
                                 std::string(65, 'M') + "N"};
    for (const std::string& text : texts) {
        const std::string near = text.substr(0, 1) + text.substr(text.size() - 1) +
                                 ascii_lower(text[0]) + ascii_lower(text.back()) +
                                 std::string("\n\0z", 3);
        const std::string unlike("\n\0~", 3);
        for (size_t size = text.size(); size <= 140; ++size) {
            for (size_t q = 0; q + text.size() <= size; ++q) {
                std::string buf(size, ' ');
                const std::string& filler = (q & 2) != 0 ? near : unlike;
                for (char& b : buf) b = filler[rng() % filler.size()];
                const bool fold = (q & 1) != 0;
                std::string placed = text;
                if (fold)
                    for (char& b : placed) b = ascii_lower(b);
                buf.replace(q, text.size(), placed);
                buf += text; // outside the span
                const std::string_view bytes(buf.data(), size);
                for (int64_t from : {int64_t{0}, static_cast<int64_t>(q + 1)}) {
                    const int64_t want = found_one_by_one(bytes, from, text, fold);
                    for (byte_scan_unit unit : units())
                        ASSERT_EQ(find_in_bytes(bytes, from, text, fold, unit), want)
                            << "text \"" << text << "\", size " << size << ", placed at " << q
                            << ", from " << from << ", fold " << fold << ", " << unit_name(unit);
                }
            }
        }
    }
}

} // namespace
