// The fixture of the tests that view one file again and again with different key scripts:
// file() writes it, run() views it from a clean start, grid_after() keeps the screen a run
// leaves. It is built on orvo_test, or on a fixture derived from it (external_test, with
// its stand-ins for the outside programs).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/keys.h"

// A file the comparisons of a table view, with its name for the trace.
struct named_file {
    const char* name;
    std::string content;
};

// The files the comparisons of a command after the count view: line ends present and
// missing, lines cut at the read width, more than one block of the count, past the line
// limit, and empty.
inline std::vector<named_file> counted_files() {
    return {
        {"300 lines", numbered_lines(300)},
        {"no final line end", numbered_lines(299) + "line 300"},
        {"lines cut at the read width", long_lines(400, 600, "\n")},
        {"many blocks", numbered_lines(40000, "\n")},
        {"past the line limit", numbered_lines(65010)},
        {"empty", ""},
    };
}

template <class base = orvo_test>
class viewer_fixture : public base {
  protected:
    // Writes the file to view into the temporary directory.
    void file(const std::string& content, const std::string& name = "view.txt") {
        path = this->dir.file(name, content);
    }
    // Views the file from a clean program state with these keys; returns as run_orvo does.
    int run(const keys& k) {
        reset_all();
        return run_orvo({path}, k.list);
    }
    // Runs the keys and returns a copy of the screen they leave.
    grid grid_after(const keys& k) {
        run(k);
        return screen_grid();
    }
    // Runs the keys and returns what they leave, as now() takes it.
    template <class Now>
    auto outcome_of(const keys& k, Now now) {
        run(k);
        return now();
    }
    // Views every file with the keys of every case typed at once, keys_of(c, false), and
    // with its command typed once the viewer has been idle, keys_of(c, true): what the two
    // runs leave, as now() takes it, is the same.
    template <class Case, class Keys, class Now>
    void expect_idle_changes_nothing(const std::vector<named_file>& files,
                                     const std::vector<Case>& cases, Keys keys_of, Now now) {
        for (const named_file& f : files) {
            file(f.content);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(f.name) + ", " + c.name);
                auto read = outcome_of(keys_of(c, false), now);
                EXPECT_EQ(outcome_of(keys_of(c, true), now), read);
            }
        }
    }
    // Rewrites the file at path in place with content just before the script's last key is
    // read; key_script_watch(nullptr) ends it.
    static void rewrite_before_last_key(const std::string& path, const std::string& content) {
        static std::string target, text;
        target = path;
        text = content;
        key_script_watch([] {
            if (key_script_left() != 1) return;
            std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
        });
    }

    std::string path; // the file viewed
};

using viewer_test = viewer_fixture<>;
