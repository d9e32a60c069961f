#!/usr/bin/env python3
"""Builds the benchmark's test files in bench/data/ (or the folder given with --out).

  varied.txt   65000 lines of varied length (8 to 180 characters) with CR LF ends, about
               6 MB. Every line starts with its own number, six digits and a blank, so the
               harness can tell from the screen which lines are shown. Only the last line
               holds the search text MARKER.
  equal70.txt  65000 lines of exactly 70 characters with LF ends (the number and random
               letters), for the byte counts.
  again.txt    the lines of varied.txt, with MARKER on line 30 as well as on the last line,
               for find again from a hit near the top to the last line.
  numbered.txt 65000 lines of words with LF ends (6 MB), each beginning with its number, as a
               new user's test file would: the texts looked for begin with digits, among
               lines that all do. NUMBERED_NEEDLE, the number of line 64999, is only there;
               AGAIN_NEEDLE, the last line's number, is on line 30 and on the last line.
  big1g.txt    1 GiB of lines like those of varied.txt (its first 64999 lines, repeated).
  oneline.txt  one line of 100 MiB, ended by CR LF.

With --huge, the files for any size (huge10m.txt, huge100m.txt, huge1g.txt, huge4g.txt):
  HUGE_LINES lines each (125 thousand to 50 million, about 80 bytes a line, LF ends), every
  line its number in eight digits, a blank and words (1 to 150 characters of them). Only
  the last line holds HUGE_MARKER; HUGE_AGAIN is on line NEAR_TOP and on the last line. The
  4 GB file is left out, with a note, when the disk has not room for it.

The files are made from a fixed seed, so every run and every machine gets the same bytes.
A file that already holds the right bytes is left alone.
"""

import argparse
import os
import random
import sys

LINES = 65000
MARKER = "ZQXJ_END_MARK"
NEAR_TOP = 30  # the line of the first hit for find again
NUMBERED_NEEDLE = f"{LINES - 1:06d}"
AGAIN_NEEDLE = f"{LINES:06d}"
WORDS = (
    "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
    "november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee "
    "the of and to in is it that for on was with as be at by this had not are but from "
    "or have an they which one you were her all she there would their we him been has "
    "when who will more no if out so said what up its about into than them can only "
    "other new some could time these two may then do first any my now such like our over"
).split()


def varied_lines():
    """Returns the lines of varied.txt, without their line ends."""
    rng = random.Random(1999)
    lines = []
    for n in range(1, LINES):
        length = rng.randint(8, 180)
        text = f"{n:06d} "
        while len(text) < length:
            text += rng.choice(WORDS) + " "
        lines.append(text[:length].rstrip(" ") or text[:length])
    lines.append(f"{LINES:06d} the last line holds {MARKER} and nothing after it")
    return lines


def again_lines():
    """Returns the lines of again.txt: those of varied.txt, line NEAR_TOP holding MARKER too."""
    lines = varied_lines()
    lines[NEAR_TOP - 1] = f"{NEAR_TOP:06d} the first {MARKER} is here"
    return lines


def numbered_lines():
    """Returns the lines of numbered.txt: each its number and words, 20 to 170 characters;
    line NEAR_TOP names the last line's number as well."""
    rng = random.Random(65000)
    lines = []
    for n in range(1, LINES + 1):
        length = rng.randint(20, 170)
        text = f"{n:06d} "
        if n == NEAR_TOP:
            text += f"see {AGAIN_NEEDLE} "
        while len(text) < length:
            text += rng.choice(WORDS) + " "
        lines.append(text[:length].rstrip(" "))
    return lines


def equal_lines():
    """Returns the lines of equal70.txt: each exactly 70 characters, its number and 63
    random letters, so that no two rows have cells in common that a program could skip."""
    rng = random.Random(70)
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return [f"{n:06d} " + "".join(rng.choice(letters) for _ in range(63)) for n in range(1, LINES + 1)]


HUGE_LINES = {"huge10m.txt": 125_000, "huge100m.txt": 1_250_000, "huge1g.txt": 12_500_000, "huge4g.txt": 50_000_000}
HUGE_MARKER = "ZQXJ_HUGE_END"  # on the last line of each huge file only
HUGE_AGAIN = "ZQXJ_AGAIN"  # on line NEAR_TOP and on the last line, for find again
HUGE_PERIOD = 100_000  # the words of line n are those of line n % HUGE_PERIOD


def huge_last_line(lines):
    """The text of the last line of a huge file of the given number of lines."""
    return f"{lines:08d} the last line holds {HUGE_MARKER} and {HUGE_AGAIN}, nothing after it"


def huge_size(lines):
    """The size in bytes of the huge file of the given number of lines, without making it."""
    body = huge_bodies()
    total = sum(9 + len(b) + 1 for b in body) * (lines // HUGE_PERIOD)
    total += sum(9 + len(body[r]) + 1 for r in range(lines % HUGE_PERIOD))
    total -= 9 + len(body[0]) + 1  # there is no line 0
    total += len(huge_last_line(lines)) + 1
    total += len(huge_line30()) - (9 + len(body[NEAR_TOP]))
    return total


def huge_line30():
    return f"{NEAR_TOP:08d} the first {HUGE_AGAIN} is here"


_bodies = None


def huge_bodies():
    """The words after the number of each line of a period, by line number modulo HUGE_PERIOD."""
    global _bodies
    if _bodies is None:
        rng = random.Random(4096)
        _bodies = []
        for _ in range(HUGE_PERIOD):
            length = rng.randint(1, 139)  # a mean of 70, lines of 80 bytes on the average
            text = ""
            while len(text) < length:
                text += rng.choice(WORDS) + " "
            _bodies.append(text[:length].rstrip(" ") or "x")
    return _bodies


def write_huge(f, lines):
    """Writes a huge file of the given number of lines to f. One block holds a period of
    lines with the number's top three digits left as HHH, which each copy fills in: the
    file goes out in blocks of about 8 MB at the speed of bytes.replace and write."""
    body = huge_bodies()

    def with_line30(block):
        # The first period: no line 0, and line NEAR_TOP holds HUGE_AGAIN.
        block = block[block.index(b"\n") + 1 :]
        start = block.index(f"{NEAR_TOP:08d} ".encode())
        end = block.index(b"\n", start)
        return block[:start] + huge_line30().encode() + block[end:]

    template = "".join(f"HHH{r:05d} {body[r]}\n" for r in range(HUGE_PERIOD)).encode()
    full, rest = divmod(lines, HUGE_PERIOD)
    for q in range(full):
        block = template.replace(b"HHH", f"{q:03d}".encode())
        f.write(with_line30(block) if q == 0 else block)
    tail = "".join(f"{full * HUGE_PERIOD + r:08d} {body[r]}\n" for r in range(rest)).encode()
    f.write(tail if full or rest <= NEAR_TOP else with_line30(tail))
    f.write((huge_last_line(lines) + "\n").encode())


def make_huge(out, made):
    """Makes the huge files that are missing, the 4 GB one only when the disk has room."""
    for name, lines in HUGE_LINES.items():
        path = os.path.join(out, name)
        size = huge_size(lines)
        head = f"{1:08d} {huge_bodies()[1]}\n".encode()
        if not (os.path.exists(path) and os.path.getsize(path) == size):
            st = os.statvfs(out)
            free = st.f_bavail * st.f_frsize
            if free < size + (1 << 30):
                print(f"  {name}: skipped, {free >> 20} MiB free where it needs {size >> 20} MiB and 1 GiB to spare")
                continue
        if write_if_needed(path, size, lambda f, n=lines: write_huge(f, n), head):
            made.append(name)
        if os.path.getsize(path) != size:
            raise SystemExit(f"{name}: made {os.path.getsize(path)} bytes, meant {size}")


def write_if_needed(path, size, produce, head):
    """Writes path through produce(f) unless it already exists with the given size and
    beginning with the bytes head."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        with open(path, "rb") as f:
            if f.read(len(head)) == head:
                return False
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        produce(f)
    os.replace(tmp, path)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "data"))
    parser.add_argument("--no-big", action="store_true", help="skip the 1 GiB and 100 MiB files")
    parser.add_argument("--huge", action="store_true", help="make the files of 10 MB to 4 GB too")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    varied = ("\r\n".join(varied_lines()) + "\r\n").encode()
    equal = ("\n".join(equal_lines()) + "\n").encode()
    made = []
    if write_if_needed(os.path.join(args.out, "varied.txt"), len(varied), lambda f: f.write(varied), varied):
        made.append("varied.txt")
    if write_if_needed(os.path.join(args.out, "equal70.txt"), len(equal), lambda f: f.write(equal), equal):
        made.append("equal70.txt")
    again = ("\r\n".join(again_lines()) + "\r\n").encode()
    if write_if_needed(os.path.join(args.out, "again.txt"), len(again), lambda f: f.write(again), again):
        made.append("again.txt")
    numbered = ("\n".join(numbered_lines()) + "\n").encode()
    if write_if_needed(os.path.join(args.out, "numbered.txt"), len(numbered), lambda f: f.write(numbered), numbered):
        made.append("numbered.txt")

    if not args.no_big:
        gib = 1 << 30
        # The repeated block leaves out the marker line, so the search text stays unique to varied.txt.
        block = varied[: varied.rindex(b"\r\n", 0, len(varied) - 2) + 2]
        count, rest = divmod(gib, len(block))
        tail = block[:rest]

        def big(f):
            for _ in range(count):
                f.write(block)
            f.write(tail)

        if write_if_needed(os.path.join(args.out, "big1g.txt"), gib, big, block[: 1 << 20]):
            made.append("big1g.txt")

        mib100 = 100 << 20
        pattern = b"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ "

        def one(f):
            head = b"000001 "
            body_len = mib100 - len(head) - 2
            chunk = pattern * (1 << 14)
            f.write(head)
            left = body_len
            while left > 0:
                piece = chunk[: min(left, len(chunk))]
                f.write(piece)
                left -= len(piece)
            f.write(b"\r\n")

        if write_if_needed(os.path.join(args.out, "oneline.txt"), mib100, one, b"000001 " + pattern):
            made.append("oneline.txt")

    if args.huge:
        make_huge(args.out, made)

    for name in sorted(os.listdir(args.out)):
        if name.endswith(".txt"):
            size = os.path.getsize(os.path.join(args.out, name))
            print(f"  {name:12} {size:>14,} bytes{'  (made now)' if name in made else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
