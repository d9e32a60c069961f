/*
 * Forks a child, points its standard descriptors at the chosen input and at two files in a
 * temporary directory, and execs the program. The parent feeds the pipe if there is one, waits for
 * the child, then reads the files back before the directory goes.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/harness.h"
#include "support/in_dir.h"

void exec_program(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(ORVO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORVO_BINARY, argv.data());
    // Not exit, which would run the atexit handlers and flush the stdio buffers copied from the
    // test process.
    _exit(127);
}

program_outcome run_program(const std::vector<std::string>& args, const child_setup& setup) {
    temp_dir logs;
    std::string out_path = logs.path + "/out", err_path = logs.path + "/err";
    int p[2] = {-1, -1};
    int master = -1, slave = -1;
    if (setup.input == child_input::pipe && pipe(p) != 0) return {-1, "", ""};
    if (setup.input == child_input::terminal &&
        openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {-1, "", ""};
    pid_t pid = fork();
    if (pid == 0) {
        if (setup.new_session) setsid();
        int in = setup.input == child_input::pipe       ? p[0]
                 : setup.input == child_input::terminal ? slave
                                                        : open("/dev/null", O_RDONLY);
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT, 0600);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // While the child held its own copy of the write end, reading standard input would never
        // reach end of file.
        if (p[1] >= 0) close(p[1]);
        exec_program(args);
    }
    if (setup.input == child_input::pipe) {
        close(p[0]);
        if (write(p[1], setup.feed.data(), setup.feed.size()) < 0) {}
        // Closing the last write end is what ends the child's input.
        close(p[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (master >= 0) {
        close(master);
        close(slave);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(out_path), file_text(err_path)};
}
