#!/usr/bin/env python3
"""The engine's scalar path against the numpy/scipy formulas a careful user
writes, on one core, on the grid of python/concentration_bench.py (1000 x
from 0 to 500 by 1000 t from 1 to 1000, V = 0.5, D = 2.5):

- first type: 0.5 * (erfc(a) + exp(-a*a) * erfcx(b)), a and b the two erfc
  arguments;
- third type with decay (mu = 0.002), retardation (R = 2) and a pulse
  (T0 = 100): the closed form with every exp(A) erfc(B) as
  exp(A - B^2) erfcx(B) for B >= 0, F(t) - F(t - T0) after the pulse.

The engine's times come from build/engine_bench (Google Benchmark, the same
grids and models), run on the same processor. Prints the best of several
runs and the ratios. Needs python3-numpy and python3-scipy.

    python3 engine/engine_bench.py [BUILD_DIR] [--runs N]
"""
import argparse
import json
import os
import subprocess
import time

import numpy as np
from scipy.special import erfc, erfcx

V, D, R, MU, T0 = 0.5, 2.5, 2.0, 0.002, 100.0
X = np.linspace(0.0, 500.0, 1000)[None, :]
T = np.linspace(1.0, 1000.0, 1000)[:, None]


def first_type(x=X, t=T, v=V, d=D):
    s = 2.0 * np.sqrt(d * t)
    a = (x - v * t) / s
    b = (x + v * t) / s
    return 0.5 * (erfc(a) + np.exp(-a * a) * erfcx(b))


def product(a, b):
    """exp(a) erfc(b) without overflow where b >= 0."""
    with np.errstate(over="ignore", invalid="ignore"):
        return np.where(b >= 0.0, np.exp(a - b * b) * erfcx(np.abs(b)), np.exp(a) * erfc(b))


def third_type_continuous(x, t):
    vx, dx, dk = V / R, D / R, MU / R
    u = np.sqrt(vx * vx + 4.0 * dx * dk)
    s = 2.0 * np.sqrt(dx * t)
    return (vx / (vx + u) * product((vx - u) * x / (2 * dx), (x - u * t) / s)
            + vx / (vx - u) * product((vx + u) * x / (2 * dx), (x + u * t) / s)
            + vx * vx / (2 * dx * dk) * product(vx * x / dx - dk * t, (x + vx * t) / s))


def third_type_pulse(x=X, t=T):
    c = third_type_continuous(x, t)
    after = np.broadcast_to(t > T0, c.shape)
    earlier = third_type_continuous(x, np.maximum(t - T0, 1e-300))
    return np.where(after, c - earlier, c)


def best(function, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def engine_times(build):
    out = subprocess.run(
        [os.path.join(build, "engine_bench"), "--benchmark_filter=BM_Engine(FirstType|FirstTypeVector|ThirdTypeDecayPulse)$",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        result[b["name"]] = b["real_time"] / 1e3  # ms -> s
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})  # one core, inherited
    numpy_first = best(first_type, args.runs)
    numpy_third = best(third_type_pulse, args.runs)
    engine = engine_times(args.build)
    print("| Grid (1e6 points, one core) | engine | numpy/scipy formula | ratio |")
    print("|---|---:|---:|---:|")
    for name, key, theirs in (("first type, scalar", "BM_EngineFirstType", numpy_first),
                              ("first type, vector", "BM_EngineFirstTypeVector", numpy_first),
                              ("third type, decay, R, pulse", "BM_EngineThirdTypeDecayPulse",
                               numpy_third)):
        if key not in engine:  # built without Highway
            continue
        ours = engine[key]
        print(f"| {name} | {ours * 1e3:.0f} ms | {theirs * 1e3:.0f} ms | {ours / theirs:.2f} |")


if __name__ == "__main__":
    main()
