#!/usr/bin/env python3
"""Writes portable_math_reference.inc: ln x, Phi(z) and Phi^-1(p) at fixed
points, by mpmath at 50 digits, each rounded once to the nearest double.

    python3 uncertainty/portable_math_reference.py > uncertainty/portable_math_reference.inc
"""
import mpmath

mpmath.mp.dps = 50


def d(x):
    return repr(float(x))


def main():
    logs = [5e-324, 1e-310, 1e-300, 1e-20, 0.001, 0.1, 0.5, 0.7071067811865476, 0.9, 0.999999,
            1.0, 1.0000001, 1.1, 1.4142135623730951, 1.5, 2.0, 2.718281828459045, 10.0,
            12345.678, 1e20, 1e300, 1.7976931348623157e308]
    zs = [-38.0, -30.0, -20.0, -10.0, -8.5, -5.0, -3.0, -1.96, -1.0, -0.5, -1e-10, 0.0, 0.3,
          1.0, 1.6448536269514722, 3.0, 6.0, 8.0]
    ps = [1e-300, 1e-100, 1e-20, 1e-10, 1e-5, 0.001, 0.01, 0.025, 0.05, 0.0749, 0.075, 0.1, 0.3,
          0.5, 0.6, 0.8, 0.925, 0.95, 0.975, 0.999, 0.99999, 1 - 2.0**-53]
    print("// Written by portable_math_reference.py (mpmath, 50 digits); do not edit.")
    print("struct ReferencePoint { double x; double value; };")
    print("constexpr ReferencePoint kLogReference[] = {")
    for x in logs:
        print(f"    {{{d(x)}, {d(mpmath.log(mpmath.mpf(x)))}}},")
    print("};")
    print("constexpr ReferencePoint kNormalCdfReference[] = {")
    for z in zs:
        print(f"    {{{d(z)}, {d(mpmath.ncdf(mpmath.mpf(z)))}}},")
    print("};")
    print("constexpr ReferencePoint kNormalQuantileReference[] = {")
    for p in ps:
        # The root of ln Phi(q) = ln p (well conditioned in the far tail too),
        # from the tail's leading form or erfinv.
        pm = mpmath.mpf(p)
        if p < 1e-15:
            start = -mpmath.sqrt(-2 * mpmath.log(pm))
        else:
            start = mpmath.sqrt(2) * mpmath.erfinv(2 * pm - 1)
        q = mpmath.findroot(lambda t: mpmath.log(mpmath.ncdf(t)) - mpmath.log(pm), start)
        print(f"    {{{d(p)}, {d(q)}}},")
    print("};")


if __name__ == "__main__":
    main()
