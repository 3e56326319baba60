#!/usr/bin/env python3
"""Realizations per second of soltran.monte_carlo against numpy and scipy.stats.qmc.

The 1-D case of a first-type boundary at one receptor (x = 10) and 10 times (5 to 100), V
lognormal (median 0.5, gsd 1.3), R uniform on [1, 2], D = 0.05; Latin-hypercube sampling and the
5th, 50th and 95th percentiles of C at every time. Timed, each the median of --repeat runs:

  all cores   soltran.monte_carlo in this process (every processor)
  one core    the same in a child process pinned to one processor
  cluster     soltran.monte_carlo(client=...) on a LocalCluster of two worker processes
              of one thread each (the cluster's start-up is not timed)
  numpy       scipy.stats.qmc.LatinHypercube, the inverse distribution functions of
              scipy.stats, the closed form with numpy's exp and scipy.special.erfc, and
              np.percentile, vectorized, on one core

Prints realizations per second of each and the largest difference of the percentiles between
soltran and numpy relative to the largest C (the two use different samples of the same
distributions, so it shrinks with N as sampling error does). Needs python3-numpy,
python3-scipy and, for the cluster, python3-distributed:

    PYTHONPATH=build/python /usr/bin/python3 python/uncertainty_bench.py [--samples N] [--repeat R]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import soltran

X = 10.0
T = np.linspace(5.0, 100.0, 10)
D = 0.05
UNCERTAIN = {"velocity": {"dist": "lognormal", "median": 0.5, "gsd": 1.3},
             "retardation": {"dist": "uniform", "low": 1, "high": 2}}
CASE = dict(boundary="first", velocity=0.5, dispersion=D)


def run_soltran(n, client=None):
    return soltran.monte_carlo([X], T, UNCERTAIN, samples=n, seed=1, lhs=True, client=client,
                               **CASE).percentiles[:, 0, :]


def run_numpy(n):
    from scipy.special import erfc
    from scipy.stats import lognorm, qmc, uniform
    u = qmc.LatinHypercube(d=2, seed=1).random(n)
    v = lognorm(s=np.log(1.3), scale=0.5).ppf(u[:, 0])[:, None]
    r = uniform(loc=1, scale=1).ppf(u[:, 1])[:, None]
    root = 2.0 * np.sqrt(D * r * T[None, :])
    c = 0.5 * (erfc((r * X - v * T) / root) + np.exp(v * X / D) * erfc((r * X + v * T) / root))
    return np.percentile(c, [5, 50, 95], axis=0)


def timed(function, repeat):
    function()  # warms the caches
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--one-core", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    n = args.samples
    if args.one_core:
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[0]})
        print(timed(lambda: run_soltran(n), args.repeat)[0])
        return
    all_cores, ours = timed(lambda: run_soltran(n), args.repeat)
    child = subprocess.run([sys.executable, __file__, "--one-core", "--samples", str(n),
                            "--repeat", str(args.repeat)], check=True, capture_output=True,
                           text=True)
    one_core = float(child.stdout)
    numpy_time, theirs = timed(lambda: run_numpy(n), args.repeat)
    rows = [("all cores", all_cores), ("one core", one_core)]
    try:
        from distributed import Client, LocalCluster
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            rows.append(("cluster of 2", timed(lambda: run_soltran(n, client), args.repeat)[0]))
    except ImportError:
        print("distributed not installed: no cluster timing")
    rows.append(("numpy one core", numpy_time))
    print(f"{n} realizations of 10 times, {os.cpu_count()} processors")
    for name, seconds in rows:
        print(f"  {name:15s} {seconds:8.3f} s  {n / seconds:12.0f} realizations/s")
    print(f"  percentiles differ by at most {np.max(np.abs(ours - theirs)) / np.max(theirs):.2e}"
          " of the largest (sampling error: different samples)")


if __name__ == "__main__":
    main()
