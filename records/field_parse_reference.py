#!/usr/bin/env python3
"""Expected values of real field texts, computed with exact decimals.

Writes field_parse_reference.inc beside this script: one row per case with
the text, d, whether the target is single precision, the expected code
(0 or 104) and the bits of the expected double.

Independent of the C++ reader: the text is split by a regular expression,
cut to 18 significant digits by decimal arithmetic, and converted with
Python's correctly rounded float().
"""
import decimal
import math
import os
import re
import struct

FLT_MAX = struct.unpack('<f', bytes.fromhex('ffff7f7f'))[0]

FORM = re.compile(r'^([+-]?)(\d*)(?:\.(\d*))?(?:[EeDd]([+-]?\d+)|([+-]\d+))?$')

# (text, d, single)
CASES = [
    # plain forms and every exponent form
    ('-0.5', 0, False), ('5', 0, False), ('1.0E-3', 0, False),
    ('2.5-1', 0, False), ('1.5E3', 0, False), ('1.5D+3', 0, False),
    ('1.5e3', 0, False), ('1.5+3', 0, False), ('1.5d-3', 0, False),
    ('25', 0, False), ('.5', 0, False), ('5.', 0, False), ('-.5', 0, False),
    ('+7', 0, False), ('0.001', 0, False), ('000123.4500', 0, False),
    ('1E0', 0, False), ('-2D-2', 0, False), ('0E5', 0, False),
    ('-0', 0, False), ('-0.0E3', 0, False),
    # d applies only without a point
    ('25', 2, False), ('25.', 2, False), ('25E1', 2, False),
    ('-314', 2, False), ('5', 3, False), ('.5', 3, False),
    # nearest double
    ('0.1', 0, False), ('0.3', 0, False), ('3.14159265358979323', 0, False),
    ('9007199254740993', 0, False),          # tie, to even
    ('9007199254740995', 0, False),          # tie, to even (up)
    ('123456789012345678', 0, False),
    # the 18-digit cut: further digits are dropped, not rounded
    ('1234567890123456789012345', 0, False),
    ('0.1234567890123456789012345', 0, False),
    ('1.0000000000000001111', 0, False),     # full value would round up
    ('9007199254740993.00001', 0, False),    # cut makes it an exact tie
    ('9007199254740993.001', 0, False),      # the same: the 19th digit is dropped
    ('0.000000000000000000001234567890123456789', 0, False),
    # subnormal and underflow
    ('2.2250738585072014E-308', 0, False),   # smallest normal
    ('2.2250738585072009E-308', 0, False),   # largest subnormal
    ('4.9406564584124654E-324', 0, False),   # smallest subnormal
    ('2.47032822920623273E-324', 0, False),  # just above half of it
    ('2.470328229206232720999999E-324', 0, False),  # cut below half: zero
    ('2.4703282292062327219E-324', 0, False),  # the same at 19 digits
    ('-1E-400', 0, False), ('1E-99999999999', 0, False),
    # overflow boundary
    ('1.7976931348623157E308', 0, False),
    ('-1.7976931348623157E308', 0, False),
    ('1.7976931348623158079999E308', 0, False),  # cut keeps it below the edge
    ('1.7976931348623159E308', 0, False),
    # the edges of one exactly rounded multiplication or division: a
    # mantissa of 2^53 and powers of ten to 1E22, then just past them
    ('9007199254740992E-22', 0, False), ('9007199254740992E22', 0, False),
    ('9007199254740993E-22', 0, False), ('9007199254740993E22', 0, False),
    ('9007199254740991E22', 0, False), ('1E22', 0, False), ('1E23', 0, False),
    ('1E-22', 0, False), ('1E-23', 0, False), ('-0.0000000000000000000001', 0, False),
    ('123456789012345.678E-7', 0, False), ('8.0000000000000005', 0, False),
    ('4.5035996273704955', 0, False), ('0.3', 0, True),
    # either side of the order from which the conversion itself decides
    # whether the value overflows (below 1E308 it cannot)
    ('9.99999999999999999E307', 0, False), ('-99999999999999999.9E291', 0, False),
    ('1E308', 0, False), ('1.00000000000000001E308', 0, False),
    ('1.8E308', 0, False), ('-1.8E308', 0, False), ('1E309', 0, False),
    ('0.0000001E315', 0, False), ('1E99999999999', 0, False),
    ('1E99999999999999999999999', 0, False),
    ('1E-99999999999999999999999', 0, False),
    ('1E18446744073709551616', 0, False),    # 2^64: must not wrap to 1
    ('1E-18446744073709551617', 0, False),
    ('0.00000000000000000000000000494065645841246544E-297', 0, False),
    ('5000000000E-333', 0, False), ('3E-324', 0, False),
    # long digit strings before the point still count as powers of ten
    ('17976931348623158' + '0' * 292, 0, False),   # 309 digits: DBL_MAX
    ('17976931348623158' + '0' * 293, 0, False),   # 310 digits: too large
    # single-precision target
    ('0.1', 0, True), ('-0.1', 0, True), ('1.5', 0, True),
    ('3.4028234E38', 0, True), ('-3.4028234E38', 0, True),
    ('3.40282346638528859811704183484516925440E38', 0, True),
    ('3.40282347E38', 0, True),              # above FLT_MAX as a double
    ('3.5E38', 0, True), ('1.8E308', 0, True),
    ('1.4E-45', 0, True), ('1E-50', 0, True), ('16777217', 0, True),
]


def expected(text, d, single):
    m = FORM.match(text)
    assert m, text
    sign, whole, frac, exp1, exp2 = m.groups()
    digits = whole + (frac or '')
    if not digits:
        return 0, 0.0
    exponent = int(exp1 or exp2 or '0')
    if frac is None:
        exponent -= d
    ctx = decimal.Context(prec=18, rounding=decimal.ROUND_DOWN,
                          Emax=decimal.MAX_EMAX, Emin=decimal.MIN_EMIN)
    # decimal's own exponent range ends near 10^18; far past 10^12 every
    # case here is already infinite or zero.
    exponent = max(-10**12, min(10**12, exponent))
    exact = decimal.Decimal(sign + (whole or '0') + '.' + (frac or '') + 'E' + str(exponent))
    cut = ctx.plus(exact)
    value = float(cut)
    if math.isinf(value):
        return 104, 0.0
    if sign == '-' and value == 0.0:
        value = -0.0
    if single:
        if abs(value) > FLT_MAX:
            return 104, 0.0
        value = struct.unpack('<f', struct.pack('<f', value))[0]
    return 0, value


def main():
    rows = []
    for text, d, single in CASES:
        code, value = expected(text, d, single)
        bits = struct.unpack('<Q', struct.pack('<d', value))[0]
        rows.append('{"%s", %d, %s, %d, 0x%016xULL},  // %r'
                    % (text, d, 'true' if single else 'false', code, bits, value))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       'field_parse_reference.inc')
    with open(out, 'w') as f:
        f.write('// Generated by field_parse_reference.py; do not edit.\n')
        f.write('// text, d, single target, code, bits of the expected double\n')
        f.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
