#!/usr/bin/env python3
"""The Ishigami function's Sobol indices, as sobol_test.cc holds them.

f(x) = sin x1 + a sin^2 x2 + b x3^4 sin x1, x_i uniform on [-pi, pi].
With E[sin^2] = 1/2, E[sin^4] = 3/8, E[x^4] = pi^4/5, E[x^8] = pi^8/9:
  V1  = (1 + b pi^4 / 5)^2 / 2        (E[f | x1] = sin x1 (1 + b pi^4/5) + a/2)
  V2  = a^2 / 8                       (Var of a sin^2 x2 = a^2 (3/8 - 1/4))
  V3  = 0
  V13 = b^2 pi^8 (1/9 - 1/25) / 2 = 8 b^2 pi^8 / 225
  V   = V1 + V2 + V13 = a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2
  S_i = V_i / V;  ST1 = (V1 + V13) / V, ST2 = S2, ST3 = V13 / V.
The quadrature check integrates the conditional variances directly.

    python3 uncertainty/ishigami_reference.py
"""
import mpmath

mpmath.mp.dps = 30
a, b, pi = mpmath.mpf(7), mpmath.mpf("0.1"), mpmath.pi

V1 = (1 + b * pi**4 / 5) ** 2 / 2
V2 = a**2 / 8
V13 = 8 * b**2 * pi**8 / 225
V = V1 + V2 + V13
assert abs(V - (a**2 / 8 + b * pi**4 / 5 + b**2 * pi**8 / 18 + mpmath.mpf(1) / 2)) < 1e-25

# Independent check of V by quadrature of f^2 over the cube.
mean = lambda g: mpmath.quad(g, [-pi, pi]) / (2 * pi)
Ef2 = (mean(lambda x: mpmath.sin(x) ** 2) * mean(lambda z: (1 + b * z**4) ** 2)
       + 2 * a * mean(lambda y: mpmath.sin(y) ** 2) * mean(lambda x: mpmath.sin(x))
       * mean(lambda z: 1 + b * z**4) + a**2 * mean(lambda y: mpmath.sin(y) ** 4))
Ef = a * mean(lambda y: mpmath.sin(y) ** 2)
assert abs((Ef2 - Ef**2) - V) < 1e-20

for name, value in [("S1", V1 / V), ("S2", V2 / V), ("S3", 0), ("ST1", (V1 + V13) / V),
                    ("ST2", V2 / V), ("ST3", V13 / V)]:
    print(f"{name} = {mpmath.nstr(value, 17)}")
