// The line index: where each display line begins, by its number. Entry n is the offset
// at which display line n + 1 begins; entry 0 is 0.
//
// A dense table has room for 65536 entries, each held from the start (as 0 until
// recorded): the viewer's table without --no-limit, which the count ahead fills in too
// above the lines the viewer has read. A sparse table holds, whatever the number of
// lines, a checkpoint every index_step lines and runs of entries in a few blocks of
// index_step entries near the lines used last; an entry it does not hold is found again
// by reading on from the nearest one below that it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A display-line number, or a count of display lines. Without --no-limit the viewer keeps
// every such number to 16 bits (as_line in state.h).
using line_no = int64_t;

// Lines between two checkpoints of a sparse table, and the size of its blocks.
constexpr line_no index_step = 1024;
// Entries of a dense table.
constexpr size_t dense_entries = 65536;

struct index_block {
    line_no first = 0; // the block's first line number, a multiple of index_step
    int32_t lo = 0;    // entries first + lo to first + hi - 1 are held
    int32_t hi = 0;
    uint64_t used = 0;       // when it was used last, to choose the one to let go
    std::vector<int64_t> at; // index_step entries
};

struct line_table {
    bool sparse = false;
    bool mixed_widths = false;        // lines read at another width than the unwrapped one
                                      // (wrap mode's) may have recorded entries in it
    size_t blocks_most = 0;           // sparse: blocks held at most; 0 keeps checkpoints only
    std::vector<int32_t> dense;       // dense: entry n
    std::vector<int64_t> checkpoints; // sparse: entry k * index_step, -1 while not known
    std::vector<index_block> blocks;  // sparse: the runs of entries held
    uint64_t clock = 0;
};

// Makes t an empty table of its kind with entry 0 at offset 0.
void index_open(line_table& t, bool sparse, size_t blocks_most);
// Lets go of all the table holds.
void index_release(line_table& t);
// Entry n, or -1 when a sparse table does not hold it. A dense table holds every entry
// below dense_entries.
int64_t index_get(line_table& t, line_no n);
// Records entry n.
void index_set(line_table& t, line_no n, int64_t pos);
// Records entries first to first + k - 1 from pos[0] to pos[k - 1].
void index_set_run(line_table& t, line_no first, const int64_t* pos, int k);
// The highest entry at or below n that the table holds: its number, and its offset in pos.
line_no index_held_below(line_table& t, line_no n, int64_t& pos);
// The sparse table to takes the checkpoints of from after line `after` up to line upto,
// and lets go of the entries it held between them, which from's count may contradict.
void index_take_checkpoints(line_table& to, const line_table& from, line_no after, line_no upto);
