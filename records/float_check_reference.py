#!/usr/bin/env python3
"""Neighbours of ln(largest extended value) in the 80-bit extended format.

checked_exp must let the lower neighbour through (its exponential is finite)
and refuse the upper one (its exponential overflows the extended format).
Prints the two as C++ hexadecimal long double literals for float_check_test.cc.
"""
import mpmath

mpmath.mp.prec = 300
largest = (2 - mpmath.mpf(2) ** -63) * mpmath.mpf(2) ** 16383
t = mpmath.log(largest)
exponent = int(mpmath.floor(mpmath.log(t, 2)))  # t lies in [2^exponent, 2^(exponent+1))
ulp = mpmath.mpf(2) ** (exponent - 63)
below = int(mpmath.floor(t / ulp))
assert below * ulp < t < (below + 1) * ulp


def literal(significand):
    # significand has 64 bits; as 0xh.hhhhhhhhhhhhhhhp+e with 4 bits before the point
    digits = format(significand, "016x")
    return "0x%s.%sp%+dL" % (digits[0], digits[1:], exponent - 63 + 60)


print("ln(largest) =", mpmath.nstr(t, 30))
print("below:", literal(below))
print("above:", literal(below + 1))
