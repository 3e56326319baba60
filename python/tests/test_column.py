"""The column models through soltran.concentration and soltran.fit: the
references of the kit's tests (a dimensional Laplace inversion,
kit/column_reference.py; an independent scipy fit of the tritium record,
kit/column_fit_reference.py), the fitted case handed back, and refusals."""
import math
import re

import numpy as np
import pytest

import soltran
from conftest import SOURCE


def kit_references(name):
    """The kit's reference tables: (options, *numbers) per line."""
    rows = []
    for line in (SOURCE / "kit" / name).read_text().splitlines():
        m = re.match(r'\{"([^"]*)", (.*)\},$', line)
        if m:
            rows.append((m.group(1), *(float(v) for v in m.group(2).split(", "))))
    return rows


def keywords(options):
    """soltran-kit options as the Python keywords: numbers as floats, an inlet as
    its pairs."""
    words = options.split()
    out = {}
    for name, value in zip(words[::2], words[1::2]):
        key = name[2:].replace("-", "_")
        if key == "inlet":
            out[key] = [tuple(float(v) for v in p.split(":")) for p in value.split(",")]
            continue
        try:
            out[key] = float(value)
        except ValueError:
            out[key] = value
    return out


@pytest.mark.parametrize("options, x, t, expected", kit_references("column_reference.inc"))
def test_concentration_meets_the_laplace_inversion(options, x, t, expected):
    value = soltran.concentration(x, t, **keywords(options))
    assert value == pytest.approx(expected, rel=1e-10)


def test_an_inlet_as_text_or_pairs_and_a_pulse_alike():
    case = dict(boundary="third", velocity=30.0, dispersion=40.0, model="two-site", beta=0.5,
                alpha=1.0)
    t = np.array([0.5, 1.5, 3.0])
    pairs = soltran.concentration(30.0, t, inlet=[(0, 1), (1, 0)], **case)
    text = soltran.concentration(30.0, t, inlet="0:1,1:0", **case)
    pulse = soltran.concentration(30.0, t, pulse=1.0, **case)
    assert np.array_equal(pairs, text) and np.array_equal(pairs, pulse)


def test_an_initial_profile_and_an_exponential_inlet_as_text_or_pairs():
    case = dict(boundary="third", velocity=30.0, dispersion=40.0, model="two-site", beta=0.5,
                alpha=1.0, inlet="0:0")
    t = np.array([0.5, 1.5, 3.0])
    pairs = soltran.concentration(30.0, t, initial=[(0, 0), (10, 1), (25, 0.2)], **case)
    text = soltran.concentration(30.0, t, initial="0:0,10:1,25:0.2", **case)
    assert np.array_equal(pairs, text)
    uniform = soltran.concentration(30.0, t, initial=0.8, **case)
    stepped = soltran.concentration(30.0, t, initial=[(0, 0.8)], **case)
    assert stepped == pytest.approx(uniform, rel=1e-10)
    # An exponentially changing inlet as text or a pair.
    text = soltran.concentration(30.0, t, inlet_exponential="1:0.4", boundary="third",
                                 velocity=30.0, dispersion=40.0)
    pair = soltran.concentration(30.0, t, inlet_exponential=(1, 0.4), boundary="third",
                                 velocity=30.0, dispersion=40.0)
    assert np.array_equal(text, pair) and 0 < text[0] < 1
    # The profile is the initial state: at t = 0, the step the point is in.
    assert soltran.concentration([5.0, 15.0, 30.0], 0.0, initial=[(10, 1), (25, 0.2)],
                                 **case) == pytest.approx([0.0, 1.0, 0.2])


TRITIUM = dict(boundary="third", velocity=30.0, dispersivity=1.0, pulse=3.102,
               concentration="flux")


def tritium_record():
    observed = np.genfromtxt(SOURCE / "examples" / "tritium_glendale_pv.csv", delimiter=",",
                             names=True)
    return observed["x"], observed["t"], observed["c"]


def test_two_region_fit_meets_the_independent_fit():
    x, t, c = tritium_record()
    r = soltran.fit(x, t, c, fit=["dispersivity", "beta", "omega"],
                    bounds={"beta": (0.05, 1.0)}, model="two-region", beta=0.7, omega=0.5,
                    column_length=30.0, **TRITIUM)
    assert r.converged
    for name, estimate, se, low, high in kit_references("column_fit_reference.inc"):
        assert r.estimates[name] == pytest.approx(estimate, rel=2e-6)
        assert r.stderr[name] == pytest.approx(se, rel=1e-5)
        assert r.ci95[name][0] == pytest.approx(low, abs=1e-4 * se)
        assert r.ci95[name][1] == pytest.approx(high, abs=1e-4 * se)
    # The fitted case goes back into concentration as it is: the fitted curve.
    assert np.array_equal(soltran.concentration(x, t, **r.case), r.fitted)
    assert r.case["model"] == "two-region" and r.case["beta"] == r.estimates["beta"]


def test_a_column_parameter_by_its_python_name():
    x, t, c = tritium_record()
    r = soltran.fit(x, t, c, fit="dispersivity,mobile_fraction", model="two-region",
                    mobile_fraction=0.8, alpha=0.03, bounds={"mobile_fraction": (0.1, 1.0)},
                    **TRITIUM)
    assert "mobile_fraction" in r.parameters
    assert 0.1 < r.estimates["mobile_fraction"] < 1.0
    assert not math.isnan(r.stderr["mobile_fraction"])


@pytest.mark.parametrize("arguments, error, message", [
    (dict(model="two-site", beta=1.5, alpha=1.0), ValueError,
     "beta must be in (0, 1], not 1.5"),
    (dict(model="two-site", beta=0.5, omega=1.0), ValueError,
     "omega needs column_length, the L of omega's scale"),
    (dict(inlet=[(2, 1), (1, 0)]), ValueError, "inlet: times must ascend, but 1 follows 2"),
    (dict(inlet="0:1,x:0"), ValueError, "inlet: 'x' is not a finite number"),
    (dict(inlet=3), TypeError, 'inlet must be "t1:c1,t2:c2,..." or a sequence of (t, c) pairs'),
    (dict(beta=0.5), ValueError, "beta goes with model two-site or two-region"),
    (dict(initial=[(2, 1), (1, 0)]), ValueError,
     "initial: distances must ascend, but 1 follows 2"),
    (dict(initial="0:1,-1:0"), ValueError, "initial: distance -1 is below 0"),
    (dict(initial="high"), TypeError,
     'initial must be a number, "x1:c1,..." or a sequence of (x, c) pairs'),
    (dict(inlet_exponential="1:0.5", pulse=1.0), ValueError,
     "inlet_exponential and pulse exclude each other"),
    (dict(inlet_exponential=1.0), TypeError,
     'inlet_exponential must be "C:LAMBDA" or a pair (C, LAMBDA)'),
    (dict(initial=[(1, 2, 3)]), TypeError,
     'initial must be a number, "x1:c1,..." or a sequence of (x, c) pairs'),
])
def test_refusals(arguments, error, message):
    with pytest.raises(error) as raised:
        soltran.concentration(1.0, 1.0, boundary="third", velocity=1.0, dispersion=0.1,
                              **arguments)
    assert str(raised.value) == message


def test_times_refuse_an_inlet_history():
    with pytest.raises(ValueError, match="continuous or pulse inlet"):
        soltran.times(1.0, 0.5, boundary="third", velocity=1.0, dispersion=0.1,
                      inlet=[(0, 1), (1, 0.5)])
