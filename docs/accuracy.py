#!/usr/bin/env python3
"""Accuracy of exp_erfc_product and the two boundary solutions against mpmath.

    python3 docs/accuracy.py [--tool PATH] [--points N] [print]  print the tables
    python3 docs/accuracy.py [--tool PATH] [--points N] build    ... and rewrite the
                                                                 generated block of docs/numerics.md
    python3 docs/accuracy.py [--tool PATH] check                 fail (status 1) when that
                                                                 block differs from a new measurement

Draws its points from a fixed seed, evaluates all of them in one run of
solutions/evaluate_tool (brought up to date in ./build when --tool is not
given), evaluates the same closed forms with mpmath at the exact double
inputs, and writes markdown tables of the errors:

- the coefficient tables of exp_erfc_product: the largest relative error of
  each range's rational form (exact double coefficients, 40-digit arithmetic)
  against erf or erfc, found on a fine grid refined around every local
  maximum; this is the approximation error alone, without rounding;
- exp_erfc_product per range, sign of B and kind of exponent A;
- each solution per regime (decay-free, decay, tiny decay), position against
  the advective front and Peclet decade VX x / DX.

Errors are in units in the last place (ulps) of the reference value (for a
reference below the smallest normal double, of the smallest subnormal, so
there the figure is an absolute error), and as relative errors; where the
reference lies below 1e-300 the relative column counts the absolute error.
"""
import argparse
import math
import multiprocessing
import os
import random
import re
import statistics
import subprocess
import sys

import mpmath as mp

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = os.path.join(ROOT, "docs", "numerics.md")
BEGIN = "<!-- accuracy.py: generated block, begin -->"
END = "<!-- accuracy.py: generated block, end -->"
SEED = 20261221
TINY = 1e-300  # below this reference magnitude the relative column is absolute
WORKERS = 4

# --- the rational forms, with the coefficients exactly as exp_erfc_product holds them ---

P1 = [3209.3775891384694, 377.485237685302, 113.86415415105016, 3.1611237438705655,
      0.18577770618460315]
Q1 = [2844.236833439171, 1282.6165260773723, 244.02463793444417, 23.601290952344122, 1.0]
P2 = [1230.3393547979972, 2051.0783778260716, 1712.0476126340707, 881.952221241769,
      298.6351381974001, 66.11919063714163, 8.883149794388377, 0.5641884969886701,
      2.1531153547440383e-08]
Q2 = [1230.3393548037495, 3439.3676741437216, 4362.619090143247, 3290.7992357334597,
      1621.3895745666903, 537.1811018620099, 117.6939508913125, 15.744926110709835, 1.0]
P3 = [-0.0006587491615298378, -0.016083785148742275, -0.12578172611122926,
      -0.36034489994980445, -0.30532663496123236, -0.016315387137302097]
Q3 = [0.0023352049762686918, 0.06051834131244132, 0.5279051029514285, 1.8729528499234604,
      2.568520192289822, 1.0]
INV_SQRT_PI = 0.5641895835477563


def poly(coefficients, w):
    return mp.fsum(mp.mpf(c) * w**k for k, c in enumerate(coefficients))


def form_error_range1(X):
    w = X * X
    return X * poly(P1, w) / poly(Q1, w) / mp.erf(X) - 1


def form_error_range2(X):
    # exp(-X^2) cancels on both sides.
    return poly(P2, X) / poly(Q2, X) / (mp.erfc(X) * mp.exp(X * X)) - 1


def form_error_range3(X):
    w = 1 / (X * X)
    value = (mp.mpf(INV_SQRT_PI) + w * poly(P3, w) / poly(Q3, w)) / X
    return value / (mp.erfc(X) * mp.exp(X * X)) - 1


def largest_on(error, lo, hi, samples=600):
    """The largest |error| on [lo, hi]: a grid, then a golden-section search
    around every local maximum of the grid."""
    xs = [lo + (hi - lo) * k / samples for k in range(samples + 1)]
    es = [abs(error(x)) for x in xs]
    best = max(es)
    golden = (math.sqrt(5) - 1) / 2
    for k in range(len(xs)):
        left = es[k - 1] if k > 0 else -1
        right = es[k + 1] if k < samples else -1
        if es[k] < left or es[k] < right:
            continue
        a, b = xs[max(k - 1, 0)], xs[min(k + 1, samples)]
        c, d = b - golden * (b - a), a + golden * (b - a)
        fc, fd = abs(error(c)), abs(error(d))
        for _ in range(40):
            if fc > fd:
                b, d, fd = d, c, fc
                c = b - golden * (b - a)
                fc = abs(error(c))
            else:
                a, c, fc = c, d, fd
                d = a + golden * (b - a)
                fd = abs(error(d))
        best = max(best, fc, fd)
    return best


def coefficient_errors():
    with mp.workdps(40):
        tiny = mp.mpf("1e-12")
        r1 = largest_on(form_error_range1, tiny, mp.mpf(0.46875))
        r2 = largest_on(form_error_range2, mp.mpf(0.46875), mp.mpf(4))
        # Range 3 in w = 1/X^2 over (0, 1/16]: the form's error tends to that of
        # the constant 1/sqrt(pi) as X grows.
        r3 = largest_on(lambda w: form_error_range3(1 / mp.sqrt(w)), tiny, mp.mpf(1) / 16)
    return [
        ("1", "0 < X <= 0.46875", "erf(X) = X p1(X^2) / q1(X^2)", r1),
        ("2", "0.46875 < X <= 4", "erfc(X) = exp(-X^2) p2(X) / q2(X)", r2),
        ("3", "X > 4", "erfc(X) = exp(-X^2) / X (1/sqrt(pi) + p3(1/X^2) / (X^2 q3(1/X^2)))",
         r3),
    ]


# --- the closed forms in mpmath ---


def ref_product(A, B):
    return mp.exp(A) * mp.erfc(B)


def ref_first(DK, t, x, DX, VX):
    S = 2 * mp.sqrt(DX * t)
    if DK == 0:
        return (mp.erfc((x - VX * t) / S)
                + mp.exp(VX * x / DX) * mp.erfc((x + VX * t) / S)) / 2
    U = mp.sqrt(VX**2 + 4 * DX * DK)
    return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
            + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)) / 2


def ref_third(DK, t, x, DX, VX):
    S = 2 * mp.sqrt(DX * t)
    if DK == 0:
        return (mp.erfc((x - VX * t) / S) / 2
                - (1 + VX * x / DX + VX**2 * t / DX) / 2 * mp.exp(VX * x / DX)
                * mp.erfc((x + VX * t) / S)
                + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-(x - VX * t)**2 / (4 * DX * t)))
    K = 4 * DX * DK
    U = mp.sqrt(VX**2 + K)
    bracket = (2 * mp.exp(VX * x / DX - DK * t) * mp.erfc((x + VX * t) / S)
               + (U / VX - 1) * mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
               - (U / VX + 1) * mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S))
    return VX**2 / K * bracket


def reference(job):
    """The closed form at the exact double inputs. The precision covers the
    digits the form loses to cancellation; the value is accepted once a
    second evaluation, 20 digits finer, agrees with it to 25 digits."""
    kind, args = job
    function = {"e": ref_product, "1": ref_first, "3": ref_third}[kind]
    digits = 40
    if kind == "3" and args[0] != 0:
        DK, t, x, DX, VX = args
        digits += max(0, int(math.log10(VX * VX / (4 * DX * DK))) + 1)
    while True:
        with mp.workdps(digits):
            coarse = function(*[mp.mpf(a) for a in args])
        with mp.workdps(digits + 20):
            fine = function(*[mp.mpf(a) for a in args])
            if fine == 0 or abs(coarse - fine) <= abs(fine) * mp.mpf(10)**-25:
                return fine
        digits += 40


# --- the points ---


def log_uniform(rng, lo, hi):
    return 10.0 ** rng.uniform(math.log10(lo), math.log10(hi))


def either_sign(rng, lo, hi):
    return rng.choice((-1.0, 1.0)) * rng.uniform(lo, hi)


def scaled(lo, hi):
    """B drawn over (lo, hi] (log-uniform over a wide span) with A between
    B^2 - 600 and B^2, as the solutions pass them ahead of the front: exp(A)
    alone may lie far beyond the double range."""
    def draw(rng):
        B = log_uniform(rng, lo, hi) if hi > 10 * lo else rng.uniform(lo, hi)
        return (B * B - rng.uniform(0, 600), B)
    return draw


# (range, B, A, draw(rng) -> (A, B)); the bounds 0.46875 and 4 belong to the
# lower range, and uniform() meets them with probability zero.
PRODUCT_ROWS = [
    ("1", "0 < B <= 0.46875", "0", lambda r: (0.0, r.uniform(0, 0.46875))),
    ("1", "-0.46875 <= B < 0", "0", lambda r: (0.0, -r.uniform(0, 0.46875))),
    ("1", "\\|B\\| <= 0.46875", "-600 ... 600",
     lambda r: (r.uniform(-600, 600), either_sign(r, 0, 0.46875))),
    ("2", "0.46875 < B <= 4", "0", lambda r: (0.0, r.uniform(0.46875, 4.0))),
    ("2, reflected", "-4 <= B < -0.46875", "0", lambda r: (0.0, -r.uniform(0.46875, 4.0))),
    ("2", "0.46875 < B <= 4", "B^2 - 600 ... B^2", scaled(0.46875, 4.0)),
    ("2, reflected", "-4 <= B < -0.46875", "-600 ... 0",
     lambda r: (r.uniform(-600, 0), -r.uniform(0.46875, 4.0))),
    ("3", "4 < B <= 26", "0", lambda r: (0.0, r.uniform(4.0, 26.0))),
    ("3, reflected", "-26 <= B < -4", "0", lambda r: (0.0, -r.uniform(4.0, 26.0))),
    ("3", "4 < B <= 100", "B^2 - 600 ... B^2", scaled(4.0, 100.0)),
    ("3", "100 < B <= 1000", "B^2 - 600 ... B^2", scaled(100.0, 1000.0)),
]


DECADES = [(10.0**k, 10.0**(k + 1)) for k in range(-3, 4)]
POSITIONS = [("behind", -6.0, -1.0), ("at", -1.0, 1.0), ("ahead", 1.0, 6.0)]
REGIMES = [("decay-free", None), ("decay", (1e-4, 1.0)), ("tiny decay", (1e-30, 1e-4))]


def draw_solution(rng, decade, position, regime):
    """One point of a cell. z = (x - VX t) / (2 sqrt(DX t)) places it against
    the advective front; the decay rate is drawn as r = 4 DX DK / VX^2."""
    DX = log_uniform(rng, 1e-2, 1e2)
    VX = log_uniform(rng, 1e-2, 1e2)
    Pe = log_uniform(rng, *decade)
    x = Pe * DX / VX
    z = rng.uniform(position[1], position[2])
    s = (-z * math.sqrt(DX) + math.sqrt(z * z * DX + VX * x)) / VX
    t = s * s
    DK = 0.0
    if regime[1] is not None:
        lo, hi = regime[1]
        # Keep the steady-state attenuation (U - VX) x / (2 DX) below 300,
        # so that the concentrations stay far above the double range's end.
        hi = min(hi, (1 + 600 / Pe)**2 - 1)
        r = log_uniform(rng, lo, max(hi, lo * 1.0001))
        DK = r * VX * VX / (4 * DX)
    return (DK, t, x, DX, VX)


def points(per_cell):
    rng = random.Random(SEED)
    jobs = []  # (kind, args, row key)
    for index in range(len(PRODUCT_ROWS)):
        for _ in range(per_cell * 10):
            jobs.append(("e", PRODUCT_ROWS[index][3](rng), ("e", index)))
    for kind in ("1", "3"):
        for regime in REGIMES:
            for position in POSITIONS:
                for d, decade in enumerate(DECADES):
                    for _ in range(per_cell):
                        args = draw_solution(rng, decade, position, regime)
                        jobs.append((kind, args, (kind, regime[0], position[0], d)))
    return jobs


# --- running the tool and measuring ---


def find_tool(path):
    """The given tool, or build/evaluate_tool brought up to date (configured
    first where ./build is not yet a build directory)."""
    if path:
        return path
    build = os.path.join(ROOT, "build")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j4", "--target", "evaluate_tool"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "evaluate_tool")


def run_tool(tool, jobs):
    text = "".join("%s %s\n" % (kind, " ".join(float.hex(float(a)) for a in args))
                   for kind, args, _ in jobs)
    done = subprocess.run([tool], input=text, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("evaluate_tool ended with status %d:%s" % (done.returncode, done.stderr))
    values = [float.fromhex(v) for v in done.stdout.split()]
    if len(values) != len(jobs):
        sys.exit("evaluate_tool gave %d values for %d points" % (len(values), len(jobs)))
    return values


def ulp_of(value):
    magnitude = abs(value)
    if magnitude < sys.float_info.min:
        return mp.mpf(2)**-1074
    return mp.mpf(2)**(mp.floor(mp.log(magnitude, 2)) - 52)


def measure(value, ref):
    """(error in ulps, relative error or for a tiny reference the absolute
    one, whether the reference is tiny)."""
    error = abs(mp.mpf(value) - ref)
    ulps = float(error / ulp_of(ref))
    relative = float(error / abs(ref)) if abs(ref) >= TINY else float(error)
    return ulps, relative, abs(ref) < TINY


class Cell:
    def __init__(self):
        self.ulps = []
        self.relative = []
        self.absolute = []
        self.tiny = 0
        self.worst = None

    def add(self, measured, kind, args, value, ref):
        if self.worst is None or measured[0] > self.worst[0]:
            self.worst = (measured[0], kind, args, value, ref)
        self.ulps.append(measured[0])
        self.relative.append(measured[1])
        self.absolute.append(float(abs(mp.mpf(value) - ref)))
        self.tiny += measured[2]


def format_ulps(v):
    if v == 0:
        return "0"
    if v < 10:
        return "%.1f" % v
    if v < 1e4:
        return "%.0f" % v
    return "%.1e" % v


def format_relative(v):
    return "0" if v == 0 else "%.1e" % v


def digits(v):
    """Correct significant digits a relative error leaves, at most 16."""
    return 16 if v <= 1e-16 else max(0, int(math.floor(-math.log10(v))))


def show_worst(cells):
    """The point of largest error in ulps of every row or cell, on standard
    error, as an input line of evaluate_tool with the two values."""
    for key, cell in sorted(cells.items(), key=lambda item: -item[1].worst[0]):
        ulps, kind, args, value, ref = cell.worst
        sys.stderr.write("%-40s %10s ulps: %s %s   got %r, reference %s\n" % (
            " ".join(str(k) for k in key), format_ulps(ulps), kind,
            " ".join(repr(float(a)) for a in args), value, mp.nstr(ref, 17)))


def tables(per_cell, tool, worst=False):
    jobs = points(per_cell)
    values = run_tool(tool, jobs)
    with multiprocessing.Pool(WORKERS) as pool:
        refs = pool.map(reference, [(kind, args) for kind, args, _ in jobs], chunksize=64)
    cells = {}
    for (kind, args, key), value, ref in zip(jobs, values, refs):
        cells.setdefault(key, Cell()).add(measure(value, ref), kind, args, value, ref)
    if worst:
        show_worst(cells)
    out = []
    out.append("Coefficient tables of `exp_erfc_product` (X = |B|): the largest relative error "
               "of each range's rational form, with the coefficients as stored and 40-digit "
               "arithmetic, against mpmath.")
    out.append("")
    out.append("| Range | X | Form | Largest relative error |")
    out.append("|---|---|---|---|")
    for name, span, form, error in coefficient_errors():
        out.append("| %s | %s | %s | %s |" % (name, span, form, mp.nstr(error, 2)))
    out.append("")
    out.append("`exp_erfc_product`, %d points a row:" % (per_cell * 10))
    out.append("")
    out.append("| Range | B | A | Largest error (ulps) | Median (ulps) | "
               "Largest relative error |")
    out.append("|---|---|---|---|---|---|")
    for index, row in enumerate(PRODUCT_ROWS):
        cell = cells[("e", index)]
        out.append("| %s | %s | %s | %s | %s | %s%s |" % (
            row[0], row[1], row[2], format_ulps(max(cell.ulps)),
            format_ulps(statistics.median(cell.ulps)), format_relative(max(cell.relative)),
            " (absolute for %d tiny values)" % cell.tiny if cell.tiny else ""))
    heads = " | ".join("1e%d–1e%d" % (k, k + 1) for k in range(-3, 4))
    for kind, title in (("1", "First-type"), ("3", "Third-type")):
        out.append("")
        out.append("%s solution, %d points a cell; each cell gives the largest / median error "
                   "in ulps, by Peclet number VX x / DX:" % (title, per_cell))
        out.append("")
        out.append("| Regime | Front | %s | Largest relative error | Digits | "
                   "Largest absolute error |" % heads)
        out.append("|---|---|" + "---|" * len(DECADES) + "---|---|---|")
        for regime, _ in REGIMES:
            for position, _, _ in POSITIONS:
                row = [cells[(kind, regime, position, d)] for d in range(len(DECADES))]
                largest = max(max(c.relative) for c in row)
                tiny = sum(c.tiny for c in row)
                absolute = max(max(c.absolute) for c in row)
                out.append("| %s | %s | %s | %s%s | %d | %s |" % (
                    regime, position,
                    " | ".join("%s / %s" % (format_ulps(max(c.ulps)),
                                            format_ulps(statistics.median(c.ulps)))
                               for c in row),
                    format_relative(largest),
                    " (absolute for %d tiny values)" % tiny if tiny else "", digits(largest),
                    format_relative(absolute)))
    out.append("")
    out.append("Generated by `python3 docs/accuracy.py build` (seed %d, %d points, mpmath %s)."
               % (SEED, len(jobs), mp.__version__))
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("action", nargs="?", choices=["print", "build", "check"], default="print")
    parser.add_argument("--tool", help="the evaluate_tool executable (default: build/evaluate_tool)")
    parser.add_argument("--points", type=int, default=200,
                        help="points a solution cell (ten times as many a product row)")
    parser.add_argument("--worst", action="store_true",
                        help="also list the point of largest error of every row and cell")
    options = parser.parse_args()
    text = tables(options.points, find_tool(options.tool), options.worst)
    with open(DOC, encoding="utf-8") as f:
        doc = f.read()
    pattern = re.compile(re.escape(BEGIN) + "\n(.*?)" + re.escape(END), re.S)
    block = pattern.search(doc)
    if not block:
        sys.exit("%s has no generated block between %s and %s" % (DOC, BEGIN, END))
    if options.action == "check":
        if block.group(1) != text:
            sys.exit("docs/numerics.md: the accuracy tables differ from a new measurement; "
                     "run python3 docs/accuracy.py build")
        return
    sys.stdout.write(text)
    if options.action == "build":
        doc = doc[:block.start()] + BEGIN + "\n" + text + END + doc[block.end():]
        with open(DOC, "w", encoding="utf-8") as f:
            f.write(doc)


if __name__ == "__main__":
    main()
