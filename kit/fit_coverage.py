#!/usr/bin/env python3
"""Coverage of soltran-kit fit's 95% intervals, over noisy replicates.

A benchmark-style check, not a test: each replicate is a pulse
breakthrough curve (first-type boundary, x = 25, V = 0.5, D = 1.25,
T0 = 20) at 40 times with fresh noise of 0.01 (seeds 1..N), fitted for
velocity, dispersion and pulse from a start 30% off; the script counts how
often each 95% interval holds the true value. Expected: 95% +- 3% (with
1000 replicates the binomial standard error is 0.7%). Needs
python3-numpy and python3-scipy:

    /usr/bin/python3 kit/fit_coverage.py [--build DIR] [--replicates N] [--jobs J]
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import tempfile

import numpy as np
from scipy.special import erfc, erfcx

X = 25.0
TRUTH = {"velocity": 0.5, "dispersion": 1.25, "pulse": 20.0}


def model(t, V, D, T0):
    def F(t):
        out = np.zeros_like(t)
        on = t > 0
        s = 2.0 * np.sqrt(D * t[on])
        a = (X - V * t[on]) / s
        b = (X + V * t[on]) / s
        out[on] = 0.5 * (erfc(a) + np.exp(V * X / D - b * b) * erfcx(b))
        return out
    return F(t) - np.where(t > T0, F(t - T0), 0.0)


def replicate(kit, directory, seed):
    t = np.linspace(5.0, 150.0, 40)
    c = model(t, TRUTH["velocity"], TRUTH["dispersion"], TRUTH["pulse"])
    c = c + np.random.default_rng(seed).normal(0.0, 0.01, t.size)
    path = os.path.join(directory, f"obs{seed}.csv")
    with open(path, "w") as f:
        f.write("x,t,c\n")
        for ti, ci in zip(t, c):
            f.write(f"{X!r},{ti!r},{ci!r}\n")
    out = subprocess.run([kit, "fit", path, "--boundary", "first", "--velocity", "0.65",
                          "--dispersion", "0.875", "--pulse", "26",
                          "--fit", "velocity,dispersion,pulse", "--format", "json"],
                         check=True, capture_output=True, text=True).stdout
    os.remove(path)
    report = json.loads(out)
    held = {}
    for name, truth in TRUTH.items():
        low, high = report["parameters"][name]["ci95"]
        held[name] = low <= truth <= high
    return held, report["converged"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--replicates", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    kit = os.path.join(args.build, "soltran-kit")
    counts = {name: 0 for name in TRUTH}
    converged = 0
    with tempfile.TemporaryDirectory() as tmp:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = pool.map(lambda s: replicate(kit, tmp, s), range(1, args.replicates + 1))
            for held, ok in runs:
                converged += ok
                for name in TRUTH:
                    counts[name] += held[name]
    n = args.replicates
    se = math.sqrt(0.95 * 0.05 / n)
    print(f"{n} replicates, {converged} converged; binomial standard error {100 * se:.2f}%")
    failed = False
    for name in TRUTH:
        share = counts[name] / n
        inside = abs(share - 0.95) <= 0.03
        failed = failed or not inside
        bar = "#" * round(50 * share)
        print(f"  {name:<11} {100 * share:5.1f}%  {bar}  {'ok' if inside else 'OUTSIDE 95 +- 3'}")
    raise SystemExit(1 if failed else 0)


main()
