#!/usr/bin/env python3
"""Bytes per PgDn and per Down with --vga, against Orvo without it.

The same sessions as run.py's byte counts (equal70.txt in an 80x25 pty, from the first
page, PgDn then Down, each repeated, counted until the output has stopped), once as Orvo
runs by default and once with --vga and COLORTERM=truecolor, where the sixteen colours go
out as 24-bit SGR (ESC [ 38 ; 2 ; r ; g ; b m). Run it after run.sh has built Orvo and made
the files:

    python3 bench/vga_bytes.py [--orvo build-bench/orvo] [--runs 5] [--repeat 10]

Prints a small table of medians and writes it to bench/out/vga_bytes.md.
"""

import argparse
import os
import shutil
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402

# (label, Orvo's options, COLORTERM or None)
SETTINGS = [
    ("orvo", [], None),
    ("orvo --vga, COLORTERM=truecolor", ["--vga"], "truecolor"),
]


def byte_counts(bench, orvo, options, colorterm):
    """One session of PgDn and Down presses on equal70.txt. Returns {figure: bytes}."""
    prog = run.make_programs(orvo)["orvo"]
    prog.argv = lambda f: [orvo] + options + [f]
    bench.env.pop("COLORTERM", None)
    if colorterm:
        bench.env["COLORTERM"] = colorterm
    below = lambda top, prev: prev is not None and top > prev  # noqa: E731
    next_one = lambda top, prev: prev is not None and top == prev + 1  # noqa: E731
    repeat = bench.args.repeat
    moves = [("pgdn", prog.pgdn, below)] * repeat + [("down", prog.down, next_one)] * repeat
    s = bench.session(prog, "equal70.txt", run.LINES, moves, bench.args.timeout)
    return {k: s[k] for k in ("pgdn_bytes", "down_bytes") if k in s}


def main():
    ap = argparse.ArgumentParser(description="Orvo's bytes per key with and without --vga")
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--repeat", type=int, default=10, help="PgDn and Down presses per session")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--timeout", type=float, default=30.0)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    orvo = os.path.abspath(args.orvo)
    bench = run.Bench(args)
    samples = {label: [] for label, _, _ in SETTINGS}
    for _ in range(args.runs):
        for label, options, colorterm in SETTINGS:
            samples[label].append(byte_counts(bench, orvo, options, colorterm))
    lines = ["| figure | " + " | ".join(label for label, _, _ in SETTINGS) + " |",
             "|" + "---|" * (len(SETTINGS) + 1)]
    for key, name in (("pgdn_bytes", "bytes per PgDn (70-char lines)"),
                      ("down_bytes", "bytes per Down (70-char lines)")):
        cells = []
        for label, _, _ in SETTINGS:
            values = [r[key] for r in samples[label] if key in r]
            cells.append(f"{statistics.median(values):.0f}" if values else "n/a")
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    text = "\n".join(lines)
    if bench.failures:
        text += "\n\nNotes:\n" + "\n".join(f"- {f}" for f in sorted(set(bench.failures)))
    print(text)
    with open(os.path.join(args.out, "vga_bytes.md"), "w") as f:
        f.write(text + "\n")
    shutil.rmtree(bench.home, ignore_errors=True)
    return 1 if bench.failures else 0


if __name__ == "__main__":
    sys.exit(main())
