// What the OS layer's files share for spooled input: input that is not a plain file
// (standard input, a pipe or FIFO, a compressed file) copied, decompressed and with its
// colour sequences dropped, into an unnamed temporary file that the viewer then reads as
// any regular file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/decompress.h"

struct dos_spool;

// How the spool takes its source.
struct spool_options {
    bool decompress = true;   // a gzip, xz, bzip2 or zstd stream is decompressed
    bool drop_colours = true; // ESC [ ... m and ESC ] 8 ; ... ST are left out
    bool bounded = true;      // it stops once it holds 65000 display lines and a byte more
};

// Starts spooling from source_fd (taken over; closed at its end; a pipe, FIFO or socket
// that has not ended is kept open until spool_let_go_of_sources, a file on disk closed
// at once). The spool's bytes go to out_fd: a new unnamed temporary file when out_fd is
// -1 (spool_file then names it), else out_fd itself, written in order. nullptr, with
// errno set, when no temporary file can be made.
dos_spool* spool_open(int source_fd, const spool_options& options, int out_fd);
// The temporary file the spool writes, at its full length so far.
int spool_file(const dos_spool* sp);
// Takes what the source has now, without waiting, a few chunks at most (a file source
// always has more), each decompressed a fixed piece at a time. Returns whether bytes were
// added.
bool spool_pump(dos_spool* sp);
// One step of the spool, without waiting: a read of what the source has now when the
// decoder needs input, and one call of the decoder. Returns whether bytes were added.
bool spool_step_now(dos_spool* sp);
// A reader waits at the end of the spool and the source has nothing more for now: unless
// the decoder has work of its own, the character the overstrike filter holds for a BS
// that may follow goes out. Returns whether bytes were added.
bool spool_pause(dos_spool* sp);
// Takes everything the source has, waiting for it, with no keyboard (the copy to an
// output that is not a terminal). False when it could not all be written or read.
bool spool_drain(dos_spool* sp);
// Whether the source has ended (or is read no more at the bound): nothing more will come.
bool spool_complete(const dos_spool* sp);
// The bytes the spool holds so far.
int64_t spool_length(const dos_spool* sp);
// The display lines the spool holds so far, at the widest width, by the rule and measure
// the viewer reads it by.
long spool_lines(const dos_spool* sp);
// Whether the compressed stream was damaged or cut short: the spool ends with what
// could be decompressed.
bool spool_damaged(const dos_spool* sp);
// Why the spool's own file was cut, when a write to it failed (a full TMPDIR): "cannot
// write the spool in DIR: " and the system's reason. It then holds what was written
// before and is complete. Empty when it was not cut.
std::string spool_cut(const dos_spool* sp);
// The errno of the read of the source that failed and so ended it, 0 when none did.
int spool_read_error(const dos_spool* sp);
// The errno of the write that failed, 0 when none did.
int spool_write_error(const dos_spool* sp);
// The source's descriptor while the next pump needs more of it, to wait on; -1 when it has
// ended or the decoder has work of its own that needs none.
int spool_source(const dos_spool* sp);
// Which rule the viewer reads the spool by, the file kind (kind_text or kind_binary,
// frame/state.h): the bound then counts display lines by that rule alone.
void spool_rule(dos_spool* sp, int16_t kind);
// Whether the viewer measures text lines in UTF-8 characters (--utf8) rather than bytes:
// the bound then counts display lines by that measure alone.
void spool_chars(dos_spool* sp, bool chars);
// Lets go of the decoder and the temporary file unless it was given. A source that has
// not ended is kept open, unread, for spool_let_go_of_sources.
void spool_close(dos_spool* sp);
// Closes the sources kept open since their spools stopped reading them (at the bound, at
// a failed write, or closed before the end): a producer writing more is told now.
void spool_let_go_of_sources();

// How many first bytes tell the streams apart.
constexpr size_t spool_magic_most = codec_magic_most;
// Whether the first bytes of a file begin a gzip, xz, bzip2 or zstd stream.
bool spool_compressed(const unsigned char* head, size_t n);

// --- Waiting for spooled input (dos_input_wait.cpp) ----------------------------------------

// Waits for more bytes, pumping, until some are added (true), the source ends (false), or
// a key is waiting (false): the viewer shows what has arrived and acts on the key. With
// timeout_ms 0 or more it gives up (false) after that long.
bool spool_more(dos_spool* sp, int timeout_ms = -1);
// Waits for the first bytes, then for the spool to hold lines lines, at most
// after_first_ms after those first bytes; the source's end or a key ends the wait.
void spool_wait_for_lines(dos_spool* sp, long lines, int after_first_ms);
