#!/usr/bin/env python3
"""The published exact 3-D patch case: which conventions reproduce it.

The case (feet, years, mg/L): V = 335.2, aL = 28.887, aT = 2.889,
aV = 0.289, R = 1.20672, C0 = 9, a source 100 ft wide (Y) and 10 ft thick
(Z) at the water table, the centre line y = 0, z = 0 at x = 0, 250, ..., 2500
and t = 1..5 yr; without decay, and at t = 5 with a half-life of 10 yr. The
published values are rounded to 0.001.

The exact solution on the centre line (plume_reference.py has the general
form), with Dx = aL V, Dy = aT V, Dz = aV V, dx = Dx/R, ..., v = V/R:
    C = C0 int_0^t x / sqrt(4 pi dx tau^3) exp(-(x - v tau)^2 / (4 dx tau) - k tau)
           erf(Y / (4 sqrt(dy tau))) Fz(tau) dtau,
where the conventions tried are
    decay phase : k = lambda / R (dissolved only) or k = lambda (both phases)
    placement   : 'hanging'  the source on 0 <= z <= Z below the water table,
                             no flux across it (image):  Fz = erf(Z / (2 sqrt(dz tau)))
                  'centred'  the source on -Z/2 <= z <= Z/2 (its centre at the
                             water table; with no flux across z = 0 the same as
                             half of it below):          Fz = erf(Z / (4 sqrt(dz tau)))
                  'no image' 0 <= z <= Z in an unbounded aquifer:
                                                         Fz = erf(Z / (2 sqrt(dz tau))) / 2
    velocity    : 'seepage'  V the seepage velocity (v = V / R, D = a V / R)
                  'retarded' V already the solute velocity (v = V, D = a V)
For each combination: the largest |published - exact| over the 66 values and
the range of published - exact.

It then writes published_case.txt: for the conventions found, the exact
value (30 digits by tanh-sinh, held to Gauss-Legendre at 40 digits within
1e-24 relative) and the Domenico approximation (the standard form, decay inside the
longitudinal term, the water-table form with Z in place of Z/2) at every
point, 25 significant digits. Each line:
    kind half_life x t C
kind 'exact' or 'domenico', half_life 0 for no decay; the comment lines
give the inputs. The Domenico form on the centre line:
    C = C0/8 exp(x/(2 aL) (1 - sqrt(1 + 4 k aL / v)))
        erfc((x - v t sqrt(1 + 4 k aL / v)) / (2 sqrt(aL v t)))
        2 erf(Y / (4 sqrt(aT x))) 2 erf(Z / (2 sqrt(aV x)))
(at x = 0 the two erf factors are 2 each, their limit: the formula gives
C0 erfc(-s sqrt(v t / aL) / 2) / 2 there, not C0).

Run: /usr/bin/python3 plume/published_case.py > plume/published_case.txt
(the comparison of the conventions goes to standard error).
"""
import itertools
import sys

import mpmath as mp

mp.mp.dps = 30

V, AL, AT, AV, R, C0 = (mp.mpf(s) for s in ('335.2', '28.887', '2.889', '0.289', '1.20672', '9'))
Y, Z = mp.mpf(100), mp.mpf(10)
XS = [250 * i for i in range(11)]

# The published centre-line values, mg/L, x = 0, 250, ..., 2500; trailing
# zeros as published ('0' beyond the plume).
PUBLISHED = {
    (0, 1): '9.000 3.635 0.236 0.001 0 0 0 0 0 0 0',
    (0, 2): '9.000 4.649 2.144 0.452 0.022 0 0 0 0 0 0',
    (0, 3): '9.000 4.696 2.707 1.505 0.493 0.064 0.003 0 0 0 0',
    (0, 4): '9.000 4.699 2.767 1.872 1.161 0.483 0.104 0.010 0 0 0',
    (0, 5): '9.000 4.699 2.772 1.932 1.423 0.947 0.459 0.134 0.021 0.002 0.000',
    (10, 5): '9.000 4.450 2.475 1.624 1.131 0.721 0.340 0.097 0.015 0.001 0.000',
}

PLACEMENT = {
    'hanging': lambda dz, tau: mp.erf(Z / (2 * mp.sqrt(dz * tau))),
    'centred': lambda dz, tau: mp.erf(Z / (4 * mp.sqrt(dz * tau))),
    'no image': lambda dz, tau: mp.erf(Z / (2 * mp.sqrt(dz * tau))) / 2,
}


def rates(half_life, phase, velocity):
    lam = mp.log(2) / half_life if half_life else mp.mpf(0)
    if velocity == 'seepage':
        v, dx, dy, dz = V / R, AL * V / R, AT * V / R, AV * V / R
    else:
        v, dx, dy, dz = V, AL * V, AT * V, AV * V
    k = lam if phase == 'both' else lam / R
    return v, dx, dy, dz, k


def exact(x, t, half_life, phase, placement, velocity, method='tanh-sinh'):
    if x == 0:
        return C0
    x, t = mp.mpf(x), mp.mpf(t)
    v, dx, dy, dz, k = rates(half_life, phase, velocity)
    fz = PLACEMENT[placement]

    def f(tau):
        return (x / mp.sqrt(4 * mp.pi * dx * tau ** 3)
                * mp.exp(-(x - v * tau) ** 2 / (4 * dx * tau) - k * tau)
                * mp.erf(Y / (4 * mp.sqrt(dy * tau))) * fz(dz, tau))
    ta = x / v
    pts = [mp.mpf(0)] + [p for p in (ta / 4, ta / 2, ta, 2 * ta) if p < t] + [t]
    if method == 'gauss-legendre':
        pts = sorted(set(pts) | {(a + b) / 2 for a, b in zip(pts, pts[1:])})
    # mpmath stops on an absolute error: the integrand scaled to order one.
    scale = max(abs(f(p)) * p for p in pts[1:] + [(pts[0] + pts[1]) / 2]) or mp.mpf(1)
    return C0 * scale * mp.quad(lambda tau: f(tau) / scale, pts, method=method)


def checked_exact(x, t, half_life, phase, placement, velocity):
    """The value at 30 digits by tanh-sinh, held to Gauss-Legendre at 40."""
    a = exact(x, t, half_life, phase, placement, velocity)
    with mp.workdps(40):
        b = exact(x, t, half_life, phase, placement, velocity, 'gauss-legendre')
    if abs(a - b) > mp.mpf('1e-24') * abs(b) + mp.mpf('1e-200'):
        raise ArithmeticError('no agreement at x = %s, t = %s: %s %s' % (x, t, a, b))
    return a


def domenico(x, t, half_life, phase):
    """Evaluated as published, v = V / R and decay inside the longitudinal term;
    at x = 0 the transverse factors are their limits, 2 each on the centre line."""
    x, t = mp.mpf(x), mp.mpf(t)
    v = V / R
    lam = mp.log(2) / half_life if half_life else mp.mpf(0)
    k = lam if phase == 'both' else lam / R
    s = mp.sqrt(1 + 4 * k * AL / v)
    return (C0 / 8 * mp.exp(x / (2 * AL) * (1 - s))
            * mp.erfc((x - v * t * s) / (2 * mp.sqrt(AL * v * t)))
            * (2 * mp.erf(Y / (4 * mp.sqrt(AT * x))) * 2 * mp.erf(Z / (2 * mp.sqrt(AV * x)))
               if x > 0 else 4))


def compare():
    results = []
    for phase, placement, velocity in itertools.product(
            ('both', 'dissolved'), PLACEMENT, ('seepage', 'retarded')):
        ds = [mp.mpf(p) - exact(x, t, hl, phase, placement, velocity)
              for (hl, t), text in PUBLISHED.items() for x, p in zip(XS, text.split())]
        worst = max(abs(d) for d in ds)
        results.append((worst, phase, placement, velocity))
        print('decay %-9s  source %-8s  V %-8s  max |published - exact| %.5f'
              '  published - exact from %+.5f to %+.5f'
              % (phase, placement, velocity, worst, min(ds), max(ds)), file=sys.stderr)
    return min(results)


def main():
    worst, phase, placement, velocity = compare()
    print('found: decay %s, source %s, V %s (max difference %.5f)'
          % (phase, placement, velocity, worst), file=sys.stderr)
    # The Domenico form against the published values too (they are exact values).
    dworst = max(abs(mp.mpf(p) - domenico(x, t, hl, phase))
                 for (hl, t), text in PUBLISHED.items() for x, p in zip(XS, text.split()))
    print('Domenico: max |published exact - Domenico| %.4f' % dworst, file=sys.stderr)
    # Beside the published values: the exact and the Domenico value.
    print('%4s %5s %9s %9s %9s %9s' % ('t', 'x', 'published', 'exact', 'Domenico', 'rel.diff'),
          file=sys.stderr)
    for (hl, t), text in PUBLISHED.items():
        if t != 5:
            continue
        for x, p in zip(XS, text.split()):
            e, d = exact(x, t, hl, phase, placement, velocity), domenico(x, t, hl, phase)
            print('%4s %5d %9s %9.4f %9.4f %9s' % ('%d%s' % (t, '*' if hl else ''), x, p, e, d,
                                                   '%+.3f' % ((d - e) / e) if e > 1e-3 else '-'),
                  file=sys.stderr)
    print('# published_case.py: V 335.2 ft/yr, aL 28.887, aT 2.889, aV 0.289 ft, R 1.20672, '
          'C0 9 mg/L, Y 100 ft, Z 10 ft, centre line y = z = 0')
    print('# exact: decay in %s, source %s from the water table, V the %s velocity'
          % ('both phases' if phase == 'both' else 'the dissolved phase', placement, velocity))
    print('# kind half_life x t C')
    for kind in ('exact', 'domenico'):
        for hl in (0, 10):
            for t in range(1, 6):
                for x in XS:
                    c = (checked_exact(x, t, hl, phase, placement, velocity) if kind == 'exact'
                         else domenico(x, t, hl, phase))
                    print(kind, hl, x, t, mp.nstr(c, 25, min_fixed=1, max_fixed=0))


if __name__ == '__main__':
    main()
