#!/usr/bin/env python3
"""Writes flux_reference.txt: seeded points of the first-type inlet's
flux-averaged concentration C_f = C - (D/V) dC/dx, from mpmath.

C is the first-type closed form (Ogata-Banks with decay and retardation),
F = (exp(A_) erfc(B_) + exp(A+) erfc(B+)) / 2, a pulse F(t) - F(t - T0);
dC/dx is taken by mpmath's numerical differentiation of that C (not from
the derivative in closed form that flux.cc evaluates), at 50 digits and
again at 70, a point kept where the two agree to 1e-25 relative.

Each row: x, t, V, D, R, mu, T0 (0: continuous), C_f (17 digits), kappa,
scale. kappa is max |p dC_f/dp / C_f| over p in {x, t, V, D, R, mu, T0}
(central differences, relative step 1e-15 at 50 digits); scale is
|C_f(t)| + |C_f(t - T0)| of a pulse's two continuous parts (|C_f| for a
continuous one), the size against which a pulse's difference is taken.

The points: x from 0.1 to 100, V from 0.01 to 10, the Peclet number V x / D
from 0.1 to about 3000, R 1 or up to about 30, no decay, decay or growth
(VX^2 + 4 DX DK >= 0) in thirds, times near the front and beyond; a pulse
on half of them, half of those the tail long after a short pulse. Points
whose C_f is beyond 1e300 (strong growth) are left out.

Run: python3 engine/flux_reference.py [N] > engine/flux_reference.txt
"""
import random
import sys

import mpmath as mp


def resident(x, t, V, D, R, mu):
    if t <= 0:
        return mp.mpf(0)
    VX, DX, DK = V / R, D / R, mu / R
    U = mp.sqrt(VX * VX + 4 * DX * DK)
    S = 2 * mp.sqrt(DX * t)
    return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
            + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)) / 2


def flux_continuous(x, t, V, D, R, mu):
    if t <= 0:
        return mp.mpf(0)
    slope = mp.diff(lambda s: resident(s, t, V, D, R, mu), x)
    return resident(x, t, V, D, R, mu) - (D / V) * slope


def flux(p):
    x, t, V, D, R, mu, T0 = p
    now = flux_continuous(x, t, V, D, R, mu)
    before = flux_continuous(x, t - T0, V, D, R, mu) if T0 > 0 and t > T0 else mp.mpf(0)
    return now - before, abs(now) + abs(before)


def at(p, dps):
    with mp.workdps(dps):
        return flux([mp.mpf(v) for v in p])


def kappa(p, c):
    worst = mp.mpf(0)
    with mp.workdps(50):
        base = [mp.mpf(v) for v in p]
        for i, v in enumerate(base):
            if v == 0:
                continue
            h = v * mp.mpf('1e-15')
            up = list(base); up[i] = v + h
            down = list(base); down[i] = v - h
            d = (flux(up)[0] - flux(down)[0]) / (2 * h)
            worst = max(worst, abs(v * d / c))
    return worst


def point(rng):
    x = 10 ** rng.uniform(-1, 2)
    V = 10 ** rng.uniform(-2, 1)
    peclet = 10 ** rng.uniform(-1, 3.5)
    D = V * x / peclet
    R = 1.0 if rng.random() < 0.4 else 10 ** rng.uniform(0, 1.5)
    kind = rng.randrange(3)
    mu = 0.0
    if kind == 1:
        mu = 10 ** rng.uniform(-4, 0) * V * V / D
    elif kind == 2:  # growth with VX^2 + 4 DX DK >= 0
        mu = -rng.uniform(0, 0.25) * V * V / (D * R) * R
    front = x * R / V
    t = front * (10 ** rng.uniform(-0.7, 0.7) if rng.random() < 0.7 else 10 ** rng.uniform(-1.5, 1.5))
    T0 = 0.0
    if rng.random() < 0.5:
        T0 = t * 10 ** rng.uniform(-3, -0.05)
        if rng.random() < 0.5:  # the tail long after a short pulse
            t = front * 10 ** rng.uniform(0, 1.3)
            T0 = t * 10 ** rng.uniform(-4, -1)
    return [float(v) for v in (x, t, V, D, R, mu, T0)]


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    rng = random.Random(20270103)
    print("# x t V D R mu T0 C_f kappa scale  (engine/flux_reference.py)")
    kept = 0
    while kept < n:
        p = point(rng)
        c50, s50 = at(p, 50)
        c70, _ = at(p, 70)
        if c70 == 0 or abs(c70) > 1e300 or abs(c50 - c70) > mp.mpf('1e-25') * abs(c70):
            continue
        k = kappa(p, c70)
        print(" ".join(repr(v) for v in p), mp.nstr(c70, 17), mp.nstr(k, 6), mp.nstr(s50, 17))
        kept += 1


if __name__ == "__main__":
    main()
