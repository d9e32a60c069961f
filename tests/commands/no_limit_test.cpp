// --no-limit on real files: the lines around 65535 and 65536 and far past them are reached
// by Alt-L, the search, End, Down and Up, marking, with the right numbers; End shows the
// last page at once and its numbers once the lines are counted.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/compress.h"
#include "support/stdin_pipe.h"
#include "support/viewer_fixture.h"

namespace {

// "T" and its number as row 23 shows them, however wide.
std::string status_top() {
    return trimmed(screen_text(1, 23, 12));
}

// The viewed file has 70000 lines "line N".
struct past_65535 : viewer_test {
    void SetUp() override {
        viewer_test::SetUp();
        file(numbered_lines(70000), "big.txt");
    }
    int run_wide(const keys& k) {
        reset_all();
        return run_orvo({"--no-limit", path}, k.list);
    }
    // The page begins with line top and the status row says so.
    void expect_page_at(line_no top) {
        EXPECT_EQ(shown_line(1), top);
        EXPECT_EQ(vs.top_line, top);
        EXPECT_EQ(status_top(), "T " + std::to_string(top));
        for (int row = 2; row <= page_rows; ++row)
            EXPECT_EQ(shown_line(row), top + row - 1 <= 70000 ? top + row - 1 : 0) << row;
    }
    // The last page: lines 69980 to 70000, L 70000.
    void expect_last_page() {
        expect_page_at(69980);
        EXPECT_EQ(vs.bottom_line, 70000);
        EXPECT_EQ(vs.last_line, 70000);
        EXPECT_EQ(status_l(), "L 70000");
    }
};

TEST_F(past_65535, alt_l_goes_to_the_line_typed) {
    struct goto_case {
        const char* answer;
        line_no top; // 0: the last page
    };
    const goto_case cases[] = {
        {"65535", 65535},  {"65536", 65536},      {"65537", 65537},
        {"70000", 70000},  {"0000065537", 65537}, {"69981", 69981},
        {"4294967296", 0}, {"4294967295", 0},     {"-5", 0},
        {"-65530", 0},     {"99999999999999", 0},
    };
    for (const goto_case& c : cases) {
        SCOPED_TRACE(c.answer);
        run_wide(keys{}.go_to(c.answer));
        if (c.top == 0) {
            expect_last_page();
        } else {
            expect_page_at(c.top);
            EXPECT_EQ(vs.bottom_line, c.top + page_rows - 1);
        }
    }
    // The field takes ten digits.
    run_wide(keys{}.press(key_alt_l).type("4294967295"));
    EXPECT_EQ(screen_text(33, 24, 10), "4294967295");
    // Without the option the 16-bit rules hold: -65530 is line 6.
    reset_all();
    run_orvo({path}, keys{}.go_to("-65530").list);
    EXPECT_EQ(shown_line(1), 6);
}

// +N opens the file at a line past 65535 with the option, from the command line or ORVO.
TEST_F(past_65535, the_start_line_past_65535) {
    run_orvo({"--no-limit", "+65537", path}, {});
    expect_page_at(65537);
    reset_all();
    {
        scoped_env env{{"ORVO", "--no-limit"}};
        run_orvo({"+69990", path}, {});
        expect_page_at(69990);
        reset_all();
        // --limit turns it off again: +N counts as 65535, past the limit: the last page.
        run_orvo({"--limit", "+70000", path}, {});
    }
    EXPECT_EQ(shown_line(21), 65000);
    EXPECT_EQ(status_message(), "(**LIMIT**)");
}

TEST_F(past_65535, the_search_finds_lines_past_65535) {
    run_wide(keys{}.find(key_F, "line 65536"));
    EXPECT_EQ(vs.hit_line, 65536);
    EXPECT_EQ(screen_line(8), "line 65536");
    EXPECT_EQ(status_top(), "T 65529");

    run_wide(keys{}.find(key_F, "line 70000"));
    EXPECT_EQ(vs.hit_line, 70000);
    EXPECT_EQ(screen_line(8), "line 70000");
    EXPECT_EQ(status_top(), "T 69993");
    EXPECT_EQ(shown_line(9), 0);

    // F3 from the hit near 65536 finds the next one further on; past the last, none.
    run_wide(keys{}.find(key_F, "line 6553").press(key_f3).press(key_f3)); // 6553, 65530, ...
    EXPECT_EQ(vs.hit_line, 65531);
    EXPECT_EQ(screen_line(8), "line 65531");
    EXPECT_EQ(status_top(), "T 65524");
    run_wide(keys{}.find(key_F, "line 70000").press(key_f3));
    EXPECT_TRUE(shows_alert_at(23, "LINE 70000 not found. Press any key"));
}

TEST_F(past_65535, end_down_and_up_across_65536) {
    run_wide(keys{}.press(key_end).press(key_up).press(key_down));
    expect_last_page();

    run_wide(keys{}.go_to(65515).press(key_down));
    expect_page_at(65516);
    EXPECT_EQ(screen_line(21), "line 65536");
    EXPECT_EQ(vs.bottom_line, 65536);
    run_wide(keys{}.go_to(65536).press(key_up));
    expect_page_at(65535);
    run_wide(keys{}.go_to(65537).times(3, key_up));
    expect_page_at(65534);
    run_wide(keys{}.go_to(65515).press(key_pgdn).press(key_pgdn).press(key_pgup));
    expect_page_at(65536);
    // From the end back up over 65536 line by line and by pages, sparse index and all.
    keys back;
    back.press(key_end).times(220, key_pgup).times(5, key_up);
    run_wide(back);
    expect_page_at(69980 - 220 * 21 - 5);
}

// Spooled input, a pipe or a compressed file, is not bounded at 65000 lines either.
TEST_F(past_65535, spooled_and_compressed_input_go_past_65000) {
    const std::string text = numbered_lines(70000);
    const std::string packed = dir.file("big.txt.gz", gzip(text));
    // End's page at once, its numbers once the viewer has been idle.
    const keys end = keys{}.press(key_end).after_idle(char_key('#'));
    run_orvo({"--no-limit", packed}, end.list);
    expect_last_page();
    reset_all();
    run_orvo({"--no-limit", packed}, keys{}.go_to(65537).list);
    expect_page_at(65537);

    reset_all();
    stdin_pipe in;
    in.produce([&text](int fd) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) return 1;
            done += static_cast<size_t>(n);
        }
        return 0;
    });
    run_orvo({"--no-limit"}, end.list);
    expect_last_page();
    EXPECT_EQ(in.wait_producer(), 0);
}

// Wrap mode counts its slices past 65535 too.
TEST_F(past_65535, wrap_mode_reaches_the_end) {
    run_wide(keys{}.press(key_W).press(key_end));
    expect_last_page();
}

TEST_F(past_65535, ctrl_end_marks_every_line_to_the_end) {
    run_wide(keys{}.go_to(65530).press(key_M).press(key_ctrl_end).to_file(dir.path + "/out.txt"));
    std::string written;
    for (int n = 65530; n <= 70000; ++n) written += "line " + std::to_string(n) + " \r\n";
    EXPECT_EQ(dir.read("out.txt"), written);
}

// End as the first key on a file of 300000 lines: the last page at once, its numbers
// counted while the viewer waits.
struct end_before_count : viewer_test {
    static constexpr int lines = 300000;
    void SetUp() override {
        viewer_test::SetUp();
        file(numbered_lines(lines, "\n"));
    }
    int run_wide(const keys& k) {
        reset_all();
        return run_orvo({"--no-limit", path}, k.list);
    }
};

TEST_F(end_before_count, shows_the_last_page_then_its_numbers) {
    run_wide(keys{}.press(key_end));
    for (int row = 1; row <= page_rows; ++row)
        EXPECT_EQ(shown_line(row), lines - page_rows + row) << row;
    EXPECT_EQ(status_top(), "T counting");
    EXPECT_EQ(status_l(), "L counting");
    EXPECT_EQ(status_h(), "0");
    EXPECT_LT(vs.ahead.count, lines); // nothing counted yet

    // Once the viewer has been idle: the numbers.
    run_wide(keys{}.press(key_end).after_idle(char_key('#')));
    EXPECT_EQ(status_top(), "T 299980");
    EXPECT_EQ(status_l(), "L 300000");
    EXPECT_EQ(vs.top_line, lines - 20);
    EXPECT_EQ(vs.bottom_line, lines);
    EXPECT_EQ(vs.last_line, lines);
    // As End reading forward leaves it: the last line has a line end, so the page has
    // not met the end of the file, and PgDn goes on past it.
    EXPECT_EQ(vs.end_scroll, end_unmet);
    EXPECT_EQ(shown_line(21), lines);
}

// End's page read back from the end is the page End reads forward to, whatever the file's
// last lines are like: long lines cut into several display lines, a line of exactly the
// read width, CR LF and LF, no line end at the end, empty lines, NUL bytes, a file of a
// page or so.
TEST_F(end_before_count, the_page_read_back_is_the_page_read_forward) {
    const std::string lines_before = numbered_lines(3000, "\n");
    const std::vector<named_file> tails = {
        {"a long last line without a line end", lines_before + std::string(1000, 'x')},
        {"a long last line", lines_before + std::string(1000, 'x') + "\r\n"},
        {"lines of the read width", lines_before + std::string(249, 'a') + "\n" +
                                        std::string(249, 'b') + "\r\n" + std::string(498, 'c')},
        {"lines one longer than it",
         lines_before + std::string(250, 'a') + "\n" + std::string(250, 'b') + "\r\n"},
        {"long lines all through the last page", long_lines(3000, 600, "\n")},
        {"empty lines at the end", lines_before + std::string(30, '\n')},
        {"CR LF empty lines at the end", numbered_lines(3000) + "\r\n\r\n\r\n"},
        {"NUL bytes and CRs alone", lines_before + "a\0b\rc\n\0\n\r\r\n" + "z"},
        {"22 lines", numbered_lines(22)},
        {"21 lines", numbered_lines(21)},
        {"5 lines", numbered_lines(5, "\n")},
        {"20 lines, one long", numbered_lines(19) + std::string(2000, 'q') + "\n"},
    };
    // After End: Up and End again; PgDn, which goes past the end only where the end was
    // not met on the page; Down.
    const std::vector<std::vector<uint16_t>> thens = {
        {key_up, key_end}, {key_pgdn, key_up}, {key_down, key_down}};
    for (const named_file& f : tails) {
        file(f.content);
        for (const std::vector<uint16_t>& then : thens) {
            SCOPED_TRACE(std::string(f.name) + ", then " + std::to_string(then[0]));
            keys forward_keys, at_once, after_idle;
            forward_keys.press(key_end);
            at_once.press(key_end);
            after_idle.press(key_end).after_idle(then[0]);
            for (size_t i = 0; i < then.size(); ++i) {
                forward_keys.press(then[i]);
                at_once.press(then[i]);
                if (i > 0) after_idle.press(then[i]);
            }
            reset_all();
            run_orvo({path}, forward_keys.list);
            const grid forward = screen_grid_without_date();
            const line_no last = vs.last_line, top = vs.top_line, bottom = vs.bottom_line;
            run_wide(after_idle);
            EXPECT_EQ(screen_grid_without_date(), forward);
            EXPECT_EQ(vs.last_line, last);
            EXPECT_EQ(vs.top_line, top);
            EXPECT_EQ(vs.bottom_line, bottom);
            run_wide(at_once);
            EXPECT_EQ(screen_grid_without_date(), forward);
            EXPECT_EQ(vs.bottom_line, bottom);
        }
    }
}

// A key typed while the lines are counted acts on the page's real numbers.
TEST_F(end_before_count, a_key_typed_meanwhile_acts_on_the_real_numbers) {
    struct key_case {
        const char* name;
        keys k;
        line_no top;
    };
    const key_case cases[] = {
        {"Up", keys{}.press(key_end).press(key_up), lines - 21},
        {"PgUp", keys{}.press(key_end).press(key_pgup), lines - 41},
        {"Down past the end", keys{}.press(key_end).press(key_down), lines - 19},
        {"Home", keys{}.press(key_end).press(key_home), 1},
        {"Alt-L", keys{}.press(key_end).go_to(123456), 123456},
        {"End again", keys{}.press(key_end).press(key_end), lines - 20},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_wide(c.k);
        EXPECT_EQ(shown_line(1), c.top);
        EXPECT_EQ(status_top(), "T " + std::to_string(c.top));
        EXPECT_EQ(status_l(), "L 300000");
        EXPECT_EQ(vs.last_line, lines);
    }
}

// The file as the test writes it into place once End has run, before the lines are counted.
std::string rewrite_target, rewrite_text;
int commands_seen = 0;
void rewrite_after_end() {
    if (++commands_seen == 2) std::ofstream(rewrite_target, std::ios::binary) << rewrite_text;
}

// The file is written between End and the count: the numbers are those of the file as it
// is now, as End would read them.
TEST_F(end_before_count, a_file_written_meanwhile_is_counted_afresh) {
    const std::string old_text = numbered_lines(lines, "\n");
    // Longer; and of the same size with fewer lines: every other one of the 100 line ends
    // before the last is a blank, which makes 50 lines fewer.
    std::string fewer = old_text;
    size_t at = fewer.size() - 1;
    for (int k = 0; k < 100; ++k) {
        at = fewer.rfind('\n', at - 1);
        if (k % 2 == 0) fewer[at] = ' ';
    }
    struct written_case {
        const char* name;
        std::string text;
    };
    const written_case cases[] = {
        {"longer", numbered_lines(lines + 5000, "\n")},
        {"same size, fewer lines", fewer},
    };
    // After the count: the page above the last, and the last page again from the first.
    struct then_case {
        const char* name;
        keys k;
        line_no above_last; // the top line's distance from the last
    };
    const then_case thens[] = {
        {"Up", keys{}.press(key_up), 21},
        {"Home, End", keys{}.press(key_home).press(key_end), 20},
    };
    for (const written_case& c : cases) {
        // The lines of the file as written.
        std::vector<std::string> written;
        for (size_t from = 0; from < c.text.size();) {
            const size_t lf = c.text.find('\n', from);
            written.push_back(c.text.substr(from, lf - from));
            from = lf + 1;
        }
        const auto last = static_cast<line_no>(written.size());
        for (const then_case& then : thens) {
            SCOPED_TRACE(std::string(c.name) + ", then " + then.name);
            file(old_text);
            // Written an hour ago: the file written in its place is seen to differ from it
            // however fine the clock of the file system is.
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::hours(1));
            rewrite_target = path;
            rewrite_text = c.text;
            commands_seen = 0;
            key_script_command_watch(rewrite_after_end);
            keys k = keys{}.press(key_end).after_idle(char_key('#'));
            k.list.insert(k.list.end(), then.k.list.begin(), then.k.list.end());
            run_wide(k);
            key_script_command_watch(nullptr);
            EXPECT_EQ(vs.last_line, last);
            EXPECT_EQ(status_l(), "L " + std::to_string(last));
            const line_no top = last - then.above_last;
            EXPECT_EQ(status_top(), "T " + std::to_string(top));
            for (int row = 1; row <= page_rows; ++row)
                EXPECT_EQ(screen_line(row), written[static_cast<size_t>(top - 2 + row)]) << row;
        }
    }
}

} // namespace
