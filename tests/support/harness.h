// What the in-process tests share: a clean program state per test, temporary files,
// running the viewer with a scripted keyboard, and reading the 80x25 grid: its rows, the
// status row's fields and the alerts on row 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "frame/state.h"
#include "support/script_keyboard.h"

// Resets the viewer state, the grid and the keyboard.
void reset_all();

// A temporary directory, removed with everything in it at the end of the test.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    // Writes a file in the directory and returns its path.
    std::string file(const std::string& name, const std::string& content) const;
    // The same for a big file: copies of block, one after the other, then tail, written
    // without the whole of it in memory.
    std::string repeated_file(const std::string& name, const std::string& block, size_t copies,
                              const std::string& tail = "") const;
    // The contents of a file of the directory, or nothing when it is missing.
    std::optional<std::string> read(const std::string& name) const;
};

// The contents of the file at path, empty when it is missing.
std::string file_text(const std::string& path);

// Environment variables set (a null value unsets one) for as long as the object lives, and
// put back as they were when it goes.
class scoped_env {
  public:
    explicit scoped_env(std::initializer_list<std::pair<const char*, const char*>> values);
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The locale named by LC_ALL alone, LC_CTYPE and LANG unset, while the object lives.
struct scoped_locale : scoped_env {
    explicit scoped_locale(const char* lc_all)
        : scoped_env({{"LC_ALL", lc_all}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}}) {}
};

// "line 1<tail><eol>line 2<tail><eol>..." up to line n.
std::string numbered_lines(int n, const std::string& eol = "\r\n", const std::string& tail = "");
// Lines "line N " filled out with 'x' to length characters (the line end not counted),
// up to line n.
std::string long_lines(int n, int length = 200, const std::string& eol = "\r\n");

// Runs the program in-process as `orvo args...`, typing the keys; returns the exit
// status, or status_script_end when the keys ran out first.
int run_orvo(const std::vector<std::string>& args, const std::vector<script_key>& keys);
// Runs the program in-process as `orvo args...` with whatever keyboard is attached.
int run_main(const std::vector<std::string>& args);

// The glyph bytes of a screen row (1-based), or len of them from column col.
std::string screen_row(int row);
std::string screen_text(int col, int row, size_t len);
// The attribute of a screen cell, bg << 4 | fg.
uint8_t screen_attr(int col, int row);
// The columns of row shown in a search hit's match colours, as "first-last", or "" for none.
std::string match_columns(int row);
// The row with trailing blanks removed, for readable comparisons.
std::string screen_line(int row);
// The number in "line N" on a row of the viewing area, 0 for any other row.
int shown_line(int row);

// s without its leading and trailing blanks.
std::string trimmed(std::string s);
// The counters and the message field of status row 23, blanks trimmed.
std::string status_t();
std::string status_h();
std::string status_l();
std::string status_message();

// A copy of every cell of the screen.
struct grid {
    con_cell cells[con_rows][con_cols];
    bool operator==(const grid&) const = default;
};
// A cell as its glyph and attribute: "A/1E".
void PrintTo(const con_cell& c, std::ostream* os);
// A grid as its rows of glyphs (UTF-8), each followed by its attributes as runs, "1E*80"
// for 80 cells of yellow on blue, so that a failed comparison shows both screens.
void PrintTo(const grid& g, std::ostream* os);
grid screen_grid();
// The same with the file's date on row 23 blanked: the date is the time the test wrote the
// file, so two runs on files written one after the other may differ in it by a second.
grid screen_grid_without_date();

// An alert on row 1 of the viewing area: text at column with blanks around it, every
// cell of the row in the alert colours (black on red), and `bells` beeps since the
// grid was reset. On failure the message says what the row shows instead.
::testing::AssertionResult shows_alert_at(int column, const std::string& text, int bells = 1);
// The same for an alert centred as the alerts that wait for any key centre theirs: at
// column 40 - length / 2, but at least 1.
::testing::AssertionResult shows_alert(const std::string& text, int bells = 1);

// Every test starts from a clean program state and has a temporary directory.
class orvo_test : public ::testing::Test {
  protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
    temp_dir dir;
};

// A test that runs inside its temporary directory with PATH holding a private bin
// directory (then extra_path), where stand-ins for outside programs are put; the working
// directory, PATH, SHELL, COMSPEC, VISUAL and EDITOR are put back afterwards.
class sandbox_test : public orvo_test {
  protected:
    explicit sandbox_test(std::string extra = "") : extra_path(std::move(extra)) {}
    void SetUp() override;
    void TearDown() override;
    // Writes an executable shell script `name` into the bin directory; returns its path.
    std::string tool(const std::string& name, const std::string& body) const;
    std::string bin;

  private:
    std::string extra_path;
    std::string saved_cwd;
    std::vector<std::optional<std::string>> saved_env;
};
