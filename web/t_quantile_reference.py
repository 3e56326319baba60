"""Student's t quantiles for web/fit_solver_test.cc, from mpmath at 40 digits:
the t with P(T <= t) = q, where P(T > t) = I_x(dof/2, 1/2) / 2, x = dof / (dof + t^2)."""
import mpmath

mpmath.mp.dps = 40


def quantile(q, dof):
    q, dof = mpmath.mpf(q), mpmath.mpf(dof)
    tail = lambda t: mpmath.betainc(dof / 2, mpmath.mpf(1) / 2, 0, dof / (dof + t * t), regularized=True) / 2
    return mpmath.findroot(lambda t: tail(t) - (1 - q), mpmath.mpf(2))


for q, dof in [(0.975, 1), (0.975, 2), (0.975, 5), (0.975, 10), (0.975, 38), (0.975, 1000),
               (0.95, 10), (0.995, 3), (0.975, 2.5)]:
    print(f"    {{{q}, {dof}, {mpmath.nstr(quantile(q, dof), 17)}}},")
