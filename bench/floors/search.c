// The floor of a search: at each key, the whole file read with pread a block at a time
// and the text looked for with a vector compare of its first and last bytes (AVX2 where
// the processor has it, SSE2 otherwise); writes the offset of the first hit, or -1.
#include <immintrin.h>

#include "floor.h"

// The first place in buf[0, len) where the n bytes of text begin, or -1: the candidates
// are the places whose first and last bytes match, 32 at a time.
__attribute__((target("avx2"))) static long long find_avx2(const char* buf, size_t len,
                                                           const char* text, size_t n) {
    const __m256i first = _mm256_set1_epi8(text[0]), last = _mm256_set1_epi8(text[n - 1]);
    size_t i = 0;
    for (; i + n + 31 <= len; i += 32) {
        __m256i a = _mm256_loadu_si256((const __m256i*)(buf + i));
        __m256i b = _mm256_loadu_si256((const __m256i*)(buf + i + n - 1));
        uint32_t m = (uint32_t)_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last)));
        while (m != 0) {
            unsigned k = (unsigned)__builtin_ctz(m);
            if (memcmp(buf + i + k + 1, text + 1, n - 2) == 0) return (long long)(i + k);
            m &= m - 1;
        }
    }
    for (; i + n <= len; i++)
        if (memcmp(buf + i, text, n) == 0) return (long long)i;
    return -1;
}

// As find_avx2, 16 places at a time.
static long long find_sse2(const char* buf, size_t len, const char* text, size_t n) {
    const __m128i first = _mm_set1_epi8(text[0]), last = _mm_set1_epi8(text[n - 1]);
    size_t i = 0;
    for (; i + n + 15 <= len; i += 16) {
        __m128i a = _mm_loadu_si128((const __m128i*)(buf + i));
        __m128i b = _mm_loadu_si128((const __m128i*)(buf + i + n - 1));
        uint32_t m = (uint32_t)_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last)));
        while (m != 0) {
            unsigned k = (unsigned)__builtin_ctz(m);
            if (memcmp(buf + i + k + 1, text + 1, n - 2) == 0) return (long long)(i + k);
            m &= m - 1;
        }
    }
    for (; i + n <= len; i++)
        if (memcmp(buf + i, text, n) == 0) return (long long)i;
    return -1;
}

int main(int argc, char** argv) {
    if (argc != 3 || strlen(argv[2]) < 2) {
        fprintf(stderr, "usage: search FILE TEXT (of two bytes or more)\n");
        return 2;
    }
    const char* text = argv[2];
    size_t n = strlen(text);
    int avx2 = __builtin_cpu_supports("avx2");
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    char* buf = (char*)malloc(FLOOR_BLOCK + n);
    floor_raw();
    floor_write("\033[H\033[2Jready\r\n", 15);
    for (int press = 1; floor_key(); press++) {
        // Each block is searched with the last n - 1 bytes of the one before it in front.
        long long hit = -1;
        size_t kept = 0;
        off_t at = 0;
        for (;;) {
            ssize_t got = pread(fd, buf + kept, FLOOR_BLOCK, at);
            if (got <= 0) break;
            size_t have = kept + (size_t)got;
            long long k = avx2 ? find_avx2(buf, have, text, n) : find_sse2(buf, have, text, n);
            if (k >= 0) {
                hit = (long long)at - (long long)kept + k;
                break;
            }
            at += got;
            kept = have < n - 1 ? have : n - 1;
            memmove(buf, buf + have - kept, kept);
        }
        floor_report("HIT", hit, press);
    }
    return 0;
}
