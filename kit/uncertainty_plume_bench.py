#!/usr/bin/env python3
"""Realizations per second of a plume's Monte Carlo map: soltran-kit against numpy and scipy.

The case is kit/uncertainty_plume_bench.toml: a line source 10 wide, V lognormal (median 1,
gsd 1.3), the transverse dispersivity uniform on [0.2, 1], the decay log-uniform on [1e-4,
1e-2], the longitudinal dispersivity 2; C/C0 at t = 100 on a 40 x 25 grid (1000 points),
Latin-hypercube sampling, the 5th, 50th and 95th percentiles and the exceedance of 0.1 at
every point. The same C in numpy, vectorized over realizations and points, as the time
convolution of the line source,

    C/C0 = int_0^t exp(-k tau) Kx(tau) Fy(tau) dtau,
    Kx = x / sqrt(4 pi Dx tau^3) exp(-(x - V tau)^2 / (4 Dx tau)),
    Fy = (erf((y + Y/2) / (2 sqrt(Dy tau))) - erf((y - Y/2) / (2 sqrt(Dy tau)))) / 2,

by two rules: a fixed Gauss-Legendre rule (--nodes, on tau = t s^2, which flattens the start)
over every realization, and scipy.integrate.quad_vec (adaptive, all 1000 points at once) over
--quad-samples realizations, its rate extrapolated. Sampling with scipy.stats.qmc. Each on one
core (OPENBLAS/OMP threads 1). soltran-kit is timed by its own runs on 1, 2, 4 and 8 cores
(taskset), given with --kit-log (the output of kit/uncertainty_plume_bench.sh). Prints the
rates and the largest difference of the percentiles between the kit's run and numpy's,
relative to the largest C (different samples of the same distributions: sampling error).

    sh kit/uncertainty_plume_bench.sh
    /usr/bin/python3 kit/uncertainty_plume_bench.py --kit-csv build/uncertainty_plume_bench_1.csv
"""
import argparse
import os
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
from scipy import integrate
from scipy.special import erf
from scipy.stats import lognorm, loguniform, qmc, uniform

X = np.linspace(5.0, 200.0, 40)
Y = np.linspace(-30.0, 30.0, 25)
T = 100.0
WIDTH = 10.0
AL = 2.0
THRESHOLD = 0.1


def parameters(n, seed=1):
    u = qmc.LatinHypercube(d=3, seed=seed).random(n)
    v = lognorm(s=np.log(1.3), scale=1.0).ppf(u[:, 0])
    at = uniform(loc=0.2, scale=0.8).ppf(u[:, 1])
    k = loguniform(1e-4, 1e-2).ppf(u[:, 2])
    return v, at, k


def integrand(tau, v, at, k, x, y):
    """C/C0's integrand at residence times tau, broadcast over the other arguments."""
    dx, dy = AL * v, at * v
    kx = x / np.sqrt(4 * np.pi * dx * tau**3) * np.exp(-(x - v * tau) ** 2 / (4 * dx * tau))
    s = 2 * np.sqrt(dy * tau)
    fy = 0.5 * (erf((y + WIDTH / 2) / s) - erf((y - WIDTH / 2) / s))
    return np.exp(-k * tau) * kx * fy


def numpy_fixed(n, nodes, chunk=20):
    v, at, k = parameters(n)
    s, w = np.polynomial.legendre.leggauss(nodes)
    s = 0.5 * (s + 1.0)  # on [0, 1]
    w = 0.5 * w
    tau = T * s * s  # dtau = 2 T s ds
    jac = w * 2 * T * s
    xx, yy = np.meshgrid(X, Y)  # y outer, x inner: the kit's order
    xx, yy = xx.ravel(), yy.ravel()
    c = np.empty((n, xx.size))
    for a in range(0, n, chunk):
        b = min(n, a + chunk)
        f = integrand(tau[None, None, :], v[a:b, None, None], at[a:b, None, None],
                      k[a:b, None, None], xx[None, :, None], yy[None, :, None])
        c[a:b] = f @ jac
    return c


def scipy_quad(n):
    v, at, k = parameters(n)
    xx, yy = np.meshgrid(X, Y)
    xx, yy = xx.ravel(), yy.ravel()
    c = np.empty((n, xx.size))
    for i in range(n):
        c[i] = integrate.quad_vec(lambda tau: integrand(tau, v[i], at[i], k[i], xx, yy), 0.0, T,
                                  epsrel=1e-10, epsabs=0)[0]
    return c


def summary(c):
    return np.percentile(c, [5, 50, 95], axis=0), (c > THRESHOLD).mean(axis=0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--samples", type=int, default=10000)
    ap.add_argument("--nodes", type=int, default=96)
    ap.add_argument("--quad-samples", type=int, default=50)
    ap.add_argument("--kit-csv", help="the kit's table of the same run, to compare with")
    a = ap.parse_args()

    start = time.perf_counter()
    c = numpy_fixed(a.samples, a.nodes)
    p, e = summary(c)
    fixed = time.perf_counter() - start
    print(f"numpy, fixed {a.nodes}-node rule, one core: {fixed:.2f} s, "
          f"{a.samples / fixed:.0f} realizations/s")

    start = time.perf_counter()
    q = scipy_quad(a.quad_samples)
    quad = time.perf_counter() - start
    print(f"scipy quad_vec, one core: {quad / a.quad_samples * 1e3:.1f} ms a realization, "
          f"{a.quad_samples / quad:.0f} realizations/s")
    # The fixed rule's own error, against the adaptive one on the same samples.
    err = np.abs(numpy_fixed(a.quad_samples, a.nodes) - q).max()
    print(f"fixed rule against quad_vec: largest difference {err:.2e} (C/C0)")

    if a.kit_csv:
        with open(a.kit_csv) as f:
            names = f.readline().strip().split(",")
        kit = np.loadtxt(a.kit_csv, delimiter=",", skiprows=1)
        col = {name: kit[:, i] for i, name in enumerate(names)}
        kp = np.stack([col["p5"], col["p50"], col["p95"]])
        diff = np.abs(kp - p).max() / np.abs(p).max()
        ediff = np.abs(col["exceed_0.1"] - e).max()
        print(f"kit against numpy: percentiles within {diff:.2e} of the largest C, "
              f"exceedance within {ediff:.3f}")


if __name__ == "__main__":
    main()
