/*
 * Maps line numbers to positions, either in one flat array (dense) or, when sparse, as a lasting
 * checkpoint at each multiple of index_step plus a limited set of recently used blocks. Writes to
 * a sparse table put a checkpoint line in both places, while other lines live in blocks alone and
 * are lost when their block is reused. A lookup that gives -1 can therefore be followed by
 * index_held_below, which finds a line to count forward from. index_open must come first.
 */
#include "frame/line_index.h"

#include <algorithm>

namespace {

// The checkpoint line n is, or -1 when n is none.
int64_t checkpoint_of(line_no n) {
    return n % index_step == 0 ? n / index_step : -1;
}

void set_checkpoint(line_table& t, line_no n, int64_t pos) {
    const auto k = static_cast<size_t>(n / index_step);
    // Checkpoints skipped over by the growth stay -1, which readers take as not known.
    if (k >= t.checkpoints.size()) t.checkpoints.resize(k + 1, -1);
    t.checkpoints[k] = pos;
}

// The block that holds line n's entries, or nullptr.
index_block* block_of(line_table& t, line_no n) {
    const line_no first = n - n % index_step;
    for (index_block& b : t.blocks)
        if (b.first == first) {
            // A lookup counts as a use, so it also puts off the block's reuse.
            b.used = ++t.clock;
            return &b;
        }
    return nullptr;
}

// A block for line n's entries, holding none yet: a new one while there is room, else
// the one used longest ago, let go of.
index_block& new_block(line_table& t, line_no n) {
    // Callers rule out blocks_most == 0 first: with no blocks, min_element would give end(), which
    // must not be dereferenced.
    index_block* b = nullptr;
    if (t.blocks.size() < t.blocks_most) {
        b = &t.blocks.emplace_back();
        b->at.resize(static_cast<size_t>(index_step));
    } else {
        b = &*std::min_element(
            t.blocks.begin(), t.blocks.end(),
            [](const index_block& x, const index_block& y) { return x.used < y.used; });
    }
    b->first = n - n % index_step;
    // The old positions stay in at, but an empty run keeps them from being read.
    b->lo = b->hi = 0;
    b->used = ++t.clock;
    return *b;
}

// Records entry n in its block, which keeps one run of entries: n extends the run, is
// within it, or begins a new one.
void set_in_block(line_table& t, line_no n, int64_t pos) {
    // With a run of offsets 5 to 7 (lo 5, hi 8), offset 8 or 4 extends it, 6 overwrites in place,
    // and 12 starts a new run, since a gap inside would read as known.
    if (t.blocks_most == 0) return;
    index_block* b = block_of(t, n);
    if (!b) b = &new_block(t, n);
    const auto j = static_cast<int32_t>(n - b->first);
    if (j == b->hi && b->hi > b->lo) {
        ++b->hi;
    } else if (j == b->lo - 1) {
        --b->lo;
    } else if (j < b->lo || j >= b->hi) {
        b->lo = j;
        b->hi = j + 1;
    }
    b->at[static_cast<size_t>(j)] = pos;
}

} // namespace

void index_open(line_table& t, bool sparse, size_t blocks_most) {
    index_release(t);
    t.sparse = sparse;
    t.blocks_most = blocks_most;
    if (sparse)
        t.checkpoints.assign(1, 0);
    else
        t.dense.assign(dense_entries, 0);
}

void index_release(line_table& t) {
    t = line_table{};
}

int64_t index_get(line_table& t, line_no n) {
    if (n < 0) return t.sparse ? -1 : 0;
    if (!t.sparse) return t.dense[static_cast<size_t>(n)];
    if (int64_t k = checkpoint_of(n); k >= 0 && static_cast<size_t>(k) < t.checkpoints.size())
        return t.checkpoints[static_cast<size_t>(k)];
    const index_block* b = block_of(t, n);
    if (!b) return -1;
    const auto j = static_cast<int32_t>(n - b->first);
    return j >= b->lo && j < b->hi ? b->at[static_cast<size_t>(j)] : -1;
}

void index_set(line_table& t, line_no n, int64_t pos) {
    if (!t.sparse) {
        t.dense[static_cast<size_t>(n)] = static_cast<int32_t>(pos);
        return;
    }
    if (n % index_step == 0) set_checkpoint(t, n, pos);
    set_in_block(t, n, pos);
}

void index_set_run(line_table& t, line_no first, const int64_t* pos, int k) {
    if (!t.sparse) {
        std::transform(pos, pos + k, t.dense.begin() + first,
                       [](int64_t p) { return static_cast<int32_t>(p); });
        return;
    }
    // Rounds first up to a checkpoint line: were index_step 100, a run from 250 would begin at
    // 300, taking pos[50].
    if (t.blocks_most == 0) { // checkpoints only
        for (line_no n = (first + index_step - 1) / index_step * index_step; n < first + k;
             n += index_step)
            set_checkpoint(t, n, pos[n - first]);
        return;
    }
    // A piece at a time, each within one block: its run goes on, or begins again, there.
    for (int j = 0; j < k;) {
        const line_no n = first + j;
        // Were index_step 100, 120 lines from 250 would go as 50 and then 70. Later pieces start
        // on a block boundary, so testing a piece's first line finds every checkpoint.
        const auto piece = static_cast<int>(std::min<line_no>(index_step - n % index_step, k - j));
        if (n % index_step == 0) set_checkpoint(t, n, pos[j]);
        index_block* b = block_of(t, n);
        if (!b) b = &new_block(t, n);
        const auto at = static_cast<int32_t>(n - b->first);
        const int32_t end = at + piece;
        // Runs that overlap or just touch are joined; across a gap the new piece replaces the old
        // run.
        if (b->hi <= b->lo || at > b->hi || end < b->lo) {
            b->lo = at;
            b->hi = end;
        } else {
            b->lo = std::min(b->lo, at);
            b->hi = std::max(b->hi, end);
        }
        std::copy(pos + j, pos + j + piece, b->at.begin() + at);
        j += piece;
    }
}

line_no index_held_below(line_table& t, line_no n, int64_t& pos) {
    if (n < 0) n = 0;
    if (!t.sparse) {
        pos = t.dense[static_cast<size_t>(n)];
        return n;
    }
    line_no best = 0;
    pos = 0;
    for (const index_block& b : t.blocks) {
        if (b.first > n || b.hi <= b.lo || b.first + b.lo > n) continue;
        const line_no held = std::min<line_no>(b.first + b.hi - 1, n);
        if (held >= best) {
            best = held;
            pos = b.at[static_cast<size_t>(held - b.first)];
        }
    }
    // Looks down from the last checkpoint not past n, skipping unknown ones. As best is at least
    // 0, the loop ends by k == 0, before the unsigned k can wrap.
    for (auto k = static_cast<size_t>(
             std::min<line_no>(n / index_step, static_cast<line_no>(t.checkpoints.size()) - 1));
         static_cast<line_no>(k) * index_step > best; --k) {
        if (t.checkpoints[k] >= 0) {
            best = static_cast<line_no>(k) * index_step;
            pos = t.checkpoints[k];
            break;
        }
    }
    return best;
}

void index_take_checkpoints(line_table& to, const line_table& from, line_no after, line_no upto) {
    // Starts at the first checkpoint strictly beyond after: with a step of 100, both 250 and 299
    // give 300, and 300 gives 400.
    for (line_no n = after - after % index_step + index_step; n <= upto; n += index_step) {
        const auto k = static_cast<size_t>(n / index_step);
        if (k >= from.checkpoints.size()) break;
        set_checkpoint(to, n, from.checkpoints[k]);
    }
    // Blocks reaching into the range are emptied whole, so that their older entries cannot
    // disagree with the checkpoints taken over.
    for (index_block& b : to.blocks)
        if (b.first + b.hi - 1 > after && b.first <= upto) b.lo = b.hi = 0;
}
