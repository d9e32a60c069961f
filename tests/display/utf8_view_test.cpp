// --utf8 on a text file: every character takes one cell, and the line reader, wrap, the
// sideways steps, the ruler and the search count characters; what is written out is the
// file's own bytes.
#include <string>

#include "output/output_support.h"
#include "support/viewer_fixture.h"

namespace {

const std::string e_acute = "\xC3\xA9"; // é in UTF-8; 0x82 in code page 437

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A file whose first line is 300 two-byte characters, then some words with accents.
std::string two_byte_file() {
    return repeat(e_acute, 300) + "\nR" + e_acute + "sum" + e_acute +
           " \xE2\x80\x94 CAF\xC3\x89 au lait\n";
}

class utf8_view_test : public viewer_fixture<output_test> {
  protected:
    int view(const keys& k) {
        reset_all();
        return run_orvo({"--utf8", path}, k.list);
    }
};

TEST_F(utf8_view_test, a_display_line_is_249_characters_and_a_row_shows_79) {
    file(two_byte_file());
    view(keys{}.press(key_end));
    ASSERT_EQ(vs.last_line, 3); // 249 characters, then 51 and the line end, then the words
    reset_all();
    view({});
    EXPECT_EQ(screen_text(1, 1, 80), std::string(79, '\x82') + " ");
    EXPECT_EQ(screen_line(2), std::string(51, '\x82'));
    EXPECT_EQ(screen_line(3), "R\x82sum\x82 - CAF\x90 au lait");

    // Without the option each byte is a cell (and the file is binary by its sample).
    reset_all();
    run_orvo({path}, {});
    EXPECT_EQ(screen_text(1, 1, 4), "\xC3\xA9\xC3\xA9");
}

TEST_F(utf8_view_test, sideways_steps_the_ruler_and_wrap_count_characters) {
    file(two_byte_file());
    view(keys{}.press(key_right).press(key_right));
    EXPECT_EQ(vs.h_offset, 10);
    EXPECT_EQ(screen_text(1, 1, 80), std::string(79, '\x82') + " ");
    EXPECT_EQ(screen_line(3), "AF\x90 au lait"); // from its eleventh character on
    EXPECT_NE(screen_row(23).find(" H 10 "), std::string::npos);

    view(keys{}.press(key_alt_r));
    EXPECT_EQ(screen_text(9, 10, 2), "10"); // the ruler numbers the characters
    EXPECT_EQ(screen_text(79, 10, 2), "80");

    view(keys{}.press(key_W)); // wrap: 79 characters a row
    EXPECT_EQ(screen_text(1, 1, 80), std::string(79, '\x82') + " ");
    EXPECT_EQ(screen_text(1, 4, 80), std::string(63, '\x82') + std::string(17, ' '));
    EXPECT_EQ(screen_line(5), "R\x82sum\x82 - CAF\x90 au lait");
}

TEST_F(utf8_view_test, the_search_finds_accented_text_with_and_without_case) {
    file(repeat("filler\n", 30) + "x caf" + e_acute + " y\n" + repeat("filler\n", 5) +
         "CAF\xC3\x89 au lait\n" + repeat("filler\n", 30));
    const uint16_t typed_e = 0x0082; // é typed: the decoder gives its code page 437 byte
    view(keys{}.press(key_F).type("caf").press(typed_e).press(key_enter));
    EXPECT_EQ(vs.hit_line, 31);
    EXPECT_STREQ(vs.search_text, "CAF\x90"); // upper-cased: É is 0x90
    EXPECT_EQ(screen_text(1, 8, 8), "x caf\x82 y");
    EXPECT_EQ(screen_attr(3, 8), palette::match);
    view(keys{}.press(key_F).type("caf").press(typed_e).press(key_enter).press(key_f3));
    EXPECT_EQ(vs.hit_line, 37); // É matches é without regard to case
    view(keys{}.press(key_S).type("CAF").press(0x0090).press(key_enter));
    EXPECT_EQ(vs.hit_line, 37); // with regard to case only CAFÉ
}

TEST_F(utf8_view_test, marked_lines_and_printing_write_the_files_own_bytes) {
    std::string text = two_byte_file();
    file(text);
    storing_spooler();
    view(keys{}.press(key_M).times(2, key_down).to_file("out.txt"));
    std::string expected;
    for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(read("out.txt"), expected);
    view(keys{}.press(key_P));
    EXPECT_EQ(read("printed"), expected + "                \r\r\n                \r\r\n");
}

} // namespace
