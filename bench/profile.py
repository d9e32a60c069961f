#!/usr/bin/env python3
"""Profiles Orvo on one figure of the benchmark, driven in the same 80x25 pty as run.py.

    python3 bench/profile.py TOOL SCENARIO [--repeat N] [--orvo PATH] [--file NAME]
                                           [--text TEXT] [--exact]

TOOL:
  callgrind  instruction counts (valgrind --tool=callgrind); prints the functions by
             inclusive cost, per repetition of the scenario
  perf       sampled time (perf record -e cpu-clock -g); prints perf report's top entries
  strace     the system calls made while the scenario's keys are answered
  smaps      where the resident memory is at the end of the scenario (/proc/PID/smaps)
  massif     the heap over the run (valgrind --tool=massif)
  none       just the timings of each repetition

SCENARIO: first, end, search, goto, pgdn, down. The scenario's keys are repeated --repeat
times in one process (End only once: the second End is a single seek). search and goto
start each repetition from the first page (Home), as the benchmark does; search looks for
--text (the text on the last line of varied.txt unless given), with letter case counting
with --exact (S) or not (F).
Reports go to bench/out/profile-SCENARIO.TOOL.*.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402

DEFAULT_REPEAT = {"first": 1, "end": 1, "search": 10, "goto": 10, "pgdn": 300, "down": 300}


def steps_for(prog, scenario, text=run.MARKER, exact=False):
    """(keys to type before the timed key..., check(top, prev)) for one repetition."""
    height = len(prog.text_rows)
    shows = lambda line: lambda top, prev: top <= line < top + height  # noqa: E731
    if scenario == "end":
        return prog.end, shows(run.LINES)
    if scenario == "search":
        return prog.find(text, exact), shows(run.LINES)
    if scenario == "goto":
        return prog.goto, shows(run.GOTO_LINE)
    if scenario == "pgdn":
        return prog.pgdn, lambda top, prev: top > prev
    if scenario == "down":
        return prog.down, lambda top, prev: top == prev + 1
    return None, None


def wrap(tool, scenario, out, orvo):
    """The command line that runs orvo under the tool."""
    base = os.path.join(out, f"profile-{scenario}.{tool}")
    if tool == "callgrind":
        return ["valgrind", "--tool=callgrind", f"--callgrind-out-file={base}.out", orvo], base
    if tool == "massif":
        return ["valgrind", "--tool=massif", f"--massif-out-file={base}.out", orvo], base
    if tool == "perf":
        return ["perf", "record", "-q", "-e", "cpu-clock", "-F", "20000", "-g", "-o", f"{base}.data", orvo], base
    if tool == "strace":
        return ["strace", "-f", "-ttt", "-o", f"{base}.log", orvo], base
    return [orvo], base


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet under head and the like
    ap = argparse.ArgumentParser(description="Profile Orvo on one benchmark figure")
    ap.add_argument("tool", choices=["callgrind", "perf", "strace", "smaps", "massif", "none"])
    ap.add_argument("scenario", choices=list(DEFAULT_REPEAT))
    ap.add_argument("--repeat", type=int)
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--file", default=None, help="file in bench/data (default varied.txt, equal70.txt for pgdn/down)")
    ap.add_argument("--timeout", type=float, default=300.0)
    ap.add_argument("--text", default=run.MARKER, help="the text the search scenario looks for")
    ap.add_argument("--exact", action="store_true", help="the search regards letter case (S)")
    a = ap.parse_args()
    out = os.path.join(HERE, "out")
    os.makedirs(out, exist_ok=True)
    orvo = os.path.abspath(a.orvo)
    fname = a.file or ("equal70.txt" if a.scenario in ("pgdn", "down") else "varied.txt")
    repeat = a.repeat or DEFAULT_REPEAT[a.scenario]

    prog = run.make_programs(orvo)["orvo"]
    args = type("A", (), {"data": os.path.join(HERE, "data"), "out": out})()
    bench = run.Bench(args)
    argv, base = wrap(a.tool, a.scenario, out, orvo)
    w_start = time.time()
    s = run.Session(argv + [fname], bench.data, bench.env)
    rows = prog.text_rows

    def page(check, prev):
        return lambda sc: (lambda t: t is not None and check(t, prev))(run.page_top(sc, rows, run.LINES))

    t_first = s.wait_for(page(lambda t, p: t == 1, None), a.timeout)
    print(f"first page after {(t_first - s.t_start) * 1000:.2f} ms, {s.total} bytes")
    s.settle(0.3 if a.tool in ("none", "smaps", "strace") else 1.0)
    keys, check = steps_for(prog, a.scenario, a.text, a.exact)
    windows, times, nbytes = [], [], []
    if not keys:
        windows.append((w_start, time.time()))
    for i in range(repeat if keys else 0):
        if i and a.scenario in ("search", "goto"):
            s.send(run.alt_key(s.screen, b"\x1b[H", b"\x1bOH"))
            s.wait_for(page(lambda t, p: t == 1, None), a.timeout)
            s.settle(0.3)
        prev = run.page_top(s.screen, rows, run.LINES)
        for k in keys[:-1]:
            s.send(bench.keys(k, s.screen))
            s.settle(0.3 if a.tool in ("none", "smaps", "strace") else 1.0)
        before = s.total
        w0 = time.time()
        t0 = s.send(bench.keys(keys[-1], s.screen))
        t1 = s.wait_for(page(check, prev), a.timeout)
        s.settle(0.05 if a.tool in ("none", "smaps", "strace") else 0.5)
        windows.append((w0, time.time()))
        times.append((t1 - t0) * 1000)
        nbytes.append(s.total - before)
    smaps = None
    if a.tool == "smaps":
        with open(f"/proc/{s.pid}/smaps") as f:
            smaps = f.read()
    hwm = s.peak_rss()
    s.close(prog.quit)
    time.sleep(0.5)

    if times:
        ts = sorted(times)
        print(f"{a.scenario} x{len(times)} under {a.tool}: median {ts[len(ts) // 2]:.2f} ms, "
              f"min {ts[0]:.2f} ms; bytes per answer: median {sorted(nbytes)[len(nbytes) // 2]}")
    print(f"peak resident: {hwm} KiB")
    report = None
    if a.tool == "callgrind":
        report = subprocess.run(["callgrind_annotate", "--inclusive=yes", f"{base}.out"],
                                capture_output=True, text=True).stdout
    elif a.tool == "massif":
        report = subprocess.run(["ms_print", f"{base}.out"], capture_output=True, text=True).stdout
    elif a.tool == "perf":
        report = subprocess.run(["perf", "report", "-i", f"{base}.data", "--stdio", "--no-children",
                                 "--percent-limit", "1", "-g", "none"],
                                capture_output=True, text=True).stdout
    elif a.tool == "strace":
        report = strace_summary(f"{base}.log", windows)
    elif a.tool == "smaps":
        report = smaps_summary(smaps)
    if report is not None:
        path = f"{base}.txt"
        with open(path, "w") as f:
            f.write(report)
        print("\n".join(report.splitlines()[:60]))
        print(f"... full report in {os.path.relpath(path)}")
    return 0


def strace_summary(log, windows):
    """Counts the system calls that fall inside the answer windows, per repetition."""
    counts, examples = {}, {}
    with open(log) as f:
        for line in f:
            m = re.match(r"\d+\s+(\d+\.\d+)\s+(\w+)\(", line)
            if not m:
                continue
            t, name = float(m.group(1)), m.group(2)
            if any(w0 <= t <= w1 for w0, w1 in windows):
                counts[name] = counts.get(name, 0) + 1
                examples.setdefault(name, line.strip()[:160])
    n = max(1, len(windows))
    lines = [f"system calls per repetition ({len(windows)} repetitions):"]
    for name, c in sorted(counts.items(), key=lambda kv: -kv[1]):
        lines.append(f"  {c / n:10.1f}  {name:14} e.g. {examples[name]}")
    return "\n".join(lines) + "\n"


def smaps_summary(text):
    """Resident memory per mapping, largest first."""
    entries, cur = [], None
    for line in text.splitlines():
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            parts = line.split(None, 5)
            cur = [parts[5] if len(parts) > 5 else "[anon]", parts[1], 0, 0]
            entries.append(cur)
        elif line.startswith("Rss:") and cur:
            cur[2] = int(line.split()[1])
        elif line.startswith("Private_Dirty:") and cur:
            cur[3] = int(line.split()[1])
    total = sum(e[2] for e in entries)
    lines = [f"resident now: {total} KiB (Rss per mapping; Private_Dirty in brackets)"]
    for name, perms, rss, dirty in sorted(entries, key=lambda e: -e[2]):
        if rss:
            lines.append(f"  {rss:7} KiB [{dirty:6}]  {perms}  {name}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())
