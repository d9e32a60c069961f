// The floor of the first page: one pread of the file's first 64 KiB and one write of a
// page of 80x25 text in the viewer's colours (its own first-page bytes, captured by the
// harness for the same file), then it waits for q.
#include "floor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: first_page FILE PAGE_BYTES\n");
        return 2;
    }
    size_t len;
    char* page = floor_slurp(argv[2], &len);
    static char block[64 << 10];
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0 || pread(fd, block, sizeof block, 0) < 0) return 1;
    floor_write(page, len);
    floor_raw();
    while (floor_key()) {}
    return 0;
}
