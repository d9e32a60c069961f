#!/usr/bin/env python3
"""Times one figure for several programs open side by side, the keys typed to each in turn.

    python3 bench/side_by_side.py [--key down|pgdn|search|again|end-at-once|back|regex|anchored]
                                  [--presses 300] [--delay 0,0.5,1,...]
                                  [--gap 0.1] [--exact] [--file NAME]
                                  [--programs orvo,less,most,floor] [--orvo build-bench/orvo]
                                  [--also NAME=PATH ...]

run.py gives each program its own sessions one after the other, so a change of load on the
machine between them moves one program's figure and not the other's; for a key that takes
a fraction of a millisecond that drift is as large as the differences. Here every program
has a session open at once, and the keys go to each in turn, rotating who goes first: each
round of presses falls on all of them alike. A press is timed as in run.py (from the write
of the key to the read of the chunk after which the screen model shows the whole answer),
then the output is let settle for --gap seconds. --also adds another Orvo binary (a build
of another commit, say) under a name of its own.

The figures (down and pgdn timed until the program's own rows agree with the page too, the
others until the page shows, as in run.py): down and pgdn on varied.txt; search, the search from the first page for the
text on the last line (varied.txt, or 064999 on numbered.txt); again, find again from the
hit on line 30 to the last line (again.txt, or 065000 on numbered.txt), the first search
typed untimed before each press; end-at-once, End typed the moment the first page shows,
each press in a session of its own, or --delay milliseconds after it (several delays, comma
separated, each get a table of their own, the presses of every delay taken in turn); back,
from the last page a search backward (?) for the text on the first line (Orvo with
--less-keys); regex and anchored, the search from the first page for a pattern that only
the last line matches (last.*MARK on varied.txt) and for ^064999 on numbered.txt (Orvo with
--regex; most has no patterns, so not most). --exact makes the searches regard letter case
(Orvo S, most -c) instead of not (Orvo F, less -I).

Prints each program's median and quartiles, and the median of its press-by-press ratio to
the first program. The name floor in --programs adds the floor of the figure (floors.py): a
key answered with Orvo's own bytes for it (down, pgdn, timed to their last byte), the
whole file counted (end-at-once) or searched (search, again), in a fresh process a press.
"""

import argparse
import os
import statistics
import time
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import floors  # noqa: E402
import run  # noqa: E402

# The file each figure uses unless --file names another, and the texts looked for.
DEFAULT_FILE = {"down": "varied.txt", "pgdn": "varied.txt", "search": "varied.txt",
                "again": "again.txt", "end-at-once": "varied.txt", "back": "varied.txt",
                "regex": "varied.txt", "anchored": "numbered.txt"}
SEARCH_TEXT = {"varied.txt": run.MARKER, "numbered.txt": run.NUMBERED_NEEDLE}
# The first line's number, only there; the patterns only the last line (or line 64999) matches.
BACK_TEXT = "000001"
PATTERN = {"regex": {"varied.txt": "last.*MARK"}, "anchored": {"numbered.txt": "^" + run.NUMBERED_NEEDLE}}
# Orvo's options for the keys that need them.
ORVO_OPTIONS = {"back": ["--less-keys"], "regex": ["--regex"], "anchored": ["--regex"]}
SEARCHES = ("search", "again", "back", "regex", "anchored")
AGAIN_TEXT = {"again.txt": run.MARKER, "numbered.txt": run.AGAIN_NEEDLE}


class Floor:
    """The floor of the figure, its turn taken with the programs': a key answered with the
    bytes Orvo writes for it (down, pgdn), or in a fresh process the whole file counted
    (end-at-once: what End waits for there) or searched (search, again)."""

    def __init__(self, bench, args, fname, exact, orvo):
        self.fl = floors.Floors(bench, os.path.abspath(args.floors))
        self.key, self.fname, self.gap, self.session = args.key, fname, args.gap, None
        if self.key in ("down", "pgdn"):
            keys = orvo.down * 2 if self.key == "down" else orvo.pgdn
            self.answer = floors.capture(bench, orvo.argv(fname), fname, run.LINES, args.out, keys)[1]
            with open(self.answer, "rb") as f:
                self.size = len(f.read())
            self.session = self.fl._ready(["key_answer", self.answer])
        # Find again's floor reads as far as the search from the top, in the file without
        # the first hit (varied.txt for again.txt; on numbered.txt, the text of line 64999).
        if self.key == "again":
            self.fname = "varied.txt" if fname == "again.txt" else fname
        self.text = SEARCH_TEXT.get(self.fname, run.MARKER)

    def press(self):
        if self.session:
            t0 = self.session.send(b"\x1b[B" if self.key == "down" else b"\x1b[6~")
            t1 = floors.wait_bytes(self.session, self.size, 30.0)
            self.session.settle(self.gap)
            return (t1 - t0) * 1000.0
        if self.key == "end-at-once":
            return self.fl.count(self.fname)
        return self.fl.search(self.fname, self.text)

    def close(self):
        if self.session:
            self.fl._close(self.session)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--key", choices=list(DEFAULT_FILE), default="down")
    ap.add_argument("--presses", type=int, default=300)
    ap.add_argument("--gap", type=float, default=0.1, help="seconds of quiet after each answer")
    ap.add_argument("--exact", action="store_true", help="searches regard letter case")
    ap.add_argument("--file", default=None)
    ap.add_argument("--programs", default=None, help="orvo,less,most (orvo,less for the patterns)")
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--also", action="append", default=[], metavar="NAME=PATH")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--floors", default=os.path.join(os.path.dirname(HERE), "build-bench", "floors"),
                    help="the floor programs, for the program name floor")
    ap.add_argument("--out", default="/tmp")
    ap.add_argument("--delay", default="0", help="end-at-once: ms from the first page to End, comma separated")
    args = ap.parse_args()
    delays = [float(d) for d in args.delay.split(",")] if args.key == "end-at-once" else [0.0]
    fname = args.file or DEFAULT_FILE[args.key]

    class Options:
        data, out, timeout = args.data, args.out, 30.0

    bench = run.Bench(Options)
    # most searches for the text as it is, so the patterns are timed against less alone.
    names = (args.programs or ("orvo,less" if args.key in PATTERN else "orvo,less,most")).split(",")
    chosen = [(name, run.make_programs(os.path.abspath(args.orvo))[name]) for name in names if name != "floor"]
    for spec in args.also:
        name, path = spec.split("=", 1)
        chosen.append((name, run.make_programs(os.path.abspath(path))["orvo"]))
    for _, prog in chosen:
        if prog.name == "orvo" and args.key in ORVO_OPTIONS:
            prog.argv = (lambda argv: lambda f: argv(f)[:1] + ORVO_OPTIONS[args.key] + argv(f)[1:])(prog.argv)
    exact = args.exact if args.key in SEARCHES else None

    def page(prog, check, own_rows=True):
        """How the top line stands now, and whether the screen shows the page that check
        asks for (with own_rows, the program's own rows agreeing with it too)."""
        rows = prog.text_rows
        prev = lambda s: run.page_top(s.screen, rows, run.LINES)  # noqa: E731

        def answered(screen, before):
            top = run.page_top(screen, rows, run.LINES)
            if top is None or not check(top, before, len(rows)):
                return False
            return not own_rows or prog.ready(screen, top, fname)

        return prev, answered

    shows = lambda line: lambda top, prev, height: top <= line < top + height  # noqa: E731
    checks = {
        "down": lambda top, prev, height: top == prev + 1,
        "pgdn": lambda top, prev, height: top > prev,
        "search": shows(run.LINES),
        "again": shows(run.LINES),
        "end-at-once": shows(run.LINES),
        "back": shows(1),
        "regex": shows(run.LINES),
        "anchored": shows(run.LINES),
    }

    def type_untimed(s, steps):
        for step in steps:
            s.send(bench.keys(step, s.screen))
            s.settle(run.TYPE_QUIET)

    def type_and_wait(s, prog, steps, check):
        """Types the steps, the last without a pause, and waits for the page they ask for."""
        type_untimed(s, steps[:-1])
        prev, answered = page(prog, check)
        before = prev(s)
        s.send(bench.keys(steps[-1], s.screen))
        s.wait_for(lambda screen: answered(screen, before), 30.0)

    def press(name, prog, s):
        """Types the untimed keys of one press, then the timed one; returns ms, or None."""
        if args.key in ("search", "again", "regex", "anchored"):
            type_untimed(s, prog.home)
            s.settle()
        if args.key == "search":
            steps = prog.find(SEARCH_TEXT[fname], exact)
        elif args.key in ("regex", "anchored"):
            steps = prog.find(PATTERN[args.key][fname], exact)
        elif args.key == "back":
            type_and_wait(s, prog, prog.end, shows(run.LINES))
            s.settle()
            steps = [b"?", BACK_TEXT.encode(), b"\r"]
        elif args.key == "again":
            type_and_wait(s, prog, prog.find(AGAIN_TEXT[fname], exact), shows(run.NEAR_TOP))
            s.settle()
            steps = prog.again
        elif args.key == "end-at-once":
            steps = prog.end
        else:
            steps = getattr(prog, args.key)
        type_untimed(s, steps[:-1])
        # As in run.py, the longer figures are timed to the page; the program's own rows
        # are waited for afterwards.
        prev, answered = page(prog, checks[args.key], own_rows=args.key in ("down", "pgdn"))
        before = prev(s)
        t0 = s.send(bench.keys(steps[-1], s.screen))
        t1 = s.wait_for(lambda screen: answered(screen, before), 30.0)
        _, settled = page(prog, checks[args.key])
        if not settled(s.screen, before):
            s.wait_for(lambda screen: settled(screen, before), 30.0)
        s.settle(args.gap)
        return (t1 - t0) * 1000.0

    def first_page(prog, s, hurry, delay_ms=0.0):
        prev, answered = page(prog, lambda top, prev, height: top == 1)
        shown = s.wait_for(lambda screen: answered(screen, None), 30.0)
        if not hurry:
            s.settle()
        # What the program writes meanwhile is read as it comes, as while a key is timed.
        while (left := shown + delay_ms / 1000.0 - time.perf_counter()) > 0:
            s._read_burst(left)
            s._process(None)

    # A session per program for the whole run, or (End at once) a fresh one per press.
    fresh = args.key == "end-at-once"
    floor = None
    if "floor" in names:
        floor = Floor(bench, args, fname, exact, run.make_programs(os.path.abspath(args.orvo))["orvo"])
        chosen.insert(names.index("floor"), ("floor", floor))
    sessions = {}
    if not fresh:
        for name, prog in chosen:
            if name == "floor":
                continue
            s = bench.start(prog, fname, exact)
            first_page(prog, s, False)
            sessions[name] = s
    times = {(d, name): [] for d in delays for name, _ in chosen}
    try:
        for i in range(args.presses):
            k = i % len(chosen)
            for d in delays:
                for name, prog in chosen[k:] + chosen[:k]:
                    if name == "floor":
                        times[d, name].append(floor.press())
                    elif fresh:
                        s = bench.start(prog, fname, exact)
                        first_page(prog, s, True, d)
                        times[d, name].append(press(name, prog, s))
                        s.close(prog.quit)
                    else:
                        times[d, name].append(press(name, prog, sessions[name]))
    finally:
        if floor:
            floor.close()
        for name, prog in chosen:
            if name in sessions:
                sessions[name].close(prog.quit)

    first = chosen[0][0]
    case = "" if exact is None else (", case exact" if exact else ", any case")
    for d in delays:
        after = f", typed {d:g} ms after the first page" if fresh and args.delay != "0" else ""
        print(f"{args.key} on {fname}{case}{after}, {args.presses} presses each, {args.gap} s apart, "
              "programs side by side")
        for name, _ in chosen:
            ms = times[d, name]
            q1, _, q3 = statistics.quantiles(ms, n=4)
            ratio = statistics.median(a / b for a, b in zip(ms, times[d, first]))
            print(f"{name:10s} median {statistics.median(ms):.3f} ms  quartiles {q1:.3f} {q3:.3f}"
                  f"  press by press / {first}: {ratio:.3f}")


if __name__ == "__main__":
    main()
