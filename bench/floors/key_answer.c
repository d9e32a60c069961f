// The floor of a key: each read from the terminal is answered with one write of the same
// bytes the viewer writes for a Down (captured by the harness), until q.
#include "floor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: key_answer ANSWER_BYTES\n");
        return 2;
    }
    size_t len;
    char* answer = floor_slurp(argv[1], &len);
    floor_raw();
    floor_write("\033[H\033[2Jready\r\n", 15);
    while (floor_key()) floor_write(answer, len);
    return 0;
}
