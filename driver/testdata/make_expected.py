#!/usr/bin/env python3
"""Writes the end-to-end run fixtures of driver/run_test.cc.

For every case below this writes the deck (<case>.dat), the console dialogue
(<case>.stdin), the command-line arguments (<case>.args, one a line, when the
case has any), the preparation of the run directory (<case>.setup, when the
case needs links or an old report) and what a correct run leaves behind: the
report bytes (<case>.report; absent when no report file may be created), the
standard output and error bytes (<case>.stdout, <case>.stderr) and the exit
status (<case>.status).

The expected bytes come from a model of the run written here from the
program's description alone: the deck is read by the field rules, the report
lines are placed by the column positions of the report layout, numbers get
their digits from the exact double value through `decimal` (half up to 16
significant digits, then half up to the field), and the concentrations come
from the closed forms evaluated with mpmath at the exact double inputs. The
script refuses a case whose 5-decimal rendering would lie within 1e-9 of a
rounding tie, so the fixtures do not depend on last-digit differences.

Run it from anywhere: python3 driver/testdata/make_expected.py
"""

import os
import re
import struct
from decimal import Decimal, ROUND_HALF_UP, getcontext

import mpmath
from mpmath import mp, mpf

getcontext().prec = 1200  # holds any double's exact decimal expansion
mp.dps = 120  # the third-type decay form cancels by up to 30 digits in one case

HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSIONS = (".dat", ".stdin", ".args", ".setup", ".report", ".stdout", ".stderr", ".status")

# ---------------------------------------------------------------------------
# Field rendering


def digit_string(v, single=False):
    """(sign, D, q) with |v| = 0.D x 10^q, D rounded half up to 16 digits."""
    if v == 0:
        return "", "0", 0
    d = Decimal(v)  # exact value of the double (or of the widened single)
    sign = "-" if d < 0 else ""
    d = abs(d)
    q = d.adjusted() + 1
    n = int(d.scaleb(16 - q).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    if n == 10**16:
        n, q = 10**15, q + 1
    D = str(n).rstrip("0")
    if single:
        D, q = round_digits(D, q, 7)
    return sign, D, q


def round_digits(D, q, n):
    if len(D) <= n:
        return D, q
    if n == 0:
        return ("1", q + 1) if D[0] >= "5" else ("", q)
    head = D[:n]
    if D[n] >= "5":
        s = str(int(head) + 1)
        if len(s) > n:
            return "1" + "0" * n, q + 1
        return s, q
    return head, q


def fit(text, w):
    return "*" * w if len(text) > w else text.rjust(w)


def F(v, w, d):
    sign, D, q = digit_string(v)
    if v != 0 and q < -d:
        return fit("." + "0" * d, w)
    n = q + d
    D2, q2 = round_digits(D, q, n)
    if q2 > q:
        n += 1
    q = q2
    D2 = D2.ljust(n, "0")
    whole = D2[:q] if q > 0 else ""
    frac = ("0" * -q if q < 0 else "") + D2[max(q, 0):n]
    assert len(frac) == d
    return fit(sign + whole + "." + frac, w)


def E1P(v, w=13, d=6, single=False):
    """Ew.d under the scale factor 1P."""
    if v == 0:
        sign, mant, e = "", "0." + "0" * d, 0
    else:
        sign, D, q = digit_string(v, single)
        D2, q2 = round_digits(D, q, d + 1)
        D2 = D2.ljust(d + 1, "0")
        mant, e = D2[0] + "." + D2[1:d + 1], q2 - 1
    es = "+" if e >= 0 else "-"
    exp = ("E" + es + "%02d" % abs(e)) if abs(e) <= 99 else (es + "%03d" % abs(e))
    return fit(sign + mant + exp, w)


def I(v, w=4):
    return fit(str(v), w)


def to_single(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


# ---------------------------------------------------------------------------
# Report lines, placed by column (column 1 is the control character)


def cols(*pieces):
    """pieces: (first column, text) in increasing order."""
    line = ""
    for col, text in pieces:
        assert len(line) <= col - 1, (line, col, text)
        line = line.ljust(col - 1) + text
    return line


def side_line():
    return cols((1, " "), (18, "*"), (85, "*"))


def edge_line():
    return cols((1, " "), (18, "*" * 68))


def box_top():
    return ["1"] + [""] * 9 + [edge_line()]


def title_pair(text60):
    assert len(text60) == 60
    return [side_line(), cols((1, " "), (18, "*"), (22, text60), (85, "*"))]


def box_close():
    return [side_line(), side_line(), edge_line(), "1"]


def centred(line60):
    L = 60
    while L > 1 and line60[L - 1] == " ":
        L -= 1
    NB = (60 - L) // 2
    return (" " * NB + line60[:L]).ljust(60)


def banner():
    return [""] * 5 + [
        cols((1, " "), (32, "ANALYTICAL SOLUTION TO THE ONE-DIMENSIONAL")),
        cols((1, " "), (30, "ADVECTIVE-DISPERSIVE SOLUTE TRANSPORT EQUATION")),
        cols((1, " "), (40, "FOR A SEMI-INFINITE SYSTEM")),
        "",
        cols((1, " "), (37, "PROGRAM WRITTEN BY J.R. TOLVAN")),
        cols((1, " "), (41, "NORTHFIELD HYDROLOGICS")),
        cols((1, " "), (40, "HYDRAULIC MODELING GROUP")),
        "",
        "",
        cols((1, "0"), (42, "INPUT DATA")),
        cols((1, " "), (42, "-" * 10)),
    ]


def boundary_lines(IBC):
    if IBC == 1:
        return [cols((1, "0"), (27, "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"))]
    if IBC == 3:
        return [cols((1, "0"), (27, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"))]
    return []


def count_lines(NX, NT):
    return [
        cols((1, "0"), (27, "NUMBER OF X-COORDINATES (NX) = "), (58, I(NX))),
        cols((1, " "), (27, "NUMBER OF TIME VALUES (NT) = "), (56, I(NT))),
    ]


def parameter_lines(r):
    return [
        cols((1, "0"), (27, "SOLUTE CONCENTRATION ON MODEL BOUNDARY (C0) ="), (72, E1P(r["C0"])),
             (86, r["CUNIT"])),
        cols((1, " "), (27, "GROUND-WATER VELOCITY IN X-DIRECTION (VX) ="), (70, E1P(r["VX"])),
             (84, r["VUNIT"])),
        cols((1, " "), (27, "DISPERSION IN THE X-DIRECTION (DX) ="), (63, E1P(r["DX"])),
             (77, r["DUNIT"])),
        cols((1, " "), (27, "FIRST-ORDER SOLUTE DECAY RATE (DK) ="), (63, E1P(r["DK"])),
             (77, r["KUNIT"])),
        cols((1, " "), (27, "PLOT SCALING FACTOR (XSCLP) ="), (56, E1P(r["XSCLP"], single=True))),
    ]


def value_list(values):
    if not values:
        return [" "]
    lines = []
    for k in range(0, len(values), 8):
        pieces = [(1, " ")] + [(7 + 12 * m, F(v, 12, 4)) for m, v in enumerate(values[k:k + 8])]
        lines.append(cols(*pieces))
    return lines


def x_heading(XUNIT):
    return [
        cols((1, "0"), (27, "X-COORDINATES AT WHICH SOLUTE CONCENTRATIONS WILL BE CALCULATED, IN "),
             (95, XUNIT)),
        cols((1, " "), (27, "-" * 78)),
        "",
    ]


def time_heading(TUNIT):
    return [
        cols((1, "0"), (27, "TIMES AT WHICH SOLUTE CONCENTRATIONS WILL BE CALCULATED, IN "),
             (87, TUNIT)),
        cols((1, " "), (27, "-" * 70)),
        "",
    ]


def page_header(first, TUNIT):
    if first:
        title = cols((1, "0"), (17, "SOLUTE CONCENTRATION AS A FUNCTION OF TIME"))
    else:
        title = cols((1, "0"), (17, "SOLUTE CONCENTRATION AS A FUNCTION OF TIME ="),
                     (66, "(CONTINUED)"))
    return ["1", title, cols((1, "0"), (27, "TIME VALUES, IN "), (43, TUNIT))]


def time_value_line(times):
    return cols((1, " "), *[(22 + 12 * m, F(t, 12, 4)) for m, t in enumerate(times)])


def table_frame(CUNIT, XUNIT):
    return [
        cols((1, " "), (21, "*"), (22, "-" * 108)),
        cols((1, " "), (6, "X-COORDINATE,"), (21, "!"), (66, "SOLUTE CONCENTRATION, IN "),
             (91, CUNIT)),
        cols((1, " "), (6, "IN "), (9, XUNIT), (21, "!")),
        cols((1, " "), (21, "!")),
    ]


def table_row(x, concs):
    return cols((1, " "), (7, F(x, 12, 4)), (21, "! "),
                *[(23 + 12 * m, F(c, 12, 5)) for m, c in enumerate(concs)])


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def tables(r, conc):
    lines = []
    NX, NT = r["NX"], r["NT"]
    for k in range(1, tdiv(NT - 1, 9) + 2):
        lines += page_header(k == 1, r["TUNIT"])
        b = 9 * (k - 1) + 1
        count = min(9, NT - 9 * (k - 1))
        times = [r["T"][i - 1] for i in range(b, b + count)]
        head = [time_value_line(times)] + table_frame(r["CUNIT"], r["XUNIT"])
        lines += head
        for j in range(1, NX + 1):
            lines.append(table_row(r["X"][j - 1], [conc[(i, j)] for i in range(b, b + count)]))
            if j % 45 == 0:
                lines += page_header(False, r["TUNIT"]) + head
            elif j % 5 == 0:
                lines.append(cols((1, " "), (21, "!")))
    return lines


# ---------------------------------------------------------------------------
# Deck reading


class RunEnd(Exception):
    def __init__(self, stderr, status):
        super().__init__(stderr)
        self.stderr, self.status = stderr, status


MESSAGES = {
    100: "invalid digit or value out of range in integer field",
    101: "invalid character in integer field",
    102: "second decimal point in real field",
    103: "invalid character in real field",
    104: "real value too large",
    302: "second radix mark in integer field",
    303: "radix outside 2 to 36",
    405: "read beyond end of file",
    413: "file already connected to another unit",
    416: "file not found",
    501: "end of file encountered",
}


def run_time_error(code, statement, name, where=""):
    return RunEnd("\r\nrun-time error F%d: %s(%s)\r\n- %s%s\r\n"
                  % (6000 + code, statement, name, MESSAGES[code], where), 1)


def field_place(data, start, end):
    """Names the bytes data[start:end] of a field by line and columns.

    Lines are counted by the line feeds before the field; columns from the
    byte after the line feed that starts the field's line."""
    line = data.count(b"\n", 0, start) + 1
    line_start = data.rfind(b"\n", 0, start) + 1
    first, last = start - line_start + 1, end - line_start
    columns = "column %d" % first if last <= first else "columns %d-%d" % (first, last)
    return " (line %d, %s)" % (line, columns)


class FieldError(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


def parse_integer(text):
    if text == "":
        return 0
    sign, i = 1, 0
    if text[0] in "+-":
        sign, i = (-1 if text[0] == "-" else 1), 1
    value, radix, digits_seen, hashed = 0, 10, False, False
    for c in text[i:]:
        if c == "#":
            if hashed:
                raise FieldError(302)
            hashed = True
            radix = value if digits_seen else 16
            if not 2 <= radix <= 36:
                raise FieldError(303)
            value = 0
            continue
        if hashed:
            d = int(c, 36) if c.isalnum() else None
            if d is None:
                raise FieldError(101)
            if d >= radix:
                raise FieldError(100)
        else:
            if c > "9":
                raise FieldError(100)
            if c < "0":
                raise FieldError(101)
            d = int(c)
            digits_seen = True
        value = value * radix + d
        if not -2**31 <= sign * value <= 2**31 - 1:
            raise FieldError(100)
    return sign * value


REAL = re.compile(r"([+-]?)(\d*)(?:\.(\d*))?(?:[EeDd]([+-]?\d+)|([+-]\d+))?\Z")


def parse_real(text, single=False):
    if text in ("", "+", "-", "."):
        return 0.0
    m = REAL.match(text)
    if not m or not (m.group(2) or m.group(3)):
        before_digit = re.match(r"[+-]?\.\.", text)
        raise FieldError(102 if before_digit else 103)
    digits = (m.group(2) or "") + "." + (m.group(3) or "")
    exponent = m.group(4) or m.group(5) or "0"
    v = float(Decimal(m.group(1) + digits + "E" + exponent))
    assert len((m.group(2) + (m.group(3) or "")).lstrip("0")) <= 18  # no digit cut needed
    if v in (float("inf"), float("-inf")):
        raise FieldError(104)
    if single:
        try:
            v = to_single(v)
        except OverflowError:
            raise FieldError(104)
    return v


class Deck:
    def __init__(self, data, name):
        self.data, self.name, self.pos, self.eof_mark = data, name, 0, False

    def begin_record(self):
        if self.eof_mark:
            raise run_time_error(405, "READ", self.name)
        if self.pos >= len(self.data):
            self.eof_mark = True
            return False
        return True

    def field(self, w, numeric):
        out = []
        while len(out) < w and self.pos < len(self.data):
            c = chr(self.data[self.pos])
            if c in "\r\n":
                break
            self.pos += 1
            if numeric and c == ",":
                break
            out.append(c)
        return "".join(out)

    def skip_record(self):
        lf = self.data.find(b"\n", self.pos)
        self.pos = len(self.data) if lf < 0 else lf + 1

    def read(self, kinds, w, per_record, want_eof=False):
        """One value per kind ("I", "F", "S" single precision, "A" text).

        Returns the values, or None at the end of the file when wanted."""
        def end():
            if want_eof:
                return None
            raise run_time_error(501, "READ", self.name)
        if not self.begin_record():
            return end()
        values, used = [], 0
        for kind in kinds:
            if used == per_record:
                self.skip_record()
                if not self.begin_record():
                    return end()
                used = 0
            start = self.pos
            chars = self.field(w, kind != "A")
            used += 1
            try:
                if kind == "A":
                    values.append(chars.ljust(w))
                else:
                    text = chars.replace(" ", "").replace("\t", "")
                    values.append(parse_integer(text) if kind == "I"
                                  else parse_real(text, single=(kind == "S")))
            except FieldError as e:
                raise run_time_error(e.code, "READ", self.name,
                                     field_place(self.data, start, self.pos))
        self.skip_record()
        return values

    def read_list(self, n):
        return self.read("F" * max(n, 0), 10, 8)


# ---------------------------------------------------------------------------
# Solutions


def math_error(kind):
    if kind == "invalid":
        return RunEnd("\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129)
    if kind == "divide":
        return RunEnd("\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n",
                      131)
    return RunEnd("\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n", 1)


def check_domain(IBC, DK, t, x, DX, VX):
    """The failures of the evaluation order, for one (x, t) pair."""
    if DX * t < 0:
        raise math_error("sqrt")
    if (DX * DK) * 4.0 + VX * VX < 0:
        raise math_error("sqrt")
    if DX == 0:
        raise math_error("invalid" if x == 0 else "divide")
    if DX * t == 0:  # S = 0: the first erfc argument has x as its numerator
        raise math_error("invalid" if x == 0 else "divide")


def first_type(DK, t, x, DX, VX):
    DK, t, x, DX, VX = map(mpf, (DK, t, x, DX, VX))
    S = 2 * mp.sqrt(DX * t)
    if DK == 0:
        return (mp.erfc((x - VX * t) / S) + mp.exp(VX * x / DX) * mp.erfc((x + VX * t) / S)) / 2
    U = mp.sqrt(VX**2 + 4 * DX * DK)
    return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
            + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)) / 2


def third_type(DK, t, x, DX, VX):
    DK, t, x, DX, VX = map(mpf, (DK, t, x, DX, VX))
    S = 2 * mp.sqrt(DX * t)
    if DK == 0:
        return (mp.erfc((x - VX * t) / S) / 2
                - (1 + VX * x / DX + VX**2 * t / DX) * mp.exp(VX * x / DX)
                * mp.erfc((x + VX * t) / S) / 2
                + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-(x - VX * t)**2 / (4 * DX * t)))
    U = mp.sqrt(VX**2 + 4 * DX * DK)
    # No flux enters through the boundary; nor does it, in effect, where the
    # weight U / VX would be too large for a double.
    if VX == 0 or abs(U / VX) >= mpf(2)**1024 - mpf(2)**970:
        return mpf(0)
    bracket = (2 * mp.exp(VX * x / DX - DK * t) * mp.erfc((x + VX * t) / S)
               + (U / VX - 1) * mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
               - (U / VX + 1) * mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S))
    return VX**2 / (4 * DX * DK) * bracket


def checked_concentration(exact):
    """The stored double, after making sure its F12.5 digits are settled."""
    scaled = exact * 10**5
    frac = scaled - mp.floor(scaled)
    assert abs(frac - mpf("0.5")) * mpf(10)**-5 > max(mpf(10)**-9, mpf(10)**-12 * abs(exact)), \
        "concentration %s lies too near a rounding tie" % mpmath.nstr(exact, 20)
    return float(exact)


# ---------------------------------------------------------------------------
# One run


class Console:
    def __init__(self):
        self.out, self.pending = "", False

    def show(self, record):
        control = record[0] if record else " "
        if control == "1":
            self.out += "\r\n\x0c\b \r"
        elif control == "+":
            self.out += "\r"
        elif self.pending:
            self.out += "\r\n\r\n" if control == "0" else "\r\n"
        elif control == "0":
            self.out += "\r\n"
        self.out += record[1:]
        self.pending = True

    def end_read(self):
        if self.pending:
            self.out += "\r\n"
        self.pending = False

    def close(self):
        if self.pending:
            self.out += "\r\n"


def simulate(case):
    con = Console()
    replies = case["stdin"].split("\n")
    if replies[-1] == "":
        replies.pop()  # the last line ended; nothing follows it
    args = list(case.get("args", []))
    files = dict(case["files"])  # name -> identity of the files in the run directory
    state = {"report": None}

    def console_line():
        con.end_read()
        if not replies:
            raise run_time_error(501, "READ", "CON")
        return replies.pop(0)

    def open_name(reply):
        name = reply.replace("\r", "")[:50].strip(" ")
        if name == "" and args:
            name = args.pop(0)[:79].strip(" ")
        while name == "":
            con.end_read()
            con.out += "File name missing or blank - please enter file name\r\nUNIT %d? " % unit[0]
            if not replies:
                raise run_time_error(501, "READ", "CON")
            name = replies.pop(0).replace("\r", "")[:80].strip(" ")
        return name

    def identity(name):
        return files.get(os.path.normpath(name))

    connected = []  # (name, identity)
    unit = [0]

    def open_unit(number, reply, old):
        unit[0] = number
        name = open_name(reply)
        stem = name[:name.rfind(".")] if "." in name else name
        if len(stem) in (3, 4) and stem.upper() in ("CON", "USER", "NUL"):
            return name, stem.upper()
        for other, ident in connected:
            if other.upper() == name.upper() or (ident is not None and ident == identity(name)):
                raise run_time_error(413, "OPEN", name)
        if identity(name) is None:
            if old:
                raise run_time_error(416, "OPEN", name)
            files[os.path.normpath(name)] = "new:" + name
        connected.append((name, identity(name)))
        return name, None

    report = []
    try:
        con.show("     TYPE IN INPUT FILE NAME")
        input_reply = console_line()
        con.show("     TYPE IN OUTPUT FILE NAME")
        report_reply = console_line()
        deck_name, _ = open_unit(15, input_reply, True)
        _, device = open_unit(16, report_reply, False)
        if device is None:
            state["report"] = report
        deck = Deck(case["deck"], deck_name)

        report += box_top()
        for n in range(60):
            got = deck.read("A", 60, 1, want_eof=True)
            if got is None:
                report += box_close()
                raise run_time_error(501, "READ", deck_name)
            if got[0][0] == "=":
                break
            report += title_pair(centred(got[0]))
        report += box_close()
        report += banner()
        r = {}
        r["IBC"], r["NX"], r["NT"], r["IPLOT"] = deck.read("IIII", 4, 20)
        report += boundary_lines(r["IBC"])
        report += count_lines(r["NX"], r["NT"])
        for label, count, limit in (("number of x-coordinates NX", r["NX"], 100),
                                    ("number of time values NT", r["NT"], 20)):
            if count > limit:
                raise RunEnd("\r\nrun-time error : READ(%s)\r\n- %s = %d exceeds the limit of %d\r\n"
                             % (deck_name, label, count, limit), 1)
        (r["CUNIT"], r["VUNIT"], r["DUNIT"], r["KUNIT"], r["XUNIT"],
         r["TUNIT"]) = deck.read("AAAAAA", 10, 8)
        r["C0"], r["VX"], r["DX"], r["DK"], r["XSCLP"] = deck.read("FFFFS", 10, 8)
        report += parameter_lines(r)
        r["X"] = deck.read_list(r["NX"])
        report += x_heading(r["XUNIT"]) + value_list(r["X"])
        r["T"] = deck.read_list(r["NT"])
        report += time_heading(r["TUNIT"]) + value_list(r["T"])

        conc = {}
        for i in range(1, r["NT"] + 1):
            for j in range(1, r["NX"] + 1):
                args5 = (r["DK"], r["T"][i - 1], r["X"][j - 1], r["DX"], r["VX"])
                crel = mpf(0)
                if r["IBC"] in (1, 3):
                    check_domain(r["IBC"], *args5)
                    crel = (first_type if r["IBC"] == 1 else third_type)(*args5)
                conc[(i, j)] = checked_concentration(crel * mpf(r["C0"]))
            if r["IPLOT"] >= 1:
                con.show(" *** PLOT ROUTINES FOR PC WILL BE AVAILABLE SOON ***")
        report += tables(r, conc)
        if con.pending:
            con.out += "\r\n"
        stop = "Stop - Program terminated.\r\n"
        if device == "CON":
            # The report unit is a terminal of its own on standard output; the
            # stop message waits in the console's buffer, which is closed last.
            assert r["IPLOT"] < 1 and not con.pending
            shown = Console()
            for line in report:
                shown.show(line)
            shown.close()
            con.out += shown.out
        con.out += stop
        con.close()
        stderr, status = "", 0
    except RunEnd as e:
        con.close()
        stderr, status = e.stderr, e.status
    report_bytes = None
    if state["report"] is not None:
        report_bytes = "".join(line + "\r\n" for line in report).encode("latin-1")
    return report_bytes, con.out.encode("latin-1"), stderr.encode("latin-1"), status


# ---------------------------------------------------------------------------
# Decks


def ints(*fields):
    return "".join("%4s" % f for f in fields)


def labels(*texts):
    return "".join(t.ljust(10)[:10] if len(t) <= 10 else t for t in texts)


def reals(*fields):
    return "".join("%10s" % f for f in fields)


def real_lines(values):
    """values: texts as typed; eight to a line, one (empty) line for none."""
    if not values:
        return [""]
    return [reals(*values[k:k + 8]) for k in range(0, len(values), 8)]


def num(v):
    """A short decimal text for a value that the deck should hold."""
    s = ("%.6f" % v).rstrip("0")
    return s + "0" if s.endswith(".") else s


STD_LABELS = labels("MG/L", "M/DAY", "M**2/DAY", "1/DAY", "METERS", "DAYS")


def deck(titles, control, label_line, params, xs, ts, end="\n", end_line="=", tail=True):
    lines = list(titles)
    if end_line is not None:
        lines.append(end_line)
    lines.append(control)
    lines.append(label_line)
    lines.append(params)
    # A list is typed into 10-column fields; a text or a tuple of texts stands as typed.
    for values in (xs, ts):
        lines += real_lines(values) if isinstance(values, list) else (
            [values] if isinstance(values, str) else list(values))
    text = end.join(lines) + (end if tail else "")
    return text.encode("latin-1")


def small_deck(IBC=1, NX=3, NT=2, IPLOT=0, titles=("SMALL TEST DECK",), **kw):
    xs = kw.pop("xs", ["0.0", "1.5", "4.25"][:max(NX, 0)])
    ts = kw.pop("ts", ["2.0", "6.5"][:max(NT, 0)])
    params = kw.pop("params", reals("10.0", "0.6", "1.1", "0.0", "1.0"))
    return deck(list(titles), ints(IBC, NX, NT, IPLOT), STD_LABELS, params, xs, ts, **kw)


def sixty_titles():
    return ["TITLE LINE %02d OF A FULL TITLE BLOCK" % n for n in range(1, 61)]


CASES = []


def case(name, deck_bytes, stdin="deck.dat\nreport.out\n", args=(), setup=()):
    CASES.append({"name": name, "deck": deck_bytes, "stdin": stdin, "args": list(args),
                  "setup": list(setup)})


# Complete runs over several blocks and pages.
case("first_type_pages", deck(
    ["FIRST-TYPE BOUNDARY, DECAY-FREE", "46 X-COORDINATES AND 10 TIMES: TWO PAGES, TWO BLOCKS"],
    ints(1, 46, 10, 0), STD_LABELS, reals("100.0", "1.0", "2.5", "0.0", "1.0"),
    ["0.0", "0.00145"] + [num(0.5 * j) for j in range(2, 46)],
    ["1.0", "2.0", "3.0", "5.0", "7.5", "10.0", "15.0", "20.0", "25.0", "30.0"]))
case("third_type_capacity", deck(
    ["THIRD-TYPE BOUNDARY WITH DECAY", "100 X-COORDINATES AND 20 TIMES FILL EVERY CAPACITY"],
    ints(3, 100, 20, 1), labels("PPM", "FT/DAY", "FT**2/DAY", "1/DAY", "FEET", "DAYS"),
    reals("25.0", "0.5", "1.2", "0.01", "0.1"),
    [num(0.4 * j) for j in range(100)], [num(2.5 * i) for i in range(1, 21)]))
case("first_type_nx45", deck(
    ["FIRST-TYPE WITH DECAY: 45 ROWS, 9 TIME COLUMNS"],
    ints(1, 45, 9, 0), STD_LABELS, reals("1.0", "0.8", "0.9", "0.05", "2.0"),
    [num(0.25 * j) for j in range(45)], [num(0.75 * i) for i in range(1, 10)]))
case("high_peclet", deck(
    ["THIRD-TYPE, PECLET NUMBER 10**4 AT THE FRONT"],
    ints(3, 7, 2, 0), STD_LABELS, reals("1.0", "100.0", "0.1", "0.0", "1.0"),
    ["0.0", "5.0", "9.5", "10.0", "10.5", "20.0", "1000.0"], ["0.1", "0.2"]))
case("nx0_plot", small_deck(NX=0, NT=3, IPLOT=2, ts=["1.0", "2.0", "3.0"],
                            xs="THIS LINE STANDS FOR THE EMPTY X LIST AND IS NOT EXAMINED"))
case("nt0", small_deck(IBC=3, NX=3, NT=0, IPLOT=1, ts="NEVER EXAMINED: NT IS 0"))
case("nt_minus8", small_deck(NX=3, NT=-8, IPLOT=1, ts=""))
case("ibc2_plot", small_deck(IBC=2, NX=4, NT=2, IPLOT=1, xs=["0.5", "1.0", "2.0", "3.0"]),
     stdin="deck.dat\r\nreport.out\r\n")
case("c0_zero_plot", small_deck(IPLOT=1, params=reals("0.0", "0.6", "1.1", "0.02", "1.0")))
case("third_vx0_decay", small_deck(IBC=3, params=reals("5.0", "0.0", "1.1", "0.02", "1.0")))
case("third_tiny_velocity", small_deck(IBC=3, params=reals("5.0", "1.0E-308", "1.1", "1.0", "1.0")))
case("third_tiny_decay", small_deck(
    IBC=3, NX=4, NT=2, xs=["0.0", "2.5", "5.0", "9.0"], ts=["10.0", "4.0"],
    params=reals("1.0", "1.5", "2.0", "1.0E-30", "1.0")))
case("report_replaced", small_deck(), setup=["fill report.out 5000"])
# Boundary codes that select no solution: no boundary line, every entry zero.
case("ibc0", small_deck(IBC=0))
case("ibc4_plot", small_deck(IBC=4, IPLOT=1))
case("ibc_minus1", small_deck(IBC=-1, NX=2, xs=["0.0", "3.0"]))

# Title block.
case("title_empty", small_deck(titles=()))
case("title_60_lines", small_deck(titles=sixty_titles(), end_line=None))
case("title_60_then_end", small_deck(titles=sixty_titles(), end_line="=END AFTER 60 LINES"))
case("title_edges", small_deck(titles=[
    "CENTRED TITLE",
    "",
    "A TITLE LINE OF SEVENTY-FIVE CHARACTERS WHOSE LAST FIFTEEN NEVER REACH THE REPORT"[:75],
    " = A BLANK THEN AN EQUALS SIGN IS NO END LINE",
    "X" * 59,
    "TEN CHARS.",
    "     LEADING FIVE BLANKS KEPT",
    "        ",
], end_line="=THE END LINE; WHATEVER FOLLOWS IS IGNORED"))

# Deck syntax: commas, radix integers, exponents, tabs, labels with leading
# blanks, CR LF line ends and a last line without a line feed.
case("deck_syntax", deck(
    ["DECK SYNTAX: COMMAS, RADIX INTEGERS, EXPONENT FORMS"],
    "1,8#11   3,-1  THESE COLUMNS ARE NOT READ",
    labels("  MG/L", "   FT/DAY", " FT**2/DAY", "1/DAY", "    FEET", "DAYS") + "IGNORED COLUMNS",
    "1.0E+2,0.75,1.5D0,\t2.5-2,0.5",
    ("0,2.5-1,0.5E0,1,1.5,2.0\t,  3 . 5,5", "      7.25 ONLY THE FIRST FIELD OF THIS LINE IS READ"),
    "1.0,2.25,4.0", end="\r\n", tail=False))

# Decks that end early, in each record kind.
case("eof_empty_deck", b"")
case("eof_in_title", "FIRST TITLE LINE\nSECOND TITLE LINE\nTHIRD, WITHOUT AN END LINE\n"
     .encode())
case("eof_before_control", b"ONLY A TITLE\n=\n")
case("eof_before_labels", ("ONLY A TITLE\n=\n" + ints(1, 3, 2, 0) + "\n").encode())
case("eof_before_params", ("ONLY A TITLE\n=\n" + ints(1, 3, 2, 0) + "\n" + STD_LABELS + "\n")
     .encode())
case("eof_in_x_list", small_deck(NX=10, xs=[num(j) for j in range(8)], ts=[])[:-1])
case("eof_in_time_list", small_deck(NT=9, ts=[num(i + 1) for i in range(8)])[:-1])

# Invalid characters in fields.
case("bad_integer_digit", small_deck(titles=["BAD CONTROL"]).replace(
    ints(1, 3, 2, 0).encode(), b"   1  1A   2   0"))
case("bad_integer_point", small_deck().replace(ints(1, 3, 2, 0).encode(), b"   1   3 1.5   0"))
case("bad_real", small_deck(params=reals("10.0", "0.6", "1.5X", "0.0", "1.0")))
case("bad_real_two_points", small_deck(xs=["0.0", "1.2.3", "4.0"]))
# Where the bad field stands: after commas, cut short by the line end, in the
# second record of a list, and a value too large for single precision.
case("bad_real_after_comma", small_deck(titles=("THREE", "TITLE", "LINES"),
                                        params="10.0,0.6,1.5X,0.0,1.0"))
case("bad_real_cut_by_line_end", small_deck(xs="       0.0       1.5   4.2X", end="\r\n"))
case("bad_real_second_x_record", small_deck(
    NX=10, xs=(reals(*[num(j) for j in range(8)]), reals("9.0", "1.0E", "2.0"))))
case("bad_xsclp_too_large", small_deck(params=reals("10.0", "0.6", "1.1", "0.0", "1.0E39")))

# Opening the run files.
case("missing_deck", None, stdin="nosuch.dat\nreport.out\n")
case("same_name", small_deck(), stdin="deck.dat\ndeck.dat\n")
case("same_name_other_case", small_deck(), stdin="deck.dat\nDECK.DAT\n")
case("same_file_dot_path", small_deck(), stdin="deck.dat\n./deck.dat\n")
case("same_file_symlink", small_deck(), stdin="deck.dat\nalias.dat\n",
     setup=["symlink alias.dat deck.dat"])
case("same_file_hard_link", small_deck(), stdin="deck.dat\nhard.dat\n",
     setup=["hardlink hard.dat deck.dat"])
case("names_from_arguments", small_deck(), stdin="\n\n", args=["deck.dat", "report.out"])
case("name_asked_again", small_deck(), stdin="\n  \n\n   \nreport.out\n", args=["deck.dat"])
case("no_console_input", small_deck(), stdin="")
case("question_at_end_of_input", small_deck(), stdin="\n\n")
case("long_reply_cut", small_deck(),
     stdin="  deck.dat" + " " * 40 + "BEYOND COLUMN 50\nreport.out\n")

case("report_on_console", small_deck(titles=["REPORT SHOWN ON THE SCREEN"]),
     stdin="deck.dat\ncon\n")
case("report_on_null_device", small_deck(), stdin="deck.dat\nNul.lst\n")

# Arithmetic failures at the first bad pair.
case("t0_divide", small_deck(NX=2, NT=3, IPLOT=1, xs=["1.0", "2.0"], ts=["2.0", "0.0", "3.0"]))
case("t0_x0_invalid", small_deck(IBC=3, NX=2, NT=1, xs=["0.0", "1.0"], ts=["0.0"]))
case("dx0_divide", small_deck(IBC=3, params=reals("10.0", "0.6", "0.0", "0.01", "1.0"),
                              xs=["2.0", "0.0", "1.0"]))
case("dx_t_negative", small_deck(params=reals("10.0", "0.6", "-1.1", "0.0", "1.0")))
case("u_radicand_negative", small_deck(params=reals("10.0", "0.5", "1.0", "-1.0", "1.0")))

# Decks beyond the fixed capacities.
case("nx_over_capacity", small_deck(NX=150))
case("nt_over_capacity", small_deck(NT=25))
case("nx_nt_over_capacity", small_deck(NX=150, NT=25))  # NX is read first and named
LONG_DECK_NAME = "deck_file_with_a_name_of_exactly_fifty_chars_1.dat"
assert len(LONG_DECK_NAME) == 50
case("nx_over_capacity_long_name", small_deck(NX=150),
     stdin=LONG_DECK_NAME + "\nreport.out\n", setup=["symlink %s deck.dat" % LONG_DECK_NAME])


# ---------------------------------------------------------------------------


def prepare(c):
    files = {}
    if c["deck"] is not None:
        files["deck.dat"] = "deck"
    for step in c["setup"]:
        kind, name, *rest = step.split()
        if kind in ("symlink", "hardlink"):
            files[name] = files[rest[0]]
        elif kind == "fill":
            files[name] = "old:" + name
    c["files"] = files


def main():
    for f in os.listdir(HERE):
        if f.endswith(EXTENSIONS):
            os.remove(os.path.join(HERE, f))
    for c in CASES:
        prepare(c)
        try:
            report, out, err, status = simulate(c)
        except AssertionError as e:
            raise SystemExit("case %s: %s" % (c["name"], e))
        base = os.path.join(HERE, c["name"])
        if c["deck"] is not None:
            open(base + ".dat", "wb").write(c["deck"])
        open(base + ".stdin", "wb").write(c["stdin"].encode("latin-1"))
        if c["args"]:
            open(base + ".args", "w").write("".join(a + "\n" for a in c["args"]))
        if c["setup"]:
            open(base + ".setup", "w").write("".join(s + "\n" for s in c["setup"]))
        if report is not None:
            open(base + ".report", "wb").write(report)
        open(base + ".stdout", "wb").write(out)
        open(base + ".stderr", "wb").write(err)
        open(base + ".status", "w").write("%d\n" % status)
    print("%d cases written" % len(CASES))


if __name__ == "__main__":
    main()
