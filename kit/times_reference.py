#!/usr/bin/env python3
"""Reference characteristic times of breakthrough curves, for kit/times_test.cc.

The continuous-injection solutions are evaluated with mpmath at 40 digits for
the doubles VX = V/R, DX = D/R, DK = mu/R (mu = L, or L*R when both phases
decay) as the test forms them; a pulse of duration T0 is F(t) - F(t - T0) for
t > T0. The times where C/C0 crosses a level are roots found on a bracket
from a fine logarithmic scan; a pulse's peak is the root of dC/dt between the
samples around the scan's largest value (by bisection). Writes times_reference.inc:

    python3 kit/times_reference.py > kit/times_reference.inc
"""
import mpmath as mp

mp.mp.dps = 40


def first_type(DK, t, x, DX, VX):
    S = 2 * mp.sqrt(DX * t)
    U = mp.sqrt(VX**2 + 4 * DX * DK)
    return (mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
            + mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S)) / 2


def third_type(DK, t, x, DX, VX):
    S = 2 * mp.sqrt(DX * t)
    if DK == 0:
        return (mp.erfc((x - VX * t) / S) / 2
                - (1 + VX * x / DX + VX**2 * t / DX) / 2 * mp.exp(VX * x / DX)
                * mp.erfc((x + VX * t) / S)
                + VX * mp.sqrt(t / (mp.pi * DX)) * mp.exp(-(x - VX * t)**2 / (4 * DX * t)))
    K = 4 * DX * DK
    U = mp.sqrt(VX**2 + K)
    bracket = (2 * mp.exp(VX * x / DX - DK * t) * mp.erfc((x + VX * t) / S)
               + (U / VX - 1) * mp.exp((VX - U) * x / (2 * DX)) * mp.erfc((x - U * t) / S)
               - (U / VX + 1) * mp.exp((VX + U) * x / (2 * DX)) * mp.erfc((x + U * t) / S))
    return VX**2 / K * bracket


class Case:
    def __init__(self, name, boundary, x, V, D, R=1.0, L=0.0, both=False, T0=0.0):
        self.name, self.boundary, self.x = name, boundary, x
        self.V, self.D, self.R, self.L, self.both, self.T0 = V, D, R, L, both, T0
        # The doubles the test computes, taken exactly.
        self.VX = mp.mpf(V / R)
        self.DX = mp.mpf(D / R)
        self.DK = mp.mpf((L * R if both else L) / R)

    def F(self, t):
        if t <= 0:
            return mp.mpf(0) if self.x > 0 or self.boundary == 3 else mp.mpf(1)
        f = first_type if self.boundary == 1 else third_type
        return f(self.DK, t, mp.mpf(self.x), self.DX, self.VX)

    def C(self, t):
        t = mp.mpf(t)
        if self.T0 > 0 and t > self.T0:
            return self.F(t) - self.F(t - self.T0)
        return self.F(t)

    def scan(self):
        # From 1e-6 to 1e6 times the time scale, 200 samples a decade.
        if self.x == 0:
            scale = self.R * self.D / self.V**2
        elif self.V == 0:
            scale = self.R * self.x**2 / self.D
        else:
            scale = self.R * self.x / abs(self.V)
        ts = [mp.mpf(scale) * mp.mpf(10)**(k / mp.mpf(200)) for k in range(-1200, 1201)]
        if self.T0 > 0:
            ts = sorted(set(ts + [mp.mpf(self.T0) * (1 + mp.mpf(k) / 200)
                                  for k in range(-100, 101)]))
        return ts, [self.C(t) for t in ts]


def crossing(case, level, ts, cs, rising, peak_at=None):
    """The first upward (last downward) crossing; a pulse's curve is split at its
    peak, each side monotone."""
    if peak_at is not None:
        t_peak, c_peak = peak_at
        if c_peak < level:
            return None
        side = [(t, c) for t, c in zip(ts, cs) if (t < t_peak) == rising]
        side.insert(len(side) if rising else 0, (t_peak, c_peak))
        ts, cs = [t for t, _ in side], [c for _, c in side]
    pairs = list(zip(zip(ts, ts[1:]), zip(cs, cs[1:])))
    if not rising:
        pairs.reverse()
    for (a, b), (ca, cb) in pairs:
        if rising and ca < level <= cb:
            return mp.findroot(lambda t: case.C(t) - level, (a, b), solver='anderson')
        if not rising and ca > level >= cb:
            return mp.findroot(lambda t: case.C(t) - level, (a, b), solver='anderson')
    return None


def peak(case, ts, cs):
    i = max(range(len(cs)), key=lambda k: cs[k])
    if ts[i] <= case.T0 and case.x == 0:
        # The boundary's own curve: largest at the end of the pulse.
        return mp.mpf(case.T0), case.C(case.T0)
    slope = lambda t: mp.diff(case.C, t)
    # The curve has a kink at T0; the peak of a curve away from the boundary
    # lies after it.
    low = max(ts[i - 1], mp.mpf(case.T0) * (1 + mp.mpf(10)**-30))
    # Bisection: just after T0 the slope turns from a small positive value
    # to a steep fall within a small part of the bracket, where the faster
    # solvers miss the root.
    t = mp.findroot(slope, (low, ts[i + 1]), solver='bisect', tol=mp.mpf(10)**-60,
                    verify=False)
    assert abs(slope(t)) < mp.mpf(10)**-25 * max(abs(slope(low)), abs(slope(ts[i + 1])))
    return t, case.C(t)


def fmt(v):
    return repr(float(v))


LEVEL_CASES = [
    # The tracer test: 25 m from the source, V = 0.5 m/d, dispersivity 2.5 m.
    (Case("tracer, first type", 1, 25.0, 0.5, 1.25), [0.1, 0.5, 0.9]),
    (Case("tracer, third type", 3, 25.0, 0.5, 1.25), [0.1, 0.5, 0.9]),
    # Decay levels the curve off near 0.62 (first) and 0.59 (third).
    (Case("decay, first type", 1, 25.0, 0.5, 1.25, L=0.01), [0.1, 0.5, 0.9]),
    (Case("decay, third type", 3, 25.0, 0.5, 1.25, L=0.01), [0.1, 0.5, 0.9]),
    (Case("retarded, both phases decay", 1, 25.0, 0.5, 1.25, R=2.0, L=0.005, both=True),
     [0.1, 0.5, 0.9]),
    (Case("retarded, third type", 3, 25.0, 0.5, 1.25, R=4.0), [0.1, 0.5, 0.9]),
    # Against the flow the curve levels off at exp(-0.8).
    (Case("against the flow", 1, 2.0, -0.5, 1.25), [0.1, 0.5]),
    (Case("no flow", 1, 25.0, 0.0, 1.25), [0.1, 0.5]),
    (Case("high Peclet number", 1, 25.0, 0.5, 1.25e-4), [0.1, 0.5, 0.9]),
    # The third type's boundary rises from 0; the first type's stands at 1.
    (Case("boundary, third type", 3, 0.0, 0.5, 1.25), [0.1, 0.5, 0.9]),
    (Case("boundary, first type", 1, 0.0, 0.5, 1.25), [0.1, 0.5, 0.9]),
    # Pulses: of 10 days the peak stays below 0.5; of 40 days it exceeds it.
    (Case("pulse 10 d, first type", 1, 25.0, 0.5, 1.25, T0=10.0), [0.1, 0.5]),
    (Case("pulse 10 d, third type", 3, 25.0, 0.5, 1.25, T0=10.0), [0.1, 0.5]),
    (Case("pulse 40 d, first type", 1, 25.0, 0.5, 1.25, T0=40.0), [0.1, 0.5, 0.9]),
    (Case("pulse 40 d, third type, decay", 3, 25.0, 0.5, 1.25, L=0.002, T0=40.0),
     [0.1, 0.5]),
    (Case("pulse, boundary, third type", 3, 0.0, 0.5, 1.25, T0=10.0), [0.1, 0.5]),
    (Case("pulse, boundary, first type", 1, 0.0, 0.5, 1.25, T0=10.0), [0.1, 0.5]),
    (Case("pulse, high Peclet number", 1, 25.0, 0.5, 1.25e-3, T0=1.0), [0.1, 0.5]),
]

# Crossings many decades from the arrival time R x / |V|, where the search
# has to go in log time: a velocity so small that the curve is the diffusive
# one (its rise near x^2 / D, the arrival 1e100), a dispersion so large that
# the level is reached 1e-100 after the start, and pulses so long that their
# plateau spans 25 decades.
FAR_LEVEL_CASES = [
    (Case("velocity 1e-100, first type", 1, 1.0, 1e-100, 1.0), [0.5]),
    (Case("velocity 1e-60, first type", 1, 1.0, 1e-60, 1.0), [0.1, 0.5, 0.9]),
    (Case("dispersion 1e100, first type", 1, 1.0, 1.0, 1e100), [0.1, 0.5, 0.9]),
    (Case("dispersion 1e100, third type", 3, 1.0, 1.0, 1e100), [0.1, 0.5]),
    (Case("pulse 1e25, first type", 1, 1.0, 1.0, 1.0, T0=1e25), [0.1, 0.5, 0.9]),
    (Case("pulse 1e25, third type", 3, 1.0, 1.0, 1.0, T0=1e25), [0.5]),
]


def log_crossing(f, level, low, high, rising):
    """The crossing of f through level between low and high (f monotone there),
    by bisection in log t; f(low) < level <= f(high) when rising."""
    low, high = mp.mpf(low), mp.mpf(high)
    for _ in range(400):
        middle = mp.sqrt(low * high)
        if (f(middle) >= level) == rising:
            high = middle
        else:
            low = middle
        if high - low <= mp.mpf(10)**-30 * high:
            break
    return (low + high) / 2


def far_times(case, level):
    """The rise and, for a pulse, the fall; the pulse's curve is the
    continuous one up to T0 and 1 - F(t - T0) near its fall."""
    with mp.workdps(70):
        level = mp.mpf(level)
        top = mp.mpf(case.T0) if case.T0 > 0 else mp.mpf(10)**300
        rise = log_crossing(case.F, level, mp.mpf(10)**-300, top, True)
        if case.T0 <= 0:
            return rise, None
        T0 = mp.mpf(case.T0)
        fall = log_crossing(case.C, level, T0, 2 * T0, False)
        return rise, fall


PEAK_CASES = [
    Case("pulse 10 d, first type", 1, 25.0, 0.5, 1.25, T0=10.0),
    Case("pulse 10 d, third type", 3, 25.0, 0.5, 1.25, T0=10.0),
    Case("pulse 40 d, first type", 1, 25.0, 0.5, 1.25, T0=40.0),
    Case("pulse 40 d, third type, decay", 3, 25.0, 0.5, 1.25, L=0.002, T0=40.0),
    Case("pulse, retarded, both phases decay", 1, 25.0, 0.5, 1.25, R=2.0, L=0.005, both=True,
         T0=20.0),
    Case("pulse, near the boundary", 3, 0.5, 0.5, 1.25, T0=10.0),
    Case("pulse, high Peclet number", 1, 25.0, 0.5, 1.25e-3, T0=1.0),
    Case("pulse, boundary, third type", 3, 0.0, 0.5, 1.25, T0=10.0),
    # Decay and slow flow: the peak comes just after T0, where the curve is
    # sharply asymmetric.
    Case("pulse, decay, peak just after T0", 3, 1.0, 0.01, 1.0, L=0.1, T0=100.0),
    Case("pulse, decay, peak just after T0, first type", 1, 1.0, 0.01, 1.0, L=0.1, T0=100.0),
]


def row_head(c):
    return "{%d, %s, %s, %s, %s, %s, %s, %s" % (
        c.boundary, fmt(c.x), fmt(c.V), fmt(c.D), fmt(c.R), fmt(c.L),
        "true" if c.both else "false", fmt(c.T0))


def optional(v):
    return "false, 0.0" if v is None else "true, " + fmt(v)


def main():
    print("// Generated by kit/times_reference.py; do not edit.")
    print("// Level rows: ({boundary, x, V, D, R, L, both phases, T0}, name, level,")
    print("//              has rise, t_rise, has fall, t_fall), T0 = 0 for continuous injection.")
    print("#ifdef TIMES_LEVEL_ROW")
    for case, levels in LEVEL_CASES:
        ts, cs = case.scan()
        for level in levels:
            level_mp = mp.mpf(level)
            if case.x == 0 and case.boundary == 1:
                # C/C0 = 1 from the start: reached at t = 0, and a pulse ends at T0.
                rise = mp.mpf(0)
                fall = mp.mpf(case.T0) if case.T0 > 0 else None
            else:
                top = peak(case, ts, cs) if case.T0 > 0 else None
                rise = crossing(case, level_mp, ts, cs, True, top)
                fall = crossing(case, level_mp, ts, cs, False, top) if case.T0 > 0 else None
                if rise is None:
                    fall = None
            print('TIMES_LEVEL_ROW(%s, "%s", %s, %s, %s)' % (
                row_head(case) + "}", case.name, fmt(level), optional(rise), optional(fall)))
    for case, levels in FAR_LEVEL_CASES:
        for level in levels:
            rise, fall = far_times(case, level)
            print('TIMES_LEVEL_ROW(%s, "%s", %s, %s, %s)' % (
                row_head(case) + "}", case.name, fmt(level), optional(rise), optional(fall)))
    print("#endif")
    print("// Peak rows: ({boundary, x, V, D, R, L, both phases, T0}, name, t_peak, c_rel there).")
    print("#ifdef TIMES_PEAK_ROW")
    for case in PEAK_CASES:
        ts, cs = case.scan()
        t, c = peak(case, ts, cs)
        print('TIMES_PEAK_ROW(%s, "%s", %s, %s)' % (row_head(case) + "}", case.name, fmt(t),
                                                   fmt(c)))
    print("#endif")


if __name__ == "__main__":
    main()
