#!/usr/bin/env python3
"""Writes domenico_reference.txt: the Domenico approximation as published,
evaluated in mpmath at 50 digits at seeded points, with its condition number.

The formula (v = V / R, mu the decay of R dC/dt = ... - mu C, so that
lambda = mu / R in the published form):
  C/C0 = 1/8 exp(x / (2 ax) (1 - sqrt(1 + 4 lambda ax / v)))
         erfc((x - v t sqrt(1 + 4 lambda ax / v)) / (2 sqrt(ax v t)))
         [erf((y + Y/2) / (2 sqrt(ay x))) - erf((y - Y/2) / (2 sqrt(ay x)))]
         [erf((z + H) / (2 sqrt(az x))) - erf((z - H) / (2 sqrt(az x)))]
with H = Z/2 (centred) or Z (hanging from the water table); the line source
without the z factor and 1/4 in place of 1/8. At x = 0 each erf(u / (2
sqrt(a x))) is its limit sign(u); t = inf: the erfc is 2; t = 0: the erfc of
0/0 is taken as its limit t -> 0+ at x = 0 (erfc(0) = 1) and 0 for x > 0.

Each row: source (line | patch), vertical (centred | top; line: centred), V,
R, ax, ay, az, mu, Y, Z, x, y, z, t (exact doubles by repr; 'inf' for the
steady state), C/C0 (25 digits), kappa = sum over the 14 inputs p of
|p dC/dp| / C (central differences at 50 digits), which bounds the
relative error a double evaluation with a few units of rounding in each
input and intermediate can be held to.

Run: /usr/bin/python3 plume/domenico_reference.py > plume/domenico_reference.txt
"""
import random

import mpmath as mp

mp.mp.dps = 50
SEED = 20270104
NAMES = ('V', 'R', 'ax', 'ay', 'az', 'mu', 'Y', 'Z', 'x', 'y', 'z', 't')


def erf_pair(u1, u2, a, x):
    """erf(u1 / w) - erf(u2 / w), w = 2 sqrt(a x), u1 >= u2, without
    cancellation in the tails; at x = 0 the limit sign(u1) - sign(u2)."""
    if x == 0:
        return mp.sign(u1) - mp.sign(u2)
    w = 2 * mp.sqrt(a * x)
    b1, b2 = u1 / w, u2 / w
    if b2 >= 0:
        return mp.erfc(b2) - mp.erfc(b1)
    if b1 <= 0:
        return mp.erfc(-b1) - mp.erfc(-b2)
    return mp.erf(b1) - mp.erf(b2)


def domenico(source, vertical, p):
    V, R, ax, ay, az, mu, Y, Z, x, y, z, t = (p[n] for n in NAMES)
    v = V / R
    lam = mu / R
    s = mp.sqrt(1 + 4 * lam * ax / v)
    if mp.isinf(t):
        longitudinal = 2 * mp.exp(x / (2 * ax) * (1 - s))
    elif t <= 0:
        longitudinal = mp.mpf(1) if x == 0 else mp.mpf(0)
    else:
        longitudinal = (mp.exp(x / (2 * ax) * (1 - s))
                        * mp.erfc((x - v * t * s) / (2 * mp.sqrt(ax * v * t))))
    fy = erf_pair(y + Y / 2, y - Y / 2, ay, x)
    if source == 'line':
        return longitudinal * fy / 4
    h = Z / 2 if vertical == 'centred' else Z
    fz = erf_pair(z + h, z - h, az, x)
    return longitudinal * fy * fz / 8


def kappa(source, vertical, p, c):
    if c == 0:
        return mp.mpf(0)
    total = mp.mpf(0)
    for n in NAMES:
        if p[n] == 0 or mp.isinf(p[n]):
            continue
        if n in ('x', 'y', 'z', 'Y', 'Z') and p['x'] == 0:
            continue  # the limits at x = 0 are not differentiable in x
        h = abs(p[n]) * mp.mpf('1e-20')

        def f(u):
            q = dict(p)
            q[n] = u
            return domenico(source, vertical, q)
        d = (f(p[n] + h) - f(p[n] - h)) / (2 * h)
        total += abs(p[n] * d / c)
    return total


def draw(rng, i):
    source = ('line', 'patch')[i % 2]
    vertical = 'centred' if source == 'line' else ('centred', 'top')[(i // 2) % 2]
    lu = lambda a, b: a * (b / a) ** rng.random()  # noqa: E731 (log-uniform)
    V, R = lu(0.01, 1000.0), (1.0 if rng.random() < 0.3 else lu(1.0, 10.0))
    ax = lu(0.01, 100.0)
    ay, az = ax * lu(0.01, 0.5), ax * lu(0.001, 0.1)
    kind = rng.random()
    mu = 0.0 if kind < 0.4 else lu(1e-6, 1.0) * (V / ax)
    if 0.9 < kind:
        mu = -lu(1e-3, 0.24) * V / ax  # growth, 1 + 4 mu ax / V > 0
    Y, Z = lu(0.1, 300.0), lu(0.1, 30.0)
    v = V / R
    where = rng.random()
    t = lu(0.01, 1e4) * ax / v
    if where < 0.05:
        x = 0.0
    elif where < 0.15:
        x = v * t * lu(1.2, 4.0)  # far ahead of the front: the erfc's tail
    else:
        x = v * t * rng.uniform(0.0, 1.5)
    if x == 0.0:
        y = rng.choice((0.0, Y / 2, -Y / 2, rng.uniform(-Y, Y)))
    elif rng.random() < 0.15:
        y = Y / 2 + lu(1.0, 10.0) * 2 * (ay * x) ** 0.5  # far off axis: the erf tails
    else:
        y = rng.uniform(-1.0, 1.0) * (Y / 2 + 3 * (ay * x) ** 0.5)
    h = Z / 2 if vertical == 'centred' else Z
    z = rng.uniform(-1.0, 1.0) * (h + 3 * (az * x) ** 0.5)
    if vertical == 'top':
        z = abs(z)
    if source == 'line':
        az, Z, z = 0.0, 0.0, 0.0
    steady = rng.random() < 0.1
    if steady:
        t = float('inf')
    return source, vertical, dict(zip(NAMES, (V, R, ax, ay, az, mu, Y, Z, x, y, z, t)))


def main():
    rng = random.Random(SEED)
    print('# domenico_reference.py: seed %d; see the script for the formula' % SEED)
    print('# source vertical V R ax ay az mu Y Z x y z t C/C0 kappa')
    for i in range(400):
        source, vertical, p = draw(rng, i)
        pm = {n: mp.mpf(u) for n, u in p.items()}
        c = domenico(source, vertical, pm)
        k = kappa(source, vertical, pm, c)
        print(source, vertical, ' '.join(repr(float(p[n])) for n in NAMES),
              mp.nstr(c, 25, min_fixed=1, max_fixed=0), mp.nstr(k, 6, min_fixed=1, max_fixed=0))


if __name__ == '__main__':
    main()
