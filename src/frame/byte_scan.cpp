// The line-end scan, the count of line ends and the text search over a span of bytes
// (byte_scan.h). The scan and the count find the LFs of 64 bytes at a time as a bit mask;
// the search compares the text's first and last bytes at 16, 32 or 64 places at once and
// checks the whole text only where both agree.
#include "frame/byte_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "console/ascii.h"

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the processor has AVX2, asked once.
bool has_avx2() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
#endif

// Bit i set where p[i] is an LF, over 64 bytes.
uint64_t lf_mask(const char* p) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        mask |= static_cast<uint64_t>(bits) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(p[i] == '\n') << i;
    return mask;
#endif
}

// The same for the len bytes (less than 64) left at the end of the span.
uint64_t lf_mask_tail(const char* p, size_t len) {
    char tail[64] = {};
    std::memcpy(tail, p, len);
    return lf_mask(tail);
}

// The lowest set bit of m, or any number when m is 0: the count is taken of a word that
// is never 0, so that no branch on it is made (the standard count tests for 0).
[[gnu::always_inline]] inline int low_bit(uint64_t m) {
    return std::countr_zero(m | uint64_t{1} << 63);
}

// Takes the LFs of the 64 bytes from offset i (bit j of m: byte i + j) into ends, after
// the found there already. Each chunk writes its first two ends whether it has them or
// not (ends has room), so most chunks take no branch per line, and none is taken on
// whether the chunk has an LF at all, which varies too often to be guessed.
[[gnu::always_inline]] inline void take_lfs(uint64_t m, size_t i, int32_t* ends, int& found) {
    const int count = std::popcount(m);
    const auto after = static_cast<int32_t>(i + 1);
    int32_t* out = ends + found;
    out[0] = after + low_bit(m);
    m &= m - 1;
    out[1] = after + low_bit(m);
    m &= m - 1;
    for (int j = 2; j < count; ++j) {
        out[j] = after + low_bit(m);
        m &= m - 1;
    }
    found += count;
}

// Whether the line after the last LF found, at the end of the bytes taken (up to offset
// end), has gone less than n - 1 bytes: false once it would be cut there. Where it begins
// is read back from ends, so no value is carried from chunk to chunk but the count.
[[gnu::always_inline]] inline bool still_short(size_t end, int n, const int32_t* ends, int found) {
    const int64_t open_from = found > 0 ? ends[found - 1] : 0;
    return static_cast<int64_t>(end) - open_from < n - 1;
}

// How many of the lines found make the run: at most most, and none from a line longer
// than n - 1 bytes, which a line read would cut there.
int run_length(const int32_t* ends, int found, int n, int most) {
    found = std::min(found, most);
    int32_t start = 0;
    for (int j = 0; j < found; ++j) {
        if (ends[j] - start > n - 1) return j;
        start = ends[j];
    }
    return found;
}

// The run of lines in the len bytes from p, found 64 bytes at a time with mask.
template <uint64_t (*mask)(const char*)>
[[gnu::always_inline]] inline int scan_with(const char* p, size_t len, int n, int32_t* ends,
                                            int most) {
    int found = 0;
    size_t i = 0;
    // Four chunks a step while they cannot write past the room ends has, the line being cut
    // looked for once a step: a line cut a few chunks late is still cut by run_length.
    for (; i + 256 <= len && found < most - 192; i += 256) {
        for (size_t g = 0; g < 256; g += 64) take_lfs(mask(p + i + g), i + g, ends, found);
        if (!still_short(i + 256, n, ends, found)) return run_length(ends, found, n, most);
    }
    for (; i + 64 <= len && found < most; i += 64) {
        take_lfs(mask(p + i), i, ends, found);
        if (!still_short(i + 64, n, ends, found)) return run_length(ends, found, n, most);
    }
    if (i < len && found < most) take_lfs(lf_mask_tail(p + i, len - i), i, ends, found);
    return run_length(ends, found, n, most);
}

int scan_by_64(const char* p, size_t len, int n, int32_t* ends, int most) {
    return scan_with<lf_mask>(p, len, n, ends, most);
}

// The LFs in the len bytes from p, counted 64 bytes at a time with mask.
template <uint64_t (*mask)(const char*)>
[[gnu::always_inline]] inline int64_t count_with(const char* p, size_t len) {
    int64_t count = 0;
    size_t i = 0;
    for (; i + 64 <= len; i += 64) count += std::popcount(mask(p + i));
    if (i < len) count += std::popcount(lf_mask_tail(p + i, len - i));
    return count;
}

int64_t count_by_64(const char* p, size_t len) {
    return count_with<lf_mask>(p, len);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Bit i set where p[i] is an LF, over 64 bytes, for processors with AVX2.
[[gnu::target("avx2")]] uint64_t lf_mask_32(const char* p) {
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    auto low_bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
    auto high_bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
    return static_cast<uint64_t>(high_bits) << 32 | low_bits;
}

// scan_by_64 with 32-byte compares and the bit instructions of the same processors; all
// that it calls is compiled into it for them.
[[gnu::target("avx2,bmi,popcnt,lzcnt"), gnu::flatten]] int
scan_by_64_avx2(const char* p, size_t len, int n, int32_t* ends, int most) {
    return scan_with<lf_mask_32>(p, len, n, ends, most);
}

// count_by_64 with 32-byte compares and the processors' own bit count.
[[gnu::target("avx2,popcnt"), gnu::flatten]] int64_t count_by_64_avx2(const char* p, size_t len) {
    return count_with<lf_mask_32>(p, len);
}
#endif

// --- Finding a text -------------------------------------------------------------------

// The text looked for and how it is compared: with fold, the bytes' letters a to z
// count as A to Z.
struct sought_text {
    const char* bytes;
    int len;
    bool fold;
};

// Whether the text's bytes are at p.
bool text_at(const char* p, const sought_text& t) {
    for (int j = 0; j < t.len; ++j)
        if ((t.fold ? ascii_upper(p[j]) : p[j]) != t.bytes[j]) return false;
    return true;
}

// The mask a byte is anded with before it is compared with the text's byte c: with
// fold a letter A to Z also takes its lower case (0x61 & 0xDF is 0x41). Bytes that only
// look alike this way are sorted out by text_at.
char fold_mask(char c, bool fold) {
    return static_cast<char>(fold && c >= 'A' && c <= 'Z' ? 0xDF : 0xFF);
}

// The candidates of 16 places from p on, one bit each: the text's first byte at the place
// and its last byte len - 1 bytes after it. Every byte read lies below p + len + 15.
#if defined(__SSE2__)
uint32_t candidates_16(const char* p, const sought_text& t) {
    const __m128i first = _mm_set1_epi8(t.bytes[0]);
    const __m128i last = _mm_set1_epi8(t.bytes[t.len - 1]);
    const __m128i first_mask = _mm_set1_epi8(fold_mask(t.bytes[0], t.fold));
    const __m128i last_mask = _mm_set1_epi8(fold_mask(t.bytes[t.len - 1], t.fold));
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t.len - 1));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(a, first_mask), first),
                                _mm_cmpeq_epi8(_mm_and_si128(b, last_mask), last));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
}
#endif

// The first of the candidates in bits (bit i: place q + i) where the text is.
int64_t first_found(const char* p, int64_t q, uint64_t bits, const sought_text& t) {
    for (; bits != 0; bits &= bits - 1) {
        const int64_t at = q + std::countr_zero(bits);
        if (text_at(p + at, t)) return at;
    }
    return -1;
}

// The places q to last tried one by one, for the few that a 16-byte step does not reach.
int64_t find_one_by_one(const char* p, int64_t q, int64_t last, const sought_text& t) {
    for (; q <= last; ++q)
        if (text_at(p + q, t)) return q;
    return -1;
}

// The first place from q to last where the text begins, 16 places a step; -1 when none.
int64_t find_by_16(const char* p, int64_t q, int64_t last, const sought_text& t) {
#if defined(__SSE2__)
    for (; q + 15 <= last; q += 16)
        if (uint32_t bits = candidates_16(p + q, t))
            if (int64_t at = first_found(p, q, bits, t); at >= 0) return at;
#endif
    return find_one_by_one(p, q, last, t);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The candidates of 32 places from p on, as a byte mask: the text's first byte at the
// place and its last byte len - 1 bytes after it, the bytes anded with the masks
// first (only when masked: a mask of all ones changes nothing).
struct bytes_32 {
    __m256i first, last, first_mask, last_mask;
};
template <bool masked>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i candidates_32(const char* p, int len,
                                                                         const bytes_32& b) {
    __m256i at_first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i at_last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + len - 1));
    if (masked) {
        at_first = _mm256_and_si256(at_first, b.first_mask);
        at_last = _mm256_and_si256(at_last, b.last_mask);
    }
    return _mm256_and_si256(_mm256_cmpeq_epi8(at_first, b.first),
                            _mm256_cmpeq_epi8(at_last, b.last));
}

// find_by_16 for processors with AVX2: 64 places a step with one test for the lot, then
// 32, then the rest 16 at a time.
template <bool masked>
[[gnu::target("avx2")]] int64_t find_by_64(const char* p, int64_t q, int64_t last,
                                           const sought_text& t) {
    const bytes_32 b{_mm256_set1_epi8(t.bytes[0]), _mm256_set1_epi8(t.bytes[t.len - 1]),
                     _mm256_set1_epi8(fold_mask(t.bytes[0], t.fold)),
                     _mm256_set1_epi8(fold_mask(t.bytes[t.len - 1], t.fold))};
    for (; q + 63 <= last; q += 64) {
        const __m256i low = candidates_32<masked>(p + q, t.len, b);
        const __m256i high = candidates_32<masked>(p + q + 32, t.len, b);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any)) continue;
        const uint64_t bits =
            static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
        if (int64_t at = first_found(p, q, bits, t); at >= 0) return at;
    }
    for (; q + 31 <= last; q += 32) {
        const auto bits =
            static_cast<uint32_t>(_mm256_movemask_epi8(candidates_32<masked>(p + q, t.len, b)));
        if (int64_t at = first_found(p, q, bits, t); at >= 0) return at;
    }
    return find_by_16(p, q, last, t);
}

#endif

} // namespace

byte_scan_unit widest_scan_unit() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2()) return byte_scan_unit::avx2;
#endif
    return byte_scan_unit::sse2;
}

int scan_line_ends(std::string_view bytes, int n, int32_t* ends, int most, byte_scan_unit unit) {
    if (n <= 1 || most <= 0 || bytes.empty()) return 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (unit == byte_scan_unit::avx2)
        return scan_by_64_avx2(bytes.data(), bytes.size(), n, ends, most);
#endif
    (void)unit;
    return scan_by_64(bytes.data(), bytes.size(), n, ends, most);
}

int64_t count_line_ends(std::string_view bytes, byte_scan_unit unit) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (unit == byte_scan_unit::avx2) return count_by_64_avx2(bytes.data(), bytes.size());
#endif
    (void)unit;
    return count_by_64(bytes.data(), bytes.size());
}

int64_t find_in_bytes(std::string_view bytes, int64_t from, std::string_view text, bool fold,
                      byte_scan_unit unit) {
    const char* p = bytes.data();
    const auto len = static_cast<int64_t>(text.size());
    const int64_t last = static_cast<int64_t>(bytes.size()) - len; // the last place it can begin
    if (from < 0 || last < from) return -1;
    if (len == 0) return from;
    const sought_text t{text.data(), static_cast<int>(len), fold};
#if defined(__x86_64__) && defined(__GNUC__)
    if (unit == byte_scan_unit::avx2) {
        // Only a letter folds: a text that begins and ends with other bytes is compared as
        // it is.
        const bool masked =
            fold_mask(t.bytes[0], fold) != '\xFF' || fold_mask(t.bytes[t.len - 1], fold) != '\xFF';
        return masked ? find_by_64<true>(p, from, last, t) : find_by_64<false>(p, from, last, t);
    }
#endif
    (void)unit;
    return find_by_16(p, from, last, t);
}
