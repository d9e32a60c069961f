// The fixture of the tests that view one file again and again with different key scripts:
// file() writes it, run() views it from a clean start, grid_after() keeps the screen a run
// leaves. It is built on orvo_test, or on a fixture derived from it (external_test, with
// its stand-ins for the outside programs).
#pragma once

#include <string>

#include "support/harness.h"
#include "support/keys.h"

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

    std::string path; // the file viewed
};

using viewer_test = viewer_fixture<>;
