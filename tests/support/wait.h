// Waiting in the tests that drive the real program from outside: pauses, polling for a
// condition, and the files its shell writes once something has happened.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

inline void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls ready() every step_ms until it holds; false after timeout_ms.
template <typename F>
bool poll_until(F ready, int timeout_ms, int step_ms = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        sleep_ms(step_ms);
    }
    return true;
}

// Waits until path exists; false after timeout_ms.
inline bool wait_file(const std::string& path, int timeout_ms = 5000) {
    return poll_until([&] { return std::filesystem::exists(path); }, timeout_ms);
}

// The pid a shell wrote to path, 0 when none came within a few seconds.
inline int read_pid(const std::string& path) {
    int pid = 0;
    if (wait_file(path)) std::ifstream(path) >> pid;
    return pid;
}

// The state letter of a process in /proc (R, S, T for stopped...), 0 when it has gone.
inline char process_state(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = all.rfind(')');
    return paren != std::string::npos && paren + 2 < all.size() ? all[paren + 2] : 0;
}

// The bytes a process has written so far (/proc/pid/io), -1 when it has gone.
inline long process_written(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string name; io >> name;) {
        long value = 0;
        io >> value;
        if (name == "wchar:") return value;
    }
    return -1;
}

// Waits until process pid, having written more than `after` bytes, sleeps in the kernel
// (state S: it waits, for a key or for an output to take its bytes, and is not merely
// held back by the scheduler) and has written nothing more for 20 ms. Returns what it
// has written, -1 when it was still writing after a few seconds.
inline long wait_stalled(int pid, long after = -1) {
    long last = process_written(pid);
    for (int still = 0, waited = 0; still < 20; waited += 5) {
        if (waited >= 5000) return -1;
        sleep_ms(5);
        long now = process_written(pid);
        still = now == last && now > after && process_state(pid) == 'S' ? still + 5 : 0;
        last = now;
    }
    return last;
}
