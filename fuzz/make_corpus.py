#!/usr/bin/env python3
"""Writes the seed corpus of each fuzzer into fuzz/corpus/<target>/.

The seeds are small inputs that reach the main paths at once: the fuzzers grow their
own corpus from them. Run it again after changing a seed; the files are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- key_decode: a dialect byte, then what a terminal sends -------------------------------

ESC = b"\x1b"
write("key_decode", "keys", b"\x00" + b"q" + ESC + b"[A" + ESC + b"[6~" + ESC + b"OP" +
      ESC + b"[1;5D" + b"\xc3\xa9" + ESC + b"d" + ESC + ESC + b"[A" + b"\r\t\x7f\x03")
write("key_decode", "paste", b"\x07" + ESC + b"[200~some text" + ESC + b"[201~" + ESC + b"[5;3~")
write("key_decode", "linux", b"\x01" + ESC + b"[[A" + ESC + b"OS" + ESC + b"Ol" + ESC + b"[24;1R" +
      ESC + b"[8^" + ESC + b"Oc" + ESC + b"O5D" + b"\xe2\x96\x91" + b"\xf0\x9f\x98\x80")
write("key_decode", "broken", b"\x05" + ESC + b"[1;" + ESC + b"O" + b"\xc3" + ESC + b"[99999~" +
      b"\x80\xff" + ESC)

# --- line_reader: a 16-bit width, then the file ------------------------------------------


def width(w):
    return struct.pack("<h", w)


text = b"".join(b"line %d: the quick brown fox\r\n" % n for n in range(1, 40))
write("line_reader", "text", width(250) + text + b"\tindented\ttabs\nlast line without end")
write("line_reader", "long_lines", width(80) + b"x" * 300 + b"\n" + b"y" * 249 + b"\n" + b"z" * 81)
binary = bytes(range(256)) * 3
write("line_reader", "binary", width(82) + binary)
write("line_reader", "line_ends", width(2) + b"a\rb\r\nc\n\rd\x8de\x8d\x8d\x00\x00\x07\r")

# --- key_storm: flags, the file's length and bytes, then the keys ----------------------------
# Keys are written as raw codes (byte 255 and the code, high byte first), so the seeds do
# not depend on which byte stands for which key; byte 254 and a count types the next key
# during a long read (a count of 63: once the viewer has done its idle work).


def key(code):
    return bytes([255, code >> 8, code & 0xFF])


def chars(text):
    return b"".join(key(ASCII[c]) for c in text)


ASCII = {}
for row, first in (("qwertyuiop", 0x10), ("asdfghjkl", 0x1E), ("zxcvbnm", 0x2C)):
    for i, c in enumerate(row):
        ASCII[c] = (first + i) << 8 | ord(c)
        ASCII[c.upper()] = (first + i) << 8 | ord(c.upper())
for c, scan in zip("1234567890", range(0x02, 0x0C)):
    ASCII[c] = scan << 8 | ord(c)
ASCII[" "] = 0x3920
ASCII["\\"] = 0x2B5C

DOWN, UP, PGDN, PGUP, HOME, END = 0x5000, 0x4800, 0x5100, 0x4900, 0x4700, 0x4F00
LEFT, RIGHT, CTRL_LEFT, CTRL_RIGHT, CTRL_END = 0x4B00, 0x4D00, 0x7300, 0x7400, 0x7500
ENTER, ESCAPE, BACKSPACE, F1, F3, F10 = 0x1C0D, 0x011B, 0x0E08, 0x3B00, 0x3D00, 0x4400
ALT_D, ALT_E, ALT_L, ALT_R, CTRL_T = 0x2000, 0x1200, 0x2600, 0x1300, 0x1414
PLUS, MINUS = 0x4E2B, 0x4A2D


def keys(*codes):
    return b"".join(key(c) for c in codes)


def during_read(polls, code):
    return bytes([254, polls]) + key(code)


def after_idle(code):
    return bytes([254, 63]) + key(code)


def storm(file_bytes, key_bytes, flags=0):
    return bytes([flags]) + struct.pack("<H", len(file_bytes)) + file_bytes + key_bytes


lines = b"".join(b"line %d: the quick brown fox\r\n" % n for n in range(1, 120))
tour = (keys(PGDN, PGDN, END, HOME, DOWN, DOWN, UP, PGUP, RIGHT, RIGHT, CTRL_LEFT, CTRL_RIGHT,
             LEFT, ASCII["W"], PGDN, ASCII["W"], ALT_R, PLUS, MINUS, ALT_R, CTRL_T, PGDN, F1,
             ESCAPE) +
        chars("S") + chars("line 5") + keys(ENTER, F3, F3) + chars("f") + chars("nothing") +
        keys(ENTER, ENTER, ALT_L) + chars("50") + keys(ENTER) +
        chars("M") + keys(DOWN, PGDN, UP) + chars("M") + chars("F") + chars("out") + keys(ENTER) +
        chars("M") + keys(CTRL_END) + chars("M") + chars("S") + keys(ENTER) +
        chars("M") + chars("U") + chars("P") + keys(ENTER, ALT_E, ALT_D, END) + chars("q"))
write("key_storm", "tour", storm(lines, tour))

long_read = (during_read(3, ESCAPE) + keys(END, ENTER) + chars("S") + chars("zzz") + keys(ENTER) +
             during_read(2, ENTER) + keys(ENTER, ALT_L) + chars("70000") + keys(ENTER, PGDN, DOWN) +
             keys(*[DOWN] * 25) + keys(HOME, ALT_L) + chars("64990") + keys(ENTER, PGDN, END, UP))
# "x\n" repeated 80000 times: more lines than the viewer counts.
write("key_storm", "many_lines", storm(b"x\n", keys(END) + long_read, flags=2 * 127))

# Keys typed once the viewer has counted ahead, on a file of more lines than it counts.
counted = (after_idle(END) + keys(HOME) + after_idle(ALT_L) + chars("64990") + keys(ENTER) +
           keys(ASCII["W"], PGDN, ASCII["W"]) + after_idle(END) + keys(PGUP, DOWN))
write("key_storm", "counted_ahead", storm(b"line of the count\r\n", counted, flags=2 * 127))

wide = (b"\t" + b"wide " * 70 + b"\n") * 6
write("key_storm", "wrap", storm(wide, keys(ASCII["W"], PGDN, DOWN, END, UP, ALT_L) + chars("3") +
                                 keys(ENTER) + chars("M") + keys(DOWN, CTRL_END) + chars("MN") +
                                 keys(ASCII["W"], CTRL_LEFT, RIGHT, HOME)))

write("key_storm", "binary", storm(bytes(range(256)) * 8,
                                   keys(PGDN, END, DOWN, DOWN, PGUP) + chars("S") + chars("ab") +
                                   keys(ENTER, F3) + chars("M") + keys(PGDN) + chars("M") +
                                   chars("P") + keys(ENTER, F10)))

write("key_storm", "empty", storm(b"", keys(DOWN, END, PGDN, UP, HOME) + chars("M") + chars("S") +
                                  keys(ALT_L) + chars("2") + keys(ENTER, ALT_D)))

write("key_storm", "two_files", storm(b"one\r\ntwo\r\n", keys(PGDN) + chars("q") + keys(DOWN) +
                                      chars("x"), flags=1))

# --- text_filters: a byte that seeds the pieces and the pauses, then a pipe's output ---------

write("text_filters", "colours", b"\x03" + ESC + b"[1;31mred" + ESC + b"[0m plain\r\n" + ESC +
      b"[38;5;196mX" + ESC + b"[38:2:1:2:3mY" + ESC + b"[2J" + ESC + b"[1;1H\n" + ESC + ESC +
      b"[1mx" + ESC + b"(B" + ESC + b"[12\nz\n" + ESC)
write("text_filters", "links", b"\x11" + ESC + b"]8;;http://x/" + ESC + b"\\link" + ESC +
      b"]8;;" + ESC + b"\\\n" + ESC + b"]8;id=1;file:///a\x07link" + ESC + b"]8;;\x07\n" + ESC +
      b"]0;title\x07\n" + ESC + b"]8;;http://cut\nnext\n" + ESC + b"]8;;" + b"u" * 2042 +
      ESC + b"\\z\n")
write("text_filters", "overstrike", b"\x2a" + b"N\bNA\bAM\bME\bE\n_\bf_\bi_\bl_\be\nx\b_\n" +
      b"_\bx\bx\n\xe2\x80\x90\b\xe2\x80\x90\n_\b\xc3\xa9\na\bb\n\bc\nd\b\n\xc0\x80\b\xc0\x80" +
      b"\xc3" + b"Continue? [y/n]\b")
