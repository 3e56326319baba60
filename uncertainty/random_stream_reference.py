#!/usr/bin/env python3
"""Writes random_stream_reference.inc: words of the streams as the layout in
random_stream.h defines them, from this independent Philox4x64-10 in plain
Python (Salmon et al., "Parallel random numbers: as easy as 1, 2, 3", 2011:
multipliers 0xD2E7470EE14C6C93 and 0xCA5A826395121157, key increments the
golden ratio and sqrt(3) - 1 in 64 bits).

    python3 uncertainty/random_stream_reference.py > uncertainty/random_stream_reference.inc
"""
MASK = (1 << 64) - 1
M0, M1 = 0xD2E7470EE14C6C93, 0xCA5A826395121157
W0, W1 = 0x9E3779B97F4A7C15, 0xBB67AE8584CAA73B


def philox4x64(ctr, key, rounds=10):
    c = list(ctr)
    k0, k1 = key
    for r in range(rounds):
        if r:
            k0, k1 = (k0 + W0) & MASK, (k1 + W1) & MASK
        p0, p1 = M0 * c[0], M1 * c[2]
        hi0, lo0 = p0 >> 64, p0 & MASK
        hi1, lo1 = p1 >> 64, p1 & MASK
        c = [hi1 ^ c[1] ^ k0, lo1, hi0 ^ c[3] ^ k1, lo0]
    return c


def word(seed, purpose, index, draw):
    return philox4x64([index, draw // 4, 0, 0], [seed, purpose])[draw % 4]


CASES = [  # seed, purpose, index, draw
    (0, 1, 0, 0), (0, 1, 0, 1), (0, 1, 0, 3), (0, 1, 0, 4), (0, 1, 1, 0),
    (42, 1, 7, 2), (42, 3, 7, 2), (2**64 - 1, 4, 2**64 - 1, 2**40 + 5),
    (12345, 2, 0, 9),
]

print("// Written by random_stream_reference.py; do not edit.")
print("struct StreamWord { std::uint64_t seed, purpose, index, draw, word; };")
print("constexpr StreamWord kStreamWords[] = {")
for s, p, i, d in CASES:
    print(f"    {{{s}ULL, {p}, {i}ULL, {d}ULL, 0x{word(s, p, i, d):016x}ULL}},")
print("};")
