/*
 * Hands the command line to orvo_program, whose result becomes the exit status.
 */
#include "program/program.h"

int main(int argc, char** argv) {
    return orvo_program(argc, argv);
}
