#!/usr/bin/env python3
"""Reference C/C0 of dimensional column cases, for column_command_test.cc.

Each case is written in the kit's dimensional terms (V, D, R, beta, alpha or
omega over L, decay rates of the liquid and sorbed phases, an inlet history,
an initial concentration CI and a production G), and solved here from the
dimensional equations in the Laplace domain:
  beta R dC/dt       = D C'' - V C' - k (C - C2) - m1 C + G1,
  (1 - beta) R dC2/dt = k (C - C2) - m2 C2 + G2,
k = alpha (1 - beta) R (two-site) or alpha (two-region, alpha over the
water content), or omega V / L; m1, m2 the phases' decay weighted by their
capacities. C(x, s) = U(s) + A(s) exp(r x), r = (V - sqrt(V^2 + 4 D q)) /
(2 D); a stepwise initial profile CI(x) (both parts) adds, for each of its
steps H(x - a), the solution of D C'' - V C' - q C = -w H(x - a) (w the
capacity the initial mass fills) continuous with its slope at a and meeting
the boundary with both roots r1 < 0 < r2; an exponentially changing inlet
c exp(-lambda t) is the inlet c / (s + lambda). All inverted by mpmath's Talbot and de Hoog methods at 30 digits (they
must agree to 1e-15). Writes column_reference.inc: one line of C++
initialiser per case: {"options", x, t, value}; and column_record.csv, the
noise-free effluent record of RECORD (x, t, c: a leached column with a
production) that column_fit_command_test fits back.
"""
import mpmath as mp

mp.mp.dps = 30


def solve(case, x, t):
    V, D, R = (mp.mpf(case[k]) for k in ("V", "D", "R"))
    model = case.get("model", "equilibrium")
    beta = mp.mpf(case.get("beta", 1))
    phi = mp.mpf(case.get("phi", 1)) if model == "two-region" else mp.mpf(1)
    liquid, sorbed = mp.mpf(case.get("liquid", 0)), mp.mpf(case.get("sorbed", 0))
    if model == "equilibrium":
        m1, m2 = liquid + (R - 1) * sorbed, mp.mpf(0)
    else:
        m1 = phi * liquid + (beta * R - phi) * sorbed
        m2 = (1 - phi) * liquid + ((1 - beta) * R - (1 - phi)) * sorbed
    if "omega" in case:
        k = mp.mpf(case["omega"]) * V / mp.mpf(case["L"])
    elif model == "two-site":
        k = mp.mpf(case["alpha"]) * (1 - beta) * R
    else:
        k = mp.mpf(case.get("alpha", 0))
    CI = mp.mpf(case.get("CI", 0))
    G1, G2 = mp.mpf(case.get("G1", 0)), mp.mpf(case.get("G2", 0))
    steps = case.get("inlet", [(0, 1)])
    first = case["boundary"] == "first"
    mode = case.get("mode", "resident")
    x, t = mp.mpf(x), mp.mpf(t)

    def F(s, steps_on, uniform_on, inlet=None):
        if beta == 1:
            q, den = R * s + m1, None
            src = R * CI + G1 / s
        else:
            den = (1 - beta) * R * s + k + m2
            q = beta * R * s + k + m1 - k * k / den
            src = beta * R * CI + G1 / s + k * ((1 - beta) * R * CI + G2 / s) / den
        U = src / q if uniform_on else mp.mpf(0)
        g = 1 / s if steps_on else mp.mpf(0)
        if inlet is not None:
            g = inlet(s)
        r = (V - mp.sqrt(V * V + 4 * D * q)) / (2 * D)
        A = (g - U) if first else V * (g - U) / (V - D * r)
        C = U + A * mp.exp(r * x)
        if mode == "flux":
            return U + A * (1 - D * r / V) * mp.exp(r * x)
        if mode == "total":
            if beta == 1:
                return R * C
            C2 = (k * C + ((1 - beta) * R * CI + G2 / s if uniform_on else 0)) / den
            return beta * R * C + (1 - beta) * R * C2
        return C

    def invert(f, at):
        a = mp.invertlaplace(f, at, method="talbot")
        b = mp.invertlaplace(f, at, method="dehoog")
        assert abs(a - b) <= mp.mpf("1e-15") * max(abs(a), mp.mpf("1e-30")), (case, x, at, a, b)
        return a

    def profile_part(s):
        if beta == 1:
            q, w, den = R * s + m1, R, None
        else:
            den = (1 - beta) * R * s + k + m2
            q = beta * R * s + k + m1 - k * k / den
            w = beta * R + k * (1 - beta) * R / den
        root = mp.sqrt(V * V + 4 * D * q)
        r1, r2 = (V - root) / (2 * D), (V + root) / (2 * D)
        kappa = 1 if first else (1 - D * r2 / V) / (1 - D * r1 / V)
        value = slope = level = mp.mpf(0)
        previous = mp.mpf(0)
        for a, c in case["profile"]:
            a, c = mp.mpf(a), mp.mpf(c)
            d = (c - previous) * w / q
            previous = c
            if x >= a:
                level = c
            image = kappa * r1 * d / (r2 - r1) * mp.exp(r1 * x - r2 * a)
            if x > a:
                near = mp.exp(r1 * (x - a))
                value += d * (1 - r2 / (r2 - r1) * near) + image
                slope += -d * r1 * r2 / (r2 - r1) * near + r1 * image
            else:
                near = mp.exp(r2 * (x - a))
                value += -r1 * d / (r2 - r1) * near + image
                slope += -r1 * r2 * d / (r2 - r1) * near + r1 * image
        if mode == "flux":
            return value - D / V * slope
        if mode == "total":
            if beta == 1:
                return R * value
            return beta * R * value + (1 - beta) * R * (k * value + (1 - beta) * R * level) / den
        return value

    # An inlet of steps is the sum of shifted unit-step responses.
    total = mp.mpf(0)
    if "profile" in case:
        total += invert(profile_part, t)
    if CI != 0 or G1 != 0 or G2 != 0:
        total += invert(lambda s: F(s, False, True), t)
    if "exponential" in case:
        # c exp(-lambda t): c / (s + lambda).
        c_in, rate = (mp.mpf(v) for v in case["exponential"])
        total += invert(lambda s: F(s, False, False, lambda p: c_in / (p + rate)), t)
        steps = []
    for i, (ti, ci) in enumerate(steps):
        jump = mp.mpf(ci) - (steps[i - 1][1] if i > 0 else 0)
        if jump != 0 and t > ti:
            total += jump * invert(lambda s: F(s, True, False), t - ti)
    return total


BASE = ["--velocity", "30", "--dispersion", "40", "--retardation", "2"]
# (options beyond BASE, the case as solved here, the points)
CASES = [
    (["--boundary", "third", "--model", "two-site", "--beta", "0.4", "--alpha", "0.5",
      "--concentration", "flux"],
     dict(boundary="third", model="two-site", beta=0.4, alpha=0.5, mode="flux"),
     [(30, 1), (30, 3), (60, 6)]),
    (["--boundary", "first", "--model", "two-region", "--mobile-fraction", "0.6", "--alpha",
      "0.8", "--decay", "0.05", "--decay-phase", "dissolved"],
     dict(boundary="first", model="two-region", beta=0.6, phi=0.6, alpha=0.8, liquid=0.05),
     [(10, 0.5), (30, 2)]),
    (["--boundary", "third", "--model", "two-region", "--beta", "0.7", "--mobile-fraction",
      "0.5", "--omega", "1.5", "--column-length", "30", "--decay", "0.02", "--decay-phase",
      "independent", "--decay-sorbed", "0.1", "--concentration", "total"],
     dict(boundary="third", model="two-region", beta=0.7, phi=0.5, omega=1.5, L=30,
          liquid=0.02, sorbed=0.1, mode="total"),
     [(15, 1), (30, 2.5)]),
    (["--boundary", "first", "--model", "two-site", "--beta", "0.5", "--alpha", "2",
      "--decay", "0.1", "--decay-phase", "sorbed", "--inlet", "0:1,1:0.5,2:0"],
     dict(boundary="first", model="two-site", beta=0.5, alpha=2, sorbed=0.1,
          inlet=[(0, 1), (1, 0.5), (2, 0)]),
     [(20, 1.5), (30, 3)]),
    (["--boundary", "third", "--model", "two-site", "--beta", "0.5", "--alpha", "1",
      "--decay-phase", "both", "--decay", "0.05", "--initial", "0.8", "--inlet", "0:0",
      "--production", "0.3", "--production-second", "0.1", "--concentration", "flux"],
     dict(boundary="third", model="two-site", beta=0.5, alpha=1, liquid=0.05, sorbed=0.05,
          CI=0.8, G1=0.3, G2=0.1, inlet=[(0, 0)], mode="flux"),
     [(10, 0.5), (30, 2)]),
    (["--boundary", "third", "--initial", "1", "--inlet", "0:0", "--decay", "0.1"],
     dict(boundary="third", CI=1, inlet=[(0, 0)], liquid=0.1),
     [(5, 0.5), (30, 1)]),
    # Stepwise initial profiles: a contaminated layer leached, a clean top
    # layer under a continuous inlet.
    (["--boundary", "third", "--initial", "0:0,10:1,25:0.2", "--inlet", "0:0", "--decay", "0.1",
      "--concentration", "flux"],
     dict(boundary="third", profile=[(0, 0), (10, 1), (25, 0.2)], inlet=[(0, 0)], liquid=0.1,
          mode="flux"),
     [(30, 0.5), (30, 1.5), (5, 0.8)]),
    (["--boundary", "first", "--model", "two-region", "--mobile-fraction", "0.6", "--alpha",
      "0.8", "--initial", "20:0.5", "--concentration", "total"],
     dict(boundary="first", model="two-region", beta=0.6, phi=0.6, alpha=0.8,
          profile=[(20, 0.5)], mode="total"),
     [(15, 1), (30, 2.5)]),
    (["--boundary", "third", "--model", "two-site", "--beta", "0.4", "--alpha", "0.5",
      "--initial", "0:1,15:0.3", "--inlet", "0:0,1:1"],
     dict(boundary="third", model="two-site", beta=0.4, alpha=0.5,
          profile=[(0, 1), (15, 0.3)], inlet=[(0, 0), (1, 1)]),
     [(10, 0.5), (30, 2)]),
    # Exponentially changing inlets: a decaying source into a clean column,
    # and one into a column at 0.5 C0 with the two-site model.
    (["--boundary", "third", "--inlet-exponential", "1:0.4", "--concentration", "flux"],
     dict(boundary="third", exponential=(1, 0.4), mode="flux"),
     [(30, 1), (30, 3), (60, 5)]),
    (["--boundary", "first", "--model", "two-site", "--beta", "0.5", "--alpha", "1",
      "--inlet-exponential", "2:1.5", "--initial", "0.5", "--decay", "0.05"],
     dict(boundary="first", model="two-site", beta=0.5, alpha=1, exponential=(2, 1.5), CI=0.5,
          liquid=0.05),
     [(10, 0.5), (30, 2)]),
]

# A column at 0.8 C0 leached with clean water, a production in the first part.
RECORD = dict(boundary="third", model="two-site", beta=0.5, alpha=1.0, CI=0.8, G1=0.3,
              inlet=[(0, 0)], mode="flux", V=30, D=40, R=2)
RECORD_TIMES = [0.25 * k for k in range(1, 17)]

if __name__ == "__main__":
    with open("column_record.csv", "w") as out:
        out.write("x,t,c\n")
        for t in RECORD_TIMES:
            out.write("30,%s,%s\n" % (t, mp.nstr(solve(RECORD, 30, t), 17)))
    with open("column_reference.inc", "w") as out:
        out.write("// column_reference.py: {options, x, t, C/C0}\n")
        for options, case, points in CASES:
            case = dict(case, V=30, D=40, R=2)
            text = " ".join(BASE + options)
            for x, t in points:
                v = solve(case, x, t)
                out.write('{"%s", %s, %s, %s},\n' % (text, x, t, mp.nstr(v, 20)))
