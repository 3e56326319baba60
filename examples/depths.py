#!/usr/bin/env python3
"""The probes of the guide's shared-parameter fit.

Solution samplers at three depths of a 60 cm soil column (10, 25 and 50 cm)
under a steady flux, a continuous tracer input (C/C0 = 1) at a flux
(third-type) inlet from t = 0. A sampler draws pore water: the resident
concentration, the third-type closed form. One pore-water velocity, 2 cm/h,
but the dispersivity grows with the depth travelled (0.5, 1 and 2 cm), as
it often does. Sampled every 2 hours for 40 hours, with a measurement error
of 0.01 in C/C0 (fixed seed).

Writes examples/depths.csv. Needs python3-mpmath and python3-numpy:

    /usr/bin/python3 examples/depths.py > examples/depths.csv
"""
import mpmath as mp
import numpy as np

mp.mp.dps = 30
V = mp.mpf(2)
DEPTHS = [(10, mp.mpf("0.5")), (25, mp.mpf(1)), (50, mp.mpf(2))]


def resident(x, A, t):
    """The third-type closed form without retardation or decay."""
    if t <= 0:
        return mp.mpf(0)
    D = A * V
    s = 2 * mp.sqrt(D * t)
    return (mp.erfc((x - V * t) / s) / 2
            + V * mp.sqrt(t / (mp.pi * D)) * mp.exp(-(x - V * t)**2 / (4 * D * t))
            - (1 + V * x / D + V**2 * t / D) / 2 * mp.exp(V * x / D) * mp.erfc((x + V * t) / s))


times = [2 * (k + 1) for k in range(20)]
noise = np.random.default_rng(22).normal(0.0, 0.01, len(DEPTHS) * len(times))
print("x,t,c")
k = 0
for x, A in DEPTHS:
    for t in times:
        print(f"{x},{t},{float(resident(mp.mpf(x), A, mp.mpf(t))) + noise[k]:.4f}")
        k += 1
