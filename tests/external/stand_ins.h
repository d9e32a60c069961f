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

#include "frame/frame.h"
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
    std::vector<std::string> words{"orvo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
        return orvo_main(static_cast<int>(words.size()), argv.data());
    } catch (const program_end& end) {
        return end.status;
    }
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

class external_test : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        for (const char* name : {"PATH", "SHELL", "COMSPEC"}) saved_env.push_back(get(name));
        char* cwd = getcwd(nullptr, 0);
        saved_cwd = cwd;
        free(cwd);
        home = std::filesystem::canonical(dir.path).string();
        bin = dir.path + "/bin";
        mkdir(bin.c_str(), 0755);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        unsetenv("COMSPEC");
        stand_in_shell("");
    }

    void TearDown() override {
        const char* names[] = {"PATH", "SHELL", "COMSPEC"};
        for (size_t i = 0; i < 3; ++i) {
            if (saved_env[i])
                setenv(names[i], saved_env[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
        [[maybe_unused]] int rc = chdir(saved_cwd.c_str());
        watch = handover_watch{};
        orvo_test::TearDown();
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

    // The file's contents, or nothing when it does not exist.
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(dir.path + "/" + name, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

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
    std::string bin;

  private:
    static std::optional<std::string> get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::vector<std::optional<std::string>> saved_env;
    std::string saved_cwd;
};
