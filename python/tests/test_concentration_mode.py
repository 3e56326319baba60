"""The concentration= keyword: flux-averaged and total concentrations on
soltran.concentration, times and fit, against mpmath's values, the identity
of a flux inlet, and the refusals."""
import numpy as np
import pytest

import soltran

COLUMN = dict(velocity=1.0, dispersion=0.1)


def test_first_type_flux_against_mpmath():
    # engine/flux_reference.py's flux() at 40 digits.
    got = soltran.concentration([0.5, 1.0], [1.0], boundary="first", concentration="flux",
                                **COLUMN)
    np.testing.assert_allclose(got.ravel(), [0.96372104366522494812, 0.67841241161527711641],
                               rtol=4e-16)


def test_flux_of_a_flux_inlet_is_the_first_type_form():
    x, t = np.linspace(0.0, 3.0, 13)[:, None], [0.3, 1.0, 2.5]
    case = dict(COLUMN, retardation=1.4, decay=0.03, pulse=0.8)
    flux = soltran.concentration(x, t, boundary="third", concentration="flux", **case)
    first = soltran.concentration(x, t, boundary="first", **case)
    assert np.array_equal(flux, first)
    rise = soltran.times([2.0], [0.5], boundary="third", concentration="flux", **COLUMN)
    assert np.array_equal(rise["t_rise"], soltran.times([2.0], [0.5], boundary="first",
                                                        **COLUMN)["t_rise"])


def test_total_is_retardation_times_resident():
    case = dict(COLUMN, boundary="third", retardation=3.0)
    total = soltran.concentration([0.2, 0.7], [2.0], concentration="total", **case)
    resident = soltran.concentration([0.2, 0.7], [2.0], **case)
    assert np.array_equal(total, 3.0 * resident)


def test_fit_of_an_effluent_record_in_flux_mode():
    # A record of the flux concentration at x = 25 (kit/flux_record_reference.py).
    t = np.array([10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150], dtype=float)
    c = np.array([5.34022808501e-5, 0.0251313422026, 0.16661339421, 0.38337626959,
                  0.585288859163, 0.736625218378, 0.83842195131, 0.902965329166,
                  0.942503077731, 0.966220454599, 0.988506223461, 0.997750882153])
    got = soltran.fit(25.0, t, c, fit="velocity,dispersion", boundary="third", velocity=0.4,
                      dispersion=1.5, concentration="flux")
    assert got.estimates["velocity"] == pytest.approx(0.5, rel=1e-8)
    assert got.estimates["dispersion"] == pytest.approx(1.25, rel=1e-7)
    assert got.case["concentration"] == "flux"


@pytest.mark.parametrize("case, message", [
    (dict(boundary="first", velocity=0.0, dispersion=1.0, concentration="flux"),
     "concentration flux is undefined at velocity 0"),
    (dict(boundary="first", velocity=1.0, dispersion=1.0, concentration="effluent"),
     "concentration must be resident, flux or total, not 'effluent'"),
])
def test_refusals(case, message):
    with pytest.raises(ValueError, match=message):
        soltran.concentration([1.0], [1.0], **case)
