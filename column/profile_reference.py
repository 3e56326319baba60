#!/usr/bin/env python3
"""Reference values of column transport from a stepwise initial profile.

Both parts start at CI(Z) = c_i on [x_i, x_{i+1}) (0 before x_1), with no
inlet and no production. Eliminating C2 from the Laplace transform in T,
  (1/P) C1'' - C1' - q(s) C1 = -w(s) CI(Z),
  q = beta R s + omega + mu1 - omega^2 / D,  w = beta R + omega (1 - beta) R / D,
  D = (1 - beta) R s + omega + mu2
  (beta = 1: q = R s + mu1 + omega mu2 / (omega + mu2), w = R;
   omega = 0: q = beta R s + mu1, w = beta R),
solved for each step CI = H(Z - a) with the roots r1 < 0 < r2,
r = (P / 2) (1 -+ sqrt(1 + 4 q / P)), continuity of C1 and
C1' at a and the boundary (first type C1 = 0, third type C1 - C1' / P = 0
at Z = 0). The flux concentration is C1 - C1' / P; the second part
C2 = (omega C1 + (1 - beta) R CI) / D. Inverted numerically by Talbot's
contour and de Hoog's acceleration at 30 digits, the two required to agree
to 1e-18 relative.

Writes profile_reference.txt:
  boundary mode P R beta omega mu1 mu2 profile Z T C
with profile as x:c,... .
"""
import mpmath as mp

mp.mp.dps = 30


def transform(boundary, mode, P, R, beta, omega, mu1, mu2, profile, Z):
    P, R, beta, omega, mu1, mu2, Z = map(mp.mpf, (P, R, beta, omega, mu1, mu2, Z))
    steps = []
    previous = mp.mpf(0)
    for x, c in profile:
        steps.append((mp.mpf(x), mp.mpf(c) - previous))
        previous = mp.mpf(c)
    level = mp.mpf(0)
    for x, c in profile:
        if Z >= mp.mpf(x):
            level = mp.mpf(c)
    other = (1 - beta) * R

    def coefficients(s):
        if beta == 1:
            q = R * s + mu1 + (omega * mu2 / (omega + mu2) if omega > 0 else 0)
            return q, R, None
        if omega == 0:
            return beta * R * s + mu1, beta * R, other * s + mu2
        d = other * s + omega + mu2
        return beta * R * s + omega + mu1 - omega**2 / d, beta * R + omega * other / d, d

    def first_part(s, q, w, resident):
        root = mp.sqrt(1 + 4 * q / P)
        r1 = P / 2 * (1 - root)
        r2 = P / 2 * (1 + root)
        kappa = 1 if boundary == "first" else (1 - r2 / P) / (1 - r1 / P)
        total = mp.mpf(0)
        for a, jump in steps:
            d = jump * w / q
            if Z > a:
                value = d * (1 - r2 / (r2 - r1) * mp.exp(r1 * (Z - a))) \
                    + kappa * r1 * d / (r2 - r1) * mp.exp(r1 * Z - r2 * a)
                slope = -d * r1 * r2 / (r2 - r1) * mp.exp(r1 * (Z - a)) \
                    + kappa * r1 * r1 * d / (r2 - r1) * mp.exp(r1 * Z - r2 * a)
            else:
                value = -r1 * d / (r2 - r1) * (mp.exp(r2 * (Z - a)) - kappa * mp.exp(r1 * Z - r2 * a))
                slope = -r1 * d / (r2 - r1) * (r2 * mp.exp(r2 * (Z - a))
                                               - kappa * r1 * mp.exp(r1 * Z - r2 * a))
            total += value if resident else value - slope / P
        return total

    def f(s):
        q, w, d = coefficients(s)
        if mode == "second":
            c1 = first_part(s, q, w, True)
            if beta == 1:
                return omega * c1 / (omega + mu2)
            return (omega * c1 + other * level) / d
        return first_part(s, q, w, mode == "resident")

    return f


def invert(f, t):
    a = mp.invertlaplace(f, t, method="talbot")
    b = mp.invertlaplace(f, t, method="dehoog")
    if abs(a - b) > mp.mpf("1e-18") * max(abs(a), mp.mpf("1e-300")):
        raise SystemExit(f"Talbot {a} and de Hoog {b} disagree")
    return a


# boundary mode P R beta omega mu1 mu2 profile Z T
CASES = [
    # Equilibrium: a clean layer over a contaminated one, and the reverse.
    ("first", "resident", 10, 1, 1, 0, 0, 0, [(0.5, 1)], 0.3, 0.4),
    ("first", "resident", 10, 1, 1, 0, 0, 0, [(0.5, 1)], 1.0, 0.4),
    ("third", "resident", 10, 2, 1, 0, 0.1, 0, [(0, 1), (0.5, 0.2)], 0.7, 1.5),
    ("third", "flux", 10, 2, 1, 0, 0.1, 0, [(0, 1), (0.5, 0.2)], 1.0, 1.5),
    ("first", "flux", 25, 1.5, 1, 0, 0, 0, [(0.2, 2), (0.6, 0.5), (1.2, 0)], 1.0, 0.8),
    ("third", "resident", 3, 1, 1, 0, 0, 0, [(0.25, 1)], 0.0, 0.5),
    # Two-region / two-site exchange.
    ("first", "resident", 10, 3, 0.4, 0.7, 0, 0, [(0.5, 1)], 1.0, 2.0),
    ("third", "flux", 10, 3, 0.4, 0.7, 0.05, 0.02, [(0, 1), (0.5, 0.2)], 1.0, 3.0),
    ("third", "resident", 5, 2, 0.6, 2.0, 0, 0.1, [(0.3, 1), (0.8, 0.4)], 0.5, 1.2),
    ("first", "second", 10, 3, 0.4, 0.7, 0, 0, [(0.5, 1)], 0.8, 2.0),
    ("third", "second", 10, 3, 0.4, 0.7, 0.05, 0.02, [(0, 1), (0.5, 0.2)], 0.3, 3.0),
    ("third", "flux", 40, 1.2, 0.7, 0.3, 0, 0, [(0.4, 1)], 1.0, 0.9),
    # No exchange: the second part only decays where it is.
    ("first", "second", 10, 2, 0.5, 0, 0, 0.3, [(0.5, 1)], 0.8, 1.0),
    # Capacity one, second part at equilibrium with the first.
    ("third", "second", 10, 2, 1, 0.5, 0.1, 0.2, [(0.5, 1)], 0.8, 1.0),
]


def main():
    with open(__file__.replace(".py", ".txt"), "w") as out:
        for case in CASES:
            *model, profile, z, t = case
            f = transform(*model, profile, z)
            c = invert(f, mp.mpf(t))
            text = ",".join(f"{x}:{v}" for x, v in profile)
            fields = " ".join(str(v) for v in model)
            out.write(f"{fields} {text} {z} {t} {mp.nstr(c, 20)}\n")


if __name__ == "__main__":
    main()
