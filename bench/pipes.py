#!/usr/bin/env python3
"""Spooled input: Orvo against `less -S` and `most` on a pipe and on a gzip file.

Each program runs in its own 80x25 pseudo-terminal, as bench/run.py runs them (its
Session and screen model are used), under `sh -c` with the input piped in:

  seq        `seq 1 3000000 | PROGRAM`: the first page, then End. Orvo holds at most
             65000 lines, so its End shows line 65000 and "(**LIMIT**)"; less and most
             read all 3000000 lines and show the last.
  gzip       bench/data/big100m.txt.gz, about 100 MiB of gzip (numbered text lines):
             `orvo FILE`, `zcat FILE | less -S` and `most FILE` (which decompresses by
             itself): the first page, then End, with the same bound for Orvo.

A figure runs from the program's start (the first page) or from the key written to the
pty (End) to the read of the output chunk after which the screen shows the whole page and
the program's own rows agree with it. Medians of --runs runs, after one warm-up.

Usage: python3 bench/pipes.py [--runs 5] [--orvo build-bench/orvo] [--programs orvo,less,most]
Writes bench/out/pipes.md and bench/out/pipes.json.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run import Session, Timeout, Exited, alt_key, machine, versions  # noqa: E402

SEQ_LINES = 3000000
ORVO_MOST = 65000  # the last line Orvo shows
GZ_NAME = "big100m.txt.gz"
GZ_SIZE = 100 << 20
WORD = re.compile(r"^(\d+)\b")


def numbered_top(screen, rows, last):
    """The number at the start of the first text row when the rows show consecutive
    numbers from there up to `last` (blank rows after it), else None."""
    top = None
    for i, r in enumerate(rows):
        m = WORD.match(screen.row(r))
        n = int(m.group(1)) if m else None
        if i == 0:
            if n is None:
                return None
            top = n
        elif top + i <= last and n != top + i:
            return None
        elif top + i > last and n is not None:
            return None
    return top


def orvo_rows_agree(screen, top):
    status = screen.row(22)
    return (
        "Orvo by Kirrowenna" in screen.row(23)
        and re.search(rf"\bT {top}\b", status) is not None
        and "(*Reading*)" not in status
    )


def less_rows_agree(screen, top):
    rows = [screen.row(r) for r in range(25)]
    prompt = next((r for r in reversed(rows) if r), "")
    return prompt in (":", "(END)") or prompt.startswith("(END)") or prompt.endswith(":")


def most_rows_agree(screen, top):
    return "MOST:" in screen.row(23) and f"({top}," in screen.row(23)


PROGRAMS = {
    # name: (text rows, rows agree, End key, quit key)
    "orvo": (range(0, 21), orvo_rows_agree, lambda s: alt_key(s, b"\x1b[F", b"\x1bOF"), b"q"),
    "less": (range(0, 24), less_rows_agree, lambda s: b"G", b"q"),
    "most": (range(0, 23), most_rows_agree, lambda s: b"B", b"Q"),
}


def commands(orvo, data):
    gz = os.path.join(data, GZ_NAME)
    seq = f"seq 1 {SEQ_LINES}"
    return {
        "seq": {
            "orvo": f"{seq} | {orvo}",
            "less": f"{seq} | less -S",
            "most": f"{seq} | most",
        },
        "gzip": {
            "orvo": f"{orvo} {gz}",
            "less": f"zcat {gz} | less -S",
            "most": f"most {gz}",
        },
    }


def make_gzip(data):
    """bench/data/big100m.txt.gz: numbered lines of words (as varied.txt's), gzip level 6,
    about 100 MiB. Returns the number of its last line; made once and kept."""
    path = os.path.join(data, GZ_NAME)
    meta = path + ".lines"
    if os.path.exists(path) and os.path.exists(meta):
        with open(meta) as f:
            return int(f.read())
    import make_files

    bodies = [line.split(" ", 1)[1] if " " in line else "" for line in make_files.varied_lines()]
    z = zlib.compressobj(6, zlib.DEFLATED, 31)
    n, size = 0, 0
    with open(path + ".part", "wb") as out:
        while size < GZ_SIZE:
            chunk = []
            for body in bodies:
                n += 1
                chunk.append(f"{n:07d} {body}\n")
            packed = z.compress("".join(chunk).encode())
            out.write(packed)
            size += len(packed)
        out.write(z.flush())
    os.rename(path + ".part", path)
    with open(meta, "w") as f:
        f.write(str(n))
    return n


def run_one(name, command, last, env, timeout):
    """One session: returns {"first": ms, "end": ms} (what it could measure)."""
    rows, agree, end_key, quit_key = PROGRAMS[name]

    def shows(check):
        def pred(screen):
            top = numbered_top(screen, rows, last)
            return top is not None and check(top) and agree(screen, top)

        return pred

    out = {}
    s = Session(["sh", "-c", command], HERE, env)
    try:
        t = s.wait_for(shows(lambda top: top == 1), timeout)
        out["first"] = (t - s.t_start) * 1000.0
        s.settle()
        t0 = s.send(end_key(s.screen))
        t = s.wait_for(shows(lambda top: top <= last < top + len(rows)), timeout)
        out["end"] = (t - t0) * 1000.0
    except (Timeout, Exited):
        print(f"{name}: {command}: no answer within {timeout} s\n{s.screen.text()}", file=sys.stderr)
    s.close(quit_key)
    return out


def fmt(v):
    return "n/a" if v is None else (f"{v:.1f} ms" if v < 100 else f"{v:.0f} ms")


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # the producers inherit it: seq ends quietly
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--programs", default="orvo,less,most")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--timeout", type=float, default=60.0)
    args, _ = ap.parse_known_args()  # run.sh passes on run.py's options too
    os.makedirs(args.out, exist_ok=True)
    os.makedirs(args.data, exist_ok=True)
    orvo = os.path.abspath(args.orvo)
    progs = [p for p in args.programs.split(",") if p in PROGRAMS and shutil.which(orvo if p == "orvo" else p)]
    gz_last = make_gzip(args.data)
    with open(os.path.join(args.data, GZ_NAME), "rb") as f:  # into the page cache
        while f.read(1 << 24):
            pass
    home = tempfile.mkdtemp(prefix="orvo-bench-home-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm-256color",
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LESSHISTFILE": "-"}
    cmds = commands(orvo, args.data)
    samples = {case: {p: [] for p in progs} for case in cmds}
    for i in range(args.warmup + args.runs):
        for case, per in cmds.items():
            for p in progs:  # interleaved, so that load on the machine hits every program alike
                peer_last = SEQ_LINES if case == "seq" else gz_last
                last = min(peer_last, ORVO_MOST) if p == "orvo" else peer_last
                r = run_one(p, per[p], last, env, args.timeout)
                if i >= args.warmup:
                    samples[case][p].append(r)
        print(f"{'warm-up' if i < args.warmup else 'run'} {i + 1} done", file=sys.stderr)
    shutil.rmtree(home, ignore_errors=True)

    med = {case: {p: {k: statistics.median([r[k] for r in rs if k in r]) if any(k in r for r in rs) else None
                      for k in ("first", "end")} for p, rs in per.items()} for case, per in samples.items()}
    labels = {"seq": "seq 1 3000000 piped in", "gzip": "100 MiB gzip file"}
    head = ["figure"] + [{"orvo": "Orvo", "less": "less -S", "most": "most"}[p] for p in progs]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for case in cmds:
        for k, what in (("first", "first page"), ("end", "End")):
            lines.append("| " + " | ".join([f"{labels[case]}: {what}"] + [fmt(med[case][p][k]) for p in progs]) + " |")
    text = "\n".join(lines)
    text += (f"\n\nMedians of {args.runs} runs, {time.strftime('%Y-%m-%d %H:%M')}, {machine()}. "
             f"Orvo's End shows line 65000 (its last); the peers read the whole input to its "
             f"end (line {SEQ_LINES} and line {gz_last}). The gzip file goes to less through "
             f"zcat; most decompresses it itself. Peers: {versions(orvo).get('less')}; "
             f"{versions(orvo).get('most')}.")
    print(text)
    with open(os.path.join(args.out, "pipes.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(args.out, "pipes.json"), "w") as f:
        json.dump({"samples": samples, "medians": med}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
