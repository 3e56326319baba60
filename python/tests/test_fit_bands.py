"""FitResult.band, arrival_band and peak_band against the delta method computed here
with scipy: numerical gradients (a five-point stencil over the logarithms), Student's t
from scipy.stats, the arrival by brentq and the peak by minimize_scalar on the model,
from the same covariance; and every refusal."""
import math

import numpy as np
import pytest
from scipy import optimize, stats

import soltran

TRUTH = dict(boundary="first", velocity=0.5, dispersion=0.1, c0=2.0)
FITTED = ["velocity", "dispersion", "c0"]


def observations(pulse=None, n=24, sd=0.03, seed=4):
    case = dict(TRUTH, pulse=pulse) if pulse else dict(TRUTH)
    x = np.repeat([2.0, 3.0], n // 2)
    t = np.tile(np.linspace(1.0, 12.0, n // 2), 2)
    c = soltran.concentration(x, t, **case)
    return x, t, c + sd * np.random.default_rng(seed).standard_normal(c.size)


def fitted(pulse=None, weights=None, names=FITTED):
    x, t, c = observations(pulse)
    start = dict(TRUTH, velocity=0.4, dispersion=0.2, c0=1.5)
    if pulse:
        start["pulse"] = pulse
    if weights == "1/c":
        keep = c > 0.05
        x, t, c = x[keep], t[keep], c[keep]
    r = soltran.fit(x, t, c, names, weights=weights, **start)
    assert r.converged
    return r


def moved_case(r, k, h):
    case = dict(r.case)
    case[r.parameters[k]] *= math.exp(h)
    return case


def log_gradient(r, quantity):
    """d quantity / d log p for each fitted p by a five-point stencil."""
    g = []
    for k in range(len(r.parameters)):
        h = 1e-3
        f = [quantity(moved_case(r, k, s * h)) for s in (-2, -1, 1, 2)]
        g.append((f[0] - 8 * f[1] + 8 * f[2] - f[3]) / (12 * h))
    return np.array(g)


def delta_half(r, g, level):
    q = stats.t.ppf(0.5 + level / 2, r.n - r.p)
    return q * math.sqrt(g @ r.covariance @ g), q


@pytest.mark.parametrize("level", [0.68, 0.95, 0.999])
@pytest.mark.parametrize("weights", [None, "1/c"])
def test_band_is_the_delta_method_with_numerical_gradients(level, weights):
    r = fitted(weights=weights)
    x = np.array([2.0, 2.0, 3.0, 4.0])
    t = np.array([3.0, 6.0, 5.5, 9.0])
    low, high = r.band(x, t, level=level)
    plow, phigh = r.band(x, t, level=level, kind="prediction")
    c = soltran.concentration(x, t, **r.case)
    np.testing.assert_allclose((low + high) / 2, c, rtol=1e-12)
    s2 = r.rmse_dof**2
    for i in range(x.size):
        g = log_gradient(r, lambda case: float(soltran.concentration(x[i], t[i], **case)))
        half, q = delta_half(r, g, level)
        assert (high[i] - low[i]) / 2 == pytest.approx(half, rel=1e-6)
        residual = s2 * (c[i] ** 2 if weights == "1/c" else 1.0)
        pred = q * math.sqrt((half / q) ** 2 + residual)
        assert (phigh[i] - plow[i]) / 2 == pytest.approx(pred, rel=1e-6)


def test_band_broadcasts_x_and_t():
    r = fitted()
    x = np.array([[1.0], [2.0], [3.0]])
    t = np.array([2.0, 4.0, 6.0, 8.0])
    low, high = r.band(x, t)
    assert low.shape == high.shape == (3, 4)
    one_low, one_high = r.band(3.0, 6.0)
    assert one_low == low[2, 2] and one_high == high[2, 2]
    assert np.all(low <= high)


def test_arrival_band_against_brentq_of_the_model():
    r = fitted()
    level_c, x = 0.8, 2.5

    def arrival(case):
        return optimize.brentq(lambda t: float(soltran.concentration(x, t, **case)) - level_c,
                               0.1, 100.0, xtol=1e-14, rtol=1e-14)

    t_a, low, high = r.arrival_band(x, level_c, level=0.9)
    assert t_a == pytest.approx(arrival(r.case), rel=1e-9)
    half, _ = delta_half(r, log_gradient(r, arrival), 0.9)
    assert (high - low) / 2 == pytest.approx(half, rel=1e-5)


def test_peak_band_against_minimize_scalar_of_the_model():
    r = fitted(pulse=3.0)
    x = 3.0

    def peak(case):
        found = optimize.minimize_scalar(
            lambda t: -float(soltran.concentration(x, t, **case)), bracket=(5.0, 8.0, 12.0),
            tol=1e-12)
        return found.x, -found.fun

    (t_p, t_low, t_high), (c_p, c_low, c_high) = r.peak_band(x)
    t_true, c_true = peak(r.case)
    assert t_p == pytest.approx(t_true, rel=1e-6)
    assert c_p == pytest.approx(c_true, rel=1e-10)
    time_half, _ = delta_half(r, log_gradient(r, lambda case: peak(case)[0]), 0.95)
    value_half, _ = delta_half(r, log_gradient(r, lambda case: peak(case)[1]), 0.95)
    assert (t_high - t_low) / 2 == pytest.approx(time_half, rel=1e-3)
    assert (c_high - c_low) / 2 == pytest.approx(value_half, rel=1e-5)


def test_refusals():
    r = fitted()
    for level in (0.0, 1.0, -0.2, 1.5, math.nan):
        with pytest.raises(ValueError, match="not between 0 and 1"):
            r.band(2.0, 3.0, level=level)
        with pytest.raises(ValueError, match="not between 0 and 1"):
            r.arrival_band(2.0, 1.0, level=level)
    with pytest.raises(ValueError, match="kind must be 'confidence' or 'prediction'"):
        r.band(2.0, 3.0, kind="tolerance")
    with pytest.raises(ValueError, match="weight must be a number above 0"):
        r.band(2.0, 3.0, kind="prediction", weight=0.0)
    with pytest.raises(ValueError, match="t must be a finite number"):
        r.band(2.0, math.inf)
    with pytest.raises(ValueError, match="is not between 0 and the fitted C0"):
        r.arrival_band(2.0, 5.0)
    with pytest.raises(ValueError, match="needs a pulse"):
        r.peak_band(2.0)
    # Velocity, dispersion and retardation from these curves: J^T W J is singular.
    x, t, c = observations()
    singular = soltran.fit(x, t, c, ["velocity", "dispersion", "retardation"],
                           **dict(TRUTH, velocity=0.4, retardation=1.0))
    assert singular.covariance is None
    with pytest.raises(ValueError, match="no bands: the fit has no covariance"):
        singular.band(2.0, 3.0)
    with pytest.raises(ValueError, match="no bands"):
        singular.peak_band(2.0)
