// Waiting in the tests that drive the real program from outside: pauses, polling for a
// condition, and the files its shell writes once something has happened.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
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
