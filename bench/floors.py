"""The floor programs (bench/floors/*.c, built by run.sh) driven in the benchmark's ptys.

Each does the least work one of Orvo's answers needs, in the same 80x25 pty:

  first_page FILE BYTES   one pread of the file's first 64 KiB and one write of Orvo's own
                          first page for that file (BYTES, captured here from Orvo)
  key_answer BYTES        answers each key with one write of the bytes Orvo writes for a
                          Down (captured here from Orvo)
  search FILE TEXT        at each key, a pread of the whole file a block at a time and a
                          vector search for TEXT; writes the hit's offset
  count FILE              at each key, a pread of the whole file and its LF bytes counted

A floor's figure is timed as Orvo's: from fork() to the page for first_page, from the write
of the key to the read of the chunk that completes the answer for the others.
"""

import os
import time

import run


def capture(bench, orvo_argv, fname, last, out_dir, keys=(), timeout=30.0):
    """Runs Orvo on fname to its settled first page and writes the bytes it wrote to
    out_dir/first-page-<fname>.bin; with keys, types each after the page and writes the
    largest answer to one of them to out_dir/answer-<fname>.bin. Returns the paths."""
    s = run.Session(orvo_argv, bench.data, bench.env)
    s.record = []
    answers = []
    try:
        s.wait_for(lambda screen: run.page_top(screen, range(0, 21), last) == 1, timeout)
        s.settle()
        page = b"".join(s.record)
        for key in keys:
            s.record = []
            s.send(bench.keys(key, s.screen))
            s.settle()
            answers.append(b"".join(s.record))
    finally:
        s.close(b"q")
    paths = [os.path.join(out_dir, f"first-page-{fname}.bin")]
    with open(paths[0], "wb") as f:
        f.write(page)
    if answers:
        paths.append(os.path.join(out_dir, f"answer-{fname}.bin"))
        with open(paths[1], "wb") as f:
            f.write(max(answers, key=len))
    return paths


def wait_bytes(s, n, timeout):
    """Reads until n bytes have come since the call; returns the read time of the chunk
    that brought the n-th."""
    got = 0
    deadline = time.perf_counter() + timeout
    while True:
        left = deadline - time.perf_counter()
        if left <= 0:
            raise run.Timeout()
        s._read_burst(min(left, 0.25))
        hit = None
        for t, data in s.pending:
            got += len(data)
            if hit is None and got >= n:
                hit = t
        s._process(None)
        if hit is not None:
            return hit
        if s.eof:
            raise run.Exited()


class Floors:
    """Runs the floor programs of one directory in the sessions of a bench (run.Bench)."""

    def __init__(self, bench, directory, timeout=60.0):
        self.bench, self.dir, self.timeout = bench, directory, timeout
        self.rss = 0

    @staticmethod
    def present(directory):
        return directory is not None and all(
            os.access(os.path.join(directory, p), os.X_OK) for p in ("first_page", "key_answer", "search", "count"))

    def _start(self, argv):
        return run.Session([os.path.join(self.dir, argv[0])] + list(argv[1:]), self.bench.data, self.bench.env)

    def _close(self, s):
        self.rss = max(self.rss, s.peak_rss() or 0)
        s.close(b"q")

    def first_page(self, fname, page_bytes, last):
        """ms from fork() to line 1 on the top row, the page Orvo wrote for fname."""
        s = self._start(["first_page", fname, page_bytes])
        try:
            t1 = s.wait_for(lambda screen: run.page_top(screen, range(0, 21), last) == 1, self.timeout)
            return (t1 - s.t_start) * 1000.0
        finally:
            self._close(s)

    def _ready(self, argv):
        s = self._start(argv)
        s.wait_for(lambda screen: "ready" in screen.text(), self.timeout)
        s.settle(run.TYPE_QUIET)
        return s

    def keys(self, answer_bytes, key, presses, quiet=None):
        """ms from each key to the last byte of its answer, one per press, the output let
        settle for quiet seconds (run.QUIET unless given) between presses as for Orvo."""
        quiet = run.QUIET if quiet is None else quiet
        with open(answer_bytes, "rb") as f:
            n = len(f.read())
        s = self._ready(["key_answer", answer_bytes])
        out = []
        try:
            for _ in range(presses):
                t0 = s.send(key)
                out.append((wait_bytes(s, n, self.timeout) - t0) * 1000.0)
                s.settle(quiet)
        finally:
            self._close(s)
        return out

    def _whole_file(self, argv):
        """ms from one key to the floor's report, in a fresh process as Orvo's searches are."""
        s = self._ready(argv)
        try:
            t0 = s.send(b"x")
            t1 = s.wait_for(lambda screen: "#1#" in screen.text(), self.timeout)
            return (t1 - t0) * 1000.0
        finally:
            self._close(s)

    def search(self, fname, text):
        return self._whole_file(["search", fname, text])

    def count(self, fname):
        return self._whole_file(["count", fname])
