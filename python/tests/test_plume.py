"""soltran.plume against soltran-kit table, broadcasting, and its refusals."""
import warnings

import numpy as np
import pytest

import soltran
from conftest import kit_error, run_kit

PATCH = dict(source="patch", velocity=335.2, dispersivity=28.887, dispersivity_transverse=2.889,
             dispersivity_vertical=0.289, retardation=1.20672, c0=9.0, source_width=100.0,
             source_thickness=10.0, water_table=True)
WELL = dict(source="well", velocity=1.0, dispersivity=2.0, dispersivity_transverse=0.5,
            mass_rate=2.0, porosity=0.25)


def kit_options(case):
    options = []
    for name, value in case.items():
        option = "--" + name.replace("_", "-")
        if value is True:
            options.append(option)
        else:
            options += [option, repr(value) if isinstance(value, float) else str(value)]
    return options


def kit_plume_table(case, x, y, z, t):
    """soltran-kit table's columns of a plume: x, y, (z,) t, c_rel, c, c_err."""
    args = ["table"] + kit_options(case)
    for name, values in (("x", x), ("y", y), ("z", z), ("t", t)):
        if values is not None:
            args += ["--" + name, ",".join(repr(float(v)) for v in values)]
    done = run_kit(*args)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.split("\n")
    assert lines[-1] == ""
    return np.array([[float(v) for v in line.split(",")] for line in lines[1:-1]]).T


# The same values as the kit's table, to the bit: t outermost, x innermost.
@pytest.mark.parametrize("case, x, y, z, t", [
    (PATCH, [0.0, 250.0, 1000.0], [0.0, 30.0], [0.0, 6.0], [1.0, 5.0]),
    (WELL, [-5.0, 0.5, 20.0], [0.0, 2.0], None, [3.0, 30.0]),
])
def test_values_are_the_kits(case, x, y, z, t):
    columns = kit_plume_table(case, x, y, z, t)
    grid = np.meshgrid(np.array(t), np.array(z if z is not None else [0.0]), np.array(y),
                       np.array(x), indexing="ij")
    tt, zz, yy, xx = (g.ravel() for g in grid)
    values, errors = soltran.plume(xx, yy, zz if z is not None else None, tt, **case)
    np.testing.assert_array_equal(values, columns[-2])
    np.testing.assert_array_equal(errors, columns[-1])
    assert np.all(errors <= 1e-10 * np.abs(values) + 1e-300)


def test_arguments_broadcast_as_numpy_does():
    x = np.linspace(0.0, 1000.0, 5).reshape(5, 1)
    y = np.array([0.0, 20.0, 60.0])
    values, errors = soltran.plume(x, y, 2.0, 4.0, **PATCH)
    assert values.shape == errors.shape == (5, 3)
    for i in range(5):
        for j in range(3):
            c, e = soltran.plume(x[i, 0], y[j], 2.0, 4.0, **PATCH)
            assert isinstance(c, np.float64) and isinstance(e, np.float64)
            assert values[i, j] == c and errors[i, j] == e
    # Many points go on the module's threads: the same values.
    xs = np.linspace(0.0, 2000.0, 400)
    many, _ = soltran.plume(xs, 10.0, 1.0, 3.0, **PATCH)
    few = np.array([soltran.plume(v, 10.0, 1.0, 3.0, **PATCH)[0] for v in xs[::37]])
    np.testing.assert_array_equal(many[::37], few)
    empty, empty_errors = soltran.plume(np.zeros((0, 2)), 0.0, 0.0, 1.0, **PATCH)
    assert empty.shape == empty_errors.shape == (0, 2)
    with pytest.raises(ValueError, match="cannot be broadcast together"):
        soltran.plume([1.0, 2.0], [0.0, 1.0, 2.0], 0.0, 1.0, **PATCH)


def test_a_two_dimensional_source_takes_no_z():
    c, _ = soltran.plume(10.0, 0.0, None, 5.0, **WELL)
    assert c > 0
    with pytest.raises(ValueError, match="^z is a 3-D source's; it does not go with source well$"):
        soltran.plume(10.0, 0.0, 1.0, 5.0, **WELL)


# The kit's messages, in the Python names.
@pytest.mark.parametrize("change, kit_args", [
    (dict(source_thickness=12.0, aquifer_thickness=10.0), ["--source-thickness", "12",
                                                           "--aquifer-thickness", "10"]),
    (dict(tolerance=1.0), ["--tolerance", "1"]),
    (dict(mass_rate=1.0), ["--mass-rate", "1"]),
    (dict(source="disc"), ["--source", "disc"]),
])
def test_refusals_are_the_kits(change, kit_args):
    status, message = kit_error("table", *kit_options(PATCH), "--x", "1", "--t", "1", *kit_args)
    assert status == 2
    with pytest.raises(ValueError) as raised:
        soltran.plume(1.0, 0.0, 0.0, 1.0, **{**PATCH, **change})
    assert str(raised.value) == message


def test_refusals_of_the_python_side():
    with pytest.raises(ValueError, match=r"^x value -1 is behind the source plane"):
        soltran.plume([1.0, -1.0], 0.0, 0.0, 1.0, **PATCH)
    with pytest.raises(ValueError, match=r"^source is required"):
        soltran.plume(1.0, 0.0, 0.0, 1.0, **{**PATCH, "source": None})
    with pytest.raises(ValueError, match=r"^porosity is required for a well source"):
        soltran.plume(1.0, 0.0, None, 1.0, **{k: v for k, v in WELL.items() if k != "porosity"})
    with pytest.raises(TypeError):
        soltran.plume(1.0, 0.0, 0.0, 1.0, colour="red", **PATCH)
    with pytest.raises(TypeError, match="^water_table must be True or False$"):
        soltran.plume(1.0, 0.0, 0.0, 1.0, **{**PATCH, "water_table": 1})
    with pytest.raises(ValueError, match="^at x=0, y=0, t=1: "):
        soltran.plume(0.0, 0.0, None, 1.0, **WELL)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        soltran.plume(500.0, 0.0, 0.0, 2.0, **PATCH)


def kit_times(case, x, y, z, *extra):
    args = ["times"] + kit_options(case) + ["--x", x, "--y", y] + (["--z", z] if z else [])
    done = run_kit(*args, *extra)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.split("\n")
    assert lines[-1] == ""
    return lines[0].split(","), [line.split(",") for line in lines[1:-1]]


# The kit's times rows, to the bit; receptors broadcast, levels inner.
def test_plume_times_are_the_kits():
    case = {**PATCH, "pulse": 2.0}
    header, rows = kit_times(case, "250,1000", "0,50", "3", "--levels", "0.05,0.3")
    assert header == ["x", "y", "z", "level", "t_rise", "t_fall"]
    x = np.array([250.0, 1000.0])
    y = np.array([0.0, 50.0])[:, None]
    got = soltran.plume_times(x, y, 3.0, [0.05, 0.3], **case)
    assert list(got) == header
    for k, name in enumerate(header):
        expected = np.array([float(r[k]) if r[k] else np.nan for r in rows])
        np.testing.assert_array_equal(got[name], expected)
    peak = soltran.plume_peak(x, y, 3.0, **case)
    _, peak_rows = kit_times(case, "250,1000", "0,50", "3", "--peak")
    np.testing.assert_array_equal(peak["t_peak"], [float(r[3]) for r in peak_rows])
    np.testing.assert_array_equal(peak["c_rel_peak"], [float(r[4]) for r in peak_rows])
    line = {k: v for k, v in case.items()
            if k not in ("dispersivity_vertical", "source_thickness", "water_table")}
    line["source"] = "line"
    assert list(soltran.plume_times(100.0, 0.0, None, 0.5, **line)) == [
        "x", "y", "level", "t_rise", "t_fall"]


def test_plume_times_refusals():
    with pytest.raises(ValueError, match="^source well: the levels of times are of C/C0"):
        soltran.plume_times(1.0, 0.0, None, 0.5, **WELL)
    with pytest.raises(ValueError, match="^peak needs pulse T0"):
        soltran.plume_peak(100.0, 0.0, 0.0, **PATCH)
    with pytest.raises(ValueError, match="^levels value 1.5 is not between 0 and 1$"):
        soltran.plume_times(100.0, 0.0, 0.0, 1.5, **PATCH)


def test_the_approximation_is_the_kits():
    case = {**PATCH, "approximation": "domenico"}
    columns = kit_plume_table(case, [0.0, 250.0, 1000.0], [0.0, 30.0], [2.0], [1.0, 5.0])
    values, errors = soltran.plume(columns[0], columns[1], columns[2], columns[3], **case)
    np.testing.assert_array_equal(values, columns[5])
    assert np.all(np.isnan(errors))
    exact, _ = soltran.plume(columns[0], columns[1], columns[2], columns[3], **PATCH)
    assert np.all(values[columns[0] > 0] != exact[columns[0] > 0])


# t = inf is the steady state, the limit of long times.
def test_an_infinite_time_is_the_steady_state():
    x = np.array([100.0, 500.0, 1500.0])
    steady, errors = soltran.plume(x, 20.0, 2.0, np.inf, **PATCH)
    late, _ = soltran.plume(x, 20.0, 2.0, 1e7, **PATCH)
    np.testing.assert_allclose(steady, late, rtol=1e-9)
    assert np.all(steady > 0) and np.all(errors <= 1e-10 * steady)
    with pytest.raises(ValueError, match=r"^t must be a finite number or \+inf"):
        soltran.plume(x, 0.0, 0.0, -np.inf, **PATCH)
