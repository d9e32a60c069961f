// Scans over a span of bytes that the read stream holds: the ends of the lines in it, and
// where a text begins in it. Pure functions; they read nothing outside the span. Each goes
// 16 bytes a step with SSE2, or 32 and 64 with AVX2 on processors that have it.
#pragma once

#include <cstdint>
#include <string_view>

// The vector instructions a scan uses: SSE2's 16-byte compares (a plain byte loop where
// there is no SSE2), or AVX2's 32-byte ones.
enum class byte_scan_unit { sse2, avx2 };

// The widest unit this processor runs, asked once: avx2 where it has AVX2.
byte_scan_unit widest_scan_unit();

// The lines in bytes, one after another, as far as each ends with an LF inside them: for
// each, at most most of them, the count of bytes from the start to its end (past the LF)
// goes to ends, which must have room for most + 64 values. The run stops before a line
// longer than n - 1 bytes. Returns how many; 0 when n is 1 or less or most is 0 or less.
//   "ab\ncd\ne", n 80 -> 2, ends {3, 6}      "abcdef\nx\n", n 4 -> 0 (cut at 3 bytes)
int scan_line_ends(std::string_view bytes, int n, int32_t* ends, int most,
                   byte_scan_unit unit = widest_scan_unit());

// The LFs in bytes.
//   "ab\ncd\n\n" -> 3      "" -> 0
int64_t count_line_ends(std::string_view bytes, byte_scan_unit unit = widest_scan_unit());

// Where text first begins in bytes at or after from, the whole of it inside bytes; -1
// when it does not, or from is negative. An empty text begins at from (up to the end).
// With fold the bytes' letters a to z count as A to Z; text itself is compared as it is,
// so it should be in upper case then.
//   "say HELLO", "HELLO", from 0 -> 4     "say hello", "HELLO", fold -> 4, else -1
int64_t find_in_bytes(std::string_view bytes, int64_t from, std::string_view text, bool fold,
                      byte_scan_unit unit = widest_scan_unit());
