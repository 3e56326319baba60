#!/usr/bin/env python3
"""soltran-kit fit against the script a user would otherwise write.

A pulse breakthrough curve (first-type boundary, x = 25 m, V = 0.5 m/d,
D = 1.25 m^2/d, T0 = 20 d) observed at 200 times with noise of 0.01
(fixed seed), three parameters fitted (velocity, dispersion, pulse) from a
start 30% off. The user's script is scipy.optimize.curve_fit on the
closed form, made stable with scipy's erfcx so that exp * erfc does not
overflow. Both run as whole processes, side by side, best of several
runs; then a 2000-observation fit of the kit alone, on one core (taskset
when available). Needs python3-numpy and python3-scipy:

    /usr/bin/python3 kit/fit_bench.py [--build DIR] [--runs N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.special import erfc, erfcx

X, V, D, T0 = 25.0, 0.5, 1.25, 20.0

USER_SCRIPT = r'''
import sys
import numpy as np
from scipy.optimize import curve_fit
from scipy.special import erfc, erfcx

data = np.genfromtxt(sys.argv[1], delimiter=",", names=True)
x = data["x"][0]

def F(t, V, D):
    t = np.asarray(t, dtype=float)
    out = np.zeros_like(t)
    on = t > 0
    s = 2.0 * np.sqrt(D * t[on])
    a = (x - V * t[on]) / s
    b = (x + V * t[on]) / s
    # exp(V x / D) erfc(b) = exp(V x / D - b^2) erfcx(b), b > 0: no overflow
    out[on] = 0.5 * (erfc(a) + np.exp(V * x / D - b * b) * erfcx(b))
    return out

def C(t, V, D, T0):
    return F(t, V, D) - np.where(t > T0, F(t - T0, V, D), 0.0)

p, cov = curve_fit(C, data["t"], data["c"], p0=[0.35, 1.625, 14.0])
se = np.sqrt(np.diag(cov))
for name, v, s in zip(["velocity", "dispersion", "pulse"], p, se):
    print(name, v, s)
'''


def model(t):
    def F(t):
        out = np.zeros_like(t)
        on = t > 0
        s = 2.0 * np.sqrt(D * t[on])
        a = (X - V * t[on]) / s
        b = (X + V * t[on]) / s
        out[on] = 0.5 * (erfc(a) + np.exp(V * X / D - b * b) * erfcx(b))
        return out
    return F(t) - np.where(t > T0, F(t - T0), 0.0)


def write_observations(path, n, seed):
    t = np.linspace(1.0, 150.0, n)
    c = model(t) + np.random.default_rng(seed).normal(0.0, 0.01, n)
    with open(path, "w") as f:
        f.write("x,t,c\n")
        for ti, ci in zip(t, c):
            f.write(f"{X!r},{ti!r},{ci!r}\n")


def best(command, runs):
    times = []
    out = ""
    for _ in range(runs):
        start = time.perf_counter()
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        times.append(time.perf_counter() - start)
    return min(times), out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    kit = os.path.join(args.build, "soltran-kit")
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else []
    with tempfile.TemporaryDirectory() as tmp:
        obs200 = os.path.join(tmp, "obs200.csv")
        obs2000 = os.path.join(tmp, "obs2000.csv")
        script = os.path.join(tmp, "user_fit.py")
        write_observations(obs200, 200, 1)
        write_observations(obs2000, 2000, 2)
        with open(script, "w") as f:
            f.write(USER_SCRIPT)
        fit = ["fit", "--boundary", "first", "--velocity", "0.35", "--dispersion", "1.625",
               "--pulse", "14", "--fit", "velocity,dispersion,pulse", "--format", "json"]
        kit_time, kit_out = best(one_core + [kit, fit[0], obs200] + fit[1:], args.runs)
        user_time, user_out = best(one_core + [sys.executable, script, obs200], args.runs)
        big_time, _ = best(one_core + [kit, fit[0], obs2000] + fit[1:], args.runs)
    print("200 observations, 3 parameters, whole processes, best of", args.runs,
          "(one core)" if one_core else "")
    print(f"  soltran-kit fit            {kit_time * 1e3:8.1f} ms")
    print(f"  scipy curve_fit script     {user_time * 1e3:8.1f} ms")
    print(f"  ratio                      {kit_time / user_time:8.3f} (target at most 0.1)")
    print(f"2000 observations: soltran-kit fit {big_time * 1e3:.1f} ms (target under 1000 ms)")
    print("scipy's estimates and standard errors:")
    print("  " + user_out.strip().replace("\n", "\n  "))
    import json
    report = json.loads(kit_out)
    print("soltran-kit's:")
    for name in ("velocity", "dispersion", "pulse"):
        p = report["parameters"][name]
        print(f"  {name} {p['estimate']!r} {p['stderr']!r}")


main()
