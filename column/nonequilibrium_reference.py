#!/usr/bin/env python3
"""Reference values of nonequilibrium column transport, by mpmath at 60 digits.

The Laplace transform in T of the mobile (equilibrium-site) concentration
under a unit step at T = 0 is Phi(s) / s, with
  q(s) = beta R s + omega + mu1 - omega^2 / ((1 - beta) R s + omega + mu2)
  (beta = 1: q = R s + mu1 + omega mu2 / (omega + mu2)),
  r = (P / 2) (1 - sqrt(1 + 4 q / P)),
  Phi = exp(r Z)               first-type resident, third-type flux
        (1 - r / P) exp(r Z)   first-type flux
        exp(r Z) / (1 - r / P) third-type resident.
It is inverted numerically twice (Talbot's contour and de Hoog's
acceleration), the two required to agree to 1e-20 relative; an inlet of
steps is the sum of shifted step responses. A uniform initial concentration
CI (both parts) and the production gamma1, gamma2 (added to the right-hand
sides) add the particular solution U(s) = src(s) / q(s),
  src = beta R CI + gamma1 / s + omega ((1 - beta) R CI + gamma2 / s)
        / ((1 - beta) R s + omega + mu2)
  (beta = 1: R CI + gamma1 / s + omega gamma2 / (s (omega + mu2))),
uniform in Z: C = g(s) Phi(s) + U(s) (1 - Phi(s)), inverted as a whole.
The second part: C2 = (omega C1 + (1 - beta) R CI + gamma2 / s) /
((1 - beta) R s + omega + mu2), C1 resident. Also exp(-x) 2 I1(x) / x and
exp(-x) I0(x).

Writes nonequilibrium_reference.txt:
  boundary mode P R beta omega mu1 mu2 CI gamma1 gamma2 inlet Z T C
with inlet as time:value,... (value on [time_i, time_i+1)), and lines
  i1 x value   and   i0 x value
"""
import mpmath as mp

mp.mp.dps = 60


def transform(boundary, mode, P, R, beta, omega, mu1, mu2, Z):
    P, R, beta, omega, mu1, mu2, Z = map(mp.mpf, (P, R, beta, omega, mu1, mu2, Z))

    def phi(s):
        if beta == 1:
            q = R * s + mu1 + (omega * mu2 / (omega + mu2) if omega > 0 else 0)
        else:
            q = beta * R * s + omega + mu1 - omega**2 / ((1 - beta) * R * s + omega + mu2)
        r = P / 2 * (1 - mp.sqrt(1 + 4 * q / P))
        e = mp.exp(r * Z)
        if (boundary == "first") == (mode == "resident"):
            return e / s
        if boundary == "first":
            return (1 - r / P) * e / s
        return e / (1 - r / P) / s

    return phi


def particular(P, R, beta, omega, mu1, mu2, initial, gamma1, gamma2):
    R, beta, omega, mu1, mu2, initial, gamma1, gamma2 = map(
        mp.mpf, (R, beta, omega, mu1, mu2, initial, gamma1, gamma2))

    def u(s):
        if beta == 1:
            q = R * s + mu1 + (omega * mu2 / (omega + mu2) if omega > 0 else 0)
            src = R * initial + gamma1 / s + (omega * gamma2 / (s * (omega + mu2)) if omega > 0 else 0)
        else:
            a = (1 - beta) * R
            q = beta * R * s + omega + mu1 - omega**2 / (a * s + omega + mu2)
            src = beta * R * initial + gamma1 / s + omega * (a * initial + gamma2 / s) / (a * s + omega + mu2)
        return src / q

    return u


def step_response(phi, t):
    if t <= 0:
        return mp.mpf(0)
    return invert(phi, t)


def invert(phi, t):
    a = mp.invertlaplace(phi, t, method="talbot")
    b = mp.invertlaplace(phi, t, method="dehoog")
    if abs(a - b) > mp.mpf("1e-20") * max(abs(a), mp.mpf("1e-300")):
        raise SystemExit(f"talbot {a} and dehoog {b} disagree at t = {t}")
    return a


def value(case):
    boundary, mode, P, R, beta, omega, mu1, mu2, initial, gamma1, gamma2, inlet, Z, T = case
    steps = [tuple(map(mp.mpf, s.split(":"))) for s in inlet.split(",")]
    T = mp.mpf(T)
    c = mp.mpf(0)
    uniform = particular(P, R, beta, omega, mu1, mu2, initial, gamma1, gamma2)
    if mode == "second":
        # C2 = (omega C1 + (1 - beta) R CI + gamma2 / s) / ((1 - beta) R s + omega + mu2),
        # C1 the resident one.
        resident = transform(boundary, "resident", P, R, beta, omega, mu1, mu2, Z)
        a, w, m2, ci, g2 = map(mp.mpf, ((1 - mp.mpf(beta)) * R, omega, mu2, initial, gamma2))

        def phi(s):
            return w * resident(s) / (a * s + w + m2)

        if initial or gamma1 or gamma2:
            c += invert(lambda s: (w * uniform(s) * (1 - s * resident(s)) + a * ci + g2 / s)
                        / (a * s + w + m2), T)
    else:
        phi = transform(boundary, mode, P, R, beta, omega, mu1, mu2, Z)
        if initial or gamma1 or gamma2:
            c += invert(lambda s: uniform(s) * (1 - s * phi(s)), T)
    if mode == "second" and not omega:
        return c  # nothing reaches the second part from the inlet
    previous = mp.mpf(0)
    for time, level in steps:  # g as a sum of steps of height level - previous
        if level != previous:
            c += (level - previous) * step_response(phi, T - time)
        previous = level
    return c


STEP = "0:1"
PULSE = "0:1,3:0"
HISTORY = "0:1,2:0.5,4:0,5:2"
CASES = []
for boundary in ("first", "third"):
    for mode in ("resident", "flux"):
        for T in ("0.5", "2", "5"):
            CASES.append((boundary, mode, 10, 2, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, T))
for boundary, mode in (("third", "flux"), ("first", "resident")):
    for T in ("2", "4", "8", "15"):
        CASES.append((boundary, mode, 30, 1, 0.6, 0.5, 0, 0, 0, 0, 0, PULSE, 1, T))
for mu1, mu2 in ((0.2, 0.1), (0, 0.5), (0.3, 0)):
    CASES.append(("third", "flux", 10, 2, 0.5, 1, mu1, mu2, 0, 0, 0, STEP, 1, 3))
    CASES.append(("first", "resident", 10, 2, 0.5, 1, mu1, mu2, 0, 0, 0, PULSE, 0.5, 6))
for boundary, mode in (("third", "flux"), ("first", "resident")):
    for T in ("3", "6", "9"):
        CASES.append((boundary, mode, 5, 1.5, 0.4, 2, 0, 0, 0, 0, 0, HISTORY, 0.7, T))
CASES += [
    ("third", "flux", 200, 1, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, "0.4"),       # far ahead of the front
    ("third", "flux", 200, 1, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, "0.6"),
    ("third", "flux", 200, 1, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, "0.25"),      # C near 1e-11
    ("first", "resident", 200, 1, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, "0.2"),   # C near 1e-20
    ("third", "flux", 10, 1, 0.5, 0.2, 0, 0, 0, 0, 0, PULSE, 1, "150"),     # the tail's end
    ("third", "flux", 10, 1, 0.5, 0.2, 0, 0, 0, 0, 0, PULSE, 1, "40"),      # the long tail
    ("third", "flux", 10, 3, 0.3, 50, 0, 0, 0, 0, 0, STEP, 1, "3"),         # fast exchange
    ("third", "flux", 10, 3, 0.3, 0.01, 0, 0, 0, 0, 0, STEP, 1, "0.9"),     # slow exchange
    ("third", "resident", 10, 2, 0.5, 1, 0, 0, 0, 0, 0, STEP, 0, "1"),      # at the inlet
    ("third", "flux", 10, 2, 0.5, 1, 0, 0, 0, 0, 0, STEP, 0, "1"),
    ("first", "flux", 10, 2, 0.5, 1, 0, 0, 0, 0, 0, STEP, "0.05", "0.3"),   # near the inlet
    ("third", "flux", 10, 2, 1, 1, 0.1, 0.4, 0, 0, 0, STEP, 1, 2),          # one capacity, two losses
    ("first", "resident", 50, 4, 0.25, 3, 0.05, 0.02, 0, 0, 0, PULSE, 2, 9),
]

# The second part's concentration C2 (immobile water, kinetic sites).
SECOND = [
    ("first", "second", 10, 2, 0.5, 1, 0, 0, 0, 0, 0, STEP, 1, T) for T in ("1", "3", "8")
] + [
    ("third", "second", 30, 1, 0.6, 0.5, 0, 0, 0, 0, 0, PULSE, 1, T) for T in ("4", "15")
] + [
    ("third", "second", 10, 2, 0.5, 1, "0.2", "0.1", 0, 0, 0, HISTORY, "0.7", "6"),
    ("third", "second", 10, 2, 0.5, 1, "0.2", "0.1", 1, 0, 0, "0:0", 1, "3"),
    ("first", "second", 8, 1.5, 0.4, 2, "0.1", "0.3", "0.5", "0.2", "0.6", PULSE, "0.5", "4"),
    ("third", "second", 8, 1.5, 0.4, 0, "0.1", "0.3", "0.5", "0.2", "0.6", STEP, 1, "4"),
    ("third", "second", 8, 1.5, 1, 2, "0.1", "0.3", 0, "0.2", "0.6", STEP, 1, "2.5"),
]

# A contaminated column leached (CI = 1, clean inlet), a pulse into it, with
# losses, with production in either part, and with one capacity.
INITIAL = [
    ("third", "flux", 10, 2, 0.5, 1, 0, 0, 1, 0, 0, "0:0", 1, T) for T in ("1", "3", "8")
] + [
    ("first", "resident", 10, 2, 0.5, 1, 0, 0, "0.4", 0, 0, PULSE, "0.5", T) for T in ("2", "6")
] + [
    ("third", "flux", 10, 2, 0.5, 1, "0.2", "0.1", 1, 0, 0, "0:0", 1, "3"),
    ("first", "resident", 10, 2, 0.5, 1, "0.2", "0.1", "0.4", 0, 0, PULSE, 1, "5"),
    ("third", "flux", 8, 1.5, 0.4, 2, 0, 0, 0, "0.3", "0.1", STEP, 1, "4"),
    ("third", "resident", 8, 1.5, 0.4, 2, "0.1", "0.3", 0, "0.3", "0.1", STEP, 1, "4"),
    ("first", "flux", 8, 1.5, 0.4, 2, "0.1", "0.3", "0.5", "0.2", "0.6", "0:0", "0.5", "6"),
    ("third", "flux", 8, 1.5, 1, 2, "0.1", "0.3", "0.5", "0.2", "0.6", PULSE, 1, "2.5"),
    ("third", "flux", 8, 1.5, 0.4, 0, "0.1", 0, "0.5", "0.2", 0, STEP, 1, "2.5"),
]

I1_POINTS = ("1e-6", "0.3", "1", "7.5", "24.9", "25.1", "60", "700")


def main():
    out = ["# boundary mode P R beta omega mu1 mu2 CI gamma1 gamma2 inlet Z T C"
           "  (nonequilibrium_reference.py)"]
    for case in CASES + INITIAL + SECOND:
        c = value(case)
        fields = [str(f) for f in case]
        out.append(" ".join(fields + [mp.nstr(c, 25, min_fixed=0, max_fixed=0)]))
    for x in I1_POINTS:
        x = mp.mpf(x)
        v = mp.exp(-x) * 2 * mp.besseli(1, x) / x
        out.append(f"i1 {mp.nstr(x, 17)} {mp.nstr(v, 25, min_fixed=0, max_fixed=0)}")
        v = mp.exp(-x) * mp.besseli(0, x)
        out.append(f"i0 {mp.nstr(x, 17)} {mp.nstr(v, 25, min_fixed=0, max_fixed=0)}")
    with open("nonequilibrium_reference.txt", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
