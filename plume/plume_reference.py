#!/usr/bin/env python3
"""Writes plume_reference.txt: the plume's concentration at seeded points,
by mpmath quadrature of the time convolution at 32 digits, checked at 44.

The model (any consistent units: length L, time T, mass M)
------------------------------------------------------------
    R dC/dt = Dx C_xx + Dy C_yy + Dz C_zz - V C_x - mu C + source,
    C(., 0) = 0,   mu = lambda (phase "dissolved") or lambda R ("both"),
with V > 0 the seepage velocity along +x. Dividing by R:
    v = V/R, dx = Dx/R, dy = Dy/R, dz = Dz/R, k = mu/R.
The source strength in time is f(s) = exp(-ks s) for 0 <= s < T0 and 0 after
(T0 = inf: continuous; ks = 0: no source decay).

One-dimensional heat kernels (tau > 0):
    g(u, d, tau) = exp(-u^2 / (4 d tau)) / sqrt(4 pi d tau)
    gx = g(x - v tau, dx, tau),  gy = g(y, dy, tau)
Vertical factor of a point at z = 0 (on the water table for top and finite):
    none  : Gz = g(z, dz, tau)                      (z unbounded)
    top   : Gz = 2 g(z, dz, tau)                    (no flux at z = 0, z >= 0)
    finite: Gz = 2 sum_n g(z - 2 n H, dz, tau)      (no flux at 0 and H)
            = (1/H) [1 + 2 sum_{m>=1} cos(m pi z/H) exp(-dz (m pi/H)^2 tau)]
Vertical factor of a source occupying z1 <= z <= z2:
    E(a, b) = (erf(a / s) - erf(b / s)) / 2,  s = 2 sqrt(dz tau)
    none  : Fz = E(z - z1, z - z2)
    top   : Fz = E(z - z1, z - z2) + E(z + z2, z + z1)    (image in z = 0)
    finite: Fz = sum_n [E(z - z1 + 2nH, z - z2 + 2nH) + E(z + z2 + 2nH, z + z1 + 2nH)]
            = (z2 - z1)/H + sum_{m>=1} 2/(m pi) [sin(m pi z2/H) - sin(m pi z1/H)]
                                     cos(m pi z/H) exp(-dz (m pi/H)^2 tau)
Transverse factor of a source of width Y centred on y = 0:
    Fy = (erf((y + Y/2)/(2 sqrt(dy tau))) - erf((y - Y/2)/(2 sqrt(dy tau)))) / 2
Longitudinal boundary kernel of the half space x >= 0 (C = 1 at x = 0):
    Kx = x / sqrt(4 pi dx tau^3) exp(-(x - v tau)^2 / (4 dx tau))

Sources (tau is the residence time, t - tau the time of release):
    point (3-D; mass rate M [M/T] at the origin, porosity n):
        C = M / (n R) int_lo^t f(t - tau) exp(-k tau) gx gy Gz dtau
    well (2-D; mass rate per unit aquifer thickness M [M/(T L)]):
        C = M / (n R) int_lo^t f(t - tau) exp(-k tau) gx gy dtau
    line (2-D; C = C0 f(t) on |y| <= Y/2 of the plane x = 0, 0 elsewhere on it):
        C = C0 int_lo^t f(t - tau) exp(-k tau) Kx Fy dtau
    patch (3-D; C = C0 f(t) on |y| <= Y/2, z1 <= z <= z2 of the plane x = 0):
        C = C0 int_lo^t f(t - tau) exp(-k tau) Kx Fy Fz dtau
with lo = max(0, t - T0). The mass-rate sources release into pore water that
is in equilibrium with the solid: the released mass M dt spreads over
n R per unit volume, hence M / (n R) (no decay: int n R C dV = M t).
The point and the well hold for any x (x < 0 is upstream); the line and the
patch for x >= 0, with the boundary value itself at x = 0 (C0 f(t) inside
the source, 0 outside; no point on its edge is drawn). Steady state
(t = inf, only with ks = 0 and T0 = inf): the integral over 0 < tau < inf.
Checked by --self-test: the steady point in closed form,
    C = M/(n R) exp(x v/(2 dx)) exp(-rho sqrt(b)) / (4 pi rho sqrt(dx dy dz)),
    rho^2 = x^2/dx + y^2/dy + z^2/dz, b = k + v^2/(4 dx)   (none; x 2 for top),
the steady well, M/(n R) exp(x v/(2 dx)) K0(rho sqrt(b)) / (2 pi sqrt(dx dy)),
the transient point source through erfc (see self_test), a very wide patch
against the 1-D first-type solution, and the two finite-thickness series
against a long image sum.

The quadrature: mpmath.quad (tanh-sinh) over [lo, t] (or [0, inf)) split at
the peak of the exponent's quadratic part, tau* = rho / (2 sqrt(b)), at
tau* +- j sigma (j = 1, 2, 4, 8, 14, 22: out to exp(-240); sigma =
sqrt(2 tau*^3) / rho, the width of the peak), at decades towards both ends
and, for the steady state, at 1 to 100 times 1/b beyond the peak (the
tail's scale); the integrand is scaled to order one first (mpmath stops on
an absolute error). Every value is computed twice: at 32 digits with
tanh-sinh and at 44 digits with Gauss-Legendre on twice as many pieces; a
row is written only when the two agree to 1e-22 relative (or both are below
1e-280), else it is recomputed on a finer split (more multiples of sigma,
steps of 3 in place of decades), and dropped if it still does not settle
(the count goes to standard error); points whose C is below 1e-280 (out of
double range) are dropped too.

The file
--------
Lines starting with '#' are comments. Every other line is one point, 22
whitespace-separated fields:
    source vertical phase V R Dx Dy Dz lambda ks T0 S n Y z1 z2 H x y z t C
    source   : point | well | line | patch
    vertical : none | top | finite  (2-D sources: none)
    phase    : dissolved | both  (which mu the decay rate lambda gives)
    V R Dx Dy Dz lambda ks : as above ([L/T], 1, [L^2/T] x 3, [1/T], [1/T])
    T0       : the source's duration [T] ('inf': continuous)
    S        : the strength: C0 [M/L^3] (line, patch) or M (point, well)
    n        : the porosity (point, well; 0 for line and patch)
    Y        : the source width (line, patch; 0 otherwise)
    z1 z2    : the patch's vertical extent (none: -Z/2, Z/2, centred;
               top and finite: 0, Z, hanging from the water table;
               0 0 for the other sources)
    H        : the aquifer thickness (finite; 0 otherwise)
    x y z t  : the point and time (2-D: z = 0; t = 'inf': steady state)
    C        : the concentration, 25 significant digits
Inputs are printed with repr (exact doubles); 'inf' is read by strtod.

Run: /usr/bin/python3 plume/plume_reference.py [ROWS] [PROCESSES] > plume/plume_reference.txt
     /usr/bin/python3 plume/plume_reference.py --self-test
"""
import multiprocessing
import random
import sys

import mpmath as mp

SEED = 20270103
TOL = mp.mpf('1e-22')


class Case:
    """One row's inputs (floats); the evaluation converts them exactly."""

    FIELDS = ('source', 'vertical', 'phase', 'V', 'R', 'Dx', 'Dy', 'Dz', 'lam', 'ks',
              'T0', 'S', 'n', 'Y', 'z1', 'z2', 'H', 'x', 'y', 'z', 't')

    def __init__(self, **kw):
        for f in self.FIELDS:
            setattr(self, f, kw[f])


def erf_diff(a, b):
    """erf(a) - erf(b) without cancellation for a >= b."""
    if b >= 0:
        return mp.erfc(b) - mp.erfc(a)
    if a <= 0:
        return mp.erfc(-a) - mp.erfc(-b)
    return mp.erf(a) - mp.erf(b)


def g(u, d, tau):
    return mp.exp(-u * u / (4 * d * tau)) / mp.sqrt(4 * mp.pi * d * tau)


def images(H, dz, tau, reach):
    """The image indices n whose terms matter at 30+ digits."""
    w = 20 * mp.sqrt(dz * tau) + reach
    top = int(mp.ceil(w / (2 * H))) + 1
    return range(-top, top + 1)


def modes(H, dz, tau):
    """The cosine modes m = 1..M with exp(-dz (m pi/H)^2 tau) above 1e-40."""
    return range(1, int(mp.ceil(mp.sqrt(92.2 / (dz * tau)) * H / mp.pi)) + 2)


def use_modes(H, dz, tau):
    return dz * tau > H * H / 10


def point_z(c, z, dz, tau):
    if c.vertical == 'none':
        return g(z, dz, tau)
    if c.vertical == 'top':
        return 2 * g(z, dz, tau)
    H = c.Hm
    if use_modes(H, dz, tau):
        return (1 + 2 * mp.fsum(mp.cos(m * mp.pi * z / H) * mp.exp(-dz * (m * mp.pi / H) ** 2 * tau)
                                for m in modes(H, dz, tau))) / H
    return 2 * mp.fsum(g(z - 2 * n * H, dz, tau) for n in images(H, dz, tau, z))


def patch_z(c, z, dz, tau):
    s = 2 * mp.sqrt(dz * tau)
    z1, z2 = c.z1m, c.z2m

    def E(a, b):
        return erf_diff(a / s, b / s) / 2
    if c.vertical == 'none':
        return E(z - z1, z - z2)
    if c.vertical == 'top':
        return E(z - z1, z - z2) + E(z + z2, z + z1)
    H = c.Hm
    if use_modes(H, dz, tau):
        return (z2 - z1) / H + mp.fsum(
            2 / (m * mp.pi) * (mp.sin(m * mp.pi * z2 / H) - mp.sin(m * mp.pi * z1 / H))
            * mp.cos(m * mp.pi * z / H) * mp.exp(-dz * (m * mp.pi / H) ** 2 * tau)
            for m in modes(H, dz, tau))
    return mp.fsum(E(z - z1 + 2 * n * H, z - z2 + 2 * n * H) + E(z + z2 + 2 * n * H, z + z1 + 2 * n * H)
                   for n in images(H, dz, tau, z + z2))


def prepare(c):
    """The case's inputs as mpf at the current precision."""
    m = {}
    for f in ('V', 'R', 'Dx', 'Dy', 'Dz', 'lam', 'ks', 'T0', 'S', 'n', 'Y', 'z1', 'z2', 'H',
              'x', 'y', 'z', 't'):
        setattr(c, f + 'm', mp.mpf(getattr(c, f)))
    R = c.Rm
    m['v'], m['dx'], m['dy'], m['dz'] = c.Vm / R, c.Dxm / R, c.Dym / R, c.Dzm / R
    mu = c.lamm if c.phase == 'dissolved' else c.lamm * R
    m['k'] = mu / R
    return m


def integrand(c, m):
    v, dx, dy, dz, k = m['v'], m['dx'], m['dy'], m['dz'], m['k']
    x, y, z, t = c.xm, c.ym, c.zm, c.tm
    steady = mp.isinf(t)

    def f(tau):
        if steady:
            return mp.mpf(1)
        s = t - tau
        if s >= c.T0m:
            return mp.mpf(0)
        return mp.exp(-c.ksm * s)

    if c.source in ('point', 'well'):
        scale = c.Sm / (c.nm * c.Rm)

        def F(tau):
            if tau <= 0:
                return mp.mpf(0)
            r = scale * f(tau) * mp.exp(-k * tau) * g(x - v * tau, dx, tau) * g(y, dy, tau)
            if c.source == 'point':
                r *= point_z(c, z, dz, tau)
            return r
    else:
        half = c.Ym / 2

        def F(tau):
            if tau <= 0:
                return mp.mpf(0)
            sy = 2 * mp.sqrt(dy * tau)
            r = (c.Sm * f(tau) * x / mp.sqrt(4 * mp.pi * dx * tau ** 3)
                 * mp.exp(-(x - v * tau) ** 2 / (4 * dx * tau) - k * tau)
                 * erf_diff((y + half) / sy, (y - half) / sy) / 2)
            if c.source == 'patch':
                r *= patch_z(c, z, dz, tau)
            return r
    return F


def split_points(c, m, lo, hi, refine):
    """Where the integrand changes on a short scale, within (lo, hi)."""
    v, dx, dy, dz, k = m['v'], m['dx'], m['dy'], m['dz'], m['k']
    x, y, z = c.xm, c.ym, c.zm
    b = k + v * v / (4 * dx)
    rho2 = x * x / dx
    if c.source in ('point', 'well'):
        rho2 += y * y / dy
        if c.source == 'point':
            rho2 += z * z / dz
    else:
        # The source's near edge gives the transverse factors their scale.
        ey = max(abs(y) - c.Ym / 2, 0)
        rho2 += ey * ey / dy
    rho = mp.sqrt(rho2)
    pts = set()
    if rho > 0:
        ts = rho / (2 * mp.sqrt(b))
        sigma = mp.sqrt(2 * ts ** 3) / rho
        js = (1, 2, 4, 8, 14, 22) if refine == 0 else (0.5, 1, 2, 3, 5, 8, 12, 16, 22, 30)
        pts.add(ts)
        for j in js:
            pts.add(ts + j * sigma)
            pts.add(ts - j * sigma)
        # The near field of a small rho peaks where rho^2/(4 tau) ~ 1.
        pts.add(rho2 / 6)
    ref = sorted(p for p in pts if lo < p < hi) or [(lo + hi) / 2 if not mp.isinf(hi) else lo + 1]
    out = set(ref)
    step = mp.mpf(10) if refine == 0 else mp.mpf(3)
    q = ref[0] / step
    while q > lo and q > ref[0] * mp.mpf('1e-6'):
        out.add(q)
        q /= step
    q = ref[-1] * step
    while q < hi and q < ref[-1] * mp.mpf('1e6'):
        out.add(q)
        q *= step
    if mp.isinf(hi) and rho > 0:
        # The steady state's tail falls like exp(-b tau) at the latest:
        # pieces of a few 1/b out to exp(-100) beyond the peak, so that the
        # last, infinite piece is negligible.
        for j in (1, 2, 4, 8, 16, 32, 64, 100):
            out.add(ts + j / b)
    return [lo] + sorted(o for o in out if lo < o < hi) + [hi]


def value(c, dps, method, refine):
    with mp.workdps(dps):
        m = prepare(c)
        x, t = c.xm, c.tm
        steady = mp.isinf(t)
        if c.source in ('line', 'patch') and x == 0:
            inside = abs(c.ym) < c.Ym / 2
            if c.source == 'patch':
                inside = inside and c.z1m < c.zm < c.z2m
            if not inside:
                return mp.mpf(0)
            if steady:
                return c.Sm
            return c.Sm * mp.exp(-c.ksm * t) if t < c.T0m else mp.mpf(0)
        lo = mp.mpf(0) if steady or mp.isinf(c.T0m) else max(mp.mpf(0), t - c.T0m)
        hi = mp.inf if steady else t
        pts = split_points(c, m, lo, hi, refine)
        if method == 'gauss-legendre':
            pts = sorted(set(pts) | {(a + b) / 2 for a, b in zip(pts, pts[1:]) if not mp.isinf(b)})
        F = integrand(c, m)
        # mpmath's quadrature stops on an absolute error: scale the integrand
        # to order one by its largest sample times the abscissa's size.
        scale = max(abs(F(p)) * p for p in pts[1:-1] + [(pts[0] + pts[1]) / 2])
        if scale == 0:
            scale = mp.mpf(1)
        q = mp.quad(lambda tau: F(tau) / scale, pts, method=method,
                    maxdegree=8 if method == 'tanh-sinh' else 10)
        return q * scale


def settled(c):
    """C at 32 and 44 digits by two rules; None if they do not agree."""
    for refine in (0, 1):
        a = value(c, 32, 'tanh-sinh', refine)
        b = value(c, 44, 'gauss-legendre', refine)
        with mp.workdps(44):
            if abs(a) < mp.mpf('1e-280') and abs(b) < mp.mpf('1e-280'):
                return b
            if abs(a - b) <= TOL * abs(b):
                return b
    return None


# The seeded points ---------------------------------------------------------

SOURCES = ('point', 'well', 'line', 'patch')


def draw(rng, i):
    """The i-th case: every source, vertical condition and option in turn."""
    source = SOURCES[i % 4]
    threed = source in ('point', 'patch')
    vertical = ('none', 'top', 'finite')[(i // 4) % 3] if threed else 'none'
    phase = ('dissolved', 'both')[(i // 12) % 2]
    lu = lambda a, b: a * (b / a) ** rng.random()  # noqa: E731 (log-uniform)
    V = lu(0.01, 3.0)
    R = 1.0 if rng.random() < 0.3 else lu(1.0, 8.0)
    aL = lu(0.05, 30.0)
    Dx = aL * V + (lu(1e-6, 1e-3) if rng.random() < 0.3 else 0.0)
    Dy = Dx * lu(0.01, 0.5)
    Dz = Dy * lu(0.01, 1.0)
    option = rng.random()
    lam = lu(1e-5, 0.05) if rng.random() < 0.5 else 0.0
    ks = lu(1e-5, 0.02) if 0.25 < option < 0.5 else 0.0
    steady = option >= 0.85
    t = float('inf') if steady else lu(1.0, 3000.0)
    T0 = t * lu(0.02, 0.9) if 0.5 <= option < 0.75 and not steady else float('inf')
    if steady:
        ks = 0.0
    # A length scale of the plume at the time of the point.
    v = V / R
    scale_t = t if not steady else lu(1.0, 3000.0)
    L = v * scale_t
    if source in ('line', 'patch'):
        S, n = round(lu(0.1, 100.0), 6), 0.0
        Y = lu(0.5, 200.0)
        x = L * rng.uniform(0.0, 1.4) if rng.random() < 0.95 else 0.0
        if x == 0.0:
            y = rng.uniform(-0.45, 0.45) * Y
        else:
            y = rng.uniform(-1.0, 1.0) * (Y / 2 + 3 * (2 * Dy / R * scale_t) ** 0.5)
    else:
        S, n = round(lu(0.01, 100.0), 6), rng.uniform(0.05, 0.45)
        Y = 0.0
        x = L * rng.uniform(-0.3, 1.4)
        y = rng.uniform(-1.0, 1.0) * 3 * (2 * Dy / R * scale_t) ** 0.5
    Z = lu(0.2, 30.0) if source == 'patch' else 0.0
    H = 0.0
    if vertical == 'finite':
        H = Z * lu(1.0, 10.0) if source == 'patch' else lu(1.0, 50.0)
    sz = 3 * (2 * Dz / R * scale_t) ** 0.5
    if source == 'patch':
        z1, z2 = (-Z / 2, Z / 2) if vertical == 'none' else (0.0, Z)
    else:
        z1 = z2 = 0.0
    if not threed:
        z = 0.0
    elif vertical == 'none':
        z = rng.uniform(-1.0, 1.0) * (Z / 2 + sz)
    elif vertical == 'top':
        z = rng.uniform(0.0, 1.0) * (Z + sz)
    else:
        z = rng.uniform(0.0, 1.0) * min(H, (Z if source == 'patch' else 0.0) + sz)
    if source in ('line', 'patch') and x == 0.0:
        z = rng.uniform(z1, z2) if source == 'patch' else z
    return Case(source=source, vertical=vertical, phase=phase, V=V, R=R, Dx=Dx, Dy=Dy, Dz=Dz,
                lam=lam, ks=ks, T0=T0, S=S, n=n, Y=Y, z1=z1, z2=z2, H=H, x=x, y=y, z=z, t=t)


def fmt(u):
    return repr(float(u))


def row(args):
    i, case = args
    c = settled(case)
    if c is None or 0 < abs(c) < mp.mpf('1e-280'):
        return i, None
    fields = [case.source, case.vertical, case.phase] + [fmt(getattr(case, f)) for f in Case.FIELDS[3:]]
    return i, ' '.join(fields) + ' ' + mp.nstr(c, 25, min_fixed=1, max_fixed=0)


def self_test():
    """The quadrature against the steady closed forms and the image sums."""
    mp.mp.dps = 32
    worst = 0
    rng = random.Random(7)
    for _ in range(20):
        V, R, Dx = rng.uniform(0.1, 2), rng.uniform(1, 4), rng.uniform(0.1, 5)
        Dy, Dz, lam = Dx * 0.2, Dx * 0.05, rng.choice([0.0, 0.01])
        x, y, z = rng.uniform(-20, 40), rng.uniform(-3, 3), rng.uniform(0, 2)
        for source, vertical in (('point', 'none'), ('point', 'top'), ('well', 'none')):
            c = Case(source=source, vertical=vertical, phase='both', V=V, R=R, Dx=Dx, Dy=Dy, Dz=Dz,
                     lam=lam, ks=0.0, T0=float('inf'), S=2.0, n=0.3, Y=0.0, z1=0.0, z2=0.0, H=0.0,
                     x=x, y=y, z=z if source == 'point' else 0.0, t=float('inf'))
            q = settled(c)
            if q is None:
                print('not settled:', source, vertical, x, y, z, lam)
                continue
            m = prepare(c)
            v, dx, dy, dz, k = m['v'], m['dx'], m['dy'], m['dz'], m['k']
            b = k + v * v / (4 * dx)
            pre = c.Sm / (c.nm * c.Rm) * mp.exp(c.xm * v / (2 * dx))
            if source == 'point':
                rho = mp.sqrt(c.xm ** 2 / dx + c.ym ** 2 / dy + c.zm ** 2 / dz)
                exact = pre * mp.exp(-rho * mp.sqrt(b)) / (4 * mp.pi * rho * mp.sqrt(dx * dy * dz))
                if vertical == 'top':
                    exact *= 2
            else:
                rho = mp.sqrt(c.xm ** 2 / dx + c.ym ** 2 / dy)
                exact = pre * mp.besselk(0, rho * mp.sqrt(b)) / (2 * mp.pi * mp.sqrt(dx * dy))
            worst = max(worst, abs(q / exact - 1))
    print('steady closed forms: worst relative difference', mp.nstr(worst, 3))
    # The transient point source in closed form: with a^2 = rho^2 and
    # b' = b - ks (the source's decay taken out of the integrand),
    #   I(s) = int_0^s (4 pi tau)^(-3/2) exp(-a^2/(4 tau) - b' tau) dtau
    #        = [e^(-a sqrt b') erfc(a/(2 sqrt s) - sqrt(b' s))
    #           + e^(a sqrt b') erfc(a/(2 sqrt s) + sqrt(b' s))] / (8 pi a),
    # C = M/(n R) e^(x v/(2 dx)) e^(-ks t) (I(t) - I(lo)) / sqrt(dx dy dz).
    worst = 0
    for _ in range(30):
        V, R, Dx = rng.uniform(0.1, 2), rng.uniform(1, 4), rng.uniform(0.1, 5)
        vertical = rng.choice(['none', 'top'])
        t = rng.uniform(1, 100)
        c = Case(source='point', vertical=vertical, phase=rng.choice(['both', 'dissolved']), V=V,
                 R=R, Dx=Dx, Dy=Dx * 0.3, Dz=Dx * 0.1, lam=rng.choice([0.0, 0.02]),
                 ks=rng.choice([0.0, 0.01]), T0=rng.choice([float('inf'), t * 0.4]), S=2.0, n=0.3,
                 Y=0.0, z1=0.0, z2=0.0, H=0.0, x=rng.uniform(-5, 1.2 * V / R * t),
                 y=rng.uniform(-3, 3), z=rng.uniform(0, 2), t=t)
        q = settled(c)
        m = prepare(c)
        v, dx, dy, dz, k = m['v'], m['dx'], m['dy'], m['dz'], m['k']
        bp = k + v * v / (4 * dx) - c.ksm
        a = mp.sqrt(c.xm ** 2 / dx + c.ym ** 2 / dy + c.zm ** 2 / dz)

        def I(s):
            if s <= 0:
                return mp.mpf(0)
            r, u = a / (2 * mp.sqrt(s)), mp.sqrt(bp * s)
            return (mp.exp(-a * mp.sqrt(bp)) * mp.erfc(r - u)
                    + mp.exp(a * mp.sqrt(bp)) * mp.erfc(r + u)) / (8 * mp.pi * a)
        lo = max(mp.mpf(0), c.tm - c.T0m) if not mp.isinf(c.T0m) else mp.mpf(0)
        exact = (c.Sm / (c.nm * c.Rm) * mp.exp(c.xm * v / (2 * dx)) * mp.exp(-c.ksm * c.tm)
                 * (I(c.tm) - I(lo)) / mp.sqrt(dx * dy * dz))
        if vertical == 'top':
            exact *= 2
        worst = max(worst, abs(q / exact - 1))
    print('transient point against its closed form: worst relative difference', mp.nstr(worst, 3))
    # A patch far wider and thicker than the plume is the 1-D first-type
    # solution on its centre line (decay k: U = sqrt(v^2 + 4 dx k)).
    worst = 0
    for x, t, lam, R in ((3.0, 2.0, 0.0, 1.0), (10.0, 7.0, 0.05, 2.5), (0.5, 30.0, 0.2, 1.3)):
        c = Case(source='patch', vertical='none', phase='dissolved', V=1.5, R=R, Dx=0.7, Dy=0.1,
                 Dz=0.01, lam=lam, ks=0.0, T0=float('inf'), S=3.0, n=0.0, Y=1e6, z1=-5e5, z2=5e5,
                 H=0.0, x=x, y=0.0, z=0.0, t=t)
        q = settled(c)
        m = prepare(c)
        v, dx, k = m['v'], m['dx'], m['k']
        U = mp.sqrt(v * v + 4 * dx * k)
        s = 2 * mp.sqrt(dx * c.tm)
        exact = c.Sm / 2 * (mp.exp((v - U) * c.xm / (2 * dx)) * mp.erfc((c.xm - U * c.tm) / s)
                            + mp.exp((v + U) * c.xm / (2 * dx)) * mp.erfc((c.xm + U * c.tm) / s))
        worst = max(worst, abs(q / exact - 1))
    print('wide patch against the 1-D solution: worst relative difference', mp.nstr(worst, 3))
    # The two vertical series agree where both are used.
    c = Case(source='patch', vertical='finite', phase='both', V=1.0, R=1.0, Dx=1.0, Dy=1.0, Dz=1.0,
             lam=0.0, ks=0.0, T0=float('inf'), S=1.0, n=0.0, Y=1.0, z1=0.0, z2=2.0, H=5.0,
             x=1.0, y=0.0, z=1.5, t=1.0)
    prepare(c)
    worst = 0
    for tau in (mp.mpf('0.3'), mp.mpf(1), mp.mpf(3), mp.mpf(10)):
        for z in (mp.mpf(0), mp.mpf('1.5'), mp.mpf('4.9')):
            a = mp.fsum(erf_diff((z - c.z1m + 2 * n * c.Hm) / (2 * mp.sqrt(tau)),
                                 (z - c.z2m + 2 * n * c.Hm) / (2 * mp.sqrt(tau))) / 2
                        + erf_diff((z + c.z2m + 2 * n * c.Hm) / (2 * mp.sqrt(tau)),
                                   (z + c.z1m + 2 * n * c.Hm) / (2 * mp.sqrt(tau))) / 2
                        for n in range(-40, 41))
            worst = max(worst, abs(patch_z(c, z, 1, tau) - a))
            c2 = Case(**{f: getattr(c, f) for f in Case.FIELDS})
            c2.vertical, c2.Hm = 'finite', c.Hm
            p = point_z(c2, z, 1, tau)
            q = 2 * mp.fsum(g(z - 2 * n * c.Hm, 1, tau) for n in range(-40, 41))
            worst = max(worst, abs(p - q))
    print('finite-thickness series against 81 images: worst difference', mp.nstr(worst, 3))


def main():
    if sys.argv[1:2] == ['--self-test']:
        self_test()
        return
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 3000
    procs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    rng = random.Random(SEED)
    cases = [(i, draw(rng, i)) for i in range(rows)]
    print('# plume_reference.py: seed %d, %d points drawn; see the script for the formulas' % (SEED, rows))
    print('# source vertical phase V R Dx Dy Dz lambda ks T0 S n Y z1 z2 H x y z t C')
    dropped = 0
    with multiprocessing.Pool(procs) as pool:
        for i, line in pool.imap(row, cases, chunksize=4):
            if line is None:
                dropped += 1
            else:
                print(line)
    print('%d of %d points dropped (the two evaluations did not agree, or C is below 1e-280)'
          % (dropped, rows), file=sys.stderr)


if __name__ == '__main__':
    main()
