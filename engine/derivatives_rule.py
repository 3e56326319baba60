#!/usr/bin/env python3
"""Writes derivatives_rule.inc: the 12-point Gauss-Legendre rule on [0, 1]
(nodes and weights to 17 digits, by Newton's iteration on the Legendre
polynomial in mpmath at 40 digits), for the mean of J_1 over an interval in
derivatives.cc.

    python3 engine/derivatives_rule.py > engine/derivatives_rule.inc
"""
import mpmath as mp

mp.mp.dps = 40
N = 12
nodes, weights = [], []
for i in range(1, N + 1):
    r = mp.cos(mp.pi * (i - mp.mpf(1) / 4) / (N + mp.mpf(1) / 2))
    for _ in range(100):
        p0, p1 = mp.mpf(1), r
        for k in range(2, N + 1):
            p0, p1 = p1, ((2 * k - 1) * r * p1 - (k - 1) * p0) / k
        dp = N * (r * p1 - p0) / (r * r - 1)
        r -= p1 / dp
    nodes.append((1 - r) / 2)
    weights.append(1 / ((1 - r * r) * dp * dp))
pairs = sorted(zip(nodes, weights))
print("// Written by derivatives_rule.py: the 12-point Gauss-Legendre rule on [0, 1].")
print(f"constexpr int kRulePoints = {N};")
print("constexpr double kRuleNode[kRulePoints] = {")
print("".join(f"    {mp.nstr(a, 17, min_fixed=-1, max_fixed=1)},\n" for a, _ in pairs), end="")
print("};")
print("constexpr double kRuleWeight[kRulePoints] = {")
print("".join(f"    {mp.nstr(b, 17, min_fixed=-1, max_fixed=1)},\n" for _, b in pairs), end="")
print("};")
