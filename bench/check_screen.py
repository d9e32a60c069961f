#!/usr/bin/env python3
"""Checks the screen model against tmux: runs a program in a pty as run.py does, types the
keys given, records every byte it writes, then replays the bytes into an 80x25 tmux pane and
compares tmux's screen with the model's, row by row.

    python3 bench/check_screen.py less varied.txt G 64000G ' ' j '/ZQXJ_END_MARK\\r'
    python3 bench/check_screen.py orvo varied.txt '\\x1b[F' '\\x1b[6~' '\\x1b[B'

Keys are Python byte-string escapes. Exits 1 when a row differs.
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    name, fname = sys.argv[1], sys.argv[2]
    keys = [k.encode().decode("unicode_escape").encode("latin-1") for k in sys.argv[3:]]
    args = type("A", (), {"data": os.path.join(HERE, "data"), "out": tempfile.gettempdir()})()
    bench = run.Bench(args)
    prog = run.make_programs(os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))[name]
    s = bench.start(prog, fname)
    raw = bytearray()

    def pump(quiet):
        while s._read_burst(quiet):
            for _, data in s.pending:
                raw.extend(data)
            s._process(None)

    pump(0.5)
    for k in keys:
        s.send(k)
        pump(0.3)
    model = [s.screen.row(r) for r in range(run.ROWS)]
    s.close(prog.quit)

    with tempfile.NamedTemporaryFile(delete=False, suffix=".bin") as f:
        f.write(raw)
    session = f"orvo-check-{os.getpid()}"
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "80", "-y", "25",
                    f"stty raw -echo; cat {f.name}; sleep 30"], check=True)
    time.sleep(1.0)
    pane = subprocess.run(["tmux", "capture-pane", "-p", "-t", session],
                          capture_output=True, text=True).stdout.split("\n")
    subprocess.run(["tmux", "kill-session", "-t", session])
    os.unlink(f.name)
    tmux = [line.rstrip() for line in pane][: run.ROWS]
    tmux += [""] * (run.ROWS - len(tmux))
    bad = [(i + 1, m, t) for i, (m, t) in enumerate(zip(model, tmux)) if m != t]
    print(f"{prog.name} {fname}: {len(raw)} bytes, {len(bad)} rows differ")
    for row, m, t in bad[:8]:
        print(f"  row {row}\n    model: {m!r}\n    tmux:  {t!r}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
