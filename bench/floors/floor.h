// What the floor programs share: the terminal in raw mode, whole writes, and a file read
// into memory. Each floor does the least work one of the viewer's answers needs, so that
// the benchmark can show how far above it the viewer's time is.
#ifndef FLOOR_H
#define FLOOR_H

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

// The block the whole-file floors read at a time (a build may set another): large enough
// that a read costs little beside its copy, small enough to stay in the first caches; of
// 64 KiB, 256 KiB and 1 MiB it was the fastest on the 6 MB file and as fast on 100 MB.
#ifndef FLOOR_BLOCK
#define FLOOR_BLOCK (64 << 10)
#endif

// Puts the terminal on fd 0 into raw mode, as a viewer does, so that each key arrives at
// once and is not echoed.
static inline void floor_raw(void) {
    struct termios t;
    if (tcgetattr(0, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(0, TCSANOW, &t);
    }
}

// Writes all of buf to fd 1.
static inline void floor_write(const void* buf, size_t len) {
    const char* p = (const char*)buf;
    while (len > 0) {
        ssize_t n = write(1, p, len);
        if (n <= 0) exit(1);
        p += n;
        len -= (size_t)n;
    }
}

// Reads the whole of a small file (the captured bytes of an answer) into memory.
static inline char* floor_slurp(const char* path, size_t* len) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        exit(2);
    }
    off_t size = lseek(fd, 0, SEEK_END);
    char* buf = (char*)malloc((size_t)size + 1);
    if (buf == NULL || pread(fd, buf, (size_t)size, 0) != size) exit(2);
    close(fd);
    *len = (size_t)size;
    return buf;
}

// Waits for a key; false when it is q or the terminal is gone.
static inline int floor_key(void) {
    char c[64];
    ssize_t n = read(0, c, sizeof c);
    return n > 0 && memchr(c, 'q', (size_t)n) == NULL;
}

// Writes the answer "<what> <value> <press>" on a cleared screen, the press number
// telling the harness that this answer is the new one.
static inline void floor_report(const char* what, long long value, int press) {
    char line[128];
    int n = snprintf(line, sizeof line, "\033[H\033[2J%s %lld #%d#\r\n", what, value, press);
    floor_write(line, (size_t)n);
}

#endif
