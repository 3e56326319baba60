#!/usr/bin/env python3
"""Writes derivatives_reference.inc: the derivatives of C/C0 with respect to
V, D, mu, R and T0 by mpmath.diff on the closed forms at 40 digits (printed
to 17), at points of a few models (ahead of, at and behind the front, slow
and fast flow, flow against the boundary, growth, pulses). On the third type
the engine gives dC/dV and dC/dD without decay only, and dC/dmu not at all:
only those are tabulated.

    python3 engine/derivatives_reference.py > engine/derivatives_reference.inc
"""
import mpmath as mp

mp.mp.dps = 40


def first(x, t, VX, DX, DK):
    U = mp.sqrt(VX * VX + 4 * DX * DK)
    S = 2 * mp.sqrt(DX * t)
    am, ap = (VX - U) * x / (2 * DX), (VX + U) * x / (2 * DX)
    return (mp.exp(am) * mp.erfc((x - U * t) / S) + mp.exp(ap) * mp.erfc((x + U * t) / S)) / 2


def third(x, t, VX, DX, DK):
    S = 2 * mp.sqrt(DX * t)
    b0 = (x + VX * t) / S
    if DK == 0:
        B = (x - VX * t) / S
        return (mp.erfc(B) / 2 + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-B * B) -
                (1 + VX * x / DX + VX * VX * t / DX) * mp.exp(VX * x / DX) * mp.erfc(b0) / 2)
    U = mp.sqrt(VX * VX + 4 * DX * DK)
    am, ap = (VX - U) * x / (2 * DX), (VX + U) * x / (2 * DX)
    return (VX / (U + VX) * mp.exp(am) * mp.erfc((x - U * t) / S) -
            VX / (U - VX) * mp.exp(ap) * mp.erfc((x + U * t) / S) +
            VX * VX / (2 * DX * DK) * mp.exp(VX * x / DX - DK * t) * mp.erfc(b0))


def C(boundary, x, t, V, D, R, mu, T0):
    F = first if boundary == 1 else third
    value = lambda tau: F(x, tau, V / R, D / R, mu / R) if tau > 0 else mp.mpf(0)
    return value(t) - (value(t - T0) if T0 > 0 and t > T0 else 0)


# (boundary, V, D, R, mu, T0, [(x, t), ...])
MODELS = [
    (1, 0.5, 1.25, 1.0, 0.0, 0.0, [(25, 5), (25, 30), (25, 50), (25, 70), (25, 150)]),
    (1, 0.5, 1.25, 2.0, 0.01, 0.0, [(5, 10), (5, 60), (20, 10), (20, 60), (20, 200)]),
    (1, 0.5, 1.25, 1.5, 0.004, 20.0, [(25, 10), (25, 40), (25, 80), (25, 150)]),
    (1, 1.0, 0.01, 1.0, 0.0, 0.0, [(10, 9.5), (10, 10), (10, 10.5)]),
    (1, 0.01, 1.0, 1.0, 0.001, 0.0, [(2, 0.5), (2, 5), (2, 50)]),
    (1, -0.2, 1.0, 1.0, 0.05, 0.0, [(3, 2), (3, 20), (3, 200)]),
    (1, 0.5, 1.0, 1.0, -0.01, 0.0, [(10, 10), (10, 30)]),
    (1, 2.0, 0.5, 1.0, 0.0, 5.0, [(40, 22), (40, 24)]),
    (3, 0.5, 1.25, 1.5, 0.01, 20.0, [(25, 10), (25, 40), (25, 80), (25, 150)]),
    (3, 0.5, 1.25, 2.0, 0.0, 0.0, [(0, 5), (10, 5), (10, 40), (10, 100)]),
    (3, -0.5, 1.0, 1.0, 0.02, 0.0, [(1, 2), (1, 50)]),
    (3, 0.5, 1.25, 1.5, 0.0, 20.0, [(25, 10), (25, 40), (25, 80), (25, 150)]),
    (3, 1.0, 0.01, 1.0, 0.0, 0.0, [(10, 9.5), (10, 10), (10, 10.5)]),
    (3, -0.3, 1.0, 2.0, 0.0, 0.0, [(2, 5), (2, 40)]),
]


def number(v):
    return mp.nstr(v, 17, min_fixed=-1, max_fixed=1) if v != 0 else "0.0"


print("// Written by derivatives_reference.py: {model, boundary, x, t, V, D, R, mu, T0,")
print("//  dC/dV, dC/dD, dC/dmu, dC/dR, dC/dT0} (kNone: not given by the engine).")
for m, (boundary, V, D, R, mu, T0, points) in enumerate(MODELS):
    V, D, R, mu, T0 = (mp.mpf(v) for v in (V, D, R, mu, T0))
    for x, t in points:
        x, t = mp.mpf(x), mp.mpf(t)
        f = lambda V_, D_, R_, mu_, T0_: C(boundary, x, t, V_, D_, R_, mu_, T0_)
        d = [mp.diff(lambda v: f(v, D, R, mu, T0), V),
             mp.diff(lambda v: f(V, v, R, mu, T0), D),
             mp.diff(lambda v: f(V, D, R, v, T0), mu),
             mp.diff(lambda v: f(V, D, v, mu, T0), R),
             mp.diff(lambda v: f(V, D, R, mu, v), T0) if T0 > 0 else mp.mpf(0)]
        cells = [number(v) for v in d]
        if boundary == 3:
            # Without decay dC/dV and dC/dD come from the flux relation.
            cells[2] = "kNone"
            if mu != 0:
                cells[0:2] = ["kNone"] * 2
        print("{%d, %d, %s}," % (m, boundary, ", ".join(
            [number(v) for v in (x, t, V, D, R, mu, T0)] + cells)))
