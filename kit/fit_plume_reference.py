#!/usr/bin/env python3
"""Reference fits of plume cases for the kit's fit, independent of its code.

The model is the time convolution of the plume (any consistent units):
    R dC/dt = Dx C_xx + Dy C_yy + Dz C_zz - V C_x - mu C,
    Dx = aL V, Dy = aT V, Dz = aV V, mu = lambda (the dissolved phase),
C = C0 exp(-ks t) on the source in the plane x = 0. With v = V/R,
dx = Dx/R, dy = Dy/R, dz = Dz/R, k = mu/R and the residence time tau:
    line  (2-D, |y| <= Y/2):
        C = C0 int_0^t exp(-ks (t - tau)) exp(-k tau) Kx Fy dtau
    patch (3-D, |y| <= Y/2, 0 <= z <= Z hanging from the water table z = 0):
        C = C0 int_0^t exp(-ks (t - tau)) exp(-k tau) Kx Fy Fz dtau
    Kx = x / sqrt(4 pi dx tau^3) exp(-(x - v tau)^2 / (4 dx tau))
    Fy = E(y + Y/2, y - Y/2),  Fz = E(z, z - Z) + E(z + Z, z)   (image in z = 0)
    E(a, b) = (erf(a / s) - erf(b / s)) / 2,  s = 2 sqrt(d tau)
integrated by scipy.integrate.quad (QUADPACK) at a relative tolerance of
1e-13, split at the advective time x / v.

- recovery cases: observations from known parameters, no noise; the kit
  must find each fitted parameter to 1e-7 relative from a start 20-40% off;
- noisy cases: a fixed seed adds noise; scipy.optimize.least_squares over
  the logarithms of the parameters finds the optimum, and the statistics come
  from the Jacobian in the parameters themselves at the optimum (central
  differences of the quadrature, Richardson-extrapolated): covariance
  s^2 (J^T J)^-1, s^2 = RSS / (n - p), intervals estimate +- t SE with
  Student's t (scipy.stats.t) on n - p degrees of freedom.

Writes fit_plume_reference.inc (C++ initialisers). Needs python3-scipy and
python3-numpy:

    /usr/bin/python3 kit/fit_plume_reference.py > kit/fit_plume_reference.inc
"""
import math

import numpy as np
from scipy import integrate, optimize, special, stats

# The report's order of the parameters, and the kit's option of each.
ORDER = ["velocity", "dispersivity", "decay", "dispersivity-transverse",
         "dispersivity-vertical", "source-decay"]


def erf_diff(a, b):
    """(erf(a) - erf(b)) / 2 without the cancellation of two near 1."""
    if a > 0 and b > 0:
        return (special.erfc(b) - special.erfc(a)) / 2
    if a < 0 and b < 0:
        return (special.erfc(-a) - special.erfc(-b)) / 2
    return (special.erf(a) - special.erf(b)) / 2


def concentration(case, p, x, y, z, t):
    R = case["retardation"]
    V = p["velocity"]
    v = V / R
    dx = p["dispersivity"] * V / R
    dy = p["dispersivity-transverse"] * V / R
    k = p.get("decay", 0.0) / R
    ks = p.get("source-decay", 0.0)
    Y = case["width"]
    patch = case["source"] == "patch"
    if patch:
        dz = p["dispersivity-vertical"] * V / R
        Z = case["thickness"]

    def f(tau):
        if tau <= 0:
            return 0.0
        kx = x / math.sqrt(4 * math.pi * dx * tau**3) * math.exp(
            -(x - v * tau)**2 / (4 * dx * tau) - k * tau - ks * (t - tau))
        sy = 2 * math.sqrt(dy * tau)
        value = kx * erf_diff((y + Y / 2) / sy, (y - Y / 2) / sy)
        if patch:
            sz = 2 * math.sqrt(dz * tau)
            value *= erf_diff(z / sz, (z - Z) / sz) + erf_diff((z + Z) / sz, z / sz)
        return value

    peak = x / v
    cuts = [c for c in (peak / 4, peak / 2, peak, 2 * peak) if 0 < c < t]
    total = 0.0
    edges = [0.0] + cuts + [t]
    for lo, hi in zip(edges[:-1], edges[1:]):
        part, _ = integrate.quad(f, lo, hi, epsabs=0.0, epsrel=1e-13, limit=400)
        total += part
    return case["c0"] * total


def model(case, p):
    return np.array([concentration(case, p, x, y, z, t) for x, y, z, t in case["points"]])


def grid(xs, ys, zs, ts):
    return [(x, y, z, t) for t in ts for z in zs for y in ys for x in xs]


LINE = {"name": "line_decay", "source": "line", "retardation": 1.2, "width": 10.0, "c0": 1.0,
        "truth": {"velocity": 0.5, "dispersivity": 2.0, "dispersivity-transverse": 0.4,
                  "decay": 0.002},
        "fit": ["velocity", "dispersivity", "decay", "dispersivity-transverse"],
        "points": grid([10.0, 30.0, 60.0], [0.0, 5.0, 10.0], [0.0],
                       [20.0, 50.0, 90.0, 140.0, 200.0])}
PATCH = {"name": "patch_water_table", "source": "patch", "retardation": 1.5, "width": 12.0,
         "thickness": 3.0, "c0": 5.0,
         "truth": {"velocity": 0.8, "dispersivity": 3.0, "dispersivity-transverse": 0.5,
                   "dispersivity-vertical": 0.05, "source-decay": 0.003},
         "fit": ["velocity", "dispersivity", "dispersivity-transverse",
                 "dispersivity-vertical", "source-decay"],
         "points": grid([15.0, 40.0, 80.0], [0.0, 8.0], [1.0, 4.0],
                        [30.0, 70.0, 130.0, 250.0])}
RECOVERY = [(LINE, 1.3), (PATCH, 0.75)]
NOISY = [(LINE, "absolute", 0.004), (PATCH, "relative", 0.03)]


def start_of(c, factor):
    return {n: (v * factor if n in c["fit"] else v) for n, v in c["truth"].items()}


def jacobian(c, p, names):
    """dC/dparameter by central differences, Richardson-extrapolated."""
    columns = []
    for n in names:
        def at(h):
            up, down = dict(p), dict(p)
            up[n] = p[n] * (1 + h)
            down[n] = p[n] * (1 - h)
            return (model(c, up) - model(c, down)) / (2 * h * p[n])
        columns.append((4 * at(1e-3) - at(2e-3)) / 3)
    return np.array(columns).T


def fit_reference(c, observed, start):
    names = c["fit"]

    def params(u):
        p = dict(start)
        for n, v in zip(names, u):
            p[n] = math.exp(v)
        return p

    u0 = np.array([math.log(start[n]) for n in names])
    result = optimize.least_squares(lambda u: model(c, params(u)) - observed, u0,
                                    method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
    p = params(result.x)
    r = model(c, p) - observed
    n, k = len(observed), len(names)
    rss = float(r @ r)
    J = jacobian(c, p, names)
    cov = rss / (n - k) * np.linalg.inv(J.T @ J)
    se = np.sqrt(np.diag(cov))
    tq = stats.t.ppf(0.975, n - k)
    estimate = np.array([p[m] for m in names])
    return {"estimate": estimate, "se": se, "low": estimate - tq * se,
            "high": estimate + tq * se, "rss": rss}


def doubles(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def options(c, start):
    pairs = [("source", c["source"]), ("retardation", c["retardation"]),
             ("source-width", c["width"])]
    if c["source"] == "patch":
        pairs += [("source-thickness", c["thickness"]), ("water-table", "true"),
                  ("c0", c["c0"])]
    pairs += [(n, start[n]) for n in ORDER if n in start]
    return "{" + ", ".join(f'{{"{n}", "{v!r}"}}' if not isinstance(v, str)
                           else f'{{"{n}", "{v}"}}' for n, v in pairs) + "}"


def fields(c, start, observed):
    pts = c["points"]
    return [f'"{c["name"]}"', options(c, start), f'"{",".join(c["fit"])}"',
            doubles([q[0] for q in pts]), doubles([q[1] for q in pts]),
            doubles([q[2] for q in pts]), doubles([q[3] for q in pts]), doubles(observed)]


def main():
    print("// Generated by kit/fit_plume_reference.py; do not edit.")
    print("// {name, the start case's options, fit (the report's order), x, y, z, t, c,")
    print("//  estimate, std. error, 95% low, 95% high (recovery: the truth alone), rss}")
    print("const PlumeFitReference kPlumeRecovery[] = {")
    for c, factor in RECOVERY:
        observed = model(c, c["truth"])
        truth = [c["truth"][n] for n in c["fit"]]
        print("    {" + ", ".join(fields(c, start_of(c, factor), observed)
                                   + [doubles(truth), "{}", "{}", "{}", "0.0"]) + "},")
    print("};")
    print("const PlumeFitReference kPlumeNoisy[] = {")
    rng = np.random.default_rng(20270103)
    for c, kind, size in NOISY:
        exact = model(c, c["truth"])
        noise = rng.normal(0.0, size, len(exact))
        observed = exact + noise if kind == "absolute" else exact * (1 + noise)
        start = start_of(c, 1.2)
        ref = fit_reference(c, observed, start)
        print("    {" + ", ".join(fields(c, start, observed)
                                   + [doubles(ref["estimate"]), doubles(ref["se"]),
                                      doubles(ref["low"]), doubles(ref["high"]),
                                      repr(ref["rss"])]) + "},")
    print("};")


if __name__ == "__main__":
    main()
