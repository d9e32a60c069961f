// The table of magic bytes: which first bytes pick a decompressor, and which may still
// become a magic once more has come (they are held until it is known).
#include "frame/decompress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct magic_case {
    std::string head;
    codec kind;      // what the bytes say the stream is
    bool may_follow; // whether more bytes may still make them a magic
};

const char* name_of(codec c) {
    static const char* const names[] = {"none", "gzip", "xz", "bzip2", "zstd"};
    return names[static_cast<int>(c)];
}

const magic_case magic_cases[] = {
    {"", codec::none, true},
    {"\x1f", codec::none, true},
    {"\x1f\x8b", codec::gzip, false},
    {"\x1f\x8b\x08 and the rest", codec::gzip, false},
    {"\x1f\x8c", codec::none, false},
    {"\xfd"
     "7zX",
     codec::none, true},
    {"\xfd"
     "7zXZ\0"s,
     codec::xz, false},
    {"\xfd"
     "7zXZ!",
     codec::none, false},
    {"(\xb5/", codec::none, true},
    {"(\xb5/\xfd", codec::zstd, false},
    {"BZh", codec::none, true},
    {"BZh9", codec::none, true},
    {"BZh1", codec::none, true},
    {"BZh0", codec::none, false},
    {"BZhA", codec::none, false},
    {"BZh91AY&S", codec::none, true},
    {"BZh91AY&SY", codec::bzip2, false},
    {"BZh11AY&SY and a block", codec::bzip2, false},
    {"BZh9\x17\x72\x45\x38\x50\x90", codec::bzip2, false},
    {"BZh9\x17\x72\x45", codec::none, true},
    {"BZh91AY&SZ", codec::none, false},
    {"BZh is how a bzip2 stream begins", codec::none, false},
    {"plain text", codec::none, false},
};

TEST(decompress_test, the_first_bytes_pick_the_codec_or_wait_for_more) {
    for (const magic_case& c : magic_cases) {
        const auto* b = reinterpret_cast<const unsigned char*>(c.head.data());
        EXPECT_STREQ(name_of(codec_of(b, c.head.size())), name_of(c.kind)) << c.head;
        EXPECT_EQ(codec_may_follow(b, c.head.size()), c.may_follow) << c.head;
    }
}

} // namespace
