// Compressed bombs for the tests: single streams that decompress to far more than the
// viewer keeps, made once at build time by make_bombs.cpp (compressing them takes most
// of a second for bzip2 and xz, far longer than the tests that decompress them).
#pragma once

#include <cstddef>
#include <string>

// What each stream holds, decompressed: "zeros" is that many zero bytes, "sgr" the
// colour sequence "\x1b[m" over and over, whole, to at least that many bytes.
constexpr std::size_t zeros_stream_bytes = std::size_t{32} << 20;
constexpr std::size_t sgr_stream_bytes = std::size_t{4} << 20;

// The stream of `what` ("zeros" or "sgr") compressed by codec ("gzip", "xz", "bzip2" or
// "zstd"), as make_bombs wrote it; empty when it is missing.
std::string bomb_stream(const std::string& what, const std::string& codec);
