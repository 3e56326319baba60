#!/usr/bin/env python3
"""The optimum of kit/fit_test.cc's many-observation first-type fit
(Fit.ManyObservationsReachTheOptimum), independently of the kit: the
closed form in numpy (scipy.special.erfcx against overflow) and scipy's
least_squares held to 1e-15. The observations are rebuilt here exactly as
the test builds them: five wells x = 5, 10, .., 25, each at 200 times
t = 2 + 118 k / 199, C/C0 at V = 0.5, D = 1.25 plus the integer noise
((7919 i) mod 201 - 100) / 10^4 of point i (wells outer, times inner).

    /usr/bin/python3 kit/fit_rounding_reference.py > kit/fit_rounding_reference.inc
"""
import numpy as np
from scipy.optimize import least_squares
from scipy.special import erfc, erfcx

WELLS, TIMES = 5, 200


def first_type(x, t, v, d):
    s = 2.0 * np.sqrt(d * t)
    bm = (x - v * t) / s
    bp = (x + v * t) / s
    minus = np.where(bm >= 0.0, np.exp(-np.square(np.maximum(bm, 0.0))) *
                     erfcx(np.maximum(bm, 0.0)), erfc(bm))
    plus = np.exp(v * x / d - bp * bp) * erfcx(bp)
    return 0.5 * (minus + plus)


def main():
    x = np.repeat(5.0 * np.arange(1, WELLS + 1), TIMES)
    t = np.tile(2.0 + 118.0 * np.arange(TIMES) / (TIMES - 1), WELLS)
    i = np.arange(x.size)
    c = first_type(x, t, 0.5, 1.25) + ((7919 * i) % 201 - 100) / 1e4
    fit = least_squares(lambda p: first_type(x, t, p[0], p[1]) - c, [0.35, 1.9],
                        xtol=1e-15, ftol=1e-15, gtol=1e-15)
    print("// kit/fit_rounding_reference.py: V and D of the many-observation fit.")
    print(f"constexpr double kManyVelocity = {fit.x[0]!r};")
    print(f"constexpr double kManyDispersion = {fit.x[1]!r};")


main()
