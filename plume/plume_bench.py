#!/usr/bin/env python3
"""The exact plume's map against scipy.integrate.quad of the same integrand.

The map of plume_bench.cc: the patch source of the published screening case
(V = 335.2 ft/yr, dispersivities 28.887, 2.889, 0.289 ft, R = 1.20672,
C0 = 9 mg/L, a source 100 ft wide and 10 ft thick hanging from the water
table) at t = 5 yr on the water table, 200 x from 12.5 to 2500 ft by 100 y
from -250 to 250 ft. quad integrates, at its default tolerances, the
convolution a careful user writes,

    C = C0 int_0^t x / sqrt(4 pi dx tau^3) exp(-(x - v tau)^2 / (4 dx tau))
          Fy(tau) Fz(tau) dtau,
    Fy = (erf((y + Y/2) / s_y) - erf((y - Y/2) / s_y)) / 2,  s_y = 2 sqrt(dy tau),
    Fz = (erf((z + Z) / s_z) - erf((z - Z) / s_z)) / 2      (the band and its image),

with v, dx, dy, dz the coefficients over R, on every 10th point of the map
(2000 values; the per-value time is what is compared). The plume's times
come from build/plume_bench (Google Benchmark) on the same processor: one
thread, and all of them. Prints the best of several runs and the ratio.
Needs python3-scipy.

    python3 plume/plume_bench.py [BUILD_DIR] [--runs N]
"""
import argparse
import json
import math
import os
import subprocess
import time

from scipy.integrate import quad

V, AL, AT, AV, R, C0, Y, Z, T = 335.2, 28.887, 2.889, 0.289, 1.20672, 9.0, 100.0, 10.0, 5.0
VR, DX, DY, DZ = V / R, AL * V / R, AT * V / R, AV * V / R
POINTS = [(12.5 * (i + 1), -250.0 + 500.0 * j / 99) for i in range(200) for j in range(100)]
SAMPLE = POINTS[::10]


def integrand(tau, x, y, z):
    sy = 2.0 * math.sqrt(DY * tau)
    sz = 2.0 * math.sqrt(DZ * tau)
    fy = 0.5 * (math.erf((y + Y / 2) / sy) - math.erf((y - Y / 2) / sy))
    fz = 0.5 * (math.erf((z + Z) / sz) - math.erf((z - Z) / sz))
    along = x - VR * tau
    return (x / math.sqrt(4.0 * math.pi * DX * tau ** 3)
            * math.exp(-along * along / (4.0 * DX * tau)) * fy * fz)


def scipy_map():
    return [C0 * quad(integrand, 0.0, T, args=(x, y, 0.0))[0] for x, y in SAMPLE]


def best_of(runs, fn):
    best = math.inf
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def plume_times(build):
    out = subprocess.run([os.path.join(build, 'plume_bench'), '--benchmark_format=json',
                          '--benchmark_repetitions=3', '--benchmark_report_aggregates_only=true'],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)['benchmarks']:
        if b.get('aggregate_name') == 'median':
            times[b['run_name']] = (b['seconds_per_value'] * 1e6, b['threads'])
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build', nargs='?', default='build')
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()
    seconds = best_of(args.runs, scipy_map)
    scipy_us = seconds / len(SAMPLE) * 1e6
    print(f'scipy.integrate.quad: {scipy_us:.1f} us per value ({len(SAMPLE)} values, best of '
          f'{args.runs})')
    for name, (us, threads) in sorted(plume_times(args.build).items()):
        print(f'{name}: {us:.2f} us per value on {threads:.0f} thread(s), '
              f'{scipy_us / us:.2f} x the speed of scipy on one core (median of 3)')


if __name__ == '__main__':
    main()
