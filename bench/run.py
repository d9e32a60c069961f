#!/usr/bin/env python3
"""Times Orvo, `less -S` and `most` side by side, each in its own 80x25 pseudo-terminal.

Every program runs under a fresh pty (TIOCSWINSZ 80x25, TERM=xterm-256color, C.UTF-8) as
the session leader with the pty as its controlling terminal. Everything it writes is read
from the pty master, stamped with time.perf_counter() as it is read, and fed into a small
VT100/xterm screen model (vt.py). A figure is the time from writing the key to the master
until the model's screen shows the whole result: every text row shows the file line it
should (each test line begins with its own six-digit number), the program's status or
prompt row is drawn and agrees with the page. The output is then let run dry (a quiet
period) before the next key, and the bytes written in answer to the key are counted up to
that point. Peak resident memory is the child's ru_maxrss from wait4() after it quits.

When the floor programs are there (--floors, built by run.sh), they take their turn in each
run too, and the table gives each figure of Orvo also as a multiple of its floor (floors.py).

Usage: python3 bench/run.py [--runs 5] [--orvo build-bench/orvo] [--programs orvo,less,most]
Writes bench/out/results.json (every sample) and bench/out/table.md (the table printed).
"""

import argparse
import datetime
import fcntl
import json
import os
import platform
import re
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from vt import Screen  # noqa: E402

# Run as a script, this module is __main__: floors.py's "import run" is to find it, not a copy.
sys.modules.setdefault("run", sys.modules[__name__])
import floors  # noqa: E402

COLS, ROWS = 80, 25
LINES = 65000
GOTO_LINE = 64000
MARKER = "ZQXJ_END_MARK"
NEAR_TOP = 30  # the line of the first hit for find again (make_files.py)
NUMBERED_NEEDLE = f"{LINES - 1:06d}"  # on line 64999 of numbered.txt only
AGAIN_NEEDLE = f"{LINES:06d}"  # on lines 30 and 65000 of numbered.txt
QUIET = 0.15  # seconds without output that count as "the screen has settled"
TYPE_QUIET = 0.08  # after a keystroke that only opens or fills a prompt
NUMBER = re.compile(r"(\d{6,}) ")
NICE = 0  # niceness increment for the programs measured (--nice)


class Timeout(Exception):
    pass


class Exited(Exception):
    pass


# ----- one program in one pseudo-terminal ----------------------------------------------
class Session:
    """A program running in its own pty, with a screen model fed from its output."""

    def __init__(self, argv, cwd, env):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.screen = Screen(COLS, ROWS)
        self.total = 0
        self.last_t = None
        self.pending = []
        self.eof = False
        self.t_start = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.login_tty(slave)
                os.chdir(cwd)
                if NICE:
                    os.nice(NICE)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        os.set_blocking(master, False)
        self.pid, self.fd = pid, master
        self.record = None  # a list to keep every chunk read in, when the caller sets one
        self.rusage = None
        self.status = None

    def send(self, data):
        """Writes keys to the program; returns the time just before the write."""
        t = time.perf_counter()
        os.write(self.fd, data)
        return t

    def _read_burst(self, timeout):
        """Waits up to timeout for output, then reads all that is there without waiting."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        while True:
            try:
                data = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                break
            except OSError:  # EIO: the program has closed the terminal
                self.eof = True
                break
            if not data:
                self.eof = True
                break
            self.pending.append((time.perf_counter(), data))
            self.total += len(data)
            if self.record is not None:
                self.record.append(data)
        return True

    def _process(self, pred):
        """Feeds what was read into the screen; returns the read time of the chunk after
        which pred first held, or None."""
        hit = None
        for t, data in self.pending:
            self.screen.feed(data)
            self.last_t = t
            if hit is None and pred is not None and pred(self.screen):
                hit = t
        self.pending.clear()
        if self.screen.replies:
            os.write(self.fd, bytes(self.screen.replies))
            self.screen.replies.clear()
        return hit

    def wait_for(self, pred, timeout):
        """Reads until pred(screen) holds; returns the time of the chunk that made it hold."""
        deadline = time.perf_counter() + timeout
        while True:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise Timeout()
            self._read_burst(min(left, 0.25))
            hit = self._process(pred)
            if hit is not None:
                return hit
            if self.eof:
                raise Exited()

    def settle(self, quiet=QUIET, timeout=30.0):
        """Reads until the program has written nothing for `quiet` seconds."""
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline and not self.eof:
            if not self._read_burst(quiet):
                break
            self._process(None)

    def peak_rss(self):
        """The program's peak resident set so far (VmHWM), in KiB, or None.

        ru_maxrss from wait4() would not do: Linux carries the forked Python's resident
        size over exec into the child's maximum, which hides any program smaller than it."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def close(self, quit_keys):
        """Sends the quit keys and waits for the program to end (killing it after 5 s)."""
        try:
            if not self.eof:
                self.send(quit_keys)
        except OSError:
            pass
        deadline = time.perf_counter() + 5
        while time.perf_counter() < deadline:
            if not self.eof:
                self._read_burst(0.05)
                self._process(None)
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, rusage
                break
            if self.eof:
                time.sleep(0.01)
        if self.rusage is None:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.kill(self.pid, sig)
                except ProcessLookupError:
                    pass
                time.sleep(0.2)
                pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
                if pid:
                    self.status, self.rusage = status, rusage
                    break
        os.close(self.fd)


# ----- what each program shows ----------------------------------------------------------
def page_top(screen, rows, last):
    """Returns the number of the line on the first text row when the text rows show
    consecutive file lines from there (and nothing numbered past line `last`), else None."""
    top = None
    for i, r in enumerate(rows):
        m = NUMBER.match(screen.row(r))
        n = int(m.group(1)) if m else None
        if i == 0:
            if n is None:
                return None
            top = n
            continue
        want = top + i
        if last is None or want <= last:
            if n != want:
                return None
        elif n is not None:
            return None
    return top


def alt_key(screen, csi, ss3):
    """A cursor key as xterm sends it: the SS3 form in application cursor mode."""
    return ss3 if screen.app_cursor else csi


class Program:
    """How one program is started, driven and read.

    text_rows: the screen rows (0-based) that show file lines; ready(screen, top, name):
    the program's own rows (status, prompt) agree with a page whose first line is top.
    Each key list is typed step by step; the last step is the one timed."""

    def __init__(self, name, argv, text_rows, ready, end, search, goto, pgdn, down, quit,
                 find=None, again=None, case_args=None, home=None):
        self.name, self.argv, self.text_rows, self.ready = name, argv, text_rows, ready
        self.end, self.search, self.goto = end, search, goto
        self.pgdn, self.down, self.quit = pgdn, down, quit
        # find(text, exact): the keys of a search for text, letter case counting or not;
        # again: find again; case_args[exact]: the options the program is started with.
        self.find, self.again, self.home = find, again, home
        self.case_args = case_args or {True: [], False: []}

    def argv_for(self, fname, exact=None):
        """The command line for fname, with the options for the letter case when given."""
        argv = self.argv(fname)
        if exact is None:
            return argv
        return argv[:1] + self.case_args[exact] + argv[1:]


def orvo_ready(screen, top, name):
    status, title = screen.row(22), screen.row(23)
    return (
        "Orvo by Kirrowenna" in title
        and re.search(rf"\bT {top}\b", status) is not None
        and "(*Reading*)" not in status
    )


def less_ready(screen, top, name):
    # The prompt is the bottom row, or the row after the last line of a short first page.
    rows = [screen.row(r) for r in range(ROWS)]
    prompt = next((r for r in reversed(rows) if r), "")
    return prompt in (":", "(END)") or prompt.startswith(name)


def most_ready(screen, top, name):
    return f"MOST: {name}" in screen.row(23) and f"({top}," in screen.row(23)


def make_programs(orvo_path):
    # The peers are driven with their own cheapest keys: less echoes every byte of an
    # escape sequence in its prompt row while it decodes it (about 30 bytes more per key),
    # so less gets space and j rather than PgDn and Down.
    return {
        "orvo": Program(
            "orvo",
            lambda f: [orvo_path, f],
            range(0, 21),
            orvo_ready,
            end=[lambda s: alt_key(s, b"\x1b[F", b"\x1bOF")],
            search=[b"F", MARKER.encode(), b"\r"],
            goto=[b"\x1bl", str(GOTO_LINE).encode(), b"\r"],
            pgdn=[b"\x1b[6~"],
            down=[lambda s: alt_key(s, b"\x1b[B", b"\x1bOB")],
            quit=b"q",
            find=lambda text, exact: [b"S" if exact else b"F", text.encode(), b"\r"],
            again=[b"\x1bOR"],
            home=[lambda s: alt_key(s, b"\x1b[H", b"\x1bOH")],
        ),
        "less": Program(
            "less -S",
            lambda f: ["less", "-S", f],
            range(0, 24),
            less_ready,
            end=[b"G"],
            search=[b"/", MARKER.encode(), b"\r"],
            goto=[str(GOTO_LINE).encode(), b"G"],
            pgdn=[b" "],
            down=[b"j"],
            quit=b"q",
            find=lambda text, exact: [b"/", text.encode(), b"\r"],
            again=[b"n"],
            case_args={True: [], False: ["-I"]},
            home=[b"g"],
        ),
        "most": Program(
            "most",
            lambda f: ["most", f],
            range(0, 23),
            most_ready,
            end=[b"B"],
            search=[b"/", MARKER.encode(), b"\r"],
            goto=[str(GOTO_LINE).encode(), b"G"],
            pgdn=[b" "],
            down=[lambda s: alt_key(s, b"\x1b[B", b"\x1bOB")],
            quit=b"Q",
            find=lambda text, exact: [b"/", text.encode(), b"\r"],
            again=[b"n"],
            case_args={True: ["-c"], False: []},
            home=[b"T"],
        ),
    }


# ----- the floors ------------------------------------------------------------------------
class FloorRun:
    """The floor programs' figures, beside Orvo's in the same run: the first page of a
    file (one pread and Orvo's own first-page bytes), a key answered with the bytes Orvo
    writes for it (End, PgDn, Down), and the whole file read and searched or its lines
    counted (the searches; End typed at once, which waits for the count ahead)."""

    def __init__(self, bench, orvo, args):
        self.bench, self.args = bench, args
        self.fl = floors.Floors(bench, os.path.abspath(args.floors), args.timeout)
        out, data = args.out, bench.data
        argv = orvo.argv
        self.page = {}
        self.answer = {}
        names = ["varied.txt"] + ([] if args.no_big else ["big1g.txt", "oneline.txt"])
        for fname in names:
            last = 1 if fname == "oneline.txt" else None if fname == "big1g.txt" else LINES
            self.page[fname] = floors.capture(bench, argv(fname), fname, last, out)[0]
        for what, keys in (("end", orvo.end), ("pgdn", orvo.pgdn), ("down", orvo.down * 2)):
            path = floors.capture(bench, argv("varied.txt"), "varied.txt", LINES, out, keys)[1]
            self.answer[what] = os.path.join(out, f"answer-{what}.bin")
            os.replace(path, self.answer[what])
        self.data = data

    def run_once(self):
        fl, a = self.fl, self.args
        r = {"first": fl.first_page("varied.txt", self.page["varied.txt"], LINES)}
        if not a.no_big:
            r["big_first"] = fl.first_page("big1g.txt", self.page["big1g.txt"], None)
            r["line_first"] = fl.first_page("oneline.txt", self.page["oneline.txt"], 1)
        for what in ("end", "pgdn", "down"):
            key = b"\x1b[F" if what == "end" else b"\x1b[6~" if what == "pgdn" else b"\x1b[B"
            times = fl.keys(self.answer[what], key, 1 if what == "end" else a.repeat)
            r[what] = statistics.median(times)
        r["end_at_once"] = fl.count("varied.txt")
        marker = fl.search("varied.txt", MARKER)
        numbered = fl.search("numbered.txt", NUMBERED_NEEDLE)
        for case in ("blind", "exact"):
            # Find again reads as many bytes as the search from the top: the floor is the same.
            r[f"search_{case}"] = r[f"again_{case}"] = marker
            r[f"num_search_{case}"] = r[f"num_again_{case}"] = numbered
        r["rss"] = fl.rss
        return r


# ----- the figures -----------------------------------------------------------------------
class Bench:
    def __init__(self, args):
        self.args = args
        self.data = os.path.abspath(args.data)
        self.home = tempfile.mkdtemp(prefix="orvo-bench-home-")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "LESSHISTFILE": "-",
        }
        self.failures = []

    def start(self, prog, fname, exact=None):
        return Session(prog.argv_for(fname, exact), self.data, self.env)

    def keys(self, step, screen):
        return step(screen) if callable(step) else step

    def timed(self, s, steps, page, ready, timeout):
        """Types the steps and times the last one. Returns (ms until the text rows show
        the page, ms until the last byte of the answer, bytes of the answer, whether the
        program's own rows agreed with the page once it had settled)."""
        for step in steps[:-1]:
            s.send(self.keys(step, s.screen))
            s.settle(TYPE_QUIET)
        before = s.total
        t0 = s.send(self.keys(steps[-1], s.screen))
        t1 = self.answer(s, page, ready, timeout)
        return (t1 - t0) * 1000.0, (s.last_t - t0) * 1000.0, s.total - before, ready(s.screen)

    def answer(self, s, page, ready, timeout):
        """Waits for the page, then for the program's own rows to agree with it, then for
        the output to stop. Returns the time the page was complete."""
        t1 = s.wait_for(page, timeout)
        if not ready(s.screen):
            try:
                s.wait_for(ready, timeout)
            except Timeout:
                pass  # reported by the caller, which finds ready() false
        s.settle()
        return t1

    def fail(self, prog, fname, what, s, why="did not show the result within the time-out"):
        tag = f"{prog.name.split()[0]}-{fname.split('.')[0]}-{what}"
        path = os.path.join(self.args.out, f"fail-{tag}.txt")
        with open(path, "w") as f:
            f.write(f"{prog.name} {fname} {what}: {why}\n{s.screen.text()}\n")
        self.failures.append(f"{prog.name}: {what} on {fname} {why} (screen in {os.path.relpath(path)})")

    def session(self, prog, fname, last, actions, timeout, hurry=False, exact=None):
        """One run of prog on fname: the first page, then each (name, keys, check) in turn,
        where check(top, previous top) tells the page that answers the keys. With hurry the
        first key is typed as soon as the first page and the program's own rows show,
        without waiting for the output to stop. exact (True or False) starts the program
        with its options for searches with or without regard to letter case.
        Returns {figure: value}: ms and bytes (the median where an action is repeated),
        and the peak resident set in KiB."""
        out = {}
        rows = prog.text_rows

        def page(check):
            return lambda screen: (lambda top: top is not None and check(top))(page_top(screen, rows, last))

        def ready(screen):
            top = page_top(screen, rows, last)
            return top is not None and prog.ready(screen, top, fname)

        s = self.start(prog, fname, exact)
        try:
            if hurry:
                t1 = s.wait_for(lambda screen: page(lambda top: top == 1)(screen) and ready(screen), timeout)
            else:
                t1 = self.answer(s, page(lambda top: top == 1), ready, timeout)
            out["first"] = (t1 - s.t_start) * 1000.0
            out["first_settled"] = (s.last_t - s.t_start) * 1000.0
            if not ready(s.screen):
                self.fail(prog, fname, "first", s, "settled with its own rows not matching the page")
            for what, steps, check in actions:
                prev = page_top(s.screen, rows, last)
                try:
                    ms, settled, nbytes, ok = self.timed(
                        s, steps, page(lambda top, c=check, p=prev: c(top, p)), ready, timeout
                    )
                except Timeout:
                    self.fail(prog, fname, what, s)
                    break
                for key, value in ((what, ms), (what + "_settled", settled), (what + "_bytes", nbytes)):
                    out.setdefault(key, []).append(value)
                if not ok:
                    self.fail(prog, fname, what, s, "settled with its own rows not matching the page")
        except Timeout:
            self.fail(prog, fname, "first", s)
        except Exited:
            self.failures.append(f"{prog.name}: ended early on {fname}")
        rss = s.peak_rss()
        s.close(prog.quit)
        if rss is not None:
            out["rss"] = rss
        return {k: statistics.median(v) if isinstance(v, list) else v for k, v in out.items()}

    def run_once(self, prog):
        """All sessions of one program, once. Returns {figure: value}."""
        a = self.args
        height = len(prog.text_rows)
        shows = lambda line: lambda top, prev: top <= line < top + height  # noqa: E731
        below = lambda top, prev: prev is not None and top > prev  # noqa: E731
        next_one = lambda top, prev: prev is not None and top == prev + 1  # noqa: E731
        # The short figures are repeated within the session: one key takes a fraction of a
        # millisecond, less than the scheduling noise of a busy machine.
        moves = [("pgdn", prog.pgdn, below)] * a.repeat + [("down", prog.down, next_one)] * a.repeat
        r = {}
        sessions = [
            self.session(prog, "varied.txt", LINES, [("end", prog.end, shows(LINES))], a.timeout),
            self.session(prog, "varied.txt", LINES, [("goto", prog.goto, shows(GOTO_LINE))], a.timeout),
            self.session(prog, "varied.txt", LINES, moves, a.timeout),
        ]
        hurried = self.session(prog, "varied.txt", LINES, [("end", prog.end, shows(LINES))], a.timeout, hurry=True)
        for k in ("end", "end_settled"):
            if k in hurried:
                r[k.replace("end", "end_at_once", 1)] = hurried[k]
        for s in sessions:
            for k, v in s.items():
                if k == "rss":
                    r["rss"] = max(r.get("rss", 0), v)
                elif k not in r and not k.endswith("_bytes"):
                    r[k] = v
        # Searches with and without regard to letter case, on the benchmark's file and on
        # numbered lines, and find again from a hit near the top to the last line.
        for exact, case in ((False, "blind"), (True, "exact")):
            for fname, text, key in (("varied.txt", MARKER, "search"), ("numbered.txt", NUMBERED_NEEDLE, "num_search")):
                s = self.session(prog, fname, LINES, [(key, prog.find(text, exact), shows(LINES))], a.timeout, exact=exact)
                if fname == "varied.txt" and "rss" in s:
                    r["rss"] = max(r.get("rss", 0), s["rss"])
                if key in s:
                    r[f"{key}_{case}"] = s[key]
                    r[f"{key}_{case}_settled"] = s[key + "_settled"]
            for fname, text, key in (("again.txt", MARKER, "again"), ("numbered.txt", AGAIN_NEEDLE, "num_again")):
                actions = [("first_hit", prog.find(text, exact), shows(NEAR_TOP)), (key, prog.again, shows(LINES))]
                s = self.session(prog, fname, LINES, actions, a.timeout, exact=exact)
                if key in s:
                    r[f"{key}_{case}"] = s[key]
                    r[f"{key}_{case}_settled"] = s[key + "_settled"]
        s = self.session(prog, "equal70.txt", LINES, moves, a.timeout)
        for k in ("pgdn_bytes", "down_bytes"):
            if k in s:
                r[k] = s[k]
        if not a.no_big:
            for fname, key, last in (("big1g.txt", "big", None), ("oneline.txt", "line", 1)):
                s = self.session(prog, fname, last, [], a.big_timeout)
                for k in ("first", "first_settled", "rss"):
                    if k in s:
                        r[f"{key}_{k}"] = s[k]
        return r


FIGURES = [
    ("first", "start to first page (6 MB file)", "ms"),
    ("end", "End (peer: its end key)", "ms"),
    ("end_at_once", "End typed as soon as the first page shows", "ms"),
    ("search_blind", "search to the last line, any case", "ms"),
    ("search_exact", "search to the last line, case exact", "ms"),
    ("num_search_blind", "search for 064999, numbered lines, any case", "ms"),
    ("num_search_exact", "search for 064999, numbered lines, case exact", "ms"),
    ("again_blind", "find again, line 30 to the last, any case", "ms"),
    ("again_exact", "find again, line 30 to the last, case exact", "ms"),
    ("num_again_blind", "find again for 065000, numbered lines, any case", "ms"),
    ("num_again_exact", "find again for 065000, numbered lines, case exact", "ms"),
    ("goto", "go to line 64000", "ms"),
    ("pgdn", "PgDn", "ms"),
    ("down", "Down", "ms"),
    ("pgdn_bytes", "bytes per PgDn (70-char lines)", "B"),
    ("down_bytes", "bytes per Down (70-char lines)", "B"),
    ("rss", "peak memory (6 MB file)", "MiB"),
    ("big_first", "start to first page (1 GiB file)", "ms"),
    ("big_rss", "peak memory (1 GiB file)", "MiB"),
    ("line_first", "start to first page (one 100 MiB line)", "ms"),
    ("line_rss", "peak memory (one 100 MiB line)", "MiB"),
]
# The same timings taken to the last byte of the answer (the program's status or prompt
# row included), once the output had been quiet for QUIET seconds.
SETTLED = [(k + "_settled", label, unit) for k, label, unit in FIGURES if unit == "ms"]


def fmt(value, unit):
    if value is None:
        return "n/a"
    if unit == "MiB":
        return f"{value / 1024:.2f} MiB"
    if unit == "B":
        return f"{value:.0f}"
    return f"{value:.2f} ms" if value < 100 else f"{value:.0f} ms"


def machine():
    model = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs, {model}, Linux {platform.release()}"


def versions(orvo_path):
    out = {}
    for name, cmd in (("less", ["less", "--version"]), ("most", ["most", "--version"])):
        try:
            import subprocess

            res = subprocess.run(cmd, capture_output=True, text=True, timeout=5)
            text = res.stdout or res.stderr
            out[name] = text.splitlines()[0].strip() if text else "?"
        except Exception:
            out[name] = "not found"
    out["orvo"] = orvo_path
    return out


def table(progs, medians, figures, floor=True):
    names = [p for p in ("orvo", "less", "most", "floor") if p in progs and (floor or p != "floor")]
    head = ["figure"] + [progs[p].name for p in names]
    ratio_cols = [p for p in names if p != "orvo"] if "orvo" in names else []
    head += ["Orvo × floor" if p == "floor" else f"Orvo / {progs[p].name}" for p in ratio_cols]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, label, unit in figures:
        cells = [label]
        for p in names:
            cells.append(fmt(medians[p].get(key), unit) if p != "floor" or key in medians[p] else "—")
        for p in ratio_cols:
            o, q = medians["orvo"].get(key), medians[p].get(key)
            cells.append(f"{o / q:.2f}" if o is not None and q else "—" if p == "floor" else "n/a")
        if all(c in ("n/a", "—") for c in cells[1 : 1 + len(names)]):
            continue
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet under head and the like
    ap = argparse.ArgumentParser(description="Orvo against less -S and most, in 80x25 ptys")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1, help="untimed runs first")
    ap.add_argument("--orvo", default=os.path.join(os.path.dirname(HERE), "build-bench", "orvo"))
    ap.add_argument("--programs", default="orvo,less,most")
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--timeout", type=float, default=30.0)
    ap.add_argument("--big-timeout", type=float, default=60.0)
    ap.add_argument("--nice", type=int, default=0,
                    help="run the programs and the harness at this niceness increment (root may give a negative one)")
    ap.add_argument("--repeat", type=int, default=10, help="PgDn and Down presses per session")
    ap.add_argument("--no-big", action="store_true", help="skip the 1 GiB and 100 MiB files")
    ap.add_argument("--floors", default=os.path.join(os.path.dirname(HERE), "build-bench", "floors"),
                    help="the folder of the floor programs (bench/floors, built by run.sh)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    args.orvo = os.path.abspath(args.orvo)
    global NICE
    NICE = args.nice
    if NICE:
        os.nice(NICE)  # the harness too, so it reads the output as promptly as it comes
        NICE = 0  # the children inherit it

    all_progs = make_programs(args.orvo)
    want = [p.strip() for p in args.programs.split(",") if p.strip()]
    progs = {}
    for p in want:
        exe = args.orvo if p == "orvo" else p
        if shutil.which(exe) is None:
            print(f"skipping {p}: {exe} not found", file=sys.stderr)
            continue
        progs[p] = all_progs[p]

    bench = Bench(args)
    # Bring the files into the page cache, so every program reads them from memory.
    for name in ("varied.txt", "equal70.txt", "again.txt", "numbered.txt") + (() if args.no_big else ("big1g.txt", "oneline.txt")):
        with open(os.path.join(bench.data, name), "rb") as f:
            while f.read(1 << 24):
                pass

    floor = None
    if "orvo" in progs and floors.Floors.present(args.floors):
        floor = FloorRun(bench, progs["orvo"], args)
        progs["floor"] = Program("floor", None, range(0, 21), None, *([None] * 6))
    samples = {p: [] for p in progs}
    for i in range(args.warmup + args.runs):
        timed = i >= args.warmup
        for p in progs:  # interleaved, so that load on the machine hits every program alike
            r = floor.run_once() if p == "floor" else bench.run_once(progs[p])
            if timed:
                samples[p].append(r)
        label = f"run {i - args.warmup + 1}/{args.runs}" if timed else f"warm-up {i + 1}/{args.warmup}"
        print(label, "done", file=sys.stderr)

    medians = {}
    for p in progs:
        medians[p] = {}
        for key, _, _ in FIGURES + SETTLED:
            vals = [r[key] for r in samples[p] if key in r]
            if vals:
                medians[p][key] = statistics.median(vals)

    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    vers = versions(args.orvo)
    note = (
        f"Medians of {args.runs} runs, {when}, {machine()}. "
        f"Peers: {vers.get('less')}; {vers.get('most')}."
    )
    text = table(progs, medians, FIGURES) + "\n\n" + note
    if "n/a" in text:
        text += "\nn/a: the program did not show the result within the time-out (see the notes below)."
    if floor:
        text += ("\nfloor: the least work of each answer, by the programs of bench/floors (see bench/README.md); "
                 "Orvo × floor is Orvo's median over the floor's.")
    text += "\n\nThe same timings, to the last byte of the answer (status and prompt rows included):\n\n"
    text += table(progs, medians, SETTLED, floor=False)
    if bench.failures:
        text += "\n\nNotes:\n" + "\n".join(f"- {f}" for f in sorted(set(bench.failures)))
    print(text)
    with open(os.path.join(args.out, "table.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump(
            {"date": when, "machine": machine(), "versions": vers, "runs": args.runs,
             "samples": samples, "medians": medians, "failures": bench.failures},
            f, indent=1,
        )
    shutil.rmtree(bench.home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
