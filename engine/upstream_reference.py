#!/usr/bin/env python3
"""Writes upstream_reference.txt: seeded points with the flow toward the
boundary (V < 0) or no flow (V = 0), with C/C0 and its relative condition
number kappa, from mpmath.

The rows have the layout of engine_reference.txt (boundary, x, t, V, D, R,
mu, T0, C/C0, kappa) and are computed by the same routine (closed forms at
two working precisions of 40 or more digits, raised up to 360 until they
agree to 1e-24; kappa by central differences), imported from
engine_reference.py. The closed forms are those of the flow away from the
boundary, which hold for either sign of V; `check` confirms that
independently for V <= 0 by inverting the Laplace transforms of the two
boundary problems numerically (Talbot's contour) at some of the points:

  first type:  C(x, s) = exp((VX - W) x / (2 DX)) / s,
  third type:  C(x, s) = 2 VX / (VX + W) exp((VX - W) x / (2 DX)) / s,
  W = sqrt(VX^2 + 4 DX (s + DK)),

from VX C - DX dC/dx = VX C0 at x = 0 and C bounded as x -> infinity.

The points: Peclet number |V| x / D from 1e-3 to 1e7 and D t / x^2 from
1e-6 to 1e6 (most log-uniform, some near t = R x / |V|), V = 0 on about one
in seven, R from 1 to 100, no decay, decay and growth (VX^2 + 4 DX DK >= 0,
so only with V < 0) in thirds, a pulse on half of them with T0 / t from
1e-9 to 1, both boundaries. Points whose C/C0 is beyond 1e300 are left out.

Run: python3 engine/upstream_reference.py [N] [PROCESSES] > engine/upstream_reference.txt
     python3 engine/upstream_reference.py check [COUNT]   (the Laplace cross-check)
"""
import math
import multiprocessing
import os
import random
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engine_reference  # noqa: E402  (the closed forms and the reference routine)

SEED = 20270103


def log_uniform(rng, low, high):
    return 10 ** rng.uniform(math.log10(low), math.log10(high))


def points(n):
    rng = random.Random(SEED)
    rows = []
    while len(rows) < n:
        boundary = 1 if rng.random() < 0.5 else 3
        x = log_uniform(rng, 1e-2, 1e3)
        D = log_uniform(rng, 1e-3, 1e2)
        R = log_uniform(rng, 1.0, 100.0)
        still = rng.random() < 1 / 7
        peclet = 0.0 if still else log_uniform(rng, 1e-3, 1e7)
        V = -peclet * D / x
        if still or rng.random() < 0.7:
            spread = log_uniform(rng, 1e-6, 1e6)  # D t / x^2
            t = spread * x * x / D
        else:
            # Around the time the flow takes to carry a particle over x.
            t = R * x / -V * math.exp(rng.gauss(0.0, 2.0))
            spread = D * t / (x * x)
            if not 1e-6 <= spread <= 1e6:
                continue
        kind = rng.randrange(3)
        VX, DX = V / R, D / R
        mu = 0.0
        if kind == 1 or (kind == 2 and still):
            mu = R * log_uniform(rng, 1e-8, 1e2) / t  # DK t from 1e-8 to 100
        elif kind == 2:
            # Growth: DK = -f VX^2 / (4 DX), f < 1, and |DK| t at most 300.
            f = log_uniform(rng, 1e-8, 0.999)
            DK = -f * VX * VX / (4 * DX)
            DK = max(DK, -300.0 / t)
            mu = R * DK
        T0 = 0.0
        if rng.random() < 0.5:
            T0 = t * log_uniform(rng, 1e-9, 1.0)
        # Six digits keep the table compact; the point is the double nearest.
        values = [float(f"{v:.6g}") for v in (x, t, V, D, R, mu, T0)]
        if any(not math.isfinite(v) for v in values):
            continue
        # Rounding may leave growth just past VX^2 + 4 DX DK = 0.
        vx, dx, dk = (mp.mpf(values[2]) / mp.mpf(values[4]), mp.mpf(values[3]) / mp.mpf(values[4]),
                      mp.mpf(values[5]) / mp.mpf(values[4]))
        if vx * vx + 4 * dx * dk < 0:
            continue
        rows.append((boundary, values))
    return rows


def by_laplace(boundary, values):
    x, t, V, D, R, mu, T0 = (mp.mpf(v) for v in values)
    VX, DX, DK = V / R, D / R, mu / R

    def transform(s):
        W = mp.sqrt(VX * VX + 4 * DX * (s + DK))
        c = mp.exp((VX - W) * x / (2 * DX)) / s
        return c if boundary == 1 else 2 * VX / (VX + W) * c

    return mp.invertlaplace(transform, t, method="talbot")


def check(count):
    """Closed form against the inverted transform at continuous points of
    moderate size (the contour needs no extreme exponents there)."""
    worst = mp.mpf(0)
    done = 0
    with mp.workdps(40):
        for boundary, values in points(20 * count):
            x, t, V, D, R, mu, T0 = values
            if T0 > 0 or abs(V) * x / D > 30 or D * t / (x * x) < 1e-2 or abs(mu) * t / R > 30:
                continue
            closed = engine_reference.model(boundary, [mp.mpf(v) for v in values])
            if abs(closed) < 1e-12:
                continue
            inverted = by_laplace(boundary, values)
            error = abs(inverted - closed) / abs(closed)
            worst = max(worst, error)
            print(boundary, values, mp.nstr(closed, 20), mp.nstr(error, 3), file=sys.stderr)
            done += 1
            if done == count:
                break
    print(f"{done} points, largest relative difference {mp.nstr(worst, 3)}", file=sys.stderr)
    return worst < 1e-20


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "check":
        sys.exit(0 if check(int(sys.argv[2]) if len(sys.argv) > 2 else 40) else 1)
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 4000
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    print("# boundary x t V D R mu T0 C/C0 kappa  (upstream_reference.py)")
    with multiprocessing.Pool(processes) as pool:
        for result in pool.imap(engine_reference.reference, points(n), chunksize=16):
            if result is None:
                continue
            boundary, values, c, kappa = result
            if abs(c) > 1e300:
                continue
            print(boundary, " ".join(repr(v) for v in values), mp.nstr(c, 17),
                  mp.nstr(kappa, 3))


if __name__ == "__main__":
    main()
