// The line index: the sparse table against a plain map of every entry recorded, under
// random recording and look-ups, with few and many blocks; and the dense table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "frame/line_index.h"

namespace {

// A sparse table and the map of what was recorded in it: every answer the table gives
// must be the map's, or -1 for an entry it no longer holds.
struct sparse_model {
    line_table t;
    std::map<line_no, int64_t> recorded;
    size_t blocks_most;

    explicit sparse_model(size_t most) : blocks_most(most) {
        index_open(t, true, most);
        recorded[0] = 0;
    }

    void set(line_no n, int64_t pos) {
        index_set(t, n, pos);
        recorded[n] = pos;
    }
    void set_run(line_no first, const std::vector<int64_t>& pos) {
        index_set_run(t, first, pos.data(), static_cast<int>(pos.size()));
        for (size_t j = 0; j < pos.size(); ++j) recorded[first + static_cast<line_no>(j)] = pos[j];
    }

    // Entry n as the table gives it: -1, or what was recorded last.
    ::testing::AssertionResult right_or_missing(line_no n) {
        const int64_t got = index_get(t, n);
        if (got == -1) return ::testing::AssertionSuccess();
        auto it = recorded.find(n);
        if (it == recorded.end())
            return ::testing::AssertionFailure()
                   << "entry " << n << " never recorded gives " << got;
        if (it->second != got)
            return ::testing::AssertionFailure()
                   << "entry " << n << " gives " << got << ", recorded " << it->second;
        return ::testing::AssertionSuccess();
    }
    // Entry n is held, with what was recorded last.
    ::testing::AssertionResult holds(line_no n) {
        const int64_t got = index_get(t, n);
        auto it = recorded.find(n);
        if (it == recorded.end()) return ::testing::AssertionFailure() << n << " never recorded";
        if (got != it->second)
            return ::testing::AssertionFailure()
                   << "entry " << n << " gives " << got << ", recorded " << it->second;
        return ::testing::AssertionSuccess();
    }
    // held_below(n): an entry the table holds, with its recorded offset, and none held
    // between it and n.
    ::testing::AssertionResult held_below_is_highest(line_no n) {
        int64_t pos = -7;
        const line_no below = index_held_below(t, n, pos);
        if (below < 0 || below > n)
            return ::testing::AssertionFailure() << "held_below(" << n << ") = " << below;
        auto it = recorded.find(below);
        if (it == recorded.end() || it->second != pos)
            return ::testing::AssertionFailure()
                   << "held_below(" << n << ") = " << below << " at " << pos << ", recorded "
                   << (it == recorded.end() ? -1 : it->second);
        if (index_get(t, below) != pos)
            return ::testing::AssertionFailure()
                   << "held_below(" << n << ") = " << below << " which get does not give";
        for (line_no m = below + 1; m <= n; ++m)
            if (index_get(t, m) != -1)
                return ::testing::AssertionFailure()
                       << "held_below(" << n << ") = " << below << " but " << m << " is held";
        return ::testing::AssertionSuccess();
    }
};

std::vector<int64_t> offsets(std::mt19937& rng, size_t k) {
    std::vector<int64_t> pos(k);
    std::uniform_int_distribution<int64_t> any(1, int64_t{1} << 40);
    for (int64_t& p : pos) p = any(rng);
    return pos;
}

// Random work of the kinds the viewer does: lines recorded one by one forward and back
// (paging, Up), runs recorded at once (the line-end scan), look-ups anywhere, and
// checkpoints taken over from a count of checkpoints only. After each step what must be
// held is, and nothing held is wrong.
TEST(line_index, sparse_table_against_a_map) {
    for (size_t most : {size_t{0}, size_t{1}, size_t{2}, size_t{64}}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("blocks_most " + std::to_string(most) + ", seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            sparse_model m(most);
            const line_no lines = seed % 2 ? 12 * index_step + 77 : 40 * index_step;
            std::uniform_int_distribution<line_no> anywhere(0, lines);
            line_no here = 0; // where the work stands: most steps are near it
            auto near = [&] {
                std::uniform_int_distribution<line_no> d(-3 * index_step / 2, 3 * index_step / 2);
                return std::clamp<line_no>(here + d(rng), 1, lines);
            };
            for (int step = 0; step < 600; ++step) {
                const int what = std::uniform_int_distribution<int>(0, 9)(rng);
                if (what == 0) here = anywhere(rng);
                if (what <= 2) { // lines one by one, forward or back
                    const line_no from = near();
                    const int k = std::uniform_int_distribution<int>(1, 60)(rng);
                    const bool back = what == 2;
                    for (int j = 0; j < k; ++j) {
                        const line_no n = back ? from - j : from + j;
                        if (n < 1 || n > lines) break;
                        m.set(n, offsets(rng, 1)[0]);
                        if (most > 0) { // the entry just recorded
                            EXPECT_TRUE(m.holds(n));
                        }
                    }
                    // A page's worth in one block: all of it.
                    if (most > 0 && from % index_step + k < index_step && !back &&
                        from + k <= lines) {
                        for (int j = 0; j < k; ++j) EXPECT_TRUE(m.holds(from + j));
                    }
                    here = from;
                } else if (what <= 4) { // a run at once, up to the scan's most
                    const line_no first = near();
                    const auto k = std::uniform_int_distribution<size_t>(1, 1088)(rng);
                    m.set_run(first, offsets(rng, k));
                    // The run is held where it has room: its parts in the last blocks
                    // it goes into, as many as the table holds.
                    const line_no last = first + static_cast<line_no>(k) - 1;
                    const line_no held_from =
                        std::max<line_no>(first, last - last % index_step -
                                                     (static_cast<line_no>(most) - 1) * index_step);
                    if (most > 0) {
                        for (line_no n = held_from; n <= last; ++n) EXPECT_TRUE(m.holds(n));
                    }
                    here = last;
                } else if (what <= 7) { // look-ups
                    const line_no n = what == 5 ? anywhere(rng) : near();
                    EXPECT_TRUE(m.right_or_missing(n));
                    EXPECT_TRUE(m.held_below_is_highest(n));
                } else if (what == 8) { // a checkpoint alone
                    const line_no n = std::max(near() / index_step, line_no{1}) * index_step;
                    m.set(n, offsets(rng, 1)[0]);
                    EXPECT_TRUE(m.holds(n));
                } else { // a count that keeps checkpoints only, taken over a stretch
                    line_table from;
                    index_open(from, true, 0);
                    const line_no upto = std::min(near() + 3 * index_step, lines);
                    std::vector<int64_t> pos = offsets(rng, static_cast<size_t>(upto));
                    index_set_run(from, 1, pos.data(), static_cast<int>(upto));
                    EXPECT_EQ(index_get(from, index_step / 2), -1); // the count's own lines
                    EXPECT_EQ(index_get(from, index_step), pos[index_step - 1]);
                    const line_no after = std::uniform_int_distribution<line_no>(0, upto)(rng);
                    index_take_checkpoints(m.t, from, after, upto);
                    for (line_no n = after + 1; n <= upto; ++n) {
                        if (n % index_step == 0) {
                            m.recorded[n] = pos[static_cast<size_t>(n - 1)];
                            EXPECT_TRUE(m.holds(n));
                        } else {
                            m.recorded.erase(n); // the count may say otherwise
                            ASSERT_EQ(index_get(m.t, n), -1) << n;
                        }
                    }
                    here = upto;
                }
                ASSERT_LE(m.t.blocks.size(), most); // memory does not grow with the lines
            }
            // Every checkpoint recorded is held still, and nothing is wrong.
            for (line_no n = 0; n <= lines; ++n) {
                ASSERT_TRUE(m.right_or_missing(n));
                if (n % index_step == 0 && m.recorded.count(n)) {
                    ASSERT_TRUE(m.holds(n)) << n;
                }
            }
            for (line_no n = 0; n <= lines; n += 97) ASSERT_TRUE(m.held_below_is_highest(n));
        }
    }
}

// Lines read forward and then back over a few blocks stay held while there is room for
// them; with checkpoints only, held_below is the checkpoint below.
TEST(line_index, runs_forward_and_back_within_the_blocks_held) {
    sparse_model two(2);
    for (line_no n = 900; n <= 1100; ++n) two.set(n, n * 10); // two blocks, one by one
    for (line_no n = 899; n >= 800; --n) two.set(n, n * 10);  // Up from the top of the run
    std::vector<int64_t> pos;
    for (line_no n = 1101; n <= 1500; ++n) pos.push_back(n * 10);
    two.set_run(1101, pos); // the scan goes on where the lines read left off
    for (line_no n = 800; n <= 1500; ++n) ASSERT_TRUE(two.holds(n)) << n;
    int64_t at = 0;
    EXPECT_EQ(index_held_below(two.t, 1300, at), 1300);
    EXPECT_EQ(at, 13000);
    EXPECT_EQ(index_held_below(two.t, 799, at), 0); // below the run: entry 0
    EXPECT_EQ(at, 0);
    EXPECT_EQ(index_held_below(two.t, 5000, at), 1500);

    // A third block lets go of the one used longest ago.
    EXPECT_TRUE(two.holds(1000)); // the first block used last
    two.set(3000, 30000);
    EXPECT_TRUE(two.holds(1000));
    EXPECT_EQ(index_get(two.t, 1500), -1);
    EXPECT_EQ(index_get(two.t, 2048), -1); // no checkpoint recorded there
    EXPECT_TRUE(two.held_below_is_highest(2500));
    EXPECT_EQ(index_held_below(two.t, 2500, at), index_step); // the checkpoint at 1024
    EXPECT_EQ(at, index_step * 10);

    sparse_model none(0);
    pos.clear();
    for (line_no n = 1; n <= 5000; ++n) pos.push_back(n * 3);
    none.set_run(1, pos);
    none.set(4100, 7);
    EXPECT_EQ(index_get(none.t, 4100), -1);
    for (line_no n : {line_no{1}, line_no{1023}, line_no{1025}, line_no{4097}})
        EXPECT_EQ(index_get(none.t, n), -1) << n;
    for (line_no n = index_step; n <= 5000; n += index_step) EXPECT_TRUE(none.holds(n)) << n;
    EXPECT_EQ(index_held_below(none.t, 4099, at), 4 * index_step);
    EXPECT_EQ(at, 4 * index_step * 3);
    EXPECT_TRUE(none.t.blocks.empty());
}

// Far past 65536 lines and past 2^32 bytes: the numbers and offsets are kept whole.
TEST(line_index, large_numbers_and_offsets) {
    sparse_model m(2);
    const line_no far = 4294967295;
    const int64_t big = int64_t{5} << 32;
    m.set(far - 1, big);
    m.set(far, big + 17);
    EXPECT_TRUE(m.holds(far - 1));
    EXPECT_TRUE(m.holds(far));
    int64_t at = 0;
    EXPECT_EQ(index_held_below(m.t, far, at), far);
    EXPECT_EQ(at, big + 17);
    EXPECT_EQ(index_held_below(m.t, 65536, at), 0);
    m.set(65536, big / 2);
    EXPECT_EQ(index_held_below(m.t, 70000, at), 65536);
    EXPECT_EQ(at, big / 2);
}

// The dense table: 65536 entries, 0 until recorded, every one held.
TEST(line_index, dense_table_holds_every_entry) {
    line_table t;
    index_open(t, false, 0);
    ASSERT_EQ(t.dense.size(), dense_entries);
    for (line_no n : {line_no{0}, line_no{1}, line_no{1024}, line_no{65535}})
        EXPECT_EQ(index_get(t, n), 0) << n;
    index_set(t, 65535, 2147483647);
    EXPECT_EQ(index_get(t, 65535), 2147483647);
    const std::vector<int64_t> pos{5, 9, 14, 20};
    index_set_run(t, 65530, pos.data(), 4);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(index_get(t, 65530 + j), pos[static_cast<size_t>(j)]);
    int64_t at = -1;
    EXPECT_EQ(index_held_below(t, 65532, at), 65532); // every entry is its own
    EXPECT_EQ(at, 14);
    EXPECT_EQ(index_held_below(t, 300, at), 300);
    EXPECT_EQ(at, 0);
    EXPECT_TRUE(t.checkpoints.empty());
    EXPECT_TRUE(t.blocks.empty());

    index_open(t, false, 0); // opened again: all 0
    EXPECT_EQ(index_get(t, 65535), 0);
    index_release(t);
    EXPECT_TRUE(t.dense.empty());
}

} // namespace
