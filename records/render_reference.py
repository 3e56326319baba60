#!/usr/bin/env python3
"""Writes render_cases.inc: the decimal digits and field texts of a set of
doubles, worked out with Python's decimal module on the exact value of each
double (Decimal(float) is exact), by the field rules written out afresh here.

    python3 records/render_reference.py > records/render_cases.inc
"""

import math
import random
import struct
import sys
from decimal import Decimal, Context, ROUND_HALF_UP, localcontext

CTX = Context(prec=2000, rounding=ROUND_HALF_UP, Emin=-99999, Emax=99999)


def single(x):
    """x rounded to single precision and widened back."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def is_negative(v):
    return v < 0.0  # -0.0 counts as zero without a sign


def round_sig(x, n):
    """x > 0 rounded half up to n >= 1 significant digits."""
    with localcontext(CTX):
        return x.quantize(Decimal(1).scaleb(x.adjusted() - n + 1), rounding=ROUND_HALF_UP)


def round_at(x, exp10):
    """x >= 0 rounded half up to a multiple of 10^exp10."""
    with localcontext(CTX):
        return x.quantize(Decimal(1).scaleb(exp10), rounding=ROUND_HALF_UP)


def value16(v):
    """|v| rounded half up to 16 significant digits, as an exact Decimal."""
    if v == 0.0:
        return Decimal(0)
    return round_sig(abs(Decimal(v)), 16)


def digits_of(v):
    """(D, q) with |v|, rounded to 16 digits, = 0.D x 10^q, trailing zeros cut."""
    x = value16(v)
    if x == 0:
        return '0', 0
    t = x.as_tuple()
    d = ''.join(str(c) for c in t.digits).rstrip('0')
    return d, x.adjusted() + 1


def fixed(v, w, d, k, is_single):
    x = value16(v)
    with localcontext(CTX):
        x = x.scaleb(k)
    limit = 7 if is_single else 16
    if x != 0 and x < Decimal(1).scaleb(-d - 1):
        text = '.' + '0' * d
    else:
        q = x.adjusted() + 1 if x != 0 else 0
        if x != 0 and q + d > limit:
            y = round_sig(x, limit)
        else:
            y = round_at(x, -d)
        with localcontext(CTX):
            s = format(y.quantize(Decimal(1).scaleb(-d)), 'f')
        if s.startswith('0'):
            s = s[1:]
        if d == 0 and '.' not in s:
            s += '.'
        text = ('-' if is_negative(v) else '') + s
    return text.rjust(w) if len(text) <= w else '*' * w


def exponent(v, w, d, k, letter, is_single):
    if k > 0:
        if k >= d + 2:
            return '*' * w
        nsig, after = d + 1, d - k + 1
    else:
        if k <= -d:
            return '*' * w
        nsig, after = d + k, d
    limit = 7 if is_single else 16
    x = value16(v)
    if x == 0:
        expo = 0
        mant = Decimal(0)
    else:
        y = round_sig(x, min(nsig, limit))
        expo = y.adjusted() + 1 - k
        with localcontext(CTX):
            mant = y.scaleb(-expo)
    with localcontext(CTX):
        m = format(mant.quantize(Decimal(1).scaleb(-after)), 'f')
    if abs(expo) <= 99:
        e = '%s%s%02d' % (letter, '-' if expo < 0 else '+', abs(expo))
    elif abs(expo) <= 999:
        e = '%s%03d' % ('-' if expo < 0 else '+', abs(expo))
    else:
        return '*' * w
    sign = '-' if is_negative(v) else ''
    text = sign + m + e
    if len(text) > w and m.startswith('0.'):
        text = sign + m[1:] + e
    return text.rjust(w) if len(text) <= w else '*' * w


def exact_digits(v):
    t = abs(Decimal(v)).as_tuple()
    return ''.join(str(c) for c in t.digits)


def ties(rng, count):
    """Doubles whose exact value has 17 significant digits ending in 5: a / 2^j
    with a odd and a * 5^j of 17 digits."""
    out = []
    while len(out) < count:
        j = rng.randint(1, 24)
        lo = -(-10**16 // 5**j)
        hi = min(10**17 // 5**j, 2**53 - 1)
        if lo > hi:
            continue
        a = rng.randint(lo, hi) | 1
        if a > hi:
            continue
        v = a / 2**j  # exact: a < 2^53
        assert Decimal(v) == Decimal(a) / Decimal(2**j)
        ds = exact_digits(v)
        if len(ds) == 17 and ds[-1] == '5':
            out.append(v)
    return out


def near_ties(rng, count, pattern):
    """Doubles whose 17th significant digit and the ones after start with
    `pattern` ("4999" just below a tie, "5000" just above)."""
    out = []
    while len(out) < count:
        t = str(rng.randint(10**15, 10**16 - 1)) + '5'
        expo = rng.choice([rng.randint(-300, 300), rng.randint(-8, 8)])
        v = float(t + 'e' + str(expo))
        if v == 0.0 or v != v or v in (float('inf'),):
            continue
        ds = exact_digits(v)
        if len(ds) > 20 and ds[16:16 + len(pattern)] == pattern:
            out.append(v)
    return out


def main():
    rng = random.Random(20240611)
    doubles = [
        0.5, -0.25, 0.0, -0.0, 0.00145, 9.99996, 12345678.0, -1234567.0,
        999999.99995, 1.0, 123.456, -0.001, 1e100, 9.9999996, 1e-100, 1e-310,
        5e-324, float.fromhex('0x0.fffffffffffffp-1022'), 2.2250738585072014e-308,
        1.7976931348623157e308, -1.7976931348623157e308, 1.0 - 2.0**-53,
        1.0 - 2.0**-52, 0.1, 0.05, -0.00004, -0.000004, 0.00005, -0.00005,
        0.000049999, 1e16, 1e17, 2.0**53, 2.0**53 + 2, 2.0**64, 1e22, 1e23,
        1e300, -1e-200, 1e-5, 1e-6, 1e-7, 1e-17, 1e-18, 1e6, 999999.5,
        0.1 + 0.2, 1.0 / 3, 2.0 / 3, 3.141592653589793, 2.718281828459045,
        99.99999999999999, 9999999.99999, 0.3, 1e-323, -2.5e-320, 1e308,
        9.999999999999999e22, 123456789012345678.0, 0.015625, 100.0, 1e15,
        1e15 + 0.5, 4503599627370495.5, 2.0**-24, 0.9999999999999999e-99,
        9.9999999999999999e99, 1e99, 1e-99, 0.99999999999999999e-98,
    ]
    doubles += ties(rng, 40)
    doubles += near_ties(rng, 20, '4999')
    doubles += near_ties(rng, 10, '5000')
    for _ in range(250):  # any finite double
        while True:
            v = struct.unpack('<d', struct.pack('<Q', rng.getrandbits(64)))[0]
            if v == v and abs(v) != float('inf'):
                break
        doubles.append(v)
    for _ in range(150):  # the magnitudes of a concentration table
        v = 10.0 ** rng.uniform(-6, 6)
        doubles.append(-v if rng.random() < 0.3 else v)

    singles = [single(x) for x in (
        0.1, 1.0 / 3, 16777216.0, 16777217.0, 3.4028234663852886e38,
        1.401298464324817e-45, 1.1754943508222875e-38, -0.5, 9.9999996, 0.00145,
        1e-5, 123456.789, 0.99999997, 2.0 / 3)]
    for _ in range(40):
        v = single(10.0 ** rng.uniform(-40, 38))
        singles.append(-v if rng.random() < 0.3 else v)

    out = sys.stdout
    out.write('// Generated by render_reference.py from the exact values of the doubles;\n')
    out.write('// regenerate rather than edit.\n\n')
    out.write('// {value, digits, q, negative}\n')
    out.write('static const DigitsCase kDigitsCases[] = {\n')
    seen = set()
    for v in doubles + singles:
        key = struct.pack('<d', v)
        if key in seen:
            continue
        seen.add(key)
        d, q = digits_of(v)
        out.write('    {%s, "%s", %d, %s},\n' % (v.hex(), d, q, 'true' if is_negative(v) else 'false'))
    out.write('};\n\n')

    out.write('// {value, single, kind, w, d, scale, text}\n')
    out.write('static const FieldCase kFieldCases[] = {\n')
    special = set(struct.pack('<d', v) for v in doubles[:75])

    def emit(v, is_single, kind, w, d, k, text):
        out.write('    {%s, %s, \'%s\', %d, %d, %d, "%s"},\n' % (
            v.hex(), 'true' if is_single else 'false', kind, w, d, k, text))

    for v in doubles:
        emit(v, False, 'F', 12, 4, 0, fixed(v, 12, 4, 0, False))
        emit(v, False, 'F', 12, 5, 0, fixed(v, 12, 5, 0, False))
        emit(v, False, 'E', 13, 6, 1, exponent(v, 13, 6, 1, 'E', False))
        if struct.pack('<d', v) in special or rng.random() < 0.1:
            emit(v, False, 'F', 40, 20, 0, fixed(v, 40, 20, 0, False))
            emit(v, False, 'F', 8, 1, 0, fixed(v, 8, 1, 0, False))
            emit(v, False, 'D', 25, 17, 1, exponent(v, 25, 17, 1, 'D', False))
            emit(v, False, 'E', 13, 6, 0, exponent(v, 13, 6, 0, 'E', False))
            emit(v, False, 'E', 12, 6, 0, exponent(v, 12, 6, 0, 'E', False))
            emit(v, False, 'E', 14, 6, 2, exponent(v, 14, 6, 2, 'E', False))
            emit(v, False, 'E', 14, 6, -2, exponent(v, 14, 6, -2, 'E', False))
            emit(v, False, 'F', 14, 4, 2, fixed(v, 14, 4, 2, False))
            emit(v, False, 'F', 14, 4, -3, fixed(v, 14, 4, -3, False))
    for v in singles:
        emit(v, True, 'E', 13, 6, 1, exponent(v, 13, 6, 1, 'E', True))
        emit(v, True, 'E', 20, 12, 1, exponent(v, 20, 12, 1, 'E', True))
        emit(v, True, 'F', 12, 4, 0, fixed(v, 12, 4, 0, True))
        emit(v, True, 'F', 30, 12, 0, fixed(v, 30, 12, 0, True))

    # Where a fixed field changes form: the smallest values that still show
    # a digit (and their neighbours, on both sides of the 16-digit rounding
    # up to 10^-(d+1)), the largest number of digits an integer of 64 bits
    # holds, zeros padded after the 16th digit, and d up to 20.
    def neighbours(v):
        return [math.nextafter(v, 0.0), v, math.nextafter(v, math.inf)]

    edges = []
    for d in (1, 4, 5, 12, 19, 20):
        for t in ('1e-%d' % (d + 2), '1e-%d' % (d + 1), '0.99999999999999995e-%d' % (d + 1),
                  '0.99999999999999994e-%d' % (d + 1), '5e-%d' % (d + 1), '4.9999999999999999e-%d' % (d + 1)):
            edges += neighbours(float(t))
    edges += [-v for v in edges]  # below 10^-(d+1) no sign, from there on "-"
    edges += [1234567.0, 9999999.0, 12345678.9, 123456789.123, 9999999.999999999999,
              999999.9999999999995, 0.9999999999999999, 9.5, 99.5, 0.95, 1e18, 1e19,
              123456789012.0, 4503599627370495.5]
    edges += [-v for v in edges[-14:]]
    for v in edges:
        for w, d in ((12, 5), (12, 4), (8, 1), (30, 12), (25, 9), (24, 19), (26, 20), (40, 0)):
            emit(v, False, 'F', w, d, 0, fixed(v, w, d, 0, False))
    for v in [single(x) for x in (1e-6, 0.999999e-5, 9.5e-6, 1234567.0, 123456.78, 0.99999996,
                                  99999.996, 16777216.0)]:
        for w, d in ((12, 5), (30, 12), (24, 19)):
            emit(v, True, 'F', w, d, 0, fixed(v, w, d, 0, True))
    out.write('};\n')


if __name__ == '__main__':
    main()
