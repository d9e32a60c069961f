// The numbers Orvo's working is tuned by, in one place: how long the keyboard and the
// terminal are waited for, how much is read, decoded and written at a time, and how often
// long work looks at the keyboard. Each trades responsiveness, memory and speed; the
// filters' limits also say what is taken for a colour sequence or a hyperlink, and the
// first page's wait how soon piped input shows. The viewer's own fixed numbers (21 rows, 65000
// lines, the read widths, the line index) stay with the code that keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

// --- The keyboard and the terminal (console/) -------------------------------------------

// How long a lone Esc waits for the rest of a sequence: short, since Esc is the main quit
// key, long enough for a terminal's sequence to arrive whole.
constexpr int esc_wait_ms = 30;
// How long a sequence begun (ESC [, ESC O) waits for the rest of it: over ssh its pieces
// can come a few hundred milliseconds apart.
constexpr int sequence_wait_ms = 500;
// Flushes during long reads, at most this often.
constexpr int flush_every_ms = 40;
// key_waiting calls during a long read between two looks at the clock: a call costs tens
// of nanoseconds, a clock read on some virtual machines as much, so the clock is read
// every few microseconds and the tty still looked at about once a millisecond.
constexpr int polls_per_clock = 16;
// How long the way out waits for a terminal that is behind to take the bytes that
// restore it.
constexpr int put_back_ms = 250;
// Bells written in one flush at most: a burst of beeps is one sound anyway.
constexpr int max_bells = 8;
// One step of the mouse wheel moves this many lines, as that many presses of Up or Down.
constexpr int wheel_lines = 3;
// The stack the fault handlers run on, apart from the one that may have overflowed.
constexpr size_t fault_stack_size = 64 * 1024;

// --- Reading the viewed file (frame/dos_files.cpp) --------------------------------------

// The stream's buffer.
constexpr size_t block_size = 64 * 1024;
// The first read after a seek takes 4 KiB, which holds a page of 21 lines of up to 195
// bytes: paging costs one small read. Each read after it takes four times as much as the
// one before, up to the whole block, so reading on soon goes in 64 KiB steps.
constexpr size_t first_read = 4 * 1024;
constexpr size_t read_growth = 4;
// With --no-limit, work on the file that has taken this long shows how far it has read,
// and again each time this much longer has passed.
constexpr int64_t progress_after_ms = 200;
constexpr int64_t progress_every_ms = 250;
// With --no-limit End finds the last lines by reading back from the end of the file in
// pieces of this size: one piece holds the last page of most files.
constexpr size_t tail_block = 16 * 1024;

// A search backward reads the lines above where it starts a stretch of this many at a
// time, forward from the stretch's first line, and steps back a stretch when none holds
// the text: long enough that the stretch's seek and first small reads cost little beside
// it (8192 lines of a 6 MB file read back in about the time a search forward takes),
// short enough that a hit a few pages up is found in a fraction of a millisecond. A
// multiple of the sparse line index's step (1024), so that each stretch begins at an
// entry it holds.
constexpr int64_t back_search_lines = 8192;

// --- Spooled input (frame/dos_spool.cpp, decompress.cpp, text_filters.cpp, and the first
// page's wait in program/view_file.cpp) ---------------------------------------------------

// What one read of the source takes at most.
constexpr size_t chunk_size = 64 * 1024;
// The first read is small: a page of it is what is waited for first.
constexpr size_t first_chunk = 8 * 1024;
// The first page of spooled input is drawn this long after its first bytes have come,
// unless all its lines have come sooner; the rows still empty then fill in one by one as
// their lines come.
constexpr int first_page_wait_ms = 100;
// What one pump adds to the spool at most, decoded, and the steps it takes at most (a
// step reads a chunk or decodes a piece): a few milliseconds of work.
constexpr int64_t pump_most = 256 * 1024;
constexpr int pump_steps = 16;
// What one call of a decoder gives at most: its output buffer, all the memory a
// compressed stream takes beside the decoder's own.
constexpr size_t piece_size = 64 * 1024;
// A colour sequence longer than this is no sequence: its bytes go through as they are.
constexpr size_t held_most = 256;
// A hyperlink not ended within this many bytes (from its ESC to its ST) or by its line's
// end is no hyperlink: its bytes go through, and the text after it is not lost.
constexpr size_t link_most = 2048;

// --- Following the input (commands/follow.cpp) ------------------------------------------

// While the input is followed, a file on disk is looked at this often, and at once when
// inotify tells of a change: poll() cannot tell that a regular file has grown, inotify
// not that another file has taken its name. A pipe is waited on and its new bytes taken
// as they come.
constexpr int follow_look_ms = 50;

// --- Output, counting and classifying (frame/dos_output.cpp, display/count_ahead.cpp,
// program/view_file.cpp) -------------------------------------------------------------

// Bytes gathered before an output stream writes them.
constexpr size_t flush_size = 16384;
// How often the wait for the print spooler looks whether it has ended, on a kernel that
// cannot tell the program when a child ends.
constexpr int spooler_look_ms = 50;
// Lines the count ahead counts between two looks at the keyboard: some 25 microseconds of
// reading lines of 100 bytes, where a look costs about one.
constexpr int step_lines = 4096;
// A run of CR, LF and NUL bytes in the sample that classifies a file is read to its end
// before the sample's budget is checked; a file that is one long such run (a sparse
// image, say) stops the sample here instead.
constexpr int64_t sample_run_limit = 1 << 20;
