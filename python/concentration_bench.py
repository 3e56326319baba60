#!/usr/bin/env python3
"""soltran.concentration against numpy's exp * erfc of the first-type formula.

The same 1e6 points for both: 1000 x-coordinates from 0 to 500 by 1000 times
from 1 to 1000 as x[None, :] and t[:, None], V = 0.5, D = 2.5, no decay
(Peclet numbers V x / D up to 100, where the naive formula still holds).
numpy (with scipy.special.erfc) evaluates in doubles on one core; soltran
evaluates the same closed form with its extended arithmetic on every core,
and again confined to one core for the per-core figure. Prints the best of
several runs, the ratios, the largest difference between the two, and what
the naive formula gives at a Peclet number of 1e4. Needs python3-numpy and
python3-scipy.

    PYTHONPATH=build/python /usr/bin/python3 python/concentration_bench.py [--runs N]
"""
import argparse
import os
import subprocess
import sys
import time

import numpy as np
from scipy.special import erfc

import soltran

V, D = 0.5, 2.5
X = np.linspace(0.0, 500.0, 1000)[None, :]
T = np.linspace(1.0, 1000.0, 1000)[:, None]


def naive(x, t, v=V, d=D):
    """What a notebook computes: the first-type formula with exp * erfc in doubles."""
    s = 2.0 * np.sqrt(d * t)
    return 0.5 * (erfc((x - v * t) / s) + np.exp(v * x / d) * erfc((x + v * t) / s))


def ours(x=X, t=T, v=V, d=D):
    return soltran.concentration(x, t, boundary="first", velocity=v, dispersion=d)


def best(function, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--one-core", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one_core:
        # The per-core figure: the module's threads all on one processor.
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        print(best(ours, args.runs)[0])
        return

    numpy_time, expected = best(lambda: naive(X, T), args.runs)
    soltran_time, got = best(ours, args.runs)
    one_core = float(subprocess.run([sys.executable, __file__, "--one-core", "--runs",
                                     str(args.runs)], check=True, capture_output=True,
                                    text=True, env=os.environ).stdout)
    cores = len(os.sched_getaffinity(0))
    print(f"1e6 points, first type, Peclet numbers up to {V * 500 / D:g}")
    print(f"numpy exp * erfc (one core):     {numpy_time * 1e3:8.1f} ms")
    print(f"soltran, {cores:2d} cores:               {soltran_time * 1e3:8.1f} ms"
          f"   ratio soltran / numpy {soltran_time / numpy_time:.2f}")
    print(f"soltran, one core:               {one_core * 1e3:8.1f} ms"
          f"   ratio soltran / numpy {one_core / numpy_time:.2f}")
    scale = np.maximum(np.abs(expected), 1e-300)
    print(f"largest difference: {np.max(np.abs(got - expected)):.2e} absolute, "
          f"{np.max(np.abs(got - expected) / scale * (np.abs(expected) > 1e-200)):.2e} relative")
    # At a Peclet number of 1e4 the naive product is inf * 0.
    x, t = np.array([100.0]), np.array([99.0, 100.0, 101.0])
    with np.errstate(all="ignore"):
        high = naive(x, t, v=1.0, d=0.01)
    print(f"Peclet 1e4 (x = 100, V = 1, D = 0.01, t = 99, 100, 101): numpy {high.tolist()}, "
          f"soltran {ours(x, t, v=1.0, d=0.01).tolist()}")


if __name__ == "__main__":
    main()
