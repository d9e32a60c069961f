// Fuzzes the key decoder with the bytes a terminal might send. The first input byte picks
// the dialect and how the rest is cut into reads; the rest is the terminal's output.
//
// Checked for every input:
// - every key decoded is a real key code: a scan code, or a code page 437 character of
//   0x80 and above (a character below 0x80 always comes with its key's scan code);
// - a decode never takes more bytes than it was given, and takes at least one once no
//   more bytes are coming, so the terminal's key wait always ends;
// - the bytes cut into reads, each decoded as far as it goes with the rest waiting for
//   the next read, give the same keys as the bytes read in one go: a key split across
//   reads is decoded as one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decode.h"

namespace {

long inputs = 0, keys_decoded = 0; // reported at exit

void report() {
    std::fprintf(stderr, "key_decode: %ld inputs, %ld keys decoded\n", inputs, keys_decoded);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key_decode: %s\n", what);
    std::abort();
}

void check_code(uint16_t code) {
    if (code == 0) fail("a swallowed key was queued");
    if ((code >> 8) == 0 && (code & 0xFF) < 0x80)
        fail("a character below 0x80 without a scan code");
}

// Decodes in key by key as key_decode_all does, checking each step's byte count.
std::vector<uint16_t> decode_checked(std::string_view in, bool timed_out, key_dialect dialect,
                                     size_t& used) {
    std::vector<uint16_t> keys;
    used = 0;
    while (used < in.size()) {
        key_decoded k = key_decode(in.substr(used), timed_out, dialect);
        if (k.used > in.size() - used) fail("took more bytes than there are");
        if (k.used == 0) {
            if (timed_out) fail("no progress although no more bytes are coming");
            break;
        }
        if (k.code) {
            check_code(k.code);
            keys.push_back(k.code);
        }
        used += k.used;
    }
    std::vector<uint16_t> all;
    if (key_decode_all(in, timed_out, all, dialect) != used || all != keys)
        fail("key_decode_all differs from decoding key by key");
    return keys;
}

// The read sizes: a small generator seeded by the first byte, reads of 1 to 16 bytes.
struct read_sizes {
    uint32_t state;
    size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 16;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ++inputs;
    key_dialect dialect;
    dialect.linux_console = (data[0] & 1) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    size_t used = 0;
    std::vector<uint16_t> whole = decode_checked(bytes, true, dialect, used);
    if (used != bytes.size()) fail("bytes left over although no more are coming");

    // The same bytes as the terminal reads them: in pieces, each decoded as far as it
    // goes, the rest waiting for the next read.
    read_sizes sizes{data[0]};
    std::string pending;
    std::vector<uint16_t> pieces;
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(sizes.next(), bytes.size() - at);
        pending.append(bytes.substr(at, n));
        at += n;
        std::vector<uint16_t> keys = decode_checked(pending, false, dialect, used);
        pieces.insert(pieces.end(), keys.begin(), keys.end());
        pending.erase(0, used);
    }
    std::vector<uint16_t> rest = decode_checked(pending, true, dialect, used);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    if (pieces != whole) fail("a key split across reads decodes differently");
    keys_decoded += static_cast<long>(whole.size());
    return 0;
}
