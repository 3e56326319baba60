#!/usr/bin/env python3
"""Write GLQ.PTS, the Gauss-Legendre roots and weights read by GLQPTS.

    python3 quadrature/make_glq_pts.py           rewrite quadrature/GLQ.PTS
    python3 quadrature/make_glq_pts.py --check   exit 1 unless the committed
                                                  file is exactly what this
                                                  script writes

Each root is found by Newton iteration on the three-term Legendre recurrence
at 50 significant digits, then rounded once to 16 significant digits.
"""

import os
import sys

import mpmath
from mpmath import mp, mpf

ORDERS = (4, 20, 60, 104, 256)
FIELD = 20
FIELDS_PER_RECORD = 4

HEADING = (
    "GLQ.PTS - Gauss-Legendre quadrature on [-1,1]: roots and weights",
    "Tables for N = 4, 20, 60, 104 and 256, in that order, from record 8 on.",
    "Each table: ceil(N/8) records of the N/2 positive roots, largest first,",
    "then ceil(N/8) records of their weights in the same order.",
    "Four values a record, in columns 1-20, 21-40, 41-60, 61-80 (D20.0);",
    "unused fields are blank. The negative roots mirror the positive ones.",
    "Newton on the Legendre recurrence, 50 digits (make_glq_pts.py), 16 shown.",
)


def legendre_pair(n, x):
    """P_n(x) and P_{n-1}(x) by the upward recurrence."""
    p_prev, p = mpf(1), x
    for k in range(1, n):
        p_prev, p = p, ((2 * k + 1) * x * p - k * p_prev) / (k + 1)
    return p, p_prev


def positive_rule(n):
    """The n/2 positive roots, largest first, with their weights."""
    roots, weights = [], []
    for m in range(1, n // 2 + 1):
        x = mpmath.cos(mp.pi * (m - mpf(1) / 4) / (n + mpf(1) / 2))
        for _ in range(100):
            p, p_prev = legendre_pair(n, x)
            dp = n * (x * p - p_prev) / (x * x - 1)
            step = p / dp
            x -= step
            if abs(step) < mpf(10) ** (-(mp.dps - 5)):
                break
        else:
            raise RuntimeError(f"Newton did not settle for N={n}, m={m}")
        # Bruns: the m-th root lies strictly inside this angular bracket, so a
        # start that slid to a neighbouring root cannot go unnoticed.
        theta = mpmath.acos(x)
        lo = (m - mpf(1) / 2) * mp.pi / (n + mpf(1) / 2)
        hi = m * mp.pi / (n + mpf(1) / 2)
        if not lo < theta < hi:
            raise RuntimeError(f"root {m} of N={n} outside its bracket")
        p, p_prev = legendre_pair(n, x)
        dp = n * (x * p - p_prev) / (x * x - 1)
        roots.append(x)
        weights.append(2 / ((1 - x * x) * dp * dp))
    if abs(2 * mpmath.fsum(weights) - 2) > mpf(10) ** (-40):
        raise RuntimeError(f"weights of N={n} do not sum to 2")
    return roots, weights


def field(value):
    """`value` (0 < value < 1) as .dddddddddddddddd D exp, right-justified."""
    exponent = int(mpmath.floor(mpmath.log10(value))) + 1
    scaled = value * mpf(10) ** (16 - exponent)
    # log10 may land on the wrong side of a power of ten; put it right.
    if scaled < mpf(10) ** 15:
        exponent -= 1
        scaled *= 10
    elif scaled >= mpf(10) ** 16:
        exponent += 1
        scaled /= 10
    frac = scaled - mpmath.floor(scaled)
    if abs(frac - mpf(1) / 2) < mpf(10) ** -20:
        raise RuntimeError("value too close to a rounding tie")
    digits = int(mpmath.floor(scaled + mpf(1) / 2))
    if digits == 10 ** 16:
        digits //= 10
        exponent += 1
    text = f".{digits:016d}D{exponent}"
    if len(text) > FIELD:
        raise RuntimeError(f"{text} does not fit a field")
    return text.rjust(FIELD)


def records_of(values):
    out = []
    for start in range(0, len(values), FIELDS_PER_RECORD):
        chunk = [field(v) for v in values[start:start + FIELDS_PER_RECORD]]
        chunk += [" " * FIELD] * (FIELDS_PER_RECORD - len(chunk))
        out.append("".join(chunk))
    return out


def file_bytes():
    mp.dps = 50
    lines = list(HEADING)
    for n in ORDERS:
        roots, weights = positive_rule(n)
        lines += records_of(roots)
        lines += records_of(weights)
    for line in HEADING:
        if len(line) > 80:
            raise RuntimeError(f"heading line too long: {line}")
    if len(lines) != 121:
        raise RuntimeError(f"{len(lines)} records instead of 121")
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "GLQ.PTS")
    data = file_bytes()
    if sys.argv[1:] == ["--check"]:
        with open(path, "rb") as f:
            same = f.read() == data
        print(f"{path}: {'matches' if same else 'DIFFERS from'} the generator")
        return 0 if same else 1
    if sys.argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
