// Standard input as a pipe that the test writes, for the in-process tests of spooled input:
// while the object lives, descriptor 0 reads the pipe; afterwards it is put back as it
// was. A producer process can write the pipe instead of the test (for endless input, or
// to see what the writer gets once the viewer lets go).
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

class stdin_pipe {
  public:
    stdin_pipe() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        saved = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        dup2(p[0], STDIN_FILENO);
        close(p[0]);
        write_end = p[1];
    }
    ~stdin_pipe() {
        end();
        if (producer > 0) {
            kill(producer, SIGKILL);
            waitpid(producer, nullptr, 0);
        }
        if (saved >= 0) {
            dup2(saved, STDIN_FILENO);
            close(saved);
        }
    }
    stdin_pipe(const stdin_pipe&) = delete;
    stdin_pipe& operator=(const stdin_pipe&) = delete;

    // Writes all the bytes (the pipe holds 64 KiB before a write would wait).
    void write(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = ::write(write_end, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // The input ends: the viewer reads the end of the file once it has the rest.
    void end() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
    // A child process writes the pipe from now on with body(fd), then exits with the
    // status body returns; the test's own write end is closed.
    void produce(const std::function<int(int)>& body) {
        producer = fork();
        if (producer == 0) {
            close(STDIN_FILENO);
            _exit(body(write_end));
        }
        end();
    }
    // Waits for the producer; its status as waitpid gives it.
    int wait_producer() {
        int status = ended_status;
        if (producer > 0) waitpid(producer, &status, 0);
        producer = -1;
        return status;
    }
    // Whether the producer still runs after ms milliseconds more, looked at every
    // millisecond; once it has ended, wait_producer gives its status.
    bool producer_runs_for(int ms) {
        for (int i = 0; producer > 0 && i <= ms; ++i) {
            if (waitpid(producer, &ended_status, WNOHANG) == producer) {
                producer = -1;
                return false;
            }
            usleep(1000);
        }
        return producer > 0;
    }

  private:
    int saved = -1;
    int write_end = -1;
    pid_t producer = -1;
    int ended_status = -1; // as waitpid gave it, once producer_runs_for saw the end
};
