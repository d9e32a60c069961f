#!/usr/bin/env python3
"""Following a growing file: `orvo --follow` against `less +F` and `tail -f`.

Each program runs in its own 80x25 pseudo-terminal, as bench/run.py runs them (its Session
and screen model are used), on a file of 1000 numbered lines. Once it shows the file's end
and its output has settled, a line is appended to the file, again and again (--appends
times, 100 to 200 ms apart, the pause drawn at random with a fixed seed, so that the appends
fall at every moment of a program's own look at the file). A figure is the time from just
before the write of a line to the read of the output chunk after which the screen model
shows that line. Medians over all appends of --runs sessions, after one warm-up session.

Usage: python3 bench/follow.py [--runs 5] [--appends 20] [--orvo build-bench/orvo]
                               [--programs orvo,less,tail]
Writes bench/out/follow.md and bench/out/follow.json.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run import Session, Timeout, Exited, machine, versions  # noqa: E402

LINES = 1000
LABELS = {"orvo": "orvo --follow", "less": "less +F", "tail": "tail -f"}


def argv_for(name, orvo, path):
    return {
        "orvo": [orvo, "--follow", path],
        "less": ["less", "-S", "+F", path],
        "tail": ["tail", "-f", path],
    }[name]


def shows(text):
    def pred(screen):
        return any(text in screen.row(r) for r in range(screen.rows))

    return pred


def append(path, text):
    """Appends one line; returns the time just before the write."""
    fd = os.open(path, os.O_WRONLY | os.O_APPEND)
    try:
        t = time.perf_counter()
        os.write(fd, text.encode())
    finally:
        os.close(fd)
    return t


def run_one(name, orvo, env, appends, timeout, rng):
    """One session: the delays of its appends, in ms."""
    work = tempfile.mkdtemp(prefix="orvo-bench-follow-")
    path = os.path.join(work, "grows.txt")
    with open(path, "w") as f:
        for i in range(1, LINES + 1):
            f.write(f"{i:06d} a line of the file as it was\n")
    delays = []
    s = Session(argv_for(name, orvo, path), work, env)
    try:
        s.wait_for(shows(f"{LINES:06d} a line"), timeout)
        s.settle()
        for k in range(1, appends + 1):
            line = f"{LINES + k:06d} appended line {k}"
            t0 = append(path, line + "\n")
            t = s.wait_for(shows(line), timeout)
            delays.append((t - t0) * 1000.0)
            s.settle(quiet=rng.uniform(0.1, 0.2))
    except (Timeout, Exited):
        print(f"{name}: no answer within {timeout} s\n{s.screen.text()}", file=sys.stderr)
    s.close(b"q" if name != "tail" else b"\x03")
    shutil.rmtree(work, ignore_errors=True)
    return delays


def fmt(v):
    if v is None:
        return "n/a"
    return f"{v:.2f} ms" if v < 10 else f"{v:.1f} ms" if v < 100 else f"{v:.0f} ms"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--appends", type=int, default=20, help="lines appended per session")
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--programs", default="orvo,less,tail")
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--timeout", type=float, default=10.0)
    args, _ = ap.parse_known_args()  # run.sh passes on run.py's options too
    os.makedirs(args.out, exist_ok=True)
    orvo = os.path.abspath(args.orvo)
    progs = [p for p in args.programs.split(",") if p in LABELS and shutil.which(orvo if p == "orvo" else p)]
    home = tempfile.mkdtemp(prefix="orvo-bench-home-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm-256color",
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LESSHISTFILE": "-"}
    rng = random.Random(26)
    samples = {p: [] for p in progs}
    for i in range(args.warmup + args.runs):
        for p in progs:  # interleaved, so that load on the machine hits every program alike
            delays = run_one(p, orvo, env, args.appends, args.timeout, rng)
            if i >= args.warmup:
                samples[p].extend(delays)
        print(f"{'warm-up' if i < args.warmup else 'run'} {i + 1} done", file=sys.stderr)
    shutil.rmtree(home, ignore_errors=True)

    def stat(p, f):
        return f(samples[p]) if samples[p] else None

    head = ["figure"] + [LABELS[p] for p in progs]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for what, f in (("median", statistics.median), ("fastest", min), ("slowest", max)):
        lines.append("| " + " | ".join([f"a line appended to the followed file shows: {what}"] +
                                        [fmt(stat(p, f)) for p in progs]) + " |")
    text = "\n".join(lines)
    text += (f"\n\n{args.runs} sessions of {args.appends} appends each, "
             f"{time.strftime('%Y-%m-%d %H:%M')}, {machine()}. "
             f"Peers: {versions(orvo).get('less')}; tail (GNU coreutils).")
    print(text)
    with open(os.path.join(args.out, "follow.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(args.out, "follow.json"), "w") as f:
        json.dump({"samples": samples}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
