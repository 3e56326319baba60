#!/usr/bin/env python3
"""Bit-exact expected results of exp_erfc_product and the two boundary solutions.

An emulation, written from the routines' description, of the arithmetic they
are defined with: every intermediate rounded to nearest-even with a 64-bit
significand (mpmath at prec=64, which rounds each operation as the x87
extended format does), every named quantity rounded to double where it is
stored, exp and sqrt correctly rounded to 64 bits. mpmath's exponent range is
unbounded, so the emulation refuses a case whose exponential leaves the
normal extended range; stores into double are rounded exactly, subnormals
included (Python's int/int division rounds correctly).

The platform's expl is not correctly rounded for every argument (up to about
1.1 units in its last place). Every case is therefore also evaluated with each
exponential, one at a time and all together, moved one 64-bit unit down and
up; where that changes the double result, the row accepts both values.

The 16-point Gauss-Legendre rule is emulated as gauss_legendre.cc computes it
(series cosine for the first guess, twelve Newton steps, all in 64 bits); its
nodes and weights are written too, so the test can hold the C++ table to them.

    python3 solutions/bit_exact_reference.py > solutions/bit_exact_reference.inc
    python3 solutions/bit_exact_reference.py --gauss-legendre \
        > solutions/bit_exact_gauss_legendre.inc

Rows {label, routine (0 exp_erfc_product, 1 first type, 3 third type),
      {DK, t, x, DX, VX} or {A, B}, expected, also accepted}.
"""
import math
import struct
import sys
from fractions import Fraction

import mpmath as mp
from mpmath import mpf

mp.mp.prec = 64

EXT_MIN_NORMAL = mpf(2) ** -16382
EXT_LIMIT = mpf(2) ** 16384


class Refused(Exception):
    """The case leaves the range the emulation reproduces (or faults)."""


def to_fraction(v):
    if v == 0:
        return Fraction(0)
    man, exp = int(v.man), int(v.exp)  # the magnitude's significand
    return (-1 if v < 0 else 1) * Fraction(man) * Fraction(2) ** exp


def round64(q):
    """A rational rounded to nearest-even with a 64-bit significand."""
    if q == 0:
        return mpf(0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    e = math.floor(math.log2(q.numerator) - math.log2(q.denominator))
    while Fraction(2) ** e > q:
        e -= 1
    while Fraction(2) ** (e + 1) <= q:
        e += 1
    scaled = q / Fraction(2) ** (e - 63)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return mp.ldexp(mpf(sign * n), e - 63)


LAST_STORE = {"exact zero": False}


def store(v):
    """The double a 64-bit value is stored as; overflow is a fault. An
    underflow keeps its sign, but an exact zero is stored as +0.0, which the
    caller must not rely on for a result."""
    LAST_STORE["exact zero"] = v == 0
    q = to_fraction(v)
    try:
        return q.numerator / q.denominator if q.denominator != 1 else float(q.numerator)
    except OverflowError:
        raise Refused("overflow on store")


def L(d):
    """A double (or an integer) as an extended value: exact."""
    return mpf(d)


def const64(text):
    """A long double literal: its decimal rounded to 64 bits."""
    return round64(Fraction(text))


def double_literal(text):
    """A double literal: its decimal rounded to the nearest double."""
    return float(text)


class Exponential:
    """exp correctly rounded to 64 bits, optionally with chosen calls moved by one unit."""

    def __init__(self, shift=None):
        self.shift = shift  # None, ('one', index, direction) or ('all', direction)
        self.calls = 0

    def __call__(self, a):
        with mp.workprec(256):
            value = mp.exp(a)
        value = round64(to_fraction(value))
        if value != 0 and not (EXT_MIN_NORMAL <= abs(value) < EXT_LIMIT):
            raise Refused("exponential outside the normal extended range")
        index = self.calls
        self.calls += 1
        direction = None
        if self.shift is not None:
            if self.shift[0] == 'all':
                direction = self.shift[1]
            elif self.shift[1] == index:
                direction = self.shift[2]
        if direction is not None:
            value = neighbour64(value, direction)
        return value


def neighbour64(v, direction):
    man, exp = int(v.man), int(v.exp)
    # Normalise to a 64-bit significand.
    shift = 64 - man.bit_length()
    man, exp = man << shift, exp - shift
    if direction > 0:
        man += 1
    elif man == 1 << 63:
        man, exp = (1 << 64) - 1, exp - 1
    else:
        man -= 1
    return mp.ldexp(mpf(man), exp)


def sqrt64(a):
    if a < 0:
        raise Refused("sqrt domain")
    with mp.workprec(256):
        value = mp.sqrt(a)
    return round64(to_fraction(value))


def div(a, b):
    if b == 0:
        raise Refused("division by zero")
    return a / b


# ---------------------------------------------------------------------------
# exp_erfc_product: Cody's coefficients, range bounds 0.46875 and 4.0.

P1 = [double_literal(s) for s in
      ("3209.3775891384694", "377.485237685302", "113.86415415105016",
       "3.1611237438705655", "0.18577770618460315")]
Q1 = [double_literal(s) for s in
      ("2844.236833439171", "1282.6165260773723", "244.02463793444417",
       "23.601290952344122", "1.0")]
P2 = [double_literal(s) for s in
      ("1230.3393547979972", "2051.0783778260716", "1712.0476126340707",
       "881.952221241769", "298.6351381974001", "66.11919063714163",
       "8.883149794388377", "0.5641884969886701", "2.1531153547440383e-08")]
Q2 = [double_literal(s) for s in
      ("1230.3393548037495", "3439.3676741437216", "4362.619090143247",
       "3290.7992357334597", "1621.3895745666903", "537.1811018620099",
       "117.6939508913125", "15.744926110709835", "1.0")]
P3 = [double_literal(s) for s in
      ("-0.0006587491615298378", "-0.016083785148742275", "-0.12578172611122926",
       "-0.36034489994980445", "-0.30532663496123236", "-0.016315387137302097")]
Q3 = [double_literal(s) for s in
      ("0.0023352049762686918", "0.06051834131244132", "0.5279051029514285",
       "1.8729528499234604", "2.568520192289822", "1.0")]
INV_SQRT_PI = double_literal("0.5641895835477563")
LOWER, UPPER = 0.46875, 4.0


def power_sums(p, q, step):
    """Both sums term by term, ascending, stored after every term; the k-th
    power as the (k-1)-th times the step, in 64 bits."""
    num = den = 0.0
    power = L(1)
    for k in range(len(p)):
        if k > 0:
            power = power * step
        num = store(L(num) + L(p[k]) * power)
        den = store(L(den) + L(q[k]) * power)
    return num, den


def exp_erfc_product(A, B, exp, trace):
    if B == 0:
        trace.add("B = 0")
        return store(exp(L(A)))
    X = abs(B)
    if X <= LOWER:
        trace.add("range 1")
        num, den = power_sums(P1, Q1, L(X) * L(X))
        erfX = store(div(L(X) * L(num), L(den)))
        if B < 0:
            erfX = -erfX
        erfcB = store(L(1) - L(erfX))
        return store(exp(L(A)) * L(erfcB))
    if X <= UPPER:
        trace.add("range 2")
        num, den = power_sums(P2, Q2, L(X))
        X2 = L(X) * L(X)
        result = store(div(exp(L(A) - X2) * L(num), L(den)))
    else:
        trace.add("range 3")
        X2 = L(X) * L(X)
        num, den = power_sums(P3, Q3, div(L(1), X2))
        result = store(div(L(num), L(den) * X2) + L(INV_SQRT_PI))
        result = store(div(exp(L(A) - X2) * L(result), L(X)))
    if B < 0:
        trace.add("reflection")
        result = store(L(2) * exp(L(A)) - L(result))
    return result


# ---------------------------------------------------------------------------
# First-type boundary.


def first_type(DK, t, x, DX, VX, exp, trace):
    S = store(sqrt64(L(DX) * L(t)) * L(2))
    U = store(sqrt64((L(DX) * L(DK)) * L(4) + L(VX) * L(VX)))
    H = store(div(L(x), L(DX) * L(2)))
    if DK != 0:
        trace.add("decay")
        A1 = store((L(VX) - L(U)) * L(H))
        B1 = store(div(L(x) - L(U) * L(t), L(S)))
        E1 = exp_erfc_product(A1, B1, exp, trace)
        A2 = store((L(U) + L(VX)) * L(H))
        B2 = store(div(L(U) * L(t) + L(x), L(S)))
        E2 = exp_erfc_product(A2, B2, exp, trace)
    else:
        trace.add("decay-free")
        B1 = store(div(L(x) - L(VX) * L(t), L(S)))
        E1 = exp_erfc_product(0.0, B1, exp, trace)
        A2 = store(div(L(x) * L(VX), L(DX)))
        B2 = store(div(L(VX) * L(t) + L(x), L(S)))
        E2 = exp_erfc_product(A2, B2, exp, trace)
    return store(div(L(E1) + L(E2), L(2)))


# ---------------------------------------------------------------------------
# The 16-point Gauss-Legendre rule on [0, 1], as gauss_legendre.cc forms it.

GL_PI = const64("3.141592653589793238462643383279502884")


def gl_cosine(y):
    term = L(1)
    total = L(1)
    for k in range(1, 31):
        term = (((-term) * y) * y) / L((2 * k - 1) * (2 * k))
        total = total + term
    return total


def gl_legendre(n, r):
    previous = L(1)
    current = r
    for k in range(2, n + 1):
        nxt = ((L(2 * k - 1) * r) * current - L(k - 1) * previous) / L(k)
        previous, current = current, nxt
    return current, (L(n) * (r * current - previous)) / (r * r - L(1))


def gauss_rule(n=16):
    nodes = [None] * n
    weights = [None] * n
    for i in range(1, n + 1):
        r = gl_cosine((GL_PI * (L(i) - const64("0.25"))) / (L(n) + const64("0.5")))
        for _ in range(12):
            value, derivative = gl_legendre(n, r)
            r = r - value / derivative
        d = gl_legendre(n, r)[1]
        nodes[n - i] = (L(1) + r) / L(2)
        weights[n - i] = L(1) / (((L(1) - r * r) * d) * d)
    return nodes, weights


GL_NODES, GL_WEIGHTS = gauss_rule()

# ---------------------------------------------------------------------------
# Third-type boundary.

PI_DECIMAL = double_literal("3.14159265358979")
TWO_OVER_SQRT_PI = const64("1.128379167095512573896158903121545172")
CANCELLATION_RATIO = 1e4
# A store into a double rounds this, and everything above it, to infinity.
BEYOND_DOUBLE = round64(Fraction(2) ** 1024 - Fraction(2) ** 970)


def small_decay_form(t, x, DX, VX, S, K, U, H, exp, trace):
    Us = -U if VX < 0 else U
    h = store(div(L(K), L(Us) + L(VX)))
    A2 = store((-L(h)) * L(H))
    B2 = store(div(L(x) - L(Us) * L(t), L(S)))
    E2 = exp_erfc_product(A2, B2, exp, trace)
    t_over_4dx = div(L(t), L(4) * L(DX))

    def product_at(tau):
        u = L(VX) + L(h) * tau
        A = store((u + L(VX)) * L(H) - ((L(h) * (L(1) - tau)) * (L(Us) + u)) * t_over_4dx)
        B = store(div(L(x) + u * L(t), L(S)))
        return u, exp_erfc_product(A, B, exp, trace)

    u, product = product_at(L(0))
    psi_low = store((u + L(VX)) * L(product))
    u, product = product_at(L(1))
    psi_high = store((u + L(VX)) * L(product))
    change = abs(L(psi_high) - L(psi_low))
    larger = max(abs(L(psi_high)), abs(L(psi_low)))
    if change > const64("0.5") * larger:
        trace.add("plain difference")
        D = store(div(L(psi_high) - L(psi_low), L(h)))
    else:
        trace.add("Gauss-Legendre")
        d = L(x) - L(VX) * L(t)
        G = exp(div(-(d * d + (L(K) * L(t)) * L(t)), (L(4) * L(DX)) * L(t)))
        gauss_factor = (TWO_OVER_SQRT_PI * div(L(t), L(S))) * G
        total = L(0)
        for i in range(len(GL_NODES)):
            u, product = product_at(GL_NODES[i])
            slope = store(L(product) * (L(1) + div((L(VX) + u) * (L(x) + u * L(t)),
                                                   L(2) * L(DX)))
                          - (L(VX) + u) * gauss_factor)
            total = total + GL_WEIGHTS[i] * L(slope)
        D = store(total)
    return store(div(L(VX), L(VX) + L(Us)) * (L(E2) - L(D)))


def third_type(DK, t, x, DX, VX, exp, trace):
    S = store(sqrt64(L(DX) * L(t)) * L(2))
    K = store((L(DX) * L(DK)) * L(4))
    U = store(sqrt64(L(VX) * L(VX) + L(K)))
    H = store(div(L(x), L(DX) * L(2)))
    P = store(div(L(VX) * L(x), L(DX)))
    if DK == 0:
        trace.add("decay-free")
        B1 = store(div(L(x) - L(VX) * L(t), L(S)))
        E1 = exp_erfc_product(0.0, B1, exp, trace)
        G1 = store(L(0.5) * L(E1))
        A2 = store(div(L(x) * L(VX), L(DX)))
        B2 = store(div(L(VX) * L(t) + L(x), L(S)))
        E2 = exp_erfc_product(A2, B2, exp, trace)
        G2 = store(((div((L(VX) * L(t) + L(x)) * L(VX), L(DX))) + L(1)) * L(E2) * L(0.5))
        d = L(x) - L(VX) * L(t)
        g = store(exp(div(-(d * d), (L(DX) * L(t)) * L(4))))
        G3 = store((sqrt64(div(L(t), L(DX) * L(PI_DECIMAL))) * L(g)) * L(VX))
        return store((L(G1) - L(G2)) + L(G3))
    if L(VX) * L(VX) > L(CANCELLATION_RATIO) * abs(L(K)):
        trace.add("small decay")
        return small_decay_form(t, x, DX, VX, S, K, U, H, exp, trace)
    trace.add("decay")
    A1 = store(L(P) - L(DK) * L(t))
    B1 = store(div(L(VX) * L(t) + L(x), L(S)))
    E1 = exp_erfc_product(A1, B1, exp, trace)
    F1 = store(L(2) * L(E1))
    A2 = store((L(VX) - L(U)) * L(H))
    B2 = store(div(L(x) - L(U) * L(t), L(S)))
    E2 = exp_erfc_product(A2, B2, exp, trace)
    if VX == 0:
        trace.add("no flow")
        return 0.0
    if abs(L(U) / L(VX)) >= BEYOND_DOUBLE:
        trace.add("velocity too small")
        return 0.0
    Q = store(div(L(U), L(VX)))
    F2 = store((L(Q) - L(1)) * L(E2))
    A3 = store((L(U) + L(VX)) * L(H))
    B3 = store(div(L(U) * L(t) + L(x), L(S)))
    E3 = exp_erfc_product(A3, B3, exp, trace)
    F3 = store((L(Q) + L(1)) * L(E3))
    return store(div((((L(F1) + L(F2)) - L(F3)) * L(VX)) * L(VX), L(K)))


ROUTINES = {
    0: lambda args, exp, trace: exp_erfc_product(args[0], args[1], exp, trace),
    1: lambda args, exp, trace: first_type(*args, exp, trace),
    3: lambda args, exp, trace: third_type(*args, exp, trace),
}


def evaluate(routine, args):
    """(expected, accepted alternative or None, branches)."""
    trace = set()
    exp = Exponential()
    expected = ROUTINES[routine](args, exp, trace)
    if (expected == 0 and LAST_STORE["exact zero"]
            and not trace & {"no flow", "velocity too small"}):
        raise Refused("a zero whose sign the emulation does not follow")
    calls = exp.calls
    shifts = [('all', -1), ('all', 1)]
    shifts += [('one', i, d) for i in range(calls) for d in (-1, 1)]
    others = set()
    for shift in shifts:
        value = ROUTINES[routine](args, Exponential(shift), set())
        if bits(value) != bits(expected):
            others.add(bits(value))
    if len(others) > 1:
        raise Refused("more than two results within one unit of each exponential")
    alternative = None
    if others:
        alternative = struct_double(others.pop())
    return expected, alternative, trace


def bits(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def struct_double(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


# ---------------------------------------------------------------------------
# Cases.


def below(v):
    return math.nextafter(v, -math.inf)


def above(v):
    return math.nextafter(v, math.inf)


def product_cases():
    yield "B = 0", (0.0, 0.0)
    yield "B = -0", (1.5, -0.0)
    yield "B = 0, A < 0", (-3.25, 0.0)
    yield "B = 0, large A", (700.0, 0.0)
    for A in (0.0, 0.7, -2.3):
        for k in range(1, 16):
            B = 0.03125 * k - 0.0007
            yield "range 1", (A, B)
            yield "range 1, B < 0", (A, -B)
    for bound in (LOWER, UPPER):
        for A in (0.0, 1.25, -0.6, 3.0):
            for name, B in (("below", below(bound)), ("at", bound), ("above", above(bound))):
                yield "%s %r" % (name, bound), (A, B)
                yield "%s -%r" % (name, bound), (A, -B)
    # Just above the lower bound, where the first two ranges meet.
    for A in (0.0, 0.37, -1.1, 2.2):
        for k in range(1, 13):
            B = LOWER + 0.0025 * k
            yield "just above %r" % LOWER, (A, B)
            yield "just above -%r" % LOWER, (A, -B)
    for A in (0.0, 0.9, -1.7):
        for k in range(1, 36):
            B = 0.47 + 0.1013 * k
            yield "range 2", (A, B)
            yield "range 2, B < 0", (A, -B)
    for A in (0.0, 2.5, -4.0):
        for B in (4.25, 4.6, 5.0, 6.0, 7.3, 9.0, 12.0, 18.5, 26.0, 27.5):
            yield "range 3", (A, B)
            yield "range 3, B < 0", (A, -B)
    yield "exp(A) beyond the double range, range 3", (800.0, 30.0)
    yield "exp(A) beyond the double range, range 3", (1e4, 100.0)
    yield "exp(A) beyond the double range, range 2", (716.0, 3.9)
    yield "exp(A) beyond the double range, range 1", (710.0, 0.3)
    yield "near 2 exp(A)", (708.0, -0.2)
    yield "subnormal product", (-700.0, 3.0)
    yield "subnormal product, range 1", (-744.0, 0.1)


def first_type_cases():
    yield "C0 = 283599.755 example", (0.0, 2.0, 3.402723, 1.0, 1.0)
    yield "large Peclet, front", (0.0, 0.1, 10.0, 0.1, 100.0)
    yield "large Peclet, front, decay", (1.0, 0.1, 10.0, 0.1, 100.0)
    yield "large Peclet, behind", (0.0, 0.1, 9.5, 0.1, 100.0)
    yield "large Peclet, ahead", (0.5, 0.1, 10.3, 0.1, 100.0)
    for DK in (0.0, 1e-6, 0.05, 1.0):
        for VX, DX in ((1.0, 1.0), (0.6, 1.1), (-1.0, 1.0), (2.5, 0.3)):
            for t in (0.5, 2.0, 6.5):
                for x in (0.0, 0.4, 1.5, 3.402723, 7.25):
                    yield "", (DK, t, x, DX, VX)


def third_type_cases():
    yield "C0 = 283599.755 example", (0.0, 2.0, 3.402723, 1.0, 1.0)
    yield "large Peclet, front", (0.0, 0.1, 10.0, 0.1, 100.0)
    yield "large Peclet, front, decay", (1.0, 0.1, 10.0, 0.1, 100.0)
    yield "large Peclet, front, small decay", (1e-8, 0.1, 10.0, 0.1, 100.0)
    yield "large Peclet, behind", (0.0, 0.1, 9.5, 0.1, 100.0)
    yield "no flow", (0.5, 1.0, 1.0, 1.0, 0.0)
    yield "velocity too small", (1.0, 1.0, 1.0, 1.0, 1e-308)
    yield "velocity too small, negative", (1.0, 1.0, 1.0, 1.0, -1e-308)
    yield "velocity just large enough", (1.0, 1.0, 1.0, 1.0, above(2.0 ** -1023))
    yield "decay rate 1e-30", (1e-30, 10.0, 5.0, 2.0, 1.5)
    # VX = 1 and DX = 0.25 make K = DK: the switch at VX^2 = 1e4 |K| exactly.
    for DK in (1e-4, below(1e-4), -1e-4, -below(1e-4)):
        for x in (0.0, 1.0, 2.5):
            yield "cancellation switch", (DK, 3.0, x, 0.25, 1.0)
    # VX = 100 and K = 1: VX^2 = 1e4 |K| exactly keeps the usual evaluation.
    for DK in (1.0, below(1.0)):
        for x in (0.0, 0.5, 1.0, 1.5):
            yield "cancellation switch, exact ratio", (DK, 0.01, x, 0.25, 100.0)
    # Long times against the flow: psi changes by more than a factor 2 across
    # the interval from about DK t = 0.7 on (and the quadrature just before).
    for DK, t in ((2e-5, 3e4), (2e-5, 3.6e4), (2.4e-5, 3e4)):
        for x in (0.0, 10.0):
            yield "against the flow, long times", (DK, t, x, 1.0, -1.0)
    for DK in (0.0, 1e-9, 1e-5, 0.02, 0.3, 2.0, -0.01):
        for VX, DX in ((1.0, 1.0), (0.6, 1.1), (-1.0, 1.0), (2.5, 0.3), (-0.4, 2.0)):
            if VX * VX + 4 * DX * DK < 0:
                continue
            for t in (0.5, 2.0, 6.5):
                for x in (0.0, 0.4, 1.5, 3.402723, 7.25):
                    yield "", (DK, t, x, DX, VX)


def hexfloat(d):
    if d == 0:
        return "-0.0" if math.copysign(1.0, d) < 0 else "0.0"
    return d.hex()


def long_double_hex(v):
    man, exp = int(v.man), int(v.exp)
    shift = 64 - man.bit_length()
    man, exp = man << shift, exp - shift
    return "0x%016xp%+dL" % (man, exp)


def main():
    rows = []
    branches = {}
    for routine, cases in ((0, product_cases()), (1, first_type_cases()),
                           (3, third_type_cases())):
        for label, args in cases:
            try:
                expected, alternative, trace = evaluate(routine, args)
            except Refused as e:
                raise SystemExit("routine %d %r: %s" % (routine, args, e))
            for branch in trace:
                branches[(routine, branch)] = branches.get((routine, branch), 0) + 1
            rows.append((label, routine, args, expected, alternative))
    needed = [(0, "B = 0"), (0, "range 1"), (0, "range 2"), (0, "range 3"), (0, "reflection"),
              (1, "decay"), (1, "decay-free"), (3, "decay"), (3, "decay-free"),
              (3, "small decay"), (3, "Gauss-Legendre"), (3, "plain difference"),
              (3, "no flow"), (3, "velocity too small")]
    for key in needed:
        assert branches.get(key), "no row takes %r" % (key,)
    either = sum(1 for r in rows if r[4] is not None)
    print("// Generated by solutions/bit_exact_reference.py; do not edit.")
    print("// %d rows, %d of which accept either of two neighbours." % (len(rows), either))
    print("// {label, routine, {DK, t, x, DX, VX} or {A, B}, expected, also accepted}")
    for label, routine, args, expected, alternative in rows:
        print('{"%s", %d, {%s}, %s, %s},' % (
            label, routine, ", ".join(hexfloat(a) for a in args), hexfloat(expected),
            hexfloat(expected if alternative is None else alternative)))
    for (routine, branch), count in sorted(branches.items()):
        print("routine %d, %s: %d rows" % (routine, branch, count), file=sys.stderr)
    print("%d rows, %d accept either neighbour" % (len(rows), either), file=sys.stderr)


def gauss_table():
    print("// Generated by solutions/bit_exact_reference.py; do not edit.")
    print("// {node, weight} of the 16-point rule on [0, 1], as formed in 64 bits.")
    for node, weight in zip(GL_NODES, GL_WEIGHTS):
        print("{%s, %s}," % (long_double_hex(node), long_double_hex(weight)))


if __name__ == "__main__":
    if sys.argv[1:] == ["--gauss-legendre"]:
        gauss_table()
    else:
        main()
