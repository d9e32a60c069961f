"""A small VT100/xterm screen model: enough of the terminal to know what a program shows.

It keeps a grid of characters and follows the cursor movements, erasures, insertions and
deletions, scroll regions, autowrap, the alternate screen and the DEC line-drawing set.
Colours and other renditions are read and dropped. Status queries (cursor position, device
attributes) are answered through `replies`, as a terminal would answer them.
"""

import codecs

DEC_GRAPHICS = {
    "j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼", "q": "─", "t": "├", "u": "┤",
    "v": "┴", "w": "┬", "x": "│", "a": "▒", "`": "◆", "f": "°", "g": "±", "~": "·",
    "0": "█", "y": "≤", "z": "≥", "{": "π", "|": "≠", "}": "£",
}


class Screen:
    """The visible state of an emulated terminal of cols by rows cells."""

    def __init__(self, cols=80, rows=25):
        self.cols, self.rows = cols, rows
        self.replies = bytearray()
        self.bells = 0
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.reset()

    # ----- state -----------------------------------------------------------------------
    def reset(self):
        self.main = self._blank_grid()
        self.alt_grid = None
        self.grid = self.main
        self.x = self.y = 0
        self.wrap_pending = False
        self.top, self.bot = 0, self.rows - 1
        self.autowrap = True
        self.origin = False
        self.insert_mode = False
        self.app_cursor = False
        self.cursor_visible = True
        self.charsets = ["B", "B"]
        self.shift = 0
        self.saved = (0, 0, ["B", "B"], 0)
        self.last_char = " "
        self.state = "ground"
        self.seq = ""

    def _blank_grid(self):
        return [[" "] * self.cols for _ in range(self.rows)]

    def row(self, r):
        """Returns row r (0-based) as text, trailing blanks dropped."""
        return "".join(self.grid[r]).rstrip()

    def text(self):
        return "\n".join(self.row(r) for r in range(self.rows))

    # ----- input -----------------------------------------------------------------------
    def feed(self, data: bytes):
        for ch in self._decoder.decode(data):
            self._char(ch)

    def _char(self, ch):
        st = self.state
        if st == "ground":
            if ch == "\x1b":
                self.state, self.seq = "esc", ""
            elif ord(ch) < 0x20 or ch == "\x7f":
                self._control(ch)
            elif ch == "\x9b":
                self.state, self.seq = "csi", ""
            else:
                self._print(ch)
        elif st == "esc":
            self._esc(ch)
        elif st == "csi":
            if "\x40" <= ch <= "\x7e":
                self.state = "ground"
                self._csi(self.seq, ch)
            elif ch == "\x1b":
                self.state, self.seq = "esc", ""
            elif ord(ch) < 0x20:
                self._control(ch)
            else:
                self.seq += ch
        elif st == "string":  # OSC, DCS, APC, PM, SOS: skipped up to BEL or ST
            if ch == "\x07":
                self.state = "ground"
            elif ch == "\x1b":
                self.state = "string_esc"
        elif st == "string_esc":
            self.state = "ground" if ch == "\\" else "string"
        elif st == "charset":
            self.charsets[self.seq_index] = ch
            self.state = "ground"
        elif st == "skip1":
            self.state = "ground"

    def _control(self, ch):
        if ch == "\r":
            self.x, self.wrap_pending = 0, False
        elif ch in "\n\x0b\x0c":
            self._linefeed()
        elif ch == "\x08":
            if self.x > 0:
                self.x -= 1
            self.wrap_pending = False
        elif ch == "\t":
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
        elif ch == "\x07":
            self.bells += 1
        elif ch == "\x0e":
            self.shift = 1
        elif ch == "\x0f":
            self.shift = 0

    def _print(self, ch):
        if self.charsets[self.shift] == "0":
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.wrap_pending and self.autowrap:
            self.x = 0
            self._linefeed()
        self.wrap_pending = False
        line = self.grid[self.y]
        if self.insert_mode:
            line.insert(self.x, ch)
            del line[self.cols :]
        else:
            line[self.x] = ch
        self.last_char = ch
        if self.x >= self.cols - 1:
            self.x = self.cols - 1
            self.wrap_pending = self.autowrap
        else:
            self.x += 1

    def _linefeed(self):
        self.wrap_pending = False
        if self.y == self.bot:
            self._scroll_up(self.top, self.bot, 1)
        elif self.y < self.rows - 1:
            self.y += 1

    def _reverse_index(self):
        self.wrap_pending = False
        if self.y == self.top:
            self._scroll_down(self.top, self.bot, 1)
        elif self.y > 0:
            self.y -= 1

    def _scroll_up(self, top, bot, n):
        n = min(n, bot - top + 1)
        for _ in range(n):
            del self.grid[top]
            self.grid.insert(bot, [" "] * self.cols)

    def _scroll_down(self, top, bot, n):
        n = min(n, bot - top + 1)
        for _ in range(n):
            del self.grid[bot]
            self.grid.insert(top, [" "] * self.cols)

    def _esc(self, ch):
        self.state = "ground"
        if ch == "[":
            self.state, self.seq = "csi", ""
        elif ch in "]P_^X":
            self.state = "string"
        elif ch in "()*+":
            self.state, self.seq_index = "charset", 0 if ch == "(" else 1
        elif ch in "#%":
            self.state = "skip1"
        elif ch == "7":
            self.saved = (self.x, self.y, list(self.charsets), self.shift)
        elif ch == "8":
            self.x, self.y, cs, self.shift = self.saved
            self.charsets = list(cs)
            self.wrap_pending = False
        elif ch == "D":
            self._linefeed()
        elif ch == "E":
            self.x = 0
            self._linefeed()
        elif ch == "M":
            self._reverse_index()
        elif ch == "c":
            self.reset()
        # ESC = and ESC > (keypad modes) and anything else: nothing to show

    def _csi(self, seq, final):
        private = ""
        if seq and seq[0] in "?>=<":
            private, seq = seq[0], seq[1:]
        inter = ""
        while seq and "\x20" <= seq[-1] <= "\x2f":
            inter, seq = seq[-1] + inter, seq[:-1]
        params = []
        for p in seq.split(";") if seq else []:
            p = p.split(":")[0]
            params.append(int(p) if p.isdigit() else 0)

        def arg(i, default=1):
            v = params[i] if i < len(params) else 0
            return v if v else default

        if inter:
            return
        if final in "hl":
            self._modes(private, params, final == "h")
            return
        if private == "?" and final in "JK":
            private = ""  # selective erase: every cell here is erasable
        if private == "?" or private == "<":
            return
        if private == ">":
            if final == "c":
                self.replies += b"\x1b[>0;0;0c"
            return
        if private == "=":
            return
        self.wrap_pending = False
        f = final
        if f == "A":
            lo = self.top if self.y >= self.top else 0
            self.y = max(lo, self.y - arg(0))
        elif f in "Be":
            hi = self.bot if self.y <= self.bot else self.rows - 1
            self.y = min(hi, self.y + arg(0))
        elif f in "Ca":
            self.x = min(self.cols - 1, self.x + arg(0))
        elif f == "D":
            self.x = max(0, self.x - arg(0))
        elif f == "E":
            self.y = min(self.rows - 1, self.y + arg(0))
            self.x = 0
        elif f == "F":
            self.y = max(0, self.y - arg(0))
            self.x = 0
        elif f in "G`":
            self.x = min(self.cols - 1, arg(0) - 1)
        elif f in "Hf":
            base = self.top if self.origin else 0
            self.y = min(self.rows - 1, base + arg(0) - 1)
            self.x = min(self.cols - 1, arg(1) - 1)
        elif f == "d":
            self.y = min(self.rows - 1, arg(0) - 1)
        elif f == "J":
            self._erase_display(arg(0, 0))
        elif f == "K":
            self._erase_line(arg(0, 0))
        elif f == "X":
            line = self.grid[self.y]
            for i in range(self.x, min(self.cols, self.x + arg(0))):
                line[i] = " "
        elif f == "@":
            line = self.grid[self.y]
            for _ in range(min(arg(0), self.cols - self.x)):
                line.insert(self.x, " ")
            del line[self.cols :]
        elif f == "P":
            line = self.grid[self.y]
            n = min(arg(0), self.cols - self.x)
            del line[self.x : self.x + n]
            line.extend([" "] * n)
        elif f == "L":
            if self.top <= self.y <= self.bot:
                self._scroll_down(self.y, self.bot, arg(0))
                self.x = 0
        elif f == "M":
            if self.top <= self.y <= self.bot:
                self._scroll_up(self.y, self.bot, arg(0))
                self.x = 0
        elif f == "S":
            self._scroll_up(self.top, self.bot, arg(0))
        elif f == "T":
            self._scroll_down(self.top, self.bot, arg(0))
        elif f == "r":
            top, bot = arg(0) - 1, arg(1, self.rows) - 1
            if 0 <= top < bot < self.rows:
                self.top, self.bot = top, bot
            self.x, self.y = 0, self.top if self.origin else 0
        elif f == "b":
            for _ in range(arg(0)):
                self._print(self.last_char)
        elif f == "n":
            if arg(0, 0) == 6:
                self.replies += f"\x1b[{self.y + 1};{self.x + 1}R".encode()
            elif arg(0, 0) == 5:
                self.replies += b"\x1b[0n"
        elif f == "c":
            self.replies += b"\x1b[?62;22c"
        elif f == "s":
            self.saved = (self.x, self.y, list(self.charsets), self.shift)
        elif f == "u":
            self.x, self.y, cs, self.shift = self.saved
            self.charsets = list(cs)
        # m (renditions), t (window operations) and the rest change no character

    def _modes(self, private, params, on):
        for p in params:
            if private == "?":
                if p == 1:
                    self.app_cursor = on
                elif p == 6:
                    self.origin = on
                    self.x, self.y = 0, self.top if on else 0
                elif p == 7:
                    self.autowrap = on
                elif p == 25:
                    self.cursor_visible = on
                elif p in (47, 1047, 1049):
                    self._alternate(on, p == 1049)
            elif private == "" and p == 4:
                self.insert_mode = on

    def _alternate(self, on, save_cursor):
        if on and self.grid is self.main:
            if save_cursor:
                self.saved = (self.x, self.y, list(self.charsets), self.shift)
            self.alt_grid = self._blank_grid()
            self.grid = self.alt_grid
        elif not on and self.grid is not self.main:
            self.grid = self.main
            if save_cursor:
                self.x, self.y, cs, self.shift = self.saved
                self.charsets = list(cs)

    def _erase_display(self, mode):
        if mode == 0:
            self._erase_line(0)
            for r in range(self.y + 1, self.rows):
                self.grid[r] = [" "] * self.cols
        elif mode == 1:
            self._erase_line(1)
            for r in range(0, self.y):
                self.grid[r] = [" "] * self.cols
        else:
            for r in range(self.rows):
                self.grid[r] = [" "] * self.cols

    def _erase_line(self, mode):
        line = self.grid[self.y]
        if mode == 0:
            a, b = self.x, self.cols
        elif mode == 1:
            a, b = 0, self.x + 1
        else:
            a, b = 0, self.cols
        for i in range(a, b):
            line[i] = " "
