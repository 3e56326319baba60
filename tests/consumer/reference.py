#!/usr/bin/env python3
"""Reference values of tests/consumer/main.cc: the first-type solution
C/C0 = 1/2 [exp((VX - U) x / (2 DX)) erfc((x - U t) / (2 sqrt(DX t)))
          + exp((VX + U) x / (2 DX)) erfc((x + U t) / (2 sqrt(DX t)))],
U = sqrt(VX^2 + 4 DX DK), in 40-digit arithmetic (mpmath)."""
from mpmath import mp, mpf, erfc, exp, sqrt

mp.dps = 40


def first_type(DK, t, x, DX, VX):
    U = sqrt(VX * VX + 4 * DX * DK)
    return (exp((VX - U) * x / (2 * DX)) * erfc((x - U * t) / (2 * sqrt(DX * t)))
            + exp((VX + U) * x / (2 * DX)) * erfc((x + U * t) / (2 * sqrt(DX * t)))) / 2


for DK, t, x, DX, VX in [("0", "1", "1", "1", "1"), ("0.25", "2", "3", "0.5", "1.5")]:
    print(f"DK={DK} t={t} x={x} DX={DX} VX={VX}:",
          mp.nstr(first_type(mpf(DK), mpf(t), mpf(x), mpf(DX), mpf(VX)), 20))

# The engine's cases (main.cc): the first, and the same pulse of T0 = 0.5
# at t = 1, C = F(1) - F(0.5).
print("pulse T0=0.5 of DK=0 x=1 DX=1 VX=1 at t=1:",
      mp.nstr(first_type(mpf(0), mpf(1), mpf(1), mpf(1), mpf(1))
              - first_type(mpf(0), mpf("0.5"), mpf(1), mpf(1), mpf(1)), 20))
