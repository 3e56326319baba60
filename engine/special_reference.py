#!/usr/bin/env python3
"""Writes special_reference.txt: seeded reference values of exp and of the
scaled repeated erfc integrals J_0..J_3 from mpmath at 60 digits, for the
engine's unit tests (ulp bounds) and the error table in docs/numerics.md.

Rows "exp x value" for x log-spread over the whole range of both signs,
rows "J z J0 J1 J2 J3" for z from 0 to 1e300 (dense below 30).
Run: python3 engine/special_reference.py > engine/special_reference.txt
"""
import random

import mpmath as mp


def scaled_ierfc(n, z):
    z = mp.mpf(z)
    if z > 1e6:
        # The asymptotic series: its terms fall by (2 z)^-2 at least.
        total = mp.fsum((-1) ** m * mp.factorial(n + 2 * m)
                        / (mp.factorial(n) * mp.factorial(m) * (2 * z) ** (2 * m))
                        for m in range(10))
        return 2 / (mp.sqrt(mp.pi) * (2 * z) ** (n + 1)) * total
    with mp.workdps(60 + int(5 * (n + 1) * max(0, mp.log10(z + 1)))):
        j = [mp.erfc(z) * mp.exp(z * z)]
        j.append(1 / mp.sqrt(mp.pi) - z * j[0])
        for k in range(2, n + 1):
            j.append((j[k - 2] - 2 * z * j[k - 1]) / (2 * k))
        return +j[n]


def main():
    mp.mp.dps = 60
    rng = random.Random(20270103)
    print("# exp x exp(x) | J z J0 J1 J2 J3  (special_reference.py)")
    for _ in range(5000):
        if rng.random() < 0.5:
            x = rng.uniform(-745.0, 709.7)
        else:
            x = rng.choice((-1, 1)) * 10 ** rng.uniform(-20, 2.8)
            if not -745.0 < x < 709.7:
                continue
        print("exp", repr(x), mp.nstr(mp.exp(mp.mpf(x)), 20))
    for _ in range(5000):
        u = rng.random()
        if u < 0.6:
            z = rng.uniform(0.0, 30.0)
        elif u < 0.9:
            z = 10 ** rng.uniform(-10, 8)
        else:
            z = 10 ** rng.uniform(8, 300)
        print("J", repr(z), " ".join(mp.nstr(scaled_ierfc(n, z), 20) for n in range(4)))


if __name__ == "__main__":
    main()
