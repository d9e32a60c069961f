// The floor of counting a file's lines: at each key, the whole file read with pread a
// block at a time and its LF bytes counted with a vector compare (AVX2 where the
// processor has it, SSE2 otherwise); writes the count.
#include <immintrin.h>

#include "floor.h"

// The number of LF bytes in buf[0, len), 32 at a time: each compare's -1 bytes are taken
// from byte counters, which are summed every 255 steps, before one can overflow.
__attribute__((target("avx2"))) static long long count_avx2(const char* buf, size_t len) {
    const __m256i lf = _mm256_set1_epi8('\n'), zero = _mm256_setzero_si256();
    long long count = 0;
    size_t i = 0;
    while (i + 32 <= len) {
        __m256i counters = zero;
        for (int step = 0; step < 255 && i + 32 <= len; step++, i += 32) {
            __m256i a = _mm256_loadu_si256((const __m256i*)(buf + i));
            counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(a, lf));
        }
        __m256i sums = _mm256_sad_epu8(counters, zero);
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    for (; i < len; i++) count += buf[i] == '\n';
    return count;
}

// As count_avx2, 16 at a time.
static long long count_sse2(const char* buf, size_t len) {
    const __m128i lf = _mm_set1_epi8('\n');
    long long count = 0;
    size_t i = 0;
    for (; i + 16 <= len; i += 16) {
        __m128i a = _mm_loadu_si128((const __m128i*)(buf + i));
        uint32_t m = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(a, lf));
        for (; m != 0; m &= m - 1) count++;
    }
    for (; i < len; i++) count += buf[i] == '\n';
    return count;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: count FILE\n");
        return 2;
    }
    int avx2 = __builtin_cpu_supports("avx2");
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    char* buf = (char*)malloc(FLOOR_BLOCK);
    floor_raw();
    floor_write("\033[H\033[2Jready\r\n", 15);
    for (int press = 1; floor_key(); press++) {
        long long lines = 0;
        off_t at = 0;
        ssize_t got;
        while ((got = pread(fd, buf, FLOOR_BLOCK, at)) > 0) {
            lines += avx2 ? count_avx2(buf, (size_t)got) : count_sse2(buf, (size_t)got);
            at += got;
        }
        floor_report("LINES", lines, press);
    }
    return 0;
}
