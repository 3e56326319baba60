#!/usr/bin/env python3
"""soltran-kit against the script a user would otherwise write.

The grid: 1000 x-coordinates from 0 to 500 by 1000 times from 1 to 1000,
V = 0.5, D = 2.5, decay 1e-3 (Peclet numbers V x / D up to 100). The kit
evaluates the third-type solution (its library routines, extended
arithmetic) and writes the CSV; the script evaluates the first-type
formula with numpy's exp * erfc in doubles and writes the same four
columns with numpy.savetxt. Prints the best of several runs of each and
the ratios. Needs python3-numpy and python3-scipy.

    python3 kit/grid_bench.py [--build DIR] [--runs N]
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

import numpy as np
from scipy.special import erfc

V, D, L = 0.5, 2.5, 1e-3


def user_script(path):
    """What a user writes: the grid, the formula, numpy.savetxt."""
    start = time.perf_counter()
    x = np.linspace(0.0, 500.0, 1000)
    t = np.linspace(1.0, 1000.0, 1000)
    T, X = np.meshgrid(t, x, indexing="ij")  # times outer, x inner
    U = np.sqrt(V * V + 4.0 * D * L)
    S = 2.0 * np.sqrt(D * T)
    c = 0.5 * (np.exp((V - U) * X / (2 * D)) * erfc((X - U * T) / S)
               + np.exp((V + U) * X / (2 * D)) * erfc((X + U * T) / S))
    computed = time.perf_counter()
    np.savetxt(path, np.column_stack([X.ravel(), T.ravel(), c.ravel(), c.ravel()]),
               delimiter=",", header="x,t,c_rel,c", comments="")
    return computed - start, time.perf_counter() - start


def kit_job(program, path):
    start = time.perf_counter()
    subprocess.run([program, "table", "--boundary", "third", "--velocity", str(V),
                    "--dispersion", str(D), "--decay", str(L), "--x", "0:500:1000",
                    "--t", "1:1000:1000", "-o", path], check=True)
    return time.perf_counter() - start


def kit_compute(bench):
    """Milliseconds of the grid alone, on one thread and on every core."""
    if not os.path.exists(bench):
        return None
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            threads = int(b["run_name"].split("/")[1])
            times[threads] = b["real_time"] / 1e3
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    program = os.path.join(args.build, "soltran-kit")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "grid.csv")
        kit = min(kit_job(program, out) for _ in range(args.runs))
        kit_bytes = os.path.getsize(out)
        runs = [user_script(out) for _ in range(args.runs)]
        numpy_compute = min(r[0] for r in runs)
        numpy_whole = min(r[1] for r in runs)
    compute = kit_compute(os.path.join(args.build, "grid_bench"))
    cores = os.cpu_count()
    print(f"cores: {cores}")
    print(f"whole job to CSV: soltran-kit {kit:.3f} s ({kit_bytes} bytes), "
          f"numpy + savetxt {numpy_whole:.3f} s: ratio {kit / numpy_whole:.3f} (target <= 0.5)")
    if compute:
        one = compute[1]
        every = compute[max(compute)]
        print(f"computing alone: soltran-kit {every:.4f} s on {max(compute)} threads, "
              f"numpy {numpy_compute:.4f} s: ratio {every / numpy_compute:.3f} (target <= 1 "
              f"on 8 or more cores)")
        print(f"per core: soltran-kit {one:.3f} s, {one * 1e3:.0f} ns a point; numpy "
              f"{numpy_compute * 1e3:.0f} ns a point: {one / numpy_compute:.1f} times numpy")
    else:
        print(f"computing alone: numpy {numpy_compute:.4f} s (build grid_bench for the kit)")


main()
