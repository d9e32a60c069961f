// Stand-ins for the outside programs: a shell (through SHELL, with COMSPEC unset) and an
// editor Q on PATH, small shell scripts that record what they were given and exit. The
// tests run in the temporary directory, with the environment and the working directory
// put back afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program/program.h"
#include "support/harness.h"

// A terminal backend for watching the hand-over to an outside program: keys come from a
// list (the program ends when it runs out), and each suspend and resume is counted and
// runs an optional hook, so a test can look at the grid or the process at that moment.
struct handover_watch {
    std::vector<uint16_t> keys;
    size_t next = 0;
    int suspends = 0, resumes = 0;
    std::function<void()> on_suspend, on_resume;
};
inline handover_watch watch;

inline void watch_fill(bool wait) {
    if (!wait) return;
    if (watch.next >= watch.keys.size()) throw program_end{status_script_end};
    key_push(watch.keys[watch.next++]);
}
inline void watch_flush() {}
inline void watch_suspend() {
    ++watch.suspends;
    if (watch.on_suspend) watch.on_suspend();
}
inline void watch_resume() {
    ++watch.resumes;
    if (watch.on_resume) watch.on_resume();
}
inline const con_backend watch_backend = {watch_flush, watch_fill, watch_suspend, watch_resume};

// Runs the program as `orvo args...` on the watching backend, with the hooks already set;
// returns as run_orvo does.
inline int run_watched(const std::vector<std::string>& args, const std::vector<uint16_t>& keys) {
    key_reset();
    watch.keys = keys;
    watch.next = 0;
    watch.suspends = watch.resumes = 0;
    con_set_backend(&watch_backend);
    return run_main(args);
}

// Keys that move a page of numbered lines from the first page to a given bottom line:
// PgDn while a whole page fits, then Down.
inline std::vector<script_key> to_bottom(int bottom) {
    std::vector<script_key> keys;
    for (int b = 21; b + 21 <= bottom; b += 21) keys.push_back({key_pgdn});
    for (int b = 21 + (bottom - 21) / 21 * 21; b < bottom; ++b) keys.push_back({key_down});
    return keys;
}

// The process's working directory.
inline std::string current_dir() {
    return std::filesystem::current_path().string();
}

class external_test : public sandbox_test {
  protected:
    external_test() : sandbox_test("/usr/bin:/bin") {}
    void SetUp() override {
        sandbox_test::SetUp();
        home = std::filesystem::canonical(dir.path).string();
        unsetenv("COMSPEC");
        unsetenv("VISUAL");
        unsetenv("EDITOR");
        stand_in_shell("");
    }
    void TearDown() override {
        watch = handover_watch{};
        sandbox_test::TearDown();
    }

    // Writes an executable script whose first lines record its arguments (NUL-separated)
    // in <name>.args and its working directory in <name>.cwd; body runs after that.
    std::string script(const std::string& path, const std::string& name,
                       const std::string& body) const {
        std::string log = dir.path + "/" + name;
        std::string text = "#!/bin/sh\n"
                           ": > '" +
                           log +
                           ".args'\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" +
                           log +
                           ".args'; done\n"
                           "pwd > '" +
                           log + ".cwd'\n" + body + "\n";
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), 0755);
        return path;
    }

    // The stand-in shell, set as SHELL.
    void stand_in_shell(const std::string& body) {
        setenv("SHELL", script(bin + "/shell", "shell", body).c_str(), 1);
    }

    // The stand-in editor Q, in the first directory on PATH.
    void stand_in_editor(const std::string& body = "") { script(bin + "/Q", "q", body); }

    std::optional<std::string> read(const std::string& name) const { return dir.read(name); }

    // The arguments a stand-in was given, or nothing when it never ran.
    std::optional<std::vector<std::string>> args_of(const std::string& name) const {
        auto text = read(name + ".args");
        if (!text) return std::nullopt;
        std::vector<std::string> args;
        std::string arg;
        for (char c : *text) {
            if (c != '\0') {
                arg += c;
            } else {
                args.push_back(arg);
                arg.clear();
            }
        }
        return args;
    }

    std::string home; // the temporary directory as the process sees it
};
