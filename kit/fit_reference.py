#!/usr/bin/env python3
"""Reference fits for the kit's fit, independent of its code.

Observations come from the physical closed forms in mpmath (the same forms
as grid_reference.py: V, D, R, mu, a pulse T0, both boundary types):

- recovery cases: noise-free observations from known parameters; the kit
  must find every fitted parameter to 1e-8 relative from a start 30% off;
- noisy cases: a fixed seed adds noise; scipy.optimize.least_squares on the
  mpmath model finds the optimum, and the statistics are formed from the
  Jacobian at the optimum by mpmath's exact differentiation: covariance
  s^2 (J^T W J)^-1, s^2 = weighted RSS / (n - p), intervals estimate +- t
  SE with Student's t (scipy.stats.t) on n - p degrees of freedom.

Writes fit_reference.inc (C++ initialisers). Needs python3-scipy,
python3-numpy, python3-mpmath:

    /usr/bin/python3 kit/fit_reference.py > kit/fit_reference.inc
"""
import mpmath as mp
import numpy as np
from scipy import optimize, stats

mp.mp.dps = 40

NAMES = ["velocity", "dispersion", "dispersivity", "retardation", "decay", "c0", "pulse"]


def continuous(boundary, V, D, R, mu, x, t):
    if t <= 0:
        return mp.mpf(1) if (x == 0 and boundary == 1) else mp.mpf(0)
    s = 2 * mp.sqrt(D * R * t)
    U = mp.sqrt(V**2 + 4 * mu * D)
    if boundary == 1:
        return (mp.exp((V - U) * x / (2 * D)) * mp.erfc((R * x - U * t) / s)
                + mp.exp((V + U) * x / (2 * D)) * mp.erfc((R * x + U * t) / s)) / 2
    if mu == 0:
        return (mp.erfc((R * x - V * t) / s) / 2
                + V * mp.sqrt(t / (mp.pi * D * R)) * mp.exp(-(R * x - V * t)**2 / (4 * D * R * t))
                - (1 + V * x / D + V**2 * t / (D * R)) / 2 * mp.exp(V * x / D)
                * mp.erfc((R * x + V * t) / s))
    return (V / (V + U) * mp.exp((V - U) * x / (2 * D)) * mp.erfc((R * x - U * t) / s)
            + V / (V - U) * mp.exp((V + U) * x / (2 * D)) * mp.erfc((R * x + U * t) / s)
            + V**2 / (2 * mu * D) * mp.exp(V * x / D - mu * t / R)
            * mp.erfc((R * x + V * t) / s))


def concentration(case, p, x, t):
    """C (not C/C0) at (x, t) for the parameters p (a dict of names)."""
    V = mp.mpf(p["velocity"])
    D = mp.mpf(p["dispersion"]) if "dispersion" in p else mp.mpf(p["dispersivity"]) * abs(V)
    R = mp.mpf(p["retardation"])
    L = mp.mpf(p["decay"])
    mu = L * R if case["both"] else L
    value = continuous(case["boundary"], V, D, R, mu, mp.mpf(x), mp.mpf(t))
    T0 = p.get("pulse", 0)
    if T0 and t > T0:
        value -= continuous(case["boundary"], V, D, R, mu, mp.mpf(x), mp.mpf(t) - mp.mpf(T0))
    return mp.mpf(p["c0"]) * value


def points(xs, ts):
    return [(x, t) for x in xs for t in ts]


def case(name, boundary, truth, fit, xs, ts, both=0, weights="none"):
    p = {"retardation": 1.0, "decay": 0.0, "c0": 1.0}
    p.update(truth)
    return {"name": name, "boundary": boundary, "truth": p, "fit": fit, "both": both,
            "points": points(xs, ts), "weights": weights}


def start_of(c):
    """The truth, each fitted parameter 30% off (up and down in turn)."""
    p = dict(c["truth"])
    for k, n in enumerate(c["fit"]):
        p[n] = p[n] * (1.3 if k % 2 == 0 else 0.7)
    return p


def times(a, b, n):
    return [a + (b - a) * k / (n - 1) for k in range(n)]


RECOVERY = [
    case("first_continuous", 1, {"velocity": 0.5, "dispersion": 1.25},
         ["velocity", "dispersion"], [25.0], times(5, 150, 30)),
    case("third_continuous", 3, {"velocity": 0.5, "dispersion": 1.25},
         ["velocity", "dispersion"], [25.0], times(5, 150, 30)),
    case("first_pulse", 1, {"velocity": 0.5, "dispersion": 1.25, "pulse": 20.0},
         ["velocity", "dispersion", "pulse"], [25.0], times(5, 150, 30)),
    case("third_pulse_c0", 3, {"velocity": 0.8, "dispersion": 2.0, "pulse": 5.0, "c0": 40.0},
         ["velocity", "dispersion", "c0"], [10.0, 30.0], times(2, 120, 25)),
    case("first_retardation_decay", 1,
         {"velocity": 0.5, "dispersion": 1.25, "retardation": 2.5, "decay": 0.01},
         ["retardation", "decay"], [10.0, 25.0], times(10, 300, 30)),
    case("third_dispersivity_both_phases", 3,
         {"velocity": 0.4, "dispersivity": 3.0, "retardation": 1.8, "decay": 0.004},
         ["dispersivity", "retardation", "decay"], [15.0, 40.0], times(10, 400, 30), both=1),
    case("first_profile", 1, {"velocity": 1.5, "dispersion": 4.0, "decay": 0.02},
         ["velocity", "dispersion", "decay"], times(0, 100, 41), [30.0]),
    case("third_negative_velocity", 3, {"velocity": -0.3, "dispersion": 2.0},
         ["velocity", "dispersion"], [5.0, 10.0], times(5, 200, 20)),
]

NOISY = [
    # A pulse breakthrough curve with absolute noise of 0.01.
    (case("first_pulse_noise", 1, {"velocity": 0.5, "dispersion": 1.25, "pulse": 20.0},
          ["velocity", "dispersion", "pulse"], [25.0], times(5, 150, 60)), "absolute", 0.01),
    # Two wells, relative noise of 3%, residuals relative to the observation.
    (case("third_relative_noise", 3,
          {"velocity": 0.4, "dispersion": 2.0, "decay": 0.005},
          ["velocity", "dispersion", "decay"], [10.0, 30.0], times(20, 300, 20),
          weights="1/c"), "relative", 0.03),
    # Diffusion against the flow (V < 0) into the domain: the correlations
    # of the velocity keep their sign.
    (case("first_negative_velocity_noise", 1, {"velocity": -0.2, "dispersion": 2.0},
          ["velocity", "dispersion"], [5.0, 10.0], times(5, 200, 20)), "absolute", 0.005),
]


def observe(c):
    return [concentration(c, c["truth"], x, t) for x, t in c["points"]]


def fit_reference(c, observed):
    """least_squares on the log-magnitudes (any parametrisation has the same
    optimum), then the statistics from the exact Jacobian in the
    parameters themselves."""
    start = start_of(c)
    names = c["fit"]
    sign = [1.0 if start[n] > 0 else -1.0 for n in names]
    obs = [mp.mpf(o) for o in observed]
    root_w = [1 / abs(o) if c["weights"] == "1/c" else mp.mpf(1) for o in obs]

    def params(theta):
        p = dict(start)
        for n, v in zip(names, theta):
            p[n] = v
        return p

    def residuals_mp(theta):
        p = params(theta)
        return [w * (concentration(c, p, x, t) - o)
                for (x, t), o, w in zip(c["points"], obs, root_w)]

    def f(u):
        theta = [s * mp.exp(mp.mpf(float(v))) for s, v in zip(sign, u)]
        return np.array([float(r) for r in residuals_mp(theta)])

    u0 = np.array([float(mp.log(abs(start[n]))) for n in names])
    result = optimize.least_squares(f, u0, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15,
                                    x_scale="jac")
    # Polish with Gauss-Newton steps in mpmath so the optimum is known to
    # far more digits than the comparison needs.
    theta = [s * mp.exp(mp.mpf(float(v))) for s, v in zip(sign, result.x)]
    n, p = len(obs), len(names)
    for _ in range(4):
        J = jacobian(residuals_mp, theta)
        r = mp.matrix(residuals_mp(theta))
        step = mp.lu_solve(J.T * J, -(J.T * r))
        theta = [theta[k] + step[k] for k in range(p)]
    r = residuals_mp(theta)
    J = jacobian(residuals_mp, theta)
    rss = mp.fsum(v * v for v in r)
    s2 = rss / (n - p)
    cov = s2 * mp.inverse(J.T * J)
    tq = mp.mpf(stats.t.ppf(0.975, n - p))
    se = [mp.sqrt(cov[k, k]) for k in range(p)]
    w = [v * v for v in root_w]
    mean = mp.fsum(wi * o for wi, o in zip(w, obs)) / mp.fsum(w)
    tss = mp.fsum(wi * (o - mean)**2 for wi, o in zip(w, obs))
    corr = [[cov[a, b] / mp.sqrt(cov[a, a] * cov[b, b]) for b in range(p)] for a in range(p)]
    # The squared correlation of observed and fitted, with the same weights.
    fitted = [concentration(c, params(theta), x, t) for x, t in c["points"]]
    fitted_mean = mp.fsum(wi * f for wi, f in zip(w, fitted)) / mp.fsum(w)
    sxy = mp.fsum(wi * (o - mean) * (f - fitted_mean) for wi, o, f in zip(w, obs, fitted))
    syy = mp.fsum(wi * (f - fitted_mean)**2 for wi, f in zip(w, fitted))
    return {"start": start, "estimate": theta, "se": se,
            "low": [theta[k] - tq * se[k] for k in range(p)],
            "high": [theta[k] + tq * se[k] for k in range(p)],
            "rss": rss, "r2": 1 - rss / tss, "r2_corr": sxy**2 / (tss * syy), "corr": corr}


def jacobian(residuals_mp, theta):
    n = len(residuals_mp(theta))
    J = mp.matrix(n, len(theta))
    for k in range(len(theta)):
        for i in range(n):
            def g(v, i=i, k=k):
                th = list(theta)
                th[k] = v
                return residuals_mp(th)[i]
            J[i, k] = mp.diff(g, theta[k])
    return J


def doubles(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def case_fields(c, start, observed):
    p = c["truth"]
    fields = [f'"{c["name"]}"', str(c["boundary"]), str(c["both"]),
              f'"{",".join(c["fit"])}"', f'"{c["weights"]}"',
              doubles([p.get(n, 0.0) for n in NAMES]),
              doubles([start.get(n, 0.0) for n in NAMES]),
              doubles([x for x, _ in c["points"]]), doubles([t for _, t in c["points"]]),
              doubles(observed)]
    return fields


def main():
    print("// Generated by kit/fit_reference.py; do not edit.")
    print("// Parameters in the order " + ", ".join(NAMES) + " (0: not in the case).")
    print("// Recovery: {name, boundary, both phases, fit, weights, truth, start, x, t, c}")
    print("const RecoveryCase kRecoveryCases[] = {")
    for c in RECOVERY:
        observed = [float(v) for v in observe(c)]
        print("    {" + ", ".join(case_fields(c, start_of(c), observed)) + "},")
    print("};")
    print("// Noisy: {..., c, estimate, stderr, ci low, ci high (in the fit's order), rss, r2,")
    print("//         squared correlation of observed and fitted,")
    print("//         correlation (row by row)}")
    print("const NoisyCase kNoisyCases[] = {")
    rng = np.random.default_rng(20240607)
    for c, kind, size in NOISY:
        exact = [float(v) for v in observe(c)]
        noise = rng.normal(0.0, size, len(exact))
        observed = [e + z if kind == "absolute" else e * (1 + z) for e, z in zip(exact, noise)]
        ref = fit_reference(c, observed)
        fields = case_fields(c, ref["start"], observed)
        fields += [doubles(ref["estimate"]), doubles(ref["se"]), doubles(ref["low"]),
                   doubles(ref["high"]), repr(float(ref["rss"])), repr(float(ref["r2"])),
                   repr(float(ref["r2_corr"])),
                   doubles([v for row in ref["corr"] for v in row])]
        print("    {" + ", ".join(fields) + "},")
    print("};")


main()
