#!/usr/bin/env python3
"""Writes engine_reference.txt: seeded points of the boundary solutions with
C/C0 and its relative condition number kappa, from mpmath.

Each row: boundary (1 or 3), x, t, V, D, R, mu, T0 (0: continuous), C/C0,
kappa. The inputs are doubles (printed exactly); C/C0 is the closed form
evaluated at two working precisions of 40 or more digits, raised up to 360
digits until the two agree to 1e-24 relative (printed to 17 digits); a
point whose C/C0 is below 1e-305 at that precision gets kappa 0, since only
an absolute error is asked of it there, and a point that does not settle is
left out (the closed forms cancel at small decay, low
flow and short pulses); kappa is max |p dC/dp / C| over p in
{x, t, V, D, R, mu, T0} by central differences (relative step 1e-12) at that
precision plus 20 digits.

The points: Peclet number V x / D from 1e-3 to 1e7 and D t / x^2 from 1e-6
to 1e6 (half of them log-uniform, half near the front V t / R ~ x), R from 1
to 100, no decay, decay and growth (VX^2 + 4 DX DK >= 0) in thirds, a
pulse on half of them with T0 / t from 1e-9 to 1, both boundaries; V > 0.
Points whose C/C0 is beyond 1e300 (strong growth) are left out.

Run: python3 engine/engine_reference.py [N] [PROCESSES] > engine/engine_reference.txt
"""
import math
import multiprocessing
import random
import sys

import mpmath as mp

SEED = 20270102


def continuous(boundary, x, t, VX, DX, DK):
    if t <= 0:
        return mp.mpf(1) if (x == 0 and boundary == 1) else mp.mpf(0)
    S = 2 * mp.sqrt(DX * t)
    U = mp.sqrt(VX * VX + 4 * DX * DK)
    if boundary == 1:
        return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
                + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)) / 2
    if DK == 0:
        return (mp.erfc((x - VX * t) / S) / 2
                + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-(x - VX * t) ** 2 / (4 * DX * t))
                - (1 + VX * x / DX + VX * VX * t / DX) / 2 * mp.exp(VX * x / DX)
                * mp.erfc((x + VX * t) / S))
    return (VX / (VX + U) * mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
            + VX / (VX - U) * mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)
            + VX * VX / (2 * DX * DK) * mp.exp(VX * x / DX - DK * t) * mp.erfc((x + VX * t) / S))


def model(boundary, p):
    x, t, V, D, R, mu, T0 = p
    VX, DX, DK = V / R, D / R, mu / R
    c = continuous(boundary, x, t, VX, DX, DK)
    if T0 > 0 and t > T0:
        c -= continuous(boundary, x, t - T0, VX, DX, DK)
    return c


def reference(row):
    boundary, values = row
    p = [mp.mpf(v) for v in values]
    for dps in (40, 80, 160, 340):
        with mp.workdps(dps):
            c1 = model(boundary, p)
        with mp.workdps(dps + 20):
            c2 = model(boundary, p)
        # A pulse's difference can cancel entirely at a low precision: only
        # t <= 0 makes C/C0 exactly 0, and no point has it.
        if c2 != 0 and abs(c1 - c2) <= mp.mpf(10) ** -24 * abs(c2):
            break
        # Below the double range only the magnitude matters (an absolute
        # error of 1e-300 is allowed there).
        if dps == 340 and abs(c2) < 1e-305 and abs(c1 - c2) < 1e-310:
            return boundary, values, c2, mp.mpf(0)
    else:
        return None
    kappa = mp.mpf(0)
    if c2 != 0:
        with mp.workdps(dps + 30):
            h = mp.mpf(10) ** -12
            for i in range(7):
                if p[i] == 0:
                    continue
                up, down = list(p), list(p)
                up[i] = p[i] * (1 + h)
                down[i] = p[i] * (1 - h)
                d = (model(boundary, up) - model(boundary, down)) / (2 * h)
                kappa = max(kappa, abs(d / c2))
    return boundary, values, c2, kappa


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
        peclet = log_uniform(rng, 1e-3, 1e7)
        V = peclet * D / x
        if rng.random() < 0.5:
            spread = log_uniform(rng, 1e-6, 1e6)  # D t / x^2
            t = spread * x * x / D
        else:
            # Near the front: V t / R = x times a factor whose spread shrinks
            # with the front's width.
            width = 1 / math.sqrt(max(peclet, 1e-3))
            t = R * x / V * math.exp(rng.gauss(0.0, 3 * min(width, 3.0)))
            spread = D * t / (x * x)
            if not 1e-6 <= spread <= 1e6:
                continue
        kind = rng.randrange(3)
        VX, DX = V / R, D / R
        mu = 0.0
        if kind == 1:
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
        rows.append((boundary, values))
    return rows


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    print("# boundary x t V D R mu T0 C/C0 kappa  (engine_reference.py)")
    with multiprocessing.Pool(processes) as pool:
        for result in pool.imap(reference, points(n), chunksize=64):
            if result is None:
                continue
            boundary, values, c, kappa = result
            if abs(c) > 1e300:
                continue
            print(boundary, " ".join(repr(v) for v in values), mp.nstr(c, 17),
                  mp.nstr(kappa, 3))


if __name__ == "__main__":
    main()
