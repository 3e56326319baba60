#!/usr/bin/env python3
"""Prints the synthetic effluent records of concentration_command_test.cc:
the flux-averaged concentration C - (D/V) dC/dx at x = 25 (V = 0.5,
D = 1.25, R = 1, no decay), by mpmath at 30 digits with dC/dx by numerical
differentiation of the resident closed forms: a first-type inlet with a
pulse T0 = 20, and a third-type inlet with a continuous injection.

Run: python3 kit/flux_record_reference.py
"""
import mpmath as mp

mp.mp.dps = 30
V, D, X, T0 = mp.mpf('0.5'), mp.mpf('1.25'), mp.mpf(25), mp.mpf(20)


def first(x, t):
    if t <= 0:
        return mp.mpf(0)
    s = 2 * mp.sqrt(D * t)
    return (mp.erfc((x - V * t) / s) + mp.exp(V * x / D) * mp.erfc((x + V * t) / s)) / 2


def third(x, t):
    if t <= 0:
        return mp.mpf(0)
    s = 2 * mp.sqrt(D * t)
    return (mp.erfc((x - V * t) / s) / 2
            + mp.sqrt(V * V * t / (mp.pi * D)) * mp.exp(-(x - V * t) ** 2 / (4 * D * t))
            - (1 + V * x / D + V * V * t / D) / 2 * mp.exp(V * x / D)
            * mp.erfc((x + V * t) / s))


def flux(c, x, t):
    return c(x, t) - (D / V) * mp.diff(lambda s: c(s, t), x)


times = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150]
print("first-type pulse:",
      ", ".join(mp.nstr(flux(first, X, t) - flux(first, X, t - T0), 12) for t in times))
print("third-type continuous:", ", ".join(mp.nstr(flux(third, X, t), 12) for t in times))
