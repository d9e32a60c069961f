// Running the real program as a child process, its output streams caught in files.
#pragma once

#include <string>
#include <vector>

struct program_outcome {
    int status; // the exit status; -1 when it did not exit
    std::string out, err;
};

// What the child's standard input is.
enum class child_input {
    null,     // /dev/null
    pipe,     // a pipe the feed is written to, then closed
    terminal, // a new pseudo-terminal on which nothing is typed
};

struct child_setup {
    child_input input = child_input::null;
    std::string feed;         // written to a pipe input
    bool new_session = false; // run with no controlling terminal
};

// Runs the program with args in the current directory; its standard output and error
// are files, so no terminal takes its output.
program_outcome run_program(const std::vector<std::string>& args, const child_setup& setup = {});

// In a child: runs the program with args in place of this process (exits 127 on failure).
[[noreturn]] void exec_program(const std::vector<std::string>& args);
