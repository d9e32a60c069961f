// Compressed streams for the tests, each made by its own library as its program would.
#pragma once

#include <string>

std::string gzip(const std::string& text);
std::string xz(const std::string& text);
std::string bzip2(const std::string& text);
// With a checksum, as the zstd program writes its files.
std::string zstd(const std::string& text);
