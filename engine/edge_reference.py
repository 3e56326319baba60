#!/usr/bin/env python3
"""Reference C/C0 at the engine's edge points, from the closed forms in mpmath.

Rows {boundary (1 first, 3 third), V, D, R, mu, x, t, C/C0}: astronomical and
tiny times, and negative velocities with little or no decay, where the
double-precision terms of the closed forms overflow or cancel although C/C0
itself is an ordinary number.

    python3 engine/edge_reference.py > engine/edge_reference.inc
"""
import mpmath as mp

mp.mp.dps = 400


def continuous(boundary, V, D, R, mu, x, t):
    V, D, R, mu, x, t = (mp.mpf(v) for v in (V, D, R, mu, x, t))
    VX, DX, DK = V / R, D / R, mu / R
    s = 2 * mp.sqrt(DX * t)
    U = mp.sqrt(VX**2 + 4 * DX * DK)
    if boundary == 1:
        return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / s)
                + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / s)) / 2
    if DK == 0:
        return (mp.erfc((x - VX * t) / s) / 2
                + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-(x - VX * t)**2 / (4 * DX * t))
                - (1 + VX * x / DX + VX**2 * t / DX) / 2 * mp.exp(VX * x / DX)
                * mp.erfc((x + VX * t) / s))
    return (VX / (VX + U) * mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / s)
            + VX / (VX - U) * mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / s)
            + VX**2 / (2 * DX * DK) * mp.exp(VX * x / DX - DK * t) * mp.erfc((x + VX * t) / s))


ROWS = [
    # Times off the boundary so small that x/S is beyond the double range.
    (1, 0.5, 1.26, 1.0, 0.0, 2.625, 1e-300),
    (3, 0.5, 1.26, 1.0, 0.0, 2.625, 1e-300),
    (1, 0.5, 1.26, 1.0, 0.01, 1e-3, 1e-300),
    # Astronomical times: the front long past.
    (1, 1.0, 1.0, 1.0, 0.0, 1.0, 1e200),
    (1, 1.0, 1.0, 1.0, 0.0, 25.0, 3.8e154),
    (1, 1.0, 1.0, 1.0, 0.0, 0.0, 1e300),
    (3, 1.0, 1.0, 1.0, 0.0, 25.0, 3.8e154),
    (3, 1.0, 1.0, 1.0, 0.0, 1.0, 1e300),
    # Negative velocity, no decay or little of it, third type.
    (3, -0.2, 0.25, 1.0, 0.0, 1.0, 5.0),
    (3, -0.2, 0.25, 1.0, 0.0, 0.0, 5.0),
    (3, -0.2, 0.25, 1.0, 0.0, 5.0, 5.0),
    (3, -0.2, 0.25, 1.0, 0.0, 1.0, 50.0),
    (3, -0.2, 0.25, 2.0, 0.0, 3.0, 20.0),
    (3, -0.2, 0.25, 1.0, 1e-9, 1.0, 5.0),
    (3, -0.2, 0.25, 1.0, -1e-9, 1.0, 5.0),
    (3, -0.2, 0.25, 1.0, 1e-3, 1.0, 5.0),
    (3, -0.2, 0.25, 1.0, -1e-3, 2.0, 5.0),
    (3, -1e-3, 0.25, 1.0, 0.0, 1.0, 5.0),
    # Far behind the front against the flow: exp(g) and exp(b^2) apart.
    (3, -0.2, 0.25, 1.0, 0.0, 0.0, 1e5),
    (3, -0.2, 0.25, 1.0, 0.0, 5.0, 1e20),
    (3, -0.2, 0.25, 1.0, 1e-3, 1.0, 1e5),
    (3, -0.2, 0.25, 1.0, 1e-3, 0.0, 1e20),
    (3, -0.2, 0.25, 1.0, -1e-3, 5.0, 1e5),
    (3, -0.2, 0.25, 1.0, 1e-3, 1.0, 500.0),
    (3, -1.0, 0.25, 1.0, 0.0, 0.0, 1e3),
]

if __name__ == "__main__":
    print("// engine/edge_reference.py: {boundary, V, D, R, mu, x, t, C/C0}")
    for row in ROWS:
        value = continuous(*row)
        # Below the double range the value is 0.
        text = "0.0" if abs(value) < mp.mpf("1e-320") else mp.nstr(value, 20, min_fixed=0,
                                                                    max_fixed=0)
        print("{%d, %s, %s, %s, %s, %s, %s, %s}," % (
            row[0], *(repr(float(v)) for v in row[1:]), text))
