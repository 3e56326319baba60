#!/usr/bin/env python3
"""The largest relative error of the n-point Gauss-Legendre rules that the
third type's mean slope takes (concentration.cc's slope_by_rule), for the
means over tau in [0, 1] of J_m(b + l tau) (m = 1, 2; J_m(z) = exp(z^2)
i^m erfc(z)) at the largest h = |l| / (1 + max(b, 0)) each rule is taken
for, against mpmath's quadrature at 40 digits, in units of eps = 2^-53.
About 10 s.
Run: python3 engine/mean_rule_bounds.py [h2 h3 h4 h6 h8]
"""
import sys

import mpmath as mp


def J(m, z):
    # i^m erfc by its recurrence from i^-1 erfc = 2/sqrt(pi) exp(-z^2); the
    # 40 extra digits cover what the recurrence loses at large z.
    with mp.workdps(mp.mp.dps + 40):
        prev, cur = 2 / mp.sqrt(mp.pi) * mp.exp(-z * z), mp.erfc(z)
        for n in range(1, m + 1):
            prev, cur = cur, (-z * cur + prev / 2) / n
        return mp.exp(z * z) * cur


def legendre(n):
    """The n-point Gauss-Legendre rule on [0, 1], as unit_gauss_rule.py."""
    out = []
    for k in range(1, n + 1):
        x = mp.cos(mp.pi * (k - mp.mpf(1) / 4) / (n + mp.mpf(1) / 2))
        for _ in range(100):
            p0, p1 = mp.mpf(1), x
            for m in range(2, n + 1):
                p0, p1 = p1, ((2 * m - 1) * x * p1 - (m - 1) * p0) / m
            d = n * (x * p1 - p0) / (x * x - 1)
            x -= p1 / d
        out.append(((1 - x) / 2, 1 / ((1 - x * x) * d * d)))
    return out


def main():
    mp.mp.dps = 40
    eps = mp.mpf(2) ** -53
    bounds = [float(v) for v in sys.argv[1:]] or [1.2e-4, 0.0035, 0.018, 0.1, 0.22]
    bases = [-1, -0.5, 0, 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 30, 50, 200, 1000]
    for n, h in zip([2, 3, 4, 6, 8], bounds):
        rule = legendre(n)
        worst, where = mp.mpf(0), None
        for b in map(mp.mpf, bases):
            for sign in (1, -1):
                l = sign * h * (1 + max(b, 0))
                if b + l < -1:
                    continue
                for m in (1, 2):
                    f = lambda t: J(m, b + l * t)
                    exact = mp.quad(f, [0, 1])
                    err = abs(sum(w * f(x) for x, w in rule) - exact) / abs(exact) / eps
                    if err > worst:
                        worst, where = err, (float(b), float(l), m)
        print(f"{n}-point rule, h <= {h:g}: largest error {mp.nstr(worst, 3)} eps"
              f" at (b, l, m) = {where}")


if __name__ == "__main__":
    main()
