// What the mark, prompt and printing tests share: a key script builder, the colours of
// the viewing area, and a fixture that runs in the temporary directory with PATH holding
// only a private bin directory, where a stand-in print spooler can be put.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/keys.h"

// True when every cell of the viewing-area row has the attribute.
inline bool row_has_attr(int row, uint8_t attr) {
    for (int col = 1; col <= con_cols; ++col)
        if (screen_attr(col, row) != attr) return false;
    return true;
}

class output_test : public sandbox_test {
  protected:
    // Puts an executable script `name` (lp or lpr) on PATH with the given body.
    void spooler(const std::string& body, const std::string& name = "lp") const {
        tool(name, body);
    }
    // A spooler that stores what it is sent in the file "printed".
    void storing_spooler(const std::string& name = "lp") const {
        spooler("exec /bin/cat > '" + dir.path + "/printed'", name);
    }
    std::optional<std::string> read(const std::string& name) const { return dir.read(name); }
};
