#!/usr/bin/env python3
"""Times one short key for several programs open side by side, the key typed to each in turn.

    python3 bench/side_by_side.py [--key down|pgdn] [--presses 300] [--gap 0.1]
                                  [--programs orvo,less,most] [--orvo build-bench/orvo]
                                  [--also NAME=PATH ...]

run.py gives each program its own sessions one after the other, so a change of load on the
machine between them moves one program's figure and not the other's; for a key that takes
a fraction of a millisecond that drift is as large as the differences. Here every program
has a session open on varied.txt at once, and the key goes to each in turn, rotating who
goes first: each round of presses falls on all of them alike. A press is timed as in run.py
(from the write of the key to the read of the chunk after which the screen model shows the
whole answer), then the output is let settle for --gap seconds. --also adds another Orvo
binary (a build of another commit, say) under a name of its own.

Prints each program's median and quartiles, and the median of its press-by-press ratio to
the first program.
"""

import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--key", choices=["down", "pgdn"], default="down")
    ap.add_argument("--presses", type=int, default=300)
    ap.add_argument("--gap", type=float, default=0.1, help="seconds of quiet after each answer")
    ap.add_argument("--programs", default="orvo,less,most")
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--also", action="append", default=[], metavar="NAME=PATH")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    args = ap.parse_args()

    class Options:
        data, out, timeout = args.data, "/tmp", 30.0

    bench = run.Bench(Options)
    chosen = [(name, run.make_programs(os.path.abspath(args.orvo))[name]) for name in args.programs.split(",")]
    for spec in args.also:
        name, path = spec.split("=", 1)
        chosen.append((name, run.make_programs(os.path.abspath(path))["orvo"]))

    check = {
        "down": lambda top, prev: top == prev + 1,
        "pgdn": lambda top, prev: top > prev,
    }[args.key]
    sessions = []
    for name, prog in chosen:
        s = bench.start(prog, "varied.txt")
        s.settle()
        sessions.append((name, prog, s))
    times = {name: [] for name, _, _ in sessions}
    try:
        for i in range(args.presses):
            k = i % len(sessions)
            for name, prog, s in sessions[k:] + sessions[:k]:
                rows = prog.text_rows
                prev = run.page_top(s.screen, rows, run.LINES)

                def answered(screen, prog=prog, rows=rows, prev=prev):
                    top = run.page_top(screen, rows, run.LINES)
                    return top is not None and check(top, prev) and prog.ready(screen, top, "varied.txt")

                step = getattr(prog, args.key)[-1]
                t0 = s.send(bench.keys(step, s.screen))
                t1 = s.wait_for(answered, 10.0)
                times[name].append((t1 - t0) * 1000.0)
                s.settle(args.gap)
    finally:
        for _, prog, s in sessions:
            s.close(prog.quit)

    first = sessions[0][0]
    print(f"{args.key}, {args.presses} presses each, {args.gap} s apart, programs side by side")
    for name, ms in times.items():
        q1, _, q3 = statistics.quantiles(ms, n=4)
        ratio = statistics.median(a / b for a, b in zip(ms, times[first]))
        print(f"{name:10s} median {statistics.median(ms):.3f} ms  quartiles {q1:.3f} {q3:.3f}"
              f"  press by press / {first}: {ratio:.3f}")


if __name__ == "__main__":
    main()
