#!/usr/bin/env python3
"""Writes elementary_reference.txt: seeded reference values of log, sin, cos
and sinh from mpmath at 60 digits, for the engine's unit tests (ulp bounds)
and the error table in docs/numerics.md.

Rows "name x value", x a double written exactly (repr), the value to 20
digits (rounds to the nearest double of the exact value).
Run: python3 engine/elementary_reference.py > engine/elementary_reference.txt
"""
import random

import mpmath as mp


def main():
    mp.mp.dps = 60
    rng = random.Random(20270103)
    print("# name x f(x)  (elementary_reference.py)")
    for _ in range(3000):
        u = rng.random()
        if u < 0.4:
            x = 10 ** rng.uniform(-307, 308)
        elif u < 0.5:
            x = 2.0 ** rng.uniform(-1074, -1022)  # subnormal
        elif u < 0.8:
            x = rng.uniform(0.5, 2.0)
        else:
            x = 1 + rng.choice((-1, 1)) * 10 ** rng.uniform(-15, -1)
        print("log", repr(x), mp.nstr(mp.log(mp.mpf(x)), 20))
    for _ in range(3000):
        u = rng.random()
        if u < 0.5:
            x = rng.uniform(-700.0, 700.0)
        elif u < 0.8:
            x = rng.choice((-1, 1)) * 10 ** rng.uniform(-10, 1)
        else:
            x = rng.choice((-1, 1)) * 10 ** rng.uniform(1, 6)
        x = mp.mpf(x)
        print("sin", repr(float(x)), mp.nstr(mp.sin(x), 20))
        print("cos", repr(float(x)), mp.nstr(mp.cos(x), 20))
    # Near multiples of pi/2, where the reduction cancels most.
    for k in range(1, 400):
        x = float(k * mp.pi / 2)
        for d in (0.0, 1e-9):
            v = mp.mpf(x + d)
            print("sin", repr(float(v)), mp.nstr(mp.sin(v), 20))
            print("cos", repr(float(v)), mp.nstr(mp.cos(v), 20))
    for _ in range(3000):
        u = rng.random()
        if u < 0.5:
            x = rng.choice((-1, 1)) * 10 ** rng.uniform(-12, 2.85)
        elif u < 0.8:
            x = rng.uniform(-25.0, 25.0)
        else:
            x = rng.uniform(700.0, 710.47)
        print("sinh", repr(x), mp.nstr(mp.sinh(mp.mpf(x)), 20))


if __name__ == "__main__":
    main()
