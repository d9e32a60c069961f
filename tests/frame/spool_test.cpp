// Spooled input through the viewed-file stream: which inputs are spooled, the four
// decompressors (each stream made here by its own library), damaged and cut streams, the
// colour, hyperlink and overstrike filter, the bound on what is spooled, and compressed
// bombs, viewed and copied in bounded memory.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "support/bombs.h"
#include "support/compress.h"
#include "support/harness.h"
#include "support/stdin_pipe.h"

namespace {

using namespace std::string_literals;

using compressor = std::string (*)(const std::string&);

struct codec_case {
    const char* name;
    compressor compress;
    bool gives_a_prefix; // a stream cut in half still gives its first lines
};

const codec_case codecs[] = {{"gzip", gzip, true},
                             {"xz", xz, true},
                             {"bzip2", bzip2, false}, // a whole block or nothing
                             {"zstd", zstd, false}};

// --- Reading what the viewer gets -----------------------------------------------------------

// Everything a stream opened by dos_open_view reads, to the end of its input.
struct viewed {
    bool opened = false;
    bool spooled = false;
    bool damaged = false;
    std::string bytes;
    std::string reason;
};

std::string read_all(dos_stream* s) {
    std::string bytes;
    for (int c; (c = dos_getc(s)) >= 0;) bytes += static_cast<char>(c);
    return bytes;
}

viewed view(const std::string& path, bool raw = false) {
    viewed v;
    dos_stream* s = dos_open_view(path.c_str(), raw);
    v.opened = s != nullptr;
    if (!s) {
        v.reason = dos_open_reason();
        return v;
    }
    v.spooled = dos_spooled(s);
    v.bytes = read_all(s);
    v.damaged = dos_input_damaged(s);
    EXPECT_TRUE(dos_input_complete(s));
    dos_close(s);
    return v;
}

// What dos_copy_view writes on standard output for path.
std::string copied(const std::string& path, bool raw = false) {
    std::string out_path = std::filesystem::temp_directory_path() / "orvo-copy-XXXXXX";
    int out = mkstemp(out_path.data());
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(out, STDOUT_FILENO);
    bool ok = dos_copy_view(path.c_str(), raw);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(out);
    EXPECT_TRUE(ok) << path;
    std::ifstream in(out_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(out_path.c_str());
    return bytes;
}

// A key is due, but only when the program waits for one: a read that waits for input
// waits for it, as it would for a user who types nothing.
class spool_test : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        key_script({{key_q}});
    }
};

// Text that has a bit of everything a filter could spoil: CR LF and LF ends, a colour,
// bytes above 0x7F, a NUL, a tab.
const std::string coloured_text = "plain\r\n\x1b[1;31mred\x1b[0m\n\xe2\x94\x80\xff\t\x00z\n"s;
const std::string shown_text = "plain\r\nred\n\xe2\x94\x80\xff\t\x00z\n"s;

// --- Which inputs are spooled ---------------------------------------------------------------

TEST_F(spool_test, a_file_on_disk_is_read_as_it_is_colours_and_all) {
    viewed v = view(dir.file("plain.txt", coloured_text));
    EXPECT_TRUE(v.opened);
    EXPECT_FALSE(v.spooled);
    EXPECT_EQ(v.bytes, coloured_text);
}

TEST_F(spool_test, directories_and_devices_cannot_be_opened) {
    const std::pair<std::string, std::string> cases[] = {{dir.path, "Is a directory"},
                                                         {"/dev/zero", "Not a regular file"},
                                                         {"/dev/null", "Not a regular file"}};
    for (const auto& [path, reason] : cases) {
        viewed v = view(path);
        EXPECT_FALSE(v.opened) << path;
        EXPECT_EQ(v.reason, reason) << path;
    }
}

TEST_F(spool_test, standard_input_is_input_when_a_pipe_a_socket_or_a_file) {
    int saved = dup(STDIN_FILENO);
    auto with_stdin = [&](int fd) {
        dup2(fd, STDIN_FILENO);
        close(fd);
        return dos_stdin_is_input();
    };
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_TRUE(with_stdin(p[0]));
    close(p[1]);
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    EXPECT_TRUE(with_stdin(s[0]));
    close(s[1]);
    EXPECT_TRUE(with_stdin(open(dir.file("in.txt", "x\n").c_str(), O_RDONLY)));
    EXPECT_FALSE(with_stdin(open("/dev/null", O_RDONLY)));
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(with_stdin(slave));
    EXPECT_TRUE(dos_stdin_is_terminal());
    viewed v = view("-");
    EXPECT_FALSE(v.opened);
    EXPECT_EQ(v.reason, "standard input is a terminal");
    close(master);
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// "-" spools standard input even when it is a regular file; its bytes are filtered as any
// program's output is.
TEST_F(spool_test, standard_input_from_a_file_is_spooled) {
    int saved = dup(STDIN_FILENO);
    int fd = open(dir.file("in.txt", coloured_text).c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    viewed v = view("-");
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_TRUE(v.spooled);
    EXPECT_EQ(v.bytes, shown_text);
}

// A text that merely begins like bzip2's magic is text.
TEST_F(spool_test, a_text_that_begins_like_a_magic_is_not_decompressed) {
    for (const std::string text : {"BZh is how a bzip2 stream begins\n", "BZh91AY&S\n"}) {
        viewed v = view(dir.file("bz.txt", text));
        EXPECT_FALSE(v.spooled) << text;
        EXPECT_EQ(v.bytes, text);
    }
}

// --- Decompression ---------------------------------------------------------------------------

class codecs_test : public spool_test, public ::testing::WithParamInterface<codec_case> {};

TEST_P(codecs_test, decompress_while_spooled_and_raw_keeps_the_bytes) {
    const std::string packed = GetParam().compress(coloured_text);
    const std::string path = dir.file("f.z", packed);
    viewed v = view(path);
    EXPECT_TRUE(v.spooled);
    EXPECT_FALSE(v.damaged);
    EXPECT_EQ(v.bytes, shown_text);         // decompressed, the colours dropped
    EXPECT_EQ(copied(path), coloured_text); // to an output, decompressed only

    viewed raw = view(path, true);
    EXPECT_FALSE(raw.spooled);
    EXPECT_EQ(raw.bytes, packed);
    EXPECT_EQ(copied(path, true), packed);
}

TEST_P(codecs_test, a_stream_of_several_members_gives_them_all) {
    const std::string path =
        dir.file("f.z", GetParam().compress("first\n") + GetParam().compress("second\n"));
    viewed v = view(path);
    EXPECT_FALSE(v.damaged);
    EXPECT_EQ(v.bytes, "first\nsecond\n");
}

TEST_P(codecs_test, an_empty_stream_is_an_empty_input) {
    viewed v = view(dir.file("f.z", GetParam().compress("")));
    EXPECT_TRUE(v.spooled);
    EXPECT_FALSE(v.damaged);
    EXPECT_EQ(v.bytes, "");
}

// A stream cut short or damaged: what could be decompressed, then the end, and the input
// says it is damaged. Nothing that was not in the text comes out of a cut stream.
TEST_P(codecs_test, a_cut_or_damaged_stream_ends_with_what_could_be_read) {
    const std::string text = numbered_lines(3000, "\n");
    const std::string packed = GetParam().compress(text);
    viewed cut = view(dir.file("cut.z", packed.substr(0, packed.size() / 2)));
    EXPECT_TRUE(cut.damaged);
    EXPECT_EQ(text.compare(0, cut.bytes.size(), cut.bytes), 0) << "not a prefix";
    if (GetParam().gives_a_prefix) {
        EXPECT_GT(cut.bytes.size(), 1000u);
    }
    EXPECT_LT(cut.bytes.size(), text.size());

    viewed tail = view(dir.file("tail.z", packed.substr(0, packed.size() - 1)));
    EXPECT_TRUE(tail.damaged) << "the last byte missing";

    std::string broken = packed;
    for (size_t i = packed.size() / 3; i < packed.size() / 3 + 8; ++i) broken[i] ^= 0x55;
    EXPECT_TRUE(view(dir.file("broken.z", broken)).damaged);

    EXPECT_TRUE(view(dir.file("magic.z", packed.substr(0, 10))).damaged) << "the header alone";
}

INSTANTIATE_TEST_SUITE_P(formats, codecs_test, ::testing::ValuesIn(codecs),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The colour filter -----------------------------------------------------------------------

struct filter_case {
    const char* what;
    std::string in, shown;
};

const filter_case filter_cases[] = {
    {"sgr", "a\x1b[1mb\x1b[0mc\x1b[mz\n", "abcz\n"},
    {"sgr with colon and semicolons", "\x1b[38;5;196mX\x1b[38:2:1:2:3mY\x1b[39;49m\n", "XY\n"},
    {"other csi kept", "\x1b[2J\x1b[1;1H\x1b[K\n", "\x1b[2J\x1b[1;1H\x1b[K\n"},
    {"hyperlink with st", "\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\\n", "link\n"},
    {"hyperlink with bel", "\x1b]8;id=1;file:///a\alink\x1b]8;;\a\n", "link\n"},
    {"title kept", "\x1b]0;title\a\n", "\x1b]0;title\a\n"},
    {"hyperlink cut by its line end kept", "line1\n\x1b]8;;http://x\nline3\nline4\n",
     "line1\n\x1b]8;;http://x\nline3\nline4\n"},
    {"hyperlink cut by a crlf kept", "\x1b]8;;http://x\x1b\r\n\x1b[1mz\n",
     "\x1b]8;;http://x\x1b\r\nz\n"},
    {"hyperlink cut by the end kept", "a\x1b]8;;http://x", "a\x1b]8;;http://x"},
    {"hyperlink of 2048 bytes dropped",
     "\x1b]8;;" + std::string(2041, 'u') + "\x1b\\link\x1b]8;;\a\n", "link\n"},
    {"hyperlink of 2049 bytes kept", "\x1b]8;;" + std::string(2042, 'u') + "\x1b\\z\n",
     "\x1b]8;;" + std::string(2042, 'u') + "\x1b\\z\n"},
    {"hyperlink unended for 5000 bytes kept", "\x1b]8;;" + std::string(5000, 'u') + "\x1b[1mz\n",
     "\x1b]8;;" + std::string(5000, 'u') + "z\n"},
    {"charset kept",
     "\x1b(Bx\x1b"
     "7\n",
     "\x1b(Bx\x1b"
     "7\n"},
    {"csi cut by a line end kept", "\x1b[12\nx\n", "\x1b[12\nx\n"},
    {"an escape before a sequence", "\x1b\x1b[1mx\n", "\x1bx\n"},
    {"a lone escape at the end", "x\x1b", "x\x1b"},
    {"a cut sgr at the end", "x\x1b[1", "x\x1b[1"},
    {"bold overstrike", "N\bNA\bAM\bME\bE\n", "NAME\n"},
    {"underline overstrike", "_\bf_\bi_\bl_\be\n", "file\n"},
    {"underline after", "x\b_\n", "x\n"},
    {"bold underline", "_\bx\bx\n", "x\n"},
    {"bold thrice", "x\bx\bx\n", "x\n"},
    {"utf-8 overstrike", "\xe2\x80\x90\b\xe2\x80\x90\n", "\xe2\x80\x90\n"},
    {"utf-8 underline", "_\b\xc3\xa9\n", "\xc3\xa9\n"},
    {"other backspaces kept", "a\bb\n\bc\nd\b\n", "a\bb\n\bc\nd\b\n"},
    {"a backspace at the end kept", "x\b", "x\b"},
    {"bytes kept", "\x00\x7f\x8d\xff\r\n"s, "\x00\x7f\x8d\xff\r\n"s},
};

void PrintTo(const filter_case& c, std::ostream* os) {
    *os << c.what;
}

class colour_filter : public spool_test, public ::testing::WithParamInterface<filter_case> {};

TEST_P(colour_filter, drops_colours_and_links_and_folds_overstrikes_only) {
    stdin_pipe in;
    in.write(GetParam().in);
    in.end();
    EXPECT_EQ(view("-").bytes, GetParam().shown);
}

// Whatever chunks the pipe gives them in, a byte at a time at worst, the bytes come out
// the same: sequences and characters cut between two reads are held for the rest.
TEST_P(colour_filter, gives_the_same_bytes_whatever_the_chunks) {
    stdin_pipe in;
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    for (char c : GetParam().in) {
        in.write(std::string(1, c));
        dos_pump_input(s);
    }
    in.end();
    EXPECT_EQ(read_all(s), GetParam().shown);
    dos_close(s);
}

TEST_P(colour_filter, leaves_the_bytes_alone_on_their_way_to_an_output) {
    stdin_pipe in;
    in.write(GetParam().in);
    in.end();
    EXPECT_EQ(copied("-"), GetParam().in);
}

INSTANTIATE_TEST_SUITE_P(sequences, colour_filter, ::testing::ValuesIn(filter_cases),
                         [](const auto& p) {
                             std::string name;
                             for (char c : std::string(p.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// --- Arriving input ----------------------------------------------------------------------

// A read at the end of what has come waits for more; the key that ends the wait leaves
// the stream at the end for now, and a seek reads on once more has come.
TEST_F(spool_test, a_read_past_what_has_come_waits_until_a_key_ends_it) {
    stdin_pipe in;
    in.write("one\n");
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    key_script({{key_q, at_input_wait}});
    char buf[64];
    EXPECT_EQ(dos_gets(buf, 64, s), 4);
    EXPECT_EQ(dos_gets(buf, 64, s), 0);
    EXPECT_TRUE(dos_eof(s));
    EXPECT_TRUE(dos_end_pending(s));
    EXPECT_FALSE(dos_input_complete(s));
    EXPECT_EQ(key_script_left(), 0u); // the key was typed at the wait

    in.write("two\nthree\n");
    in.end();
    dos_seek(s, 4);
    EXPECT_FALSE(dos_end_pending(s));
    EXPECT_EQ(dos_gets(buf, 64, s), 4);
    EXPECT_STREQ(buf, "two\n");
    EXPECT_EQ(dos_gets(buf, 64, s), 6);
    EXPECT_EQ(dos_gets(buf, 64, s), 0);
    EXPECT_TRUE(dos_eof(s));
    EXPECT_FALSE(dos_end_pending(s));
    EXPECT_TRUE(dos_input_complete(s));
    dos_close(s);
}

// The spool is an unnamed file: nothing appears in TMPDIR, and a TMPDIR that cannot hold
// a file leaves the spool to the system's temporary directory.
TEST_F(spool_test, the_spool_leaves_no_file_behind) {
    std::filesystem::create_directory(dir.path + "/tmp");
    for (const std::string& tmp : {dir.path + "/tmp", dir.path + "/missing"}) {
        scoped_env env({{"TMPDIR", tmp.c_str()}});
        stdin_pipe in;
        in.write("spooled\n");
        dos_stream* s = dos_open_view("-", false);
        ASSERT_TRUE(s) << tmp;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/tmp"));
        in.end();
        EXPECT_EQ(read_all(s), "spooled\n");
        dos_close(s);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/tmp"));
}

// --- A pause in the input ---------------------------------------------------------------------

struct pause_case {
    const char* what;
    std::vector<std::string> pieces; // written one after the other, the input pausing after each
    std::vector<std::string> shown;  // what the stream reads after each piece
    std::string at_end;              // and once the input has ended
};

void PrintTo(const pause_case& c, std::ostream* os) {
    *os << c.what;
}

const pause_case pause_cases[] = {
    {"a prompt shows whole",
     {"line one\nContinue? [y/n]"},
     {"line one\nContinue? [y/n]"},
     "line one\nContinue? [y/n]"},
    {"text goes on after it", {"ab", "cd\n"}, {"ab", "abcd\n"}, "abcd\n"},
    {"a bold pair after it folds", {"N", "\bN\n"}, {"N", "N\n"}, "N\n"},
    {"a bold pair before it folds on", {"x\bx", "\bx"}, {"x", "x"}, "x"},
    {"a backspace at it waits", {"x\b", "x"}, {"x", "x"}, "x"},
    {"a backspace at it and the end", {"x\b"}, {"x"}, "x\b"},
    {"an underline after it kept", {"_", "\bx"}, {"_", "_\bx"}, "_\bx"},
    {"another backspace kept", {"a", "\bb\n"}, {"a", "a\bb\n"}, "a\bb\n"},
    {"a character cut by it waits", {"\xc3", "\xa9"}, {"", "\xc3\xa9"}, "\xc3\xa9"},
};

class input_pause : public spool_test, public ::testing::WithParamInterface<pause_case> {};

// When a reader waits at the end of what has come and the input has nothing more for now,
// the character held for a possible BS goes out; a BS that comes later is folded when the
// pair shows that character unchanged, and kept as it is otherwise.
TEST_P(input_pause, lets_the_held_character_go) {
    key_script({{key_q, at_input_wait}}); // typed at the first wait, it ends every wait
    stdin_pipe in;
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    const pause_case& c = GetParam();
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        in.write(c.pieces[i]);
        dos_seek(s, 0);
        EXPECT_EQ(read_all(s), c.shown[i]) << "after piece " << i;
        EXPECT_FALSE(dos_input_complete(s));
    }
    in.end();
    dos_seek(s, 0);
    EXPECT_EQ(read_all(s), c.at_end);
    EXPECT_TRUE(dos_input_complete(s));
    dos_close(s);
}

INSTANTIATE_TEST_SUITE_P(pauses, input_pause, ::testing::ValuesIn(pause_cases), [](const auto& p) {
    std::string name;
    for (char c : std::string(p.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// --- The bound ----------------------------------------------------------------------------

// The display lines of bytes as the text rule reads them at its widest (249 bytes a line).
long display_lines(const std::string& bytes) {
    long lines = 0;
    int run = 0;
    for (char c : bytes) {
        if (c == '\n' || ++run == 249) {
            ++lines;
            run = 0;
        }
    }
    return lines + (run > 0);
}

struct bound_case {
    const char* name;
    std::string unit; // what the producer writes again and again
    bool ignores_sigpipe;
};

class spool_bound : public spool_test, public ::testing::WithParamInterface<bound_case> {};

// An endless producer: the spool stops once it holds every line the viewer can show and
// one more, and reads the pipe no more. It keeps the pipe open, even once the stream is
// closed, until the inputs are let go at the program's end: the producer then gets
// SIGPIPE, or EPIPE, and not before.
TEST_P(spool_bound, stops_at_the_line_limit_and_the_producer_is_told) {
    stdin_pipe in;
    const std::string unit = GetParam().unit;
    const bool ignores = GetParam().ignores_sigpipe;
    in.produce([unit, ignores](int fd) {
        signal(SIGPIPE, ignores ? SIG_IGN : SIG_DFL);
        std::string block;
        while (block.size() < 8192) block += unit;
        for (;;)
            if (write(fd, block.data(), block.size()) < 0) return errno == EPIPE ? 3 : 4;
    });
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    dos_input_rule(s, kind_text); // as the viewer reads spooled input
    std::string bytes = read_all(s);
    EXPECT_TRUE(dos_input_complete(s));
    EXPECT_EQ(dos_input_fd(s), -1);
    long lines = display_lines(bytes);
    EXPECT_GE(lines, 65002);
    EXPECT_LT(bytes.size(), 65002u * unit.size() + 128 * 1024);
    EXPECT_TRUE(in.producer_runs_for(100)) << "told while the stream is open";
    dos_close(s);
    EXPECT_TRUE(in.producer_runs_for(100)) << "told once the stream is closed";
    dos_let_go_of_inputs();
    int status = in.wait_producer();
    if (ignores) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    }
}

INSTANTIATE_TEST_SUITE_P(producers, spool_bound,
                         ::testing::Values(bound_case{"short_lines", "y\n", false},
                                           bound_case{"long_lines", std::string(1000, 'x'), false},
                                           bound_case{"epipe", "y\n", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A stream closed before its input has ended: once the inputs are let go, the producer
// gets SIGPIPE.
TEST_F(spool_test, closing_the_stream_lets_go_of_the_producer) {
    stdin_pipe in;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    in.produce([&gate](int fd) {
        signal(SIGPIPE, SIG_DFL);
        close(gate[1]);
        if (write(fd, "first\n", 6) != 6) return 5;
        char c;
        while (read(gate[0], &c, 1) > 0) {}
        if (write(fd, "more\n", 5) < 0) return 3;
        return 0;
    });
    close(gate[0]);
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    char buf[16];
    EXPECT_EQ(dos_gets(buf, 16, s), 6);
    dos_close(s);
    dos_let_go_of_inputs();
    close(gate[1]); // the producer writes again, to no reader
    int status = in.wait_producer();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

// ... and not before: a write after the stream is closed still goes into the pipe, and
// the next one, after the inputs are let go, fails with EPIPE.
TEST_F(spool_test, a_stream_closed_early_keeps_its_pipe_until_the_inputs_are_let_go) {
    stdin_pipe in;
    int gate[2], wrote[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(wrote), 0);
    in.produce([&gate, &wrote](int fd) {
        signal(SIGPIPE, SIG_IGN);
        close(gate[1]);
        close(wrote[0]);
        char c = 0;
        if (write(fd, "first\n", 6) != 6) return 5;
        if (read(gate[0], &c, 1) != 1) return 6;
        const bool took = write(fd, "more\n", 5) == 5;
        if (write(wrote[1], &c, 1) != 1 || !took) return 3; // told too soon
        while (read(gate[0], &c, 1) > 0) {}                 // the gate's end: the next write
        return write(fd, "again\n", 6) < 0 && errno == EPIPE ? 0 : 4;
    });
    close(gate[0]);
    close(wrote[1]);
    dos_stream* s = dos_open_view("-", false);
    ASSERT_TRUE(s);
    char buf[16];
    EXPECT_EQ(dos_gets(buf, 16, s), 6);
    dos_close(s);
    char c = 1;
    ASSERT_EQ(write(gate[1], &c, 1), 1); // the producer writes after the close
    EXPECT_EQ(read(wrote[0], &c, 1), 1);
    dos_let_go_of_inputs();
    close(gate[1]); // and again once the inputs are let go
    close(wrote[0]);
    int status = in.wait_producer();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --- Compressed bombs ---------------------------------------------------------------------

// Two streams of 32 MiB of zero bytes each, one after the other: a few KB on disk (a
// hundred for gzip), 64 MiB decompressed, one line that the text rule cuts into display
// lines of 249 bytes.
std::string zero_bomb(const std::string& codec) {
    const std::string one = bomb_stream("zeros", codec);
    return one + one;
}

constexpr long bomb_bytes = 2 * static_cast<long>(zeros_stream_bytes);

// What a child process did with a bomb: the memory it took at its peak beyond what it
// held when it began (getrusage of the child against its resident pages at the start),
// and the figures it wrote to its pipe.
struct child_run {
    long added_kib = -1;
    long long figure = -1; // the spool's size, or the bytes copied
    bool damaged = true;
    int status = -1;
};

// The resident memory of this process now, in KiB.
long resident_kib() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs body in a child, which writes "start-KiB figure damaged" to the pipe it is given.
// With counted, standard output of the child is a second pipe whose bytes the parent
// counts as the figure.
child_run in_child(const std::function<void(long long& figure, bool& damaged)>& body,
                   bool counted) {
    int report[2], out[2] = {-1, -1};
    if (pipe(report) != 0 || (counted && pipe(out) != 0)) return {};
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        if (counted) {
            close(out[0]);
            dup2(out[1], STDOUT_FILENO);
            close(out[1]);
        }
        const long start = resident_kib();
        long long figure = -1;
        bool damaged = true;
        body(figure, damaged);
        std::fflush(stdout);
        close(STDOUT_FILENO); // the parent's count ends here
        std::string line =
            std::to_string(start) + " " + std::to_string(figure) + " " + (damaged ? "1" : "0");
        _exit(write(report[1], line.data(), line.size()) < 0 ? 2 : 0);
    }
    close(report[1]);
    child_run run;
    long long copied = 0;
    if (counted) {
        close(out[1]);
        char buf[1 << 16];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) copied += n;
        close(out[0]);
    }
    std::string line;
    char c;
    while (read(report[0], &c, 1) == 1) line += c;
    close(report[0]);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    long start = 0;
    int damaged = 1;
    std::istringstream(line) >> start >> run.figure >> damaged;
    run.damaged = damaged != 0;
    if (counted) run.figure = copied;
    run.added_kib = usage.ru_maxrss - start;
    return run;
}

// The sanitizers keep freed memory aside and shadow all of it: a peak means nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peaks_mean_something = false;
#else
constexpr bool peaks_mean_something = true;
#endif
constexpr long peak_most_kib = 16 * 1024;

class bomb_test : public spool_test, public ::testing::WithParamInterface<codec_case> {
  protected:
    void SetUp() override {
        spool_test::SetUp();
        const std::string bomb = zero_bomb(GetParam().name);
        ASSERT_FALSE(bomb.empty()) << "no bomb made for " << GetParam().name;
        path = dir.file("bomb.z", bomb);
    }
    std::string path;
};

// Viewed, the bomb stops at the bound as a pipe does: the spool holds every line the
// viewer can show and not much more, and the peak stays small, whatever the bomb would
// give.
TEST_P(bomb_test, viewed_stops_at_the_bound_in_bounded_memory) {
    const std::string viewed_path = path;
    child_run run = in_child(
        [&viewed_path](long long& size, bool& damaged) {
            dos_stream* s = dos_open_view(viewed_path.c_str(), false);
            if (!s) return;
            dos_input_rule(s, kind_text);
            dos_count_chars(s, false);
            while (!dos_input_complete(s)) dos_pump_input(s);
            size = dos_stamp(s).size;
            damaged = dos_input_damaged(s);
            dos_close(s);
        },
        false);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(run.damaged);
    EXPECT_GE(run.figure, 65002ll * 249);
    EXPECT_LT(run.figure, 17'000'000ll);
    if (peaks_mean_something) {
        EXPECT_LT(run.added_kib, peak_most_kib);
    }
}

// Copied to an output, the whole bomb streams through the same fixed buffers.
TEST_P(bomb_test, copied_whole_in_bounded_memory) {
    const std::string copied_path = path;
    child_run run = in_child(
        [&copied_path](long long&, bool& damaged) {
            damaged = !dos_copy_view(copied_path.c_str(), false);
        },
        true);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(run.damaged);
    EXPECT_EQ(run.figure, bomb_bytes);
    if (peaks_mean_something) {
        EXPECT_LT(run.added_kib, peak_most_kib);
    }
}

INSTANTIATE_TEST_SUITE_P(formats, bomb_test, ::testing::ValuesIn(codecs),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
