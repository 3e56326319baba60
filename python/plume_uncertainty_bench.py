#!/usr/bin/env python3
"""Realizations per second of soltran.plume_monte_carlo on the plume map of
kit/uncertainty_plume_bench.toml.

A line source 10 wide, V lognormal (median 1, gsd 1.3), the transverse dispersivity uniform on
[0.2, 1], the decay log-uniform on [1e-4, 1e-2]; C at t = 100 on a 40 x 25 grid (1000 points),
Latin-hypercube sampling, the 5th, 50th and 95th percentiles and the exceedance of 0.1 at every
point. Timed, each the median of --repeat runs:

  all cores   soltran.plume_monte_carlo in this process (every processor)
  one core    the same in a child process pinned to one processor
  cluster     plume_monte_carlo(client=...) on a LocalCluster of two worker processes of one
              thread each (the cluster's start-up is not timed)

and checks that the cluster's percentiles are the local run's bits. Needs python3-numpy and,
for the cluster, python3-distributed:

    PYTHONPATH=build/python /usr/bin/python3 python/plume_uncertainty_bench.py [--samples N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import soltran

X = np.linspace(5.0, 200.0, 40)
Y = np.linspace(-30.0, 30.0, 25)[:, None]
T = 100.0
UNCERTAIN = {"velocity": {"dist": "lognormal", "median": 1, "gsd": 1.3},
             "dispersivity_transverse": {"dist": "uniform", "low": 0.2, "high": 1},
             "decay": {"dist": "log-uniform", "low": 1e-4, "high": 1e-2}}
CASE = dict(source="line", velocity=1.0, dispersivity=2.0, dispersivity_transverse=0.5,
            source_width=10.0)


def run(n, client=None):
    return soltran.plume_monte_carlo(X, Y, None, T, UNCERTAIN, samples=n, seed=1, lhs=True,
                                     threshold=[0.1], client=client, **CASE).percentiles


def timed(function, repeat):
    times = []
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=10000)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--one-core", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    n = args.samples
    if args.one_core:
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[0]})
        print(timed(lambda: run(n), args.repeat)[0])
        return
    all_cores, local = timed(lambda: run(n), args.repeat)
    child = subprocess.run([sys.executable, __file__, "--one-core", "--samples", str(n),
                            "--repeat", str(args.repeat)], check=True, capture_output=True,
                           text=True)
    rows = [("all cores", all_cores), ("one core", float(child.stdout))]
    same = None
    try:
        from distributed import Client, LocalCluster
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            seconds, far = timed(lambda: run(n, client), args.repeat)
            rows.append(("cluster of 2", seconds))
            same = far.tobytes() == local.tobytes()
    except ImportError:
        print("distributed not installed: no cluster timing")
    print(f"{n} realizations of a 1000-point plume map, {os.cpu_count()} processors")
    for name, seconds in rows:
        print(f"  {name:15s} {seconds:8.3f} s  {n / seconds:10.0f} realizations/s")
    if same is not None:
        print(f"  the cluster's percentiles are the local run's bits: {same}")


if __name__ == "__main__":
    main()
