"""soltran.times and soltran.peak: the mpmath roots of kit/times_reference.py, the kit's
own times where its program has them, and the refusals."""
import math
import re

import numpy as np
import pytest

import soltran
from conftest import SOURCE, kit_options, run_kit

TRACER = dict(boundary="third", velocity=0.5, dispersivity=2.5)


def reference_rows(kind):
    """The rows of kit/times_reference.inc: (case, name, values...)."""
    text = (SOURCE / "kit" / "times_reference.inc").read_text()
    rows = []
    for m in re.finditer(r"^TIMES_%s_ROW\(\{([^}]*)\}, \"([^\"]*)\", (.*)\)$" % kind, text,
                         re.M):
        b, x, V, D, R, L, both, T0 = [v.strip() for v in m.group(1).split(",")]
        case = dict(boundary="first" if b == "1" else "third", velocity=float(V),
                    dispersion=float(D), retardation=float(R), decay=float(L),
                    decay_phase="both" if both == "true" else "dissolved",
                    pulse=float(T0) if float(T0) > 0 else None)
        values = [True if v == "true" else False if v == "false" else float(v)
                  for v in m.group(3).split(", ")]
        rows.append((case, float(x), m.group(2), values))
    assert rows
    return rows


@pytest.mark.parametrize("arithmetic", ["engine", "calculator"])
@pytest.mark.parametrize("case,x,name,values", reference_rows("LEVEL"),
                         ids=lambda v: v if isinstance(v, str) else None)
def test_level_times_agree_with_the_reference_roots(case, x, name, values, arithmetic):
    level, has_rise, rise, has_fall, fall = values
    got = soltran.times(x, [level], **case, arithmetic=arithmetic)
    assert list(got) == ["x", "level", "t_rise", "t_fall"]
    assert got["x"].tolist() == [x] and got["level"].tolist() == [level]
    for has, expected, key in [(has_rise, rise, "t_rise"), (has_fall, fall, "t_fall")]:
        assert got[key].dtype == np.float64
        if has:
            assert got[key][0] == pytest.approx(expected, rel=1e-10, abs=0.0)
        else:
            assert math.isnan(got[key][0])


@pytest.mark.parametrize("arithmetic", ["engine", "calculator"])
@pytest.mark.parametrize("case,x,name,values", reference_rows("PEAK"),
                         ids=lambda v: v if isinstance(v, str) else None)
def test_peaks_agree_with_the_reference(case, x, name, values, arithmetic):
    t_peak, c_rel_peak = values
    got = soltran.peak([x], **case, arithmetic=arithmetic)
    assert list(got) == ["x", "t_peak", "c_rel_peak"]
    assert got["t_peak"][0] == pytest.approx(t_peak, rel=1e-8, abs=0.0)
    assert got["c_rel_peak"][0] == pytest.approx(c_rel_peak, rel=0.0, abs=1e-12)


def test_rows_are_x_outer_levels_inner():
    x, levels = [25.0, 5.0], [0.5, 0.1, 0.99]
    got = soltran.times(x, levels, **TRACER, pulse=40.0)
    assert got["x"].tolist() == [25.0] * 3 + [5.0] * 3
    assert got["level"].tolist() == levels * 2
    for k in range(6):
        alone = soltran.times(got["x"][k], got["level"][k], **TRACER, pulse=40.0)
        np.testing.assert_array_equal(alone["t_rise"], got["t_rise"][k:k + 1])
        np.testing.assert_array_equal(alone["t_fall"], got["t_fall"][k:k + 1])
    empty = soltran.times([], levels, **TRACER)
    assert all(v.shape == (0,) and v.dtype == np.float64 for v in empty.values())


def kit_has_times():
    return re.search(r"^\s+times\s", run_kit("--help").stdout, re.M) is not None


def kit_csv(args):
    done = run_kit(*args)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.split("\n")
    assert lines[-1] == ""
    header = lines[0].split(",")
    rows = [[float(v) if v else math.nan for v in line.split(",")] for line in lines[1:-1]]
    return {key: np.array([r[k] for r in rows]) for k, key in enumerate(header)}


@pytest.mark.skipif(not kit_has_times(), reason="this soltran-kit has no times subcommand")
@pytest.mark.parametrize("case", [TRACER, dict(TRACER, boundary="first"),
                                  dict(TRACER, pulse=10.0), dict(TRACER, decay=0.01),
                                  dict(TRACER, retardation=2.0, decay=0.005,
                                       decay_phase="both", pulse=20.0)])
@pytest.mark.parametrize("arithmetic", ["engine", "calculator"])
def test_equal_the_kits_times_bit_for_bit(case, arithmetic):
    case = dict(case, arithmetic=arithmetic)
    x, levels = [0.5, 25.0, 60.0], [0.1, 0.5, 0.9]
    expected = kit_csv(["times", *kit_options(case), "--x=0.5,25,60", "--levels=0.1,0.5,0.9"])
    got = soltran.times(x, levels, **case)
    assert list(got) == list(expected)
    for key in got:
        assert got[key].tobytes() == expected[key].tobytes(), key
    if case.get("pulse"):
        expected = kit_csv(["times", *kit_options(case), "--x=0.5,25,60", "--peak"])
        got = soltran.peak(x, **case)
        assert list(got) == list(expected)
        for key in got:
            assert got[key].tobytes() == expected[key].tobytes(), key


def test_a_curve_that_is_zero_everywhere_has_no_peak():
    # In the calculator's arithmetic F(t) - F(t - T0) is exactly 0 when T0 is below a unit
    # in the last place of t.
    got = soltran.peak([25.0], **TRACER, pulse=1e-300, arithmetic="calculator")
    assert math.isnan(got["t_peak"][0]) and got["c_rel_peak"][0] == 0.0


def test_refusals():
    for levels in ([0.5, 1.0], [0.0], [-0.1], [math.nan]):
        with pytest.raises(ValueError, match=r"^levels value \S+ is not between 0 and 1$"):
            soltran.times(25.0, levels, **TRACER)
    with pytest.raises(ValueError) as raised:
        soltran.peak(25.0, **TRACER)
    assert str(raised.value) == "a peak needs a pulse: give pulse T0"
    with pytest.raises(ValueError) as raised:
        soltran.times([-1.0], [0.5], **TRACER)
    assert str(raised.value) == "x value -1 is below 0 (the domain is x >= 0)"
    with pytest.raises(ValueError) as raised:
        soltran.peak(1.0, **dict(TRACER, velocity=None), pulse=1.0)
    assert str(raised.value) == "velocity is required"
    # Growth whose limit, exp(x / 2), is beyond the doubles at x = 3000.
    growth = dict(boundary="first", velocity=1.0, dispersion=1.0, decay=-0.25)
    with pytest.raises(OverflowError, match=r"^the value at x = 3000, t = \S+ is not "
                                            r"representable as a double"):
        soltran.times([3000.0], [0.5], **growth)
    with pytest.raises(OverflowError, match=r"^the value at x = 3000, t = "):
        soltran.peak([3000.0], **growth, pulse=10.0)
