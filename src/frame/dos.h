// The operating-system services the viewer uses: the viewed file as a buffered read
// stream, output streams in text mode and the printer, directory search, time stamps,
// the current directory, and running the shell and the editor. This layer is the only
// place that touches files, directories and processes. It reads the environment too (PATH,
// COMSPEC, SHELL, VISUAL, EDITOR, TMPDIR and ORVO) but for the variables that say how the
// terminal takes text, which the console below reads where it uses them: TERM and COLORTERM
// as the terminal is opened (console/terminal.cpp), and the locale's LC_ALL, LC_CTYPE and
// LANG each time text from outside is made safe to write (console/safe_text.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// --- The viewed file (dos_files.cpp) -------------------------------------------------

// A buffered read stream with an end-of-file flag that a read sets and a seek clears.
struct dos_stream;

// Opens a regular file for shared reading in binary mode; nullptr when it cannot be
// opened or is not a regular file (directory, FIFO, socket, device).
dos_stream* dos_open_shared(const char* path);
// Why the last dos_open_shared, dos_open_view or dos_copy_view failed: the system's words
// for it ("No such file or directory", "Permission denied", "Is a directory"), or "Not a
// regular file", "standard input is a terminal", "standard input was already read",
// "damaged compressed data".
const char* dos_open_reason();

// --- Spooled input (dos_files.cpp, dos_spool.cpp, dos_input_wait.cpp) --------------

// Opens what the viewer shows for path: a regular file as dos_open_shared does; standard
// input for "-", a pipe, a FIFO or a socket, and (unless raw) a file that begins with
// gzip, xz, bzip2 or zstd magic, as spooled input: copied as it arrives (decompressed,
// colour sequences left out, unless raw) into an unnamed temporary file, which the
// stream then reads. A directory or a device cannot be opened. nullptr on failure.
dos_stream* dos_open_view(const char* path, bool raw);
// Copies what dos_open_view would show for path to standard output, as cat does:
// decompressed unless raw, every other byte unchanged. False, with dos_open_reason set,
// when it cannot be read, the output takes no more, or the compressed stream is damaged
// or cut short ("damaged compressed data", after what could be decompressed).
bool dos_copy_view(const char* path, bool raw);
// Whether standard input is input to view: a pipe, a FIFO, a socket or a regular file
// (not a terminal, a device such as /dev/null, or closed).
bool dos_stdin_is_input();
// Whether standard input is a terminal.
bool dos_stdin_is_terminal();
// Whether the stream reads spooled input.
bool dos_spooled(dos_stream* s);
// Whether the end the stream met is only the end of what has arrived so far: a key came
// while it waited for more. dos_eof is set all the same.
bool dos_end_pending(dos_stream* s);
// Whether nothing more will arrive: always for a file, for spooled input once its source
// has ended or the spool holds every line the viewer can show.
bool dos_input_complete(dos_stream* s);
// Milliseconds on a clock that only goes forward, for how long work has taken: the
// steady clock, unless a test has put a clock of its own in dos_clock_source (nullptr:
// the steady clock), which makes short work look long.
int64_t dos_clock_ms();
extern int64_t (*dos_clock_source)();
// Whether the spooled input was a damaged or cut compressed stream.
bool dos_input_damaged(dos_stream* s);
// Why the spooled input was cut short, when its temporary file could not be written
// (a full TMPDIR): "cannot write the spool in /tmp: No space left on device". The
// stream then ends with what was written. Empty when it was not.
std::string dos_input_cut(dos_stream* s);
// The errno of the first read of the stream that failed (or of the source its spooled
// input was read from), 0 while none has. A failed read ends reading as the end of the
// file does: the end-of-file flag is set.
int dos_read_error(dos_stream* s);
// Takes what the input has now, without waiting (a few chunks at most). Returns whether
// bytes were added.
bool dos_pump_input(dos_stream* s);
// The input's descriptor, to wait on before the next pump; -1 when there is none, or when
// the pump has work that needs no wait (a decompressor with more to give).
int dos_input_fd(dos_stream* s);
// Tells the spool the rule the viewer reads it by, the file kind (kind_text or
// kind_binary, frame/state.h), for its bound.
void dos_input_rule(dos_stream* s, int16_t kind);
// Waits until the spool holds lines lines (by the text rule), its input ends, or a key
// is waiting; once its first bytes have come, at most after_first_ms more.
void dos_wait_for_lines(dos_stream* s, long lines, int after_first_ms);
// Called, when set, as a read begins to wait for spooled input that has not arrived
// (waiting true), and once bytes have come (false): the viewer shows "(*Reading*)".
extern void (*dos_waiting_for_input)(bool waiting);
// Following the input. While on, a read of spooled input at the end of what has arrived
// takes what the source has now, without waiting, and else ends there as when a key ends
// the wait (dos_end_pending): the viewer shows what has come at once. A file on disk is
// watched for changes meanwhile (inotify).
void dos_follow(dos_stream* s, bool on);
// While the input is followed: the screen shown, waits at most timeout_ms for a key (true,
// the key queued), for more spooled input, which is then taken, or for a change of the
// file watched (false, the caller looks at the file).
bool dos_follow_wait(dos_stream* s, int timeout_ms);
// Between commands, while the user types nothing: takes the stream's spooled input as it
// arrives, the screen shown first, until it is complete or a key comes. A stream that is
// not spooled, or nullptr, is let be.
void dos_input_while_idle(dos_stream* s);
// Closes the stream. Spooled input whose source (a pipe, FIFO or socket) has not ended
// keeps that source open, unread, until dos_let_go_of_inputs; a file on disk is closed.
void dos_close(dos_stream* s);
// At the program's end, once the terminal is given back: the sources of spooled input
// read no more before their end are closed, and a producer that writes more is told
// (SIGPIPE, EPIPE) now, its complaint going to the shell's screen.
void dos_let_go_of_inputs();
// Measures the lines dos_get_line and dos_skip_line take in UTF-8 characters (a
// well-formed sequence of two to four bytes is one, any other byte one), for --utf8: n - 1
// characters then, in up to four times as many bytes. A stream opened again measures
// alike. dos_gets always counts bytes.
void dos_count_chars(dos_stream* s, bool chars);
// A second stream on the file s reads (the same file even if its name has gone), with a
// position and buffer of its own.
dos_stream* dos_open_again(dos_stream* s);
// Which file a stream reads and how it stood: its device and inode, its size and the times
// of its last change of contents and of status. Two readings differ when the file has been
// written, replaced or touched in between.
struct dos_file_stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changed_ns = -1;
    int64_t status_ns = -1;
    bool operator==(const dos_file_stamp&) const = default;
};
dos_file_stamp dos_stamp(dos_stream* s);
// The same for the file a path names now; its size is -1 when there is none.
dos_file_stamp dos_path_stamp(const char* path);
// Whether fd is the file the stream reads, whatever the path or link that led to it, or
// the file, FIFO or pipe that its spooled input comes from.
bool dos_same_file(dos_stream* s, int fd);
// Positions at offset from the start; clears the end-of-file flag.
void dos_seek(dos_stream* s, int64_t offset);
// Positions at the end of the file; clears the end-of-file flag.
void dos_seek_end(dos_stream* s);
int64_t dos_tell(dos_stream* s);
// Reads at most n - 1 bytes, stopping after an LF, which is kept; the bytes are followed
// by a zero. Returns the number of bytes stored; 0 means the end of the file was met at
// once. A read error ends the line as the end of the file does (dos_read_error).
int dos_gets(char* buf, int n, dos_stream* s);
// A display line by the text rule, as dos_gets takes it, but measured as the stream
// measures lines (dos_count_chars): buf then needs room for 4 * (n - 1) + 1 bytes.
int dos_get_line(char* buf, int n, dos_stream* s);
// While dos_gets or dos_get_line waits for spooled input to go on: how many bytes of the
// line they are reading are in their buffer so far. 0 at any other time.
int dos_line_so_far(const dos_stream* s);
// Takes the bytes dos_get_line(buf, n, s) would store, without storing them; returns their
// count.
int dos_skip_line(int n, dos_stream* s);
// The lines dos_skip_line(n, s) would take next, one after another, as far as each ends
// with an LF inside the bytes the stream already holds (no read): for each, at most most
// of them, the count of bytes from the read position to its end goes to ends, which must
// have room for most + 64 values. The run stops before a line longer than n - 1 bytes.
// Returns how many; the stream does not move.
int dos_scan_lines(int n, dos_stream* s, int32_t* ends, int most);
// Takes the first k of the lines dos_scan_lines found (ends as it gave them), without
// looking at them again: the file position after each goes to positions[0] to [k - 1].
void dos_take_lines(dos_stream* s, const int32_t* ends, int k, int64_t* positions);
// The LFs in the file s reads, from its start to offset end (or its end, if sooner):
// the number of the file's line that the byte at end is in, less one. Counted a block at
// a time on a stream of its own, so s does not move. -1 when the file cannot be read
// again.
int64_t dos_count_line_ends(dos_stream* s, int64_t end);
// Where the file's last lines begin, found by reading back from its end: start is the
// offset just after the lines-th line end before its last byte (0 when it has fewer), end
// the file's size. The stream does not move.
struct dos_tail {
    int64_t start = 0;
    int64_t end = 0;
};
dos_tail dos_last_lines(dos_stream* s, int lines);
// How many bytes of the file the stream holds from its read position on, to be read
// without a refill.
int64_t dos_held(dos_stream* s);
// Where text first begins among the bytes the stream holds from its read position on
// (no read), looked for from `from` bytes after that position and ending at most `to`
// bytes after it: its count of bytes from the read position, or -1. With fold the held
// bytes' letters a to z count as A to Z (text itself is compared as it is, so it should
// be in upper case then). The stream does not move.
int dos_find_held(dos_stream* s, int from, int to, std::string_view text, bool fold);
// Whether the byte c is among the held bytes from `from` to `to` (counted as above).
bool dos_held_has(dos_stream* s, int from, int to, char c);
// The held bytes from `from` to `to` (counted as above, and cut to what is held), to be
// looked at before the stream moves or refills.
std::string_view dos_held_span(dos_stream* s, int from, int to);
// The next byte, or -1 at the end of the file (which then sets the flag).
int dos_getc(dos_stream* s);
// The next byte without taking it, or -1 at the end of the file; the flag stays as it was.
int dos_peek(dos_stream* s);
bool dos_eof(dos_stream* s);
// Sets the end-of-file flag as a read at the end would: reads give nothing until the next
// seek. The viewer ends a file here at its line limit.
void dos_mark_end(dos_stream* s);

// Modification time of the file as local time; false when it cannot be read.
bool dos_file_time(const char* path, std::tm& out);
// The date to show for what the stream reads, as local time: its file's modification
// time, or for spooled input that of the file it came from, else when the input began.
bool dos_stream_time(dos_stream* s, std::tm& out);

// The names in a directory but the hidden (dot) ones, sorted bytewise; none when it
// cannot be read.
std::vector<std::string> dos_directory_names(const char* directory);

// Regular, non-hidden files matching a pattern whose name part holds * and ?,
// matched case-blind, sorted by name; each result is the pattern's directory part
// (as given) followed by the name.
std::vector<std::string> dos_find_files(const char* pattern);

// --- Output streams and the printer (dos_output.cpp) ---------------------------------

// An output stream in text mode: every LF written goes out as CR LF.
struct dos_out;

// Opens "lpt1" as a pipe to the print spooler, or any other name for appending.
// Trailing blanks of a name are dropped and an empty name fails. A name that is the file
// `never_into` reads (by any path or link to it) fails too. nullptr on failure.
dos_out* dos_open_output(const char* name, dos_stream* never_into = nullptr);
// Writes are gathered and go out in large pieces. A piece the output does not take at once
// (a pipe or FIFO whose reader is behind) waits with the keyboard: a key, which stays
// queued, stops the stream, and nothing more is written to it.
void dos_write(dos_out* out, const char* data, size_t n);
// Whether a key stopped the stream.
bool dos_output_stopped(const dos_out* out);
// Closes the stream and waits for the print spooler to end; a key typed meanwhile, or one
// that stopped the stream, leaves the spooler to finish on its own. False when a write,
// the close itself or the spooler failed.
bool dos_close_output(dos_out* out);

// --- The command interpreter and the editor (dos_process.cpp) ------------------------

// Runs one of the DOS commands the viewer uses ("dir /w", "cls", "echo off", "echo on",
// "echo.", "pause"); the empty command starts the user's interactive shell. False when
// the command is unknown or the shell could not be started.
bool run_command(const char* command);
// The user's shell as named: COMSPEC when set, else SHELL, else /bin/sh. A name without a
// slash is looked for in the absolute directories of PATH only.
std::string dos_user_shell();
// Opens /dev/null on each of the standard descriptors 0 to 2 that is closed, so that no
// file the program opens later lands there and reaches a child as its standard stream.
void dos_open_standard_streams();
// The current directory, and going back to it.
std::string dos_current_dir();
void dos_change_dir(const std::string& dir);
// An executable regular file of that name in an absolute directory of PATH; the path
// found, or empty. The current directory is never searched.
std::string dos_find_on_path(const char* name);
// The words of text, as an environment variable's value is read: split at blanks, tabs
// and newlines; none for nullptr.
std::vector<std::string> dos_words(const char* text);
// The words of the environment variable name's value, as dos_words splits them; none when
// it is not set.
std::vector<std::string> dos_variable_words(const char* name);
// The editor Alt-E hands the file to: Q along PATH; else the user's own, the words of
// $VISUAL or else $EDITOR. words is empty when there is none; program is the path to
// start, empty when the user's editor is not found.
struct dos_editor {
    std::string program;
    std::vector<std::string> words; // the program's name and the words given with it
    bool is_q = false;
};
dos_editor dos_find_editor();
// A path as an argument for another program: one that begins with '-' or '+' gets "./"
// in front, so that it cannot be taken for an option or a command.
std::string dos_path_argument(const std::string& path);
// Runs the editor directly, never through a shell, and waits for it: Q as "Q path
// -N<line>", the user's editor as "words... +<line> path". False when it could not be
// started.
bool dos_run_editor(const dos_editor& editor, const std::string& path, int64_t line);

// --- Ending the program --------------------------------------------------------------

[[noreturn]] void dos_exit(int status);
