#!/usr/bin/env python3
"""Reference fits of several records sharing parameters, independent of the
kit's code.

Each record (a group) has its own parameter set: the shared parameters are
one value in every group, a group's own ones a value in that group alone.
The observations come from the closed forms in mpmath (first- and third-type
boundaries, a pulse), with noise of a fixed seed; the joint model's
residuals are all the groups' together. scipy.optimize.least_squares on the
logarithms finds the optimum, Gauss-Newton steps in mpmath polish it, and
the statistics come from the exact Jacobian (mpmath's differentiation):
covariance s^2 (J^T J)^-1 with s^2 = RSS / (n - p), intervals estimate +- t
SE with Student's t (scipy.stats.t) on n - p degrees of freedom.

Writes fit_groups_reference.inc (C++ initialisers). Needs python3-scipy,
python3-numpy, python3-mpmath:

    /usr/bin/python3 kit/fit_groups_reference.py > kit/fit_groups_reference.inc
"""
import mpmath as mp
import numpy as np
from scipy import optimize, stats

mp.mp.dps = 40


def continuous(boundary, V, D, R, x, t):
    """C/C0 of a continuous inlet without decay."""
    if t <= 0:
        return mp.mpf(0)
    s = 2 * mp.sqrt(D * R * t)
    if boundary == 1:
        return (mp.erfc((R * x - V * t) / s) + mp.exp(V * x / D) * mp.erfc((R * x + V * t) / s)) / 2
    return (mp.erfc((R * x - V * t) / s) / 2
            + V * mp.sqrt(t / (mp.pi * D * R)) * mp.exp(-(R * x - V * t)**2 / (4 * D * R * t))
            - (1 + V * x / D + V**2 * t / (D * R)) / 2 * mp.exp(V * x / D)
            * mp.erfc((R * x + V * t) / s))


def concentration(case, p, x, t):
    V = mp.mpf(p["velocity"])
    D = mp.mpf(p["dispersion"]) if "dispersion" in p else mp.mpf(p["dispersivity"]) * abs(V)
    R = mp.mpf(p.get("retardation", 1))
    x, t = mp.mpf(x), mp.mpf(t)
    value = continuous(case["boundary"], V, D, R, x, t)
    T0 = case.get("pulse", 0)
    if T0 and t > T0:
        value -= continuous(case["boundary"], V, D, R, x, t - T0)
    return value


def times(a, b, n):
    return [a + (b - a) * k / (n - 1) for k in range(n)]


# name, boundary, pulse, the shared truth, each group's own truth, the
# fitted names (shared first, then the groups' own), the group column's
# values (None: each x is a group), x and times of each group, noise.
CASES = [
    # Three depths of one column: one velocity, a dispersivity each.
    {"name": "three_depths", "boundary": 1, "pulse": 0,
     "shared": {"velocity": 0.5}, "own": "dispersivity",
     "groups": [("10", 10.0, 0.4, times(2, 60, 25)), ("20", 20.0, 0.8, times(4, 100, 25)),
                ("40", 40.0, 1.6, times(10, 180, 25))],
     "group_column": False, "noise": 0.01},
    # Two tracers through one column, a pulse at a flux inlet: the velocity
    # known (the curves depend on V/R and D/R alone, so V, D and every R
    # cannot all be fitted), the dispersion shared, each its own retardation.
    {"name": "two_tracers", "boundary": 3, "pulse": 8.0,
     "fixed": {"velocity": 1.2}, "shared": {"dispersion": 0.9}, "own": "retardation",
     "groups": [("bromide", 30.0, 1.0, times(10, 60, 30)),
                ("atrazine", 30.0, 2.6, times(20, 120, 30))],
     "group_column": True, "noise": 0.008, "own_start": 1.6},
]


def group_params(c, shared, own_values, g):
    p = dict(c.get("fixed", {}))
    p.update(shared)
    p[c["own"]] = own_values[g]
    return p


def fit_case(c, observed):
    """The joint least squares from a start 30% off; the statistics."""
    shared_names = list(c["shared"])
    G = len(c["groups"])
    names = shared_names + [c["own"]] * G
    truth = [c["shared"][n] for n in shared_names] + [g[2] for g in c["groups"]]
    start = [v * (1.3 if k % 2 == 0 else 0.7) for k, v in enumerate(truth)]
    # A start the same in every group: the kit starts each group's own value
    # from the case's one.
    # (Records as far apart as the tracers' start from a value between them.)
    own_start = c.get("own_start", start[len(shared_names)])
    start = start[:len(shared_names)] + [own_start] * G
    points = [(g, x, t) for g, (_, x, _, ts) in enumerate(c["groups"]) for t in ts]

    def value(theta, g, x, t):
        shared = dict(zip(shared_names, theta[:len(shared_names)]))
        own = theta[len(shared_names):]
        return concentration(c, group_params(c, shared, own, g), x, t)

    def residuals_mp(theta):
        return [value(theta, g, x, t) - o for (g, x, t), o in zip(points, observed)]

    def f(u):
        return np.array([float(r) for r in residuals_mp([mp.exp(mp.mpf(float(v))) for v in u])])

    u0 = np.array([float(mp.log(v)) for v in start])
    result = optimize.least_squares(f, u0, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15,
                                    x_scale="jac")
    theta = [mp.exp(mp.mpf(float(v))) for v in result.x]

    def jacobian(theta):
        J = mp.matrix(len(points), len(theta))
        for i, (g, x, t) in enumerate(points):
            for k in range(len(theta)):
                def h(v, k=k):
                    th = list(theta)
                    th[k] = v
                    return value(th, g, x, t)
                J[i, k] = mp.diff(h, theta[k])
        return J

    n, p = len(points), len(theta)
    for _ in range(3):
        J = jacobian(theta)
        r = mp.matrix(residuals_mp(theta))
        step = mp.lu_solve(J.T * J, -(J.T * r))
        theta = [theta[k] + step[k] for k in range(p)]
    r = residuals_mp(theta)
    J = jacobian(theta)
    rss = mp.fsum(v * v for v in r)
    cov = rss / (n - p) * mp.inverse(J.T * J)
    tq = mp.mpf(stats.t.ppf(0.975, n - p))
    se = [mp.sqrt(cov[k, k]) for k in range(p)]
    corr = [[cov[a, b] / mp.sqrt(cov[a, a] * cov[b, b]) for b in range(p)] for a in range(p)]
    return {"names": names, "start": start, "points": points, "estimate": theta, "se": se,
            "low": [theta[k] - tq * se[k] for k in range(p)],
            "high": [theta[k] + tq * se[k] for k in range(p)], "rss": rss, "corr": corr}


def doubles(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def main():
    print("// Generated by kit/fit_groups_reference.py; do not edit.")
    print("// {name, boundary, pulse, velocity (0: fitted), fit, per group,")
    print("//  group names (\"\": each x a group),")
    print("//  start (in the fit's order, a group's own once), group of each point, x, t, c,")
    print("//  estimate, stderr, ci low, ci high (shared, then each group's own), rss,")
    print("//  correlation (row by row)}")
    print("const GroupCase kGroupCases[] = {")
    rng = np.random.default_rng(20270103)
    for c in CASES:
        shared_names = list(c["shared"])
        points = [(g, x, t) for g, (_, x, _, ts) in enumerate(c["groups"]) for t in ts]
        exact = []
        for g, x, t in points:
            p = group_params(c, c["shared"], [gr[2] for gr in c["groups"]], g)
            exact.append(float(concentration(c, p, x, t)))
        observed = [e + z for e, z in zip(exact, rng.normal(0.0, c["noise"], len(exact)))]
        ref = fit_case(c, observed)
        names = '"' + ",".join(c["groups"][k][0] if c["group_column"] else "" for k in
                               range(len(c["groups"]))) + '"'
        fields = [f'"{c["name"]}"', str(c["boundary"]), repr(float(c["pulse"])),
                  repr(float(c.get("fixed", {}).get("velocity", 0.0))),
                  f'"{",".join(shared_names + [c["own"]])}"', f'"{c["own"]}"', names,
                  doubles(ref["start"][:len(shared_names) + 1]),
                  "{" + ", ".join(str(g) for g, _, _ in points) + "}",
                  doubles([x for _, x, _ in points]), doubles([t for _, _, t in points]),
                  doubles(observed), doubles(ref["estimate"]), doubles(ref["se"]),
                  doubles(ref["low"]), doubles(ref["high"]), repr(float(ref["rss"])),
                  doubles([v for row in ref["corr"] for v in row])]
        print("    {" + ", ".join(fields) + "},")
    print("};")


main()
