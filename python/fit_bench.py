#!/usr/bin/env python3
"""soltran.fit against scipy.optimize.curve_fit, in one process.

The script a user would otherwise write: curve_fit on the closed form in
numpy, made stable with scipy.special.erfcx so that exp * erfc neither
overflows nor loses the front. Both fit the same observations (five wells
sampled at the same times, seeded noise of 0.01 in C/C0) from the same
start, at 50, 500 and 5000 observations (--wells 10: ten wells, whose
shared times take soltran's vector rows):

  first       first-type boundary, velocity and dispersion fitted
  third       third-type boundary, velocity and dispersion fitted
  decay       first-type boundary with decay: velocity, dispersion and decay

Each fit is timed as the median of several repetitions (the first run of
each, which warms the caches, is discarded), and the estimates of the two
must agree to 1e-7 relative. Prints one line per case and size: both
medians, their ratio, curve_fit's model evaluations, soltran's iterations,
the largest relative difference of the estimates, and how far soltran's
and curve_fit's are from curve_fit held to 1e-14 (untimed). Exit status 1
when an estimate disagrees. Needs python3-numpy and python3-scipy:

    PYTHONPATH=build/python /usr/bin/python3 python/fit_bench.py [--repeat N] [--sizes 50,500]
        [--wells N]
"""
import argparse
import statistics
import sys
import time

import numpy as np
from scipy.optimize import curve_fit
from scipy.special import erfc, erfcx

import soltran

WELLS = np.array([5.0, 10.0, 15.0, 20.0, 25.0])  # --wells N: N wells from 5 to 25
AGREEMENT = 1e-7


def first_type(x, t, v, d, mu=0.0):
    """C/C0 of a first-type boundary: (exp(A-) erfc(B-) + exp(A+) erfc(B+)) / 2."""
    u = np.sqrt(v * v + 4.0 * d * mu)
    s = 2.0 * np.sqrt(d * t)
    bm = (x - u * t) / s
    bp = (x + u * t) / s
    am = (v - u) * x / (2.0 * d)
    ap = (v + u) * x / (2.0 * d)
    # exp(A) erfc(B) = exp(A - B^2) erfcx(B) where B >= 0; behind the front
    # erfc(B-) is near 2 and exp(A-) <= 1 with decay.
    minus = np.where(bm >= 0.0, np.exp(am - np.square(np.maximum(bm, 0.0))) *
                     erfcx(np.maximum(bm, 0.0)), np.exp(am) * erfc(bm))
    plus = np.exp(ap - bp * bp) * erfcx(bp)
    return 0.5 * (minus + plus)


def third_type(x, t, v, d):
    """C/C0 of a third-type boundary without decay:
    erfc(B)/2 + sqrt(V^2 t/(pi D)) exp(-B^2) - (1 + V x/D + V^2 t/D) exp(V x/D) erfc(b0)/2
    with exp(V x/D) erfc(b0) = exp(-B^2) erfcx(b0), B = (x - V t)/S, b0 = (x + V t)/S."""
    s = 2.0 * np.sqrt(d * t)
    b = (x - v * t) / s
    b0 = (x + v * t) / s
    g = np.exp(-b * b)
    return (0.5 * erfc(b) + np.sqrt(v * v * t / (np.pi * d)) * g -
            0.5 * (1.0 + v * x / d + v * v * t / d) * g * erfcx(b0))


# name: (boundary, the truth, the start, the fitted names, curve_fit's model)
CASES = {
    "first": ("first", dict(velocity=0.5, dispersion=1.25), dict(velocity=0.35, dispersion=1.9),
              ["velocity", "dispersion"], lambda xt, v, d: first_type(xt[0], xt[1], v, d)),
    "third": ("third", dict(velocity=0.5, dispersion=1.25), dict(velocity=0.65, dispersion=0.9),
              ["velocity", "dispersion"], lambda xt, v, d: third_type(xt[0], xt[1], v, d)),
    "decay": ("first", dict(velocity=0.5, dispersion=1.25, decay=0.01),
              dict(velocity=0.4, dispersion=1.6, decay=0.015),
              ["velocity", "dispersion", "decay"],
              lambda xt, v, d, mu: first_type(xt[0], xt[1], v, d, mu)),
}


def observations(n, model, truth, seed):
    """n observations: the five wells at n / 5 shared times, seeded noise."""
    times = np.linspace(2.0, 120.0, n // WELLS.size)
    x = np.repeat(WELLS, times.size)
    t = np.tile(times, WELLS.size)
    c = model(np.vstack([x, t]), *truth) + np.random.default_rng(seed).normal(0.0, 0.01, x.size)
    return x, t, c


def median_time(run, repeat):
    run()  # warm
    times = []
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--sizes", default="50,500,5000")
    parser.add_argument("--wells", type=int, default=5)
    args = parser.parse_args()
    global WELLS
    WELLS = np.linspace(5.0, 25.0, args.wells)
    sizes = [int(s) for s in args.sizes.split(",")]
    print(f"{'case':6} {'n':>5} {'soltran ms':>11} {'curve_fit ms':>13} {'ratio':>6} "
          f"{'nfev':>5} {'iter':>5} {'agreement':>10} {'tight':>8} {'theirs':>8}")
    worst = 0.0
    for name, (boundary, truth, start, names, model) in CASES.items():
        for n in sizes:
            x, t, c = observations(n, model, [truth[k] for k in names], seed=n)
            p0 = [start[k] for k in names]
            xt = np.vstack([x, t])

            def ours():
                return soltran.fit(x, t, c, fit=names, boundary=boundary, **start)

            def theirs():
                return curve_fit(model, xt, c, p0=p0, full_output=True)

            ours_time, result = median_time(ours, args.repeat)
            theirs_time, (popt, _, info, _, _) = median_time(theirs, args.repeat)
            agreement = max(abs(result.estimates[k] - popt[j]) / abs(popt[j])
                            for j, k in enumerate(names))
            worst = max(worst, agreement)
            # curve_fit's defaults stop at a relative step of 1.5e-8: held to
            # 1e-14 (untimed) it says how far each is from the optimum.
            tight = curve_fit(model, xt, c, p0=p0, xtol=1e-14, ftol=1e-14, gtol=1e-14)[0]
            to_tight = max(abs(result.estimates[k] - tight[j]) / abs(tight[j])
                           for j, k in enumerate(names))
            theirs_to_tight = max(abs(popt[j] - tight[j]) / abs(tight[j])
                                  for j in range(len(names)))
            print(f"{name:6} {n:5d} {ours_time * 1e3:11.3f} {theirs_time * 1e3:13.3f} "
                  f"{ours_time / theirs_time:6.2f} {info['nfev']:5d} {result.iterations:5d} "
                  f"{agreement:10.1e} {to_tight:8.1e} {theirs_to_tight:8.1e}", flush=True)
    print(f"largest relative difference of the estimates: {worst:.1e} (at most {AGREEMENT:g})")
    return 0 if worst <= AGREEMENT else 1


sys.exit(main())
