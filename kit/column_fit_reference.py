#!/usr/bin/python3
"""Reference fit of column_fit_test: the two-region model of the tritium
record examples/tritium_glendale_pv.csv (van Genuchten, 1974: a 30 cm
column of Glendale clay loam, a pulse of 3.102 pore volumes, time in pore
volumes), V = 30 cm per pore volume, R = 1, the flux-averaged
concentration of a third-type inlet, fitted over the dispersivity A, beta
and omega (over L = 30 cm) by scipy's least squares on a model that
mpmath's Talbot inversion of the Laplace-domain solution gives:
  q(s) = beta s + omega - omega^2 / ((1 - beta) s + omega),
  r = (P / 2) (1 - sqrt(1 + 4 q / P)),  P = V L / D = L / A,
  C(T) = f(T) - f(T - T0),  f the inverse of exp(r) / s  (Z = 1).
The statistics: s^2 (J^T J)^-1 with J by central differences, Student's t
on n - p degrees of freedom. Writes column_fit_reference.inc.
Run with Debian's python3 (python3-scipy, python3-mpmath).
"""
import csv
import os

import mpmath as mp
import numpy as np
from scipy import optimize, stats

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "examples", "tritium_glendale_pv.csv")
L, T0 = 30, mp.mpf("3.102")

with open(DATA) as f:
    rows = [(float(r["t"]), float(r["c"])) for r in csv.DictReader(f)]
t_obs = [mp.mpf(repr(t)) for t, _ in rows]
c_obs = np.array([c for _, c in rows])


def model(params, dps):
    A, beta, omega = (mp.mpf(repr(float(p))) if not isinstance(p, mp.mpf) else p
                      for p in params)
    with mp.workdps(dps):
        P = L / A

        def F(s):
            q = beta * s + omega - omega**2 / ((1 - beta) * s + omega)
            r = P / 2 * (1 - mp.sqrt(1 + 4 * q / P))
            return mp.exp(r) / s

        def f(T):
            return mp.invertlaplace(F, T, method="talbot") if T > 0 else mp.mpf(0)

        return [f(T) - f(T - T0) for T in t_obs]


def residuals(p):
    r = np.array([float(v) for v in model(p, 20)]) - c_obs
    print(list(p), float(np.sum(r**2)), flush=True)
    return r


# Bounded to the model's domain (0 < beta < 1, omega > 0).
fit = optimize.least_squares(residuals, [0.5, 0.8, 0.8], method="trf", xtol=1e-13,
                             ftol=1e-13, gtol=1e-13,
                             bounds=([0.01, 0.05, 1e-3], [10.0, 0.999, 100.0]))
est = fit.x
# The Jacobian at the optimum by central differences at 30 digits.
J = np.zeros((len(c_obs), 3))
for k in range(3):
    h = mp.mpf(repr(float(est[k]))) * mp.mpf("1e-6")
    up = [mp.mpf(repr(float(e))) for e in est]
    down = list(up)
    up[k] += h
    down[k] -= h
    J[:, k] = [float((a - b) / (2 * h)) for a, b in zip(model(up, 30), model(down, 30))]
n, p = len(c_obs), 3
rss = float(np.sum(fit.fun**2))
cov = rss / (n - p) * np.linalg.inv(J.T @ J)
se = np.sqrt(np.diag(cov))
tq = stats.t.ppf(0.975, n - p)
with open(os.path.join(HERE, "column_fit_reference.inc"), "w") as out:
    out.write("// column_fit_reference.py: {name, estimate, standard error, 95% low, high}\n")
    for name, e, s in zip(("dispersivity", "beta", "omega"), est, se):
        out.write('{"%s", %.10g, %.10g, %.10g, %.10g},\n' % (name, e, s, e - tq * s, e + tq * s))
    out.write("// RSS %.10g\n" % rss)
