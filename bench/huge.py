#!/usr/bin/env python3
"""Times Orvo on files of 10 MB to 4 GB against less -S, less -S -n, most, lnav and the floors.

    python3 bench/huge.py [--orvo build-bench/orvo] [--floors build-bench/floors]
                          [--programs orvo,less,less-n,most,lnav,floor] [--runs 1]
                          [--file huge4g.txt] [--timeout 60] [--no-growth]
                          [--growth-programs orvo,floor,less-n] [--growth-timeout 20]

The files are those of make_files.py --huge: numbered lines of words, the last one holding
HUGE_MARKER, and HUGE_AGAIN on line 30 and on the last. Each program runs in the 80x25 pty
of run.py, with its screen model, and a figure is the time from the write of the timed key
to the read of the chunk after which the screen shows the answer:

  first page   from fork() to line 1 on the top row and the program's own rows drawn
  End          to the last page: the last line on the screen, nothing numbered after it
  End's line numbers   from the End key to the program's own rows naming the last line's
               number (Orvo: the L field; less -S: its = command, typed as soon as the
               last page shows; most: the top line in its status line; lnav: its L field)
  to the middle line   after End and its numbers: the line at the middle of the file on
               the screen (Orvo Alt-L N Enter, less and most N g, lnav :goto N-1)
  Home         from there to line 1 on the top row
  search       from the first page, for the text on the last line only (Orvo F, the
               peers / and their exact search, which is their fastest)
  find again   from the hit on line 30 to the last line (Orvo F3, the peers n)
  peak memory  VmHWM of /proc/PID/status before the program is told to quit, the largest
               over its sessions

Orvo runs with --no-limit when its --help lists it; without it Orvo reaches only the first
65000 lines, and only its first page and memory are measured. A figure that takes longer
than the time-out is given as "> N s" and ends its session; a program that cannot give a
figure gets "—" and a note. The floors (bench/floors, built by run.sh; see floors.py) do
the least work of a figure: first_page one pread of 64 KiB and the write of Orvo's own
first page for the file (captured here once a run), the floor of the first page;
key_answer one write of the bytes Orvo writes for End on the file, the floor of End's
page, of the middle line and of Home; count a pread of the whole file and its LF bytes
counted, the floor of End's line numbers; search a pread of the whole file and a vector
search for the last line's text, the floor of the search and of find again. Orvo's
figures are given also as a multiple of their floor.

Writes bench/out/huge.md (the table on --file) and bench/out/growth.md (Orvo, the floors and
the peers asked for, on each size), and the samples to bench/out/huge.json.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import floors  # noqa: E402
import make_files  # noqa: E402
import run  # noqa: E402

SIZES = list(make_files.HUGE_LINES)  # the growth series, smallest first
MAIN = "huge4g.txt"
NEAR_TOP = make_files.NEAR_TOP
MARKER = make_files.HUGE_MARKER
AGAIN = make_files.HUGE_AGAIN
DASH = "\u2014"

# The figures, in the order of the tables, and the floor's figure that each is set against.
FIGURES = [
    ("first", "first page", "first"),
    ("end", "End: the last page", "end"),
    ("end_numbers", "End: the last line's number shown", "end_numbers"),
    ("goto", "to the middle line, after End", "goto"),
    ("home", "Home, from the middle", "home"),
    ("search", "search to the last line, from the first page", "search"),
    ("again", "find again, line 30 to the last", "again"),
    ("rss", "peak memory", "rss"),
]


def orvo_has_no_limit(path):
    """Whether this Orvo's --help lists --no-limit."""
    try:
        res = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return "--no-limit" in res.stdout + res.stderr


def number_in(text, pattern):
    """The number the pattern's first group finds in text, digit groups joined, or None."""
    m = re.search(pattern, text)
    return int(m.group(1).replace(",", "")) if m else None


class Peer:
    """How one program is driven on a huge file: its keys for each figure, and how its own
    rows show that they agree with a page (ready) and name the last line (numbers)."""

    def __init__(self, name, argv, text_rows, ready, end, goto, home, find, again, quit,
                 numbers=None, numbers_keys=None, can=None, note=None, opens_at_end=False, again_wait=None):
        self.name, self.argv, self.text_rows, self.ready = name, argv, text_rows, ready
        self.end, self.goto, self.home, self.find, self.again = end, goto, home, find, again
        self.quit, self.numbers, self.numbers_keys = quit, numbers, numbers_keys
        self.can = can  # the figures it gives, None for all
        self.note = note or {}  # figure -> why it gives none
        self.opens_at_end = opens_at_end  # it shows a file's last page first, as a log viewer
        self.again_wait = again_wait  # what the screen shows when find again can be typed


def make_peers(orvo, with_floors, no_limit):
    alt = run.alt_key
    less_prompt = lambda s, top, f: run.less_ready(s, top, f)  # noqa: E731
    lnav_ready = lambda s, top, f: number_in(s.row(23), r"\bL([\d,]+)") == top - 1  # noqa: E731
    peers = {
        "less": Peer(
            "less -S", lambda f: ["less", "-S", f], range(0, 24), less_prompt,
            end=[b"G"], goto=lambda n: [str(n).encode(), b"g"], home=[b"g"],
            find=lambda t: [b"/", t.encode(), b"\r"], again=[b"n"], quit=b"q",
            # = names the lines on the page and the file's count, once less has counted them.
            numbers=lambda s, last, top: f"-{last}/{last} " in s.text(), numbers_keys=[b"="],
        ),
        "less-n": Peer(
            "less -S -n", lambda f: ["less", "-S", "-n", f], range(0, 24), less_prompt,
            end=[b"G"], goto=lambda n: [str(n).encode(), b"g"], home=[b"g"],
            find=lambda t: [b"/", t.encode(), b"\r"], again=[b"n"], quit=b"q",
            note={"end_numbers": "with -n less counts no lines, so it names no line number"},
        ),
        "most": Peer(
            "most", lambda f: ["most", f], range(0, 23), run.most_ready,
            end=[b"B"], goto=lambda n: [str(n).encode(), b"G"], home=[b"T"],
            find=lambda t: [b"/", t.encode(), b"\r"], again=[b"n"], quit=b"Q",
            # Its status line names the top line; a number there that is not the top line's
            # is a wrong count (most's on 4 GB), given as such rather than waited out.
            numbers=lambda s, last, top: (lambda n: n is not None and (n == top or f"a wrong line number, {n}"))(
                number_in(s.row(23), r"\((\d+),\d+\)")),
        ),
        "lnav": Peer(
            "lnav", lambda f: ["lnav", f], range(2, 22), lnav_ready,
            end=[b"G"], goto=lambda n: [b":", f"goto {n - 1}".encode(), b"\r"], home=[b"g"],
            find=lambda t: [b"/", t.encode(), b"\r"], again=[b"n"], quit=b"q",
            numbers=lambda s, last, top: lnav_ready(s, top, None), opens_at_end=True,
            # lnav looks for the later hits after it shows the first, and may show the page
            # of the first without standing on it ("2 hits"): then an n untimed takes it
            # there ("Hit 1 of 2"), and the n timed goes on to the second.
            again_wait=lambda s: "Hit 1 of 2 " in s.row(23) or (b"n" if " 2 hits " in s.row(23) else False),
        ),
    }
    orvo_keys = dict(
        text_rows=range(0, 21),
        end=[lambda s: alt(s, b"\x1b[F", b"\x1bOF")],
        goto=lambda n: [b"\x1bl", str(n).encode(), b"\r"],
        home=[lambda s: alt(s, b"\x1b[H", b"\x1bOH")],
        find=lambda t: [b"F", t.encode(), b"\r"],
        again=[b"\x1bOR"],
        quit=b"q",
        # The L field, however wide the status row lays it out; a mark in place of the
        # number while the lines are being counted reads as no number.
        numbers=lambda s, last, top: number_in(s.row(22), r"\bL\s+([\d,]+)(?:\s|$)") == last,
    )
    if no_limit:
        peers["orvo"] = Peer("orvo --no-limit", lambda f: [orvo, "--no-limit", f], ready=orvo_ready, **orvo_keys)
    else:
        why = "this Orvo has no --no-limit and reaches only the first 65000 lines"
        peers["orvo"] = Peer("orvo", lambda f: [orvo, f], ready=orvo_ready, can={"first", "rss"},
                             note={k: why for k, _, _ in FIGURES if k not in ("first", "rss")}, **orvo_keys)
    if with_floors:
        peers["floor"] = Peer("floor", None, range(0, 21), orvo_ready, end=None, goto=None, home=None, find=None,
                              again=None, quit=b"q")
    return peers


def orvo_ready(screen, top, name):
    """Orvo's status row names the top line, as run.py's check, any line number width."""
    return "Orvo by Kirrowenna" in screen.row(23) and re.search(rf"\bT\s+{top}\b", screen.row(22)) is not None


class Huge:
    def __init__(self, args):
        self.args = args
        self.bench = run.Bench(args)
        self.notes = set()
        self.timeouts = {}  # (program, file) -> the sessions a figure of which timed out
        self.lnav_waits = []  # seconds from lnav's search to its count of both hits
        self.first_bytes = {}  # file -> path of Orvo's captured first page
        self.end_bytes = {}  # file -> path of Orvo's captured answer to End
        self.floors = os.path.abspath(args.floors)

    def start(self, argv):
        return run.Session(argv, self.bench.data, self.bench.env)

    def keys(self, s, steps):
        """Types all but the last step untimed; returns the time of the write of the last."""
        for step in steps[:-1]:
            s.send(self.bench.keys(step, s.screen))
            s.settle(run.TYPE_QUIET)
        return s.send(self.bench.keys(steps[-1], s.screen))

    def page(self, p, last, check):
        rows = p.text_rows
        return lambda screen: (lambda top: top is not None and check(top))(run.page_top(screen, rows, last))

    def top(self, p, screen, last):
        return run.page_top(screen, p.text_rows, last)

    def capture(self, p, fname, last):
        """Orvo's bytes for its first page on fname and for End from there, for the floors."""
        page, answer = floors.capture(self.bench, p.argv(fname), fname, last, self.args.out, p.end,
                                      self.args.timeout)
        self.first_bytes[fname] = page
        self.end_bytes[fname] = answer

    def floor_session(self, fname, last, out, figures):
        """The floors on fname, each figure in a fresh run of its floor program."""
        fl = floors.Floors(self.bench, self.floors, self.args.timeout)
        if "first" in figures and fname in self.first_bytes:
            out["first"] = fl.first_page(fname, self.first_bytes[fname], last)
        if fname in self.end_bytes:
            # One write of the page Orvo writes for End: the floor of every key answered
            # with a page.
            page = fl.keys(self.end_bytes[fname], b"\x1b[F", 1)[0]
            for key in ("end", "goto", "home"):
                if key in figures:
                    out[key] = page
        if "end_numbers" in figures:
            out["end_numbers"] = fl.count(fname)
        if "search" in figures or "again" in figures:
            # Find again reads as many bytes as the search from the top: the floor is the same.
            out["search"] = out["again"] = fl.search(fname, MARKER)
        out["rss"] = fl.rss

    def timed(self, p, s, steps, check, last, out, key, timeout, fname=""):
        """Types steps, times the last to the page check holds; records the figure, or
        "> timeout" and raises run.Timeout."""
        before = self.top(p, s.screen, last)
        t0 = self.keys(s, steps)
        try:
            t1 = s.wait_for(self.page(p, last, check), timeout)
        except run.Timeout:
            # A page of other lines than the one asked for is a wrong answer, not a slow one
            # (a program still at work shows the page it had).
            top = self.top(p, s.screen, last)
            if top is not None and top != before:
                out[key] = f"wrong (line {top} on top)"
                label = dict((k, lab) for k, lab, _ in FIGURES)[key]
                self.notes.add(f"{p.name}: on {fname}, {label} showed the page of line {top} on top, a wrong one")
                return t0
            out[key] = f"> {timeout:.0f} s"
            raise
        out[key] = (t1 - t0) * 1000.0
        return t0

    def session(self, p, fname, last, kind, out, figures, timeout):
        """One fresh session of p on fname: 'move' (first page, End, its numbers, the middle
        line, Home), 'search' or 'again'. Adds its figures to out."""
        shows = lambda line: lambda top: top <= line < top + len(p.text_rows)  # noqa: E731
        s = self.start(p.argv(fname))
        try:
            def first(screen):
                top = run.page_top(screen, p.text_rows, last)
                return top is not None and (top == 1 or p.opens_at_end) and p.ready(screen, top, fname)

            t1 = s.wait_for(first, timeout)
            if kind == "move":
                out["first"] = (t1 - s.t_start) * 1000.0
            s.settle()
            if p.opens_at_end:  # to the top first, as the other programs begin there
                self.keys(s, p.home)
                s.wait_for(self.page(p, last, lambda top: top == 1), timeout)
                s.settle()
            if kind == "move" and "end" in figures:
                t0 = self.timed(p, s, p.end, shows(last), last, out, "end", timeout, fname)
                if "end_numbers" in figures and p.numbers is not None:
                    if p.numbers_keys:
                        s.send(p.numbers_keys[0])
                    named = lambda screen: p.numbers(screen, last, self.top(p, screen, last))  # noqa: E731
                    try:
                        # The numbers may have come with the page, before this wait began.
                        t1 = s.last_t if named(s.screen) else s.wait_for(named, timeout)
                        out["end_numbers"] = (t1 - t0) * 1000.0
                        wrong = named(s.screen)
                        if isinstance(wrong, str):
                            out["end_numbers"] = "wrong"
                            self.notes.add(f"{p.name}: on {fname}, End's line number is {wrong} "
                                           f"for the top line {self.top(p, s.screen, last)}")
                    except run.Timeout:
                        out["end_numbers"] = f"> {timeout:.0f} s"
                        raise
                s.settle()
                middle = last // 2
                if "goto" in figures:
                    self.timed(p, s, p.goto(middle), shows(middle), last, out, "goto", timeout, fname)
                    s.settle()
                if "home" in figures:
                    self.timed(p, s, p.home, lambda top: top == 1, last, out, "home", timeout, fname)
                    s.settle()
            elif kind == "search":
                self.timed(p, s, p.find(MARKER), shows(last), last, out, "search", timeout, fname)
                s.settle()
            elif kind == "again":
                t_find = self.keys(s, p.find(AGAIN))
                s.wait_for(self.page(p, last, shows(NEAR_TOP)), timeout)
                s.settle()
                while p.again_wait:
                    state = p.again_wait(s.screen)
                    if state is True:
                        break
                    if state:  # the key that takes it to the first hit
                        s.send(state)
                        s.wait_for(lambda screen: p.again_wait(screen) is True, timeout)
                    else:
                        s.wait_for(lambda screen: p.again_wait(screen) is not False, timeout)
                    s.settle()
                if p.again_wait:
                    self.lnav_waits.append(s.last_t - t_find)
                self.timed(p, s, p.again, shows(last), last, out, "again", timeout, fname)
                s.settle()
        except run.Timeout:
            path = os.path.join(self.args.out, f"huge-timeout-{p.name.replace(' ', '')}-{fname}-{kind}.txt")
            with open(path, "w") as f:
                f.write(s.screen.text() + "\n")
            self.timeouts.setdefault((p.name, fname, timeout), []).append(kind)
        except run.Exited:
            self.notes.add(f"{p.name}: ended early on {fname}")
        rss = s.peak_rss()
        s.close(p.quit)
        if rss:
            out["rss"] = max(out.get("rss", 0), rss)

    def run_program(self, p, fname, timeout):
        """Every figure of p on fname once. Returns {figure: ms, KiB or "> N s"}."""
        last = make_files.HUGE_LINES[fname]
        figures = {k for k, _, _ in FIGURES if p.can is None or k in p.can}
        out = {}
        if p.argv is None:
            self.floor_session(fname, last, out, figures)
            return out
        self.session(p, fname, last, "move", out, figures, timeout)
        if "search" in figures:
            self.session(p, fname, last, "search", out, figures, timeout)
        if "again" in figures:
            self.session(p, fname, last, "again", out, figures, timeout)
        return out


def fmt(v, unit):
    if v is None:
        return DASH
    if isinstance(v, str):
        return v
    if unit == "KiB":
        return f"{v / 1024:.1f} MiB" if v < 10 << 20 else f"{v / (1 << 20):.2f} GiB"
    if v < 1:
        return f"{v * 1000:.0f} µs"
    return f"{v:.2f} ms" if v < 100 else f"{v:.0f} ms" if v < 10000 else f"{v / 1000:.1f} s"


def median(vals):
    nums = [v for v in vals if not isinstance(v, str)]
    if len(nums) == len(vals) and nums:
        return statistics.median(nums)
    return max((v for v in vals if isinstance(v, str)), default=None)  # a time-out wins


def floor_multiple(orvo, floor):
    if isinstance(orvo, (int, float)) and isinstance(floor, (int, float)) and floor:
        return f"{orvo / floor:.2f}"
    return DASH


def main_table(peers, med, fname):
    names = [n for n in ("orvo", "less", "less-n", "most", "lnav", "floor") if n in med]
    head = ["figure"] + [peers[n].name for n in names]
    with_floor = "orvo" in med and "floor" in med
    if with_floor:
        head.append("Orvo × floor")
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, label, floor_key in FIGURES:
        unit = "KiB" if key == "rss" else "ms"
        cells = [label] + [fmt(med[n].get(key), unit) for n in names]
        if with_floor:
            cells.append(floor_multiple(med["orvo"].get(key), med["floor"].get(floor_key)) if floor_key else DASH)
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def growth_table(peers, growth, sizes, data, shown):
    """One row per figure and program, one column per size."""
    head = ["figure", "program"] + [f"{s} ({os.path.getsize(os.path.join(data, s)) / 1e6:,.0f} MB)" for s in sizes]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, label, floor_key in FIGURES:
        unit = "KiB" if key == "rss" else "ms"
        for n in ("orvo", "floor", "less", "less-n", "most", "lnav"):
            if n not in growth or n not in shown:
                continue
            cells = [label, peers[n].name] + [fmt(growth[n].get(f, {}).get(key), unit) for f in sizes]
            if all(c == DASH for c in cells[2:]):
                continue
            lines.append("| " + " | ".join(cells) + " |")
        if floor_key and "orvo" in growth and "floor" in growth:
            cells = [label, "Orvo × floor"] + [
                floor_multiple(growth["orvo"].get(f, {}).get(key), growth["floor"].get(f, {}).get(floor_key))
                for f in sizes]
            if any(c != DASH for c in cells[2:]):
                lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def warm(path):
    """Reads the file through, so every program finds it in the page cache."""
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(HERE)
    ap.add_argument("--orvo", default=os.path.join(root, "build-bench", "orvo"))
    ap.add_argument("--floors", default=os.path.join(root, "build-bench", "floors"))
    ap.add_argument("--programs", default="orvo,less,less-n,most,lnav,floor")
    ap.add_argument("--growth-programs", default="orvo,floor,less-n")
    ap.add_argument("--file", default=MAIN)
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds a figure may take on --file")
    ap.add_argument("--growth-timeout", type=float, default=20.0, help="seconds a peer's figure may take in the growth table")
    ap.add_argument("--no-growth", action="store_true")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    args, _ = ap.parse_known_args()  # run.sh passes on the arguments meant for run.py too
    os.makedirs(args.out, exist_ok=True)
    for name in os.listdir(args.out):  # the screens of an earlier run's time-outs
        if name.startswith("huge-timeout-"):
            os.remove(os.path.join(args.out, name))
    args.orvo = os.path.abspath(args.orvo)
    no_limit = orvo_has_no_limit(args.orvo)
    have_floors = floors.Floors.present(args.floors)
    peers = make_peers(args.orvo, have_floors, no_limit)
    huge = Huge(args)
    if not no_limit:
        huge.notes.add(f"{args.orvo} --help lists no --no-limit: Orvo's rows give only its first page and memory")
    if "lnav" in args.programs:
        huge.notes.add("lnav opens a file at its end: its first page is the file's last page, and Home is typed "
                       "(untimed) before the other figures; its find again is typed once it shows both hits counted")
    if not have_floors:
        huge.notes.add(f"no floor programs in {args.floors} (bench/run.sh builds them)")

    def chosen(spec):
        out = []
        for n in (x.strip() for x in spec.split(",") if x.strip()):
            if n not in peers:
                continue
            exe = peers[n].argv("x")[0] if peers[n].argv else None
            if exe and shutil.which(exe) is None:
                huge.notes.add(f"{n}: {exe} not found, left out")
                continue
            out.append(n)
        return out

    files = [args.file] + ([] if args.no_growth else [f for f in SIZES if f != args.file])
    files = [f for f in files if os.path.exists(os.path.join(huge.bench.data, f))]
    if args.file not in files:
        print(f"{args.file} is not in {huge.bench.data}: make it with make_files.py --huge", file=sys.stderr)
        return 1
    samples = {}  # file -> program -> [run results]
    for fname in files:
        warm(os.path.join(huge.bench.data, fname))
        main = fname == args.file
        names = chosen(args.programs if main else args.growth_programs)
        timeout = args.timeout if main else args.growth_timeout
        for i in range(args.runs if main else 1):
            if "floor" in names:
                huge.capture(peers["orvo"], fname, make_files.HUGE_LINES[fname])
            for n in names:  # the programs take turns within a run
                # Orvo's own figures are taken whole on every size; a peer's within the time-out.
                r = huge.run_program(peers[n], fname, args.timeout if n == "orvo" else timeout)
                samples.setdefault(fname, {}).setdefault(n, []).append(r)
                print(f"{fname} run {i + 1}: {n} done", file=sys.stderr)
    med = {f: {n: {k: median([r[k] for r in rs if k in r]) for k, _, _ in FIGURES if any(k in r for r in rs)}
               for n, rs in progs.items()} for f, progs in samples.items()}
    labels = {k: label for k, label, _ in FIGURES}
    for n, p in peers.items():
        whys = {}
        for key, why in p.note.items():
            whys.setdefault(why, []).append(labels[key])
        for why, which in whys.items():
            if any(n in progs for progs in med.values()):
                huge.notes.add(f"{p.name}: {DASH} for {'; '.join(which)} ({why})")

    for (name, fname, t), kinds in huge.timeouts.items():
        which = ", ".join(f"{k} (bench/out/huge-timeout-{name.replace(' ', '')}-{fname}-{k}.txt)" for k in kinds)
        huge.notes.add(f"{name}: a figure took longer than {t:.0f} s on {fname}, in the sessions {which}; "
                       "each session was ended there, and its figures after that one not taken")
    if huge.lnav_waits:
        huge.notes.add("lnav: its find again answers from hits it found while the harness waited for them: "
                       f"it showed both hits counted {max(huge.lnav_waits):.1f} s after the first search's Enter "
                       "(the longest wait, over every file)")
    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    load = os.getloadavg()[0]
    vers = run.versions(args.orvo)
    try:
        lnav = subprocess.run(["lnav", "-V"], capture_output=True, text=True, timeout=5).stdout.strip()
    except OSError:
        lnav = "not found"
    size = os.path.getsize(os.path.join(huge.bench.data, args.file))
    note = (f"{args.file}: {size:,} bytes, {make_files.HUGE_LINES[args.file]:,} lines, in the page cache. "
            f"Medians of {args.runs} run(s), {when}, load average {load:.2f}, {run.machine()}. "
            f"Peers: {vers.get('less')}; {vers.get('most')}; {lnav}.")
    text = main_table(peers, med[args.file], args.file) + "\n\n" + note
    if huge.notes:
        text += "\n\nNotes:\n" + "\n".join(f"- {n}" for n in sorted(huge.notes))
    print(text)
    with open(os.path.join(args.out, "huge.md"), "w") as f:
        f.write(text + "\n")
    if not args.no_growth:
        sizes = [f for f in SIZES if f in med]
        growth = {}
        for f in sizes:
            for n, figs in med[f].items():
                growth.setdefault(n, {})[f] = figs
        g = growth_table(peers, growth, sizes, huge.bench.data, chosen(args.growth_programs))
        g += f"\n\nOne run on each file but {args.file} (medians of {args.runs} there), {when}, {run.machine()}."
        print("\n" + g)
        with open(os.path.join(args.out, "growth.md"), "w") as f:
            f.write(g + "\n")
    with open(os.path.join(args.out, "huge.json"), "w") as f:
        json.dump({"date": when, "machine": run.machine(), "load": load, "samples": samples, "medians": med,
                   "notes": sorted(huge.notes)}, f, indent=1)
    shutil.rmtree(huge.bench.home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
