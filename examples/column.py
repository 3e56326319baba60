#!/usr/bin/env python3
"""The column experiment of the guide's walkthrough (docs/guide/column.md).

A 30 cm column, pore-water velocity 1.2 cm/h (from the pump rate and the
porosity), a 10-hour pulse of 50 mg/L at a flux (third-type) inlet; the
solute sorbs (R = 1.6), degrades in the dissolved phase (0.01 1/h) and
disperses (D = 0.9 cm^2/h). The effluent at x = 30 cm is sampled every 2
hours for 80 hours, with a measurement error of 0.5 mg/L (fixed seed).

What leaves the column is the flux-averaged concentration, and with a flux
inlet that is exactly the first-type closed form (the third-type form is
the resident concentration inside the column), so that is the form used.
Writes examples/column.csv. Needs python3-mpmath and python3-numpy:

    /usr/bin/python3 examples/column.py > examples/column.csv
"""
import mpmath as mp
import numpy as np

mp.mp.dps = 30
X, V, D, R, L, T0, C0 = 30, 1.2, 0.9, 1.6, 0.01, 10, 50


def continuous(t):
    """The flux-averaged concentration of a flux inlet, with decay: the
    first-type form in V, D, R and mu = L."""
    if t <= 0:
        return mp.mpf(0)
    V_, D_, R_, mu, x = mp.mpf(V), mp.mpf(D), mp.mpf(R), mp.mpf(L), mp.mpf(X)
    s = 2 * mp.sqrt(D_ * R_ * t)
    U = mp.sqrt(V_**2 + 4 * mu * D_)
    return (mp.exp((V_ - U) * x / (2 * D_)) * mp.erfc((R_ * x - U * t) / s)
            + mp.exp((V_ + U) * x / (2 * D_)) * mp.erfc((R_ * x + U * t) / s)) / 2


noise = np.random.default_rng(14).normal(0.0, 0.5, 41)
print("sample,x,t,c")
for k in range(41):
    t = mp.mpf(2 * k)
    c = continuous(t) - (continuous(t - T0) if t > T0 else 0)
    print(f"S{k + 1:02d},{X},{2 * k},{max(0.0, float(C0 * c) + noise[k]):.2f}")
