"""soltran.concentration against soltran-kit table, broadcasting, and every refusal."""
import math
import threading
import time

import numpy as np
import pytest

import soltran
from conftest import kit_error, kit_options, kit_table

TRACER = dict(boundary="third", velocity=0.5, dispersivity=2.5)

# Cases both sides evaluate: every convention of the kit.
SHARED = {
    "tracer, third type": (TRACER, np.linspace(0, 100, 41), [-1.0, 0.0, 1e-3, 5, 50, 200]),
    "first type, retarded, both phases decay, dispersivity with diffusion": (
        dict(boundary="first", velocity=0.5, dispersivity=2.5, diffusion=0.01,
             retardation=2.5, decay=0.01, decay_phase="both"),
        [0.0, 1, 10, 25, 60], [0.0, 10, 100, 365, 1000]),
    "third type, retarded, dissolved phase decays, pulse": (
        dict(boundary="third", velocity=0.5, dispersion=1.25, retardation=1.8, decay=0.003,
             pulse=10.0, c0=250.0),
        [0.0, 5, 25, 50], [5.0, 10.0, 10.000000000000002, 11, 60, 150]),
    "first type, pulse at the boundary": (
        dict(boundary="first", velocity=0.5, dispersion=1.25, pulse=10.0),
        [0.0, 0.5, 25], [-5.0, 0.0, 9.5, 10.0, 10.5, 100]),
    "Peclet numbers of 1e4 and 1e5, first type": (
        dict(boundary="first", velocity=1.0, dispersion=1e-4),
        [1.0, 10.0], [0.99, 1.0, 1.01, 9.99, 10.0, 10.01]),
    "Peclet numbers of 1e4 and 1e5, third type with decay": (
        dict(boundary="third", velocity=1.0, dispersion=1e-4, decay=0.001),
        [1.0, 10.0], [0.99, 1.0, 1.01, 9.99, 10.0, 10.01]),
    "growth, flow against x": (
        dict(boundary="first", velocity=-0.5, dispersion=1.25, decay=-0.01),
        [0.0, 2, 10], [1.0, 30, 300]),
    "no flow": (dict(boundary="first", velocity=0.0, dispersion=1.25), [0.0, 1, 4], [0.5, 8]),
}


@pytest.mark.parametrize("arithmetic", ["engine", "calculator"])
@pytest.mark.parametrize("name", SHARED)
def test_equals_the_kit_table_bit_for_bit(name, arithmetic):
    case, x, t = SHARED[name]
    case = {**case, "arithmetic": arithmetic}
    kx, kt, c_rel, c = kit_table(case, x, t)
    # The kit's order, times outer and x inner, is C order of x[None, :], t[:, None].
    grid_x, grid_t = np.asarray(x, float)[None, :], np.asarray(t, float)[:, None]
    np.testing.assert_array_equal(kx, np.broadcast_to(grid_x, (len(t), len(x))).ravel())
    np.testing.assert_array_equal(kt, np.broadcast_to(grid_t, (len(t), len(x))).ravel())
    got = soltran.concentration(grid_x, grid_t, **case)
    assert got.dtype == np.float64 and got.shape == (len(t), len(x))
    assert got.ravel().tobytes() == c.tobytes()
    relative = soltran.concentration(grid_x, grid_t, **{**case, "c0": 1.0})
    assert relative.ravel().tobytes() == c_rel.tobytes()


SHAPES = [((), ()), ((5,), ()), ((), (4,)), ((5,), (5,)), ((3, 1), (4,)),
          ((2, 1, 3), (4, 1)), ((1, 1), (2, 1, 3)), ((1,), (0,)), ((0, 3), (1,)), ((2, 3), (3,))]


@pytest.mark.parametrize("x_shape,t_shape", SHAPES)
def test_broadcasts_like_a_ufunc(x_shape, t_shape):
    x = 7.5 * np.arange(math.prod(x_shape), dtype=float).reshape(x_shape)
    t = 10.0 + 20.0 * np.arange(math.prod(t_shape), dtype=float).reshape(t_shape)
    got = soltran.concentration(x, t, **TRACER)
    assert np.shape(got) == np.broadcast_shapes(x_shape, t_shape)
    if x_shape == () and t_shape == ():
        assert type(got) is np.float64
    else:
        assert isinstance(got, np.ndarray) and got.dtype == np.float64
    for index in np.ndindex(np.shape(got)):
        xb, tb = np.broadcast_arrays(x, t)
        one = soltran.concentration(float(xb[index]), float(tb[index]), **TRACER)
        assert np.asarray(got)[index] == one, index


def test_takes_what_numpy_takes_as_numbers():
    x = np.linspace(0.0, 60.0, 12).reshape(3, 4)
    t = np.array([[30.0], [60.0], [90.0]])
    expected = soltran.concentration(x, t, **TRACER)
    # Strided, transposed and Fortran-ordered views, and lists.
    wide = np.zeros((3, 8))
    wide[:, ::2] = x
    np.testing.assert_array_equal(soltran.concentration(wide[:, ::2], t, **TRACER), expected)
    np.testing.assert_array_equal(soltran.concentration(np.asfortranarray(x), t, **TRACER),
                                  expected)
    np.testing.assert_array_equal(soltran.concentration(x.T.copy().T, t, **TRACER), expected)
    np.testing.assert_array_equal(soltran.concentration(x.tolist(), t.tolist(), **TRACER),
                                  expected)
    # Integers and float32 are converted exactly.
    np.testing.assert_array_equal(
        soltran.concentration(np.arange(5), np.int32(40), **TRACER),
        soltran.concentration(np.arange(5.0), 40.0, **TRACER))
    np.testing.assert_array_equal(
        soltran.concentration(np.float32(12.5), np.arange(1, 4, dtype=np.float32), **TRACER),
        soltran.concentration(12.5, [1.0, 2.0, 3.0], **TRACER))
    # Scalars of every kind give a numpy float64; one-element arrays keep their shape.
    for x0, t0 in [(25, 50), (25.0, np.float64(50)), (np.array(25.0), np.array(50.0))]:
        assert type(soltran.concentration(x0, t0, **TRACER)) is np.float64
    assert soltran.concentration([25.0], 50.0, **TRACER).shape == (1,)


def test_large_arrays_release_the_interpreter_and_split_as_rows():
    x = np.linspace(0.0, 200.0, 2000)
    t = np.linspace(1.0, 400.0, 1000)[:, None]
    span, result = {}, {}

    def work():
        span["start"] = time.perf_counter()
        result["c"] = soltran.concentration(x, t, **TRACER, pulse=20.0)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    stamps = []
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    # This thread ran all along while the worker was inside the call: no gap
    # between its time stamps as long as the call. (Held, the interpreter's
    # lock would stop it for the whole evaluation.)
    inside = [span["start"]] + [s for s in stamps if span["start"] < s < span["end"]]
    gaps = np.diff(inside + [span["end"]])
    assert gaps.max() < 0.5 * (span["end"] - span["start"]), (gaps.max(), len(inside))
    # Row by row (below the size that uses threads) gives the same values.
    rows = np.array([soltran.concentration(x, row, **TRACER, pulse=20.0) for row in t[::97, 0]])
    np.testing.assert_array_equal(result["c"][::97], rows)


# Refusals whose message the kit gives for the same options: (case, x, t).
REFUSED = {
    "a boundary type that does not exist": (dict(TRACER, boundary="second"), [1.0], [1.0]),
    "no boundary": (dict(TRACER, boundary=None), [1.0], [1.0]),
    "no velocity": (dict(TRACER, velocity=None), [1.0], [1.0]),
    "dispersion and dispersivity": (dict(TRACER, dispersion=1.0), [1.0], [1.0]),
    "neither": (dict(boundary="first", velocity=1.0), [1.0], [1.0]),
    "diffusion with a dispersion": (dict(boundary="first", velocity=1.0, dispersion=1.0,
                                         diffusion=0.1), [1.0], [1.0]),
    "a dispersion of 0": (dict(boundary="first", velocity=1.0, dispersion=0.0), [1.0], [1.0]),
    "A |V| + DM below 0": (dict(TRACER, diffusion=-2.0), [1.0], [1.0]),
    "no retardation": (dict(TRACER, retardation=0.0), [1.0], [1.0]),
    "a negative retardation": (dict(TRACER, retardation=-2.0), [1.0], [1.0]),
    "a tiny retardation": (dict(TRACER, velocity=1e10, retardation=1e-300), [1.0], [1.0]),
    "a pulse of 0": (dict(TRACER, pulse=0.0), [1.0], [1.0]),
    "a decay phase that does not exist": (dict(TRACER, decay_phase="solid"), [1.0], [1.0]),
    "an arithmetic that does not exist": (dict(TRACER, arithmetic="quad"), [1.0], [1.0]),
    "growth beyond the closed form": (dict(boundary="first", velocity=0.1, dispersion=1.0,
                                           decay=-1.0), [1.0], [1.0]),
    "x below 0": (TRACER, [0.0, 5.0, -1.0], [1.0]),
}


@pytest.mark.parametrize("name", REFUSED)
def test_refusals_carry_the_kits_messages(name):
    case, x, t = REFUSED[name]
    status, message = kit_error("table", *kit_options(case), "--x=" + _list(x), "--t=" + _list(t))
    assert status == 2
    with pytest.raises(ValueError) as raised:
        soltran.concentration(np.array(x)[None, :], np.array(t)[:, None], **case)
    assert str(raised.value) == message
    # Checked before any point is evaluated, for empty arrays too where the
    # fault is in the case.
    if name != "x below 0":
        with pytest.raises(ValueError):
            soltran.concentration([], [], **case)


def _list(values):
    return ",".join(repr(float(v)) for v in values)


@pytest.mark.parametrize("name", ["velocity", "dispersion", "dispersivity", "diffusion",
                                  "retardation", "decay", "pulse", "c0"])
@pytest.mark.parametrize("value", [math.inf, -math.inf, math.nan])
def test_non_finite_parameters_are_refused(name, value):
    base = dict(boundary="first", velocity=1.0, dispersion=1.0)
    if name in ("dispersivity", "diffusion"):
        base = dict(boundary="first", velocity=1.0, dispersivity=1.0)
    case = dict(base, **{name: value})
    with pytest.raises(ValueError, match=f"^{name} must be a finite number$"):
        soltran.concentration(1.0, 1.0, **case)


def test_non_finite_and_non_numeric_points_are_refused():
    for x, t, message in [([1.0, math.nan], 1.0, "x must be a finite number"),
                          (1.0, [math.inf], "t must be a finite number"),
                          ("far", 1.0, "x must be a number or an array of numbers"),
                          (1.0, [[1.0], "soon"], "t must be a number or an array of numbers")]:
        with pytest.raises(ValueError) as raised:
            soltran.concentration(x, t, **TRACER)
        assert str(raised.value) == message
    with pytest.raises(ValueError) as raised:
        soltran.concentration(np.zeros(3), np.zeros(4), **TRACER)
    assert str(raised.value) == "x and t cannot be broadcast together with shapes (3,) (4,)"
    with pytest.raises(TypeError):
        soltran.concentration(1.0, 1.0, velocity=1.0, dispersion=1.0)  # no boundary given
    with pytest.raises(TypeError):
        soltran.concentration(1.0, 1.0, "first", 1.0, 1.0)  # the case is keywords only


GROWTH = dict(boundary="first", velocity=1.0, dispersion=1.0, decay=-0.25)


def test_the_first_point_not_representable_is_named():
    x = np.arange(3000.0)
    t = np.array([1.0, 2000.0, 4000.0, 8000.0])
    status, message = kit_error("table", *kit_options(GROWTH), "--x=0:2999:3000",
                                "--t=" + _list(t))
    assert status == 1
    with pytest.raises(OverflowError) as raised:
        soltran.concentration(x[None, :], t[:, None], **GROWTH)
    assert str(raised.value) == message
    # In another order another point comes first: the first in C order of the result,
    # found here point by point.
    transposed = None
    for xi in x:
        for ti in t:
            try:
                soltran.concentration(xi, ti, **GROWTH)
            except OverflowError as e:
                transposed = str(e)
                break
        if transposed:
            break
    with pytest.raises(OverflowError) as raised:
        soltran.concentration(x[:, None], t[None, :], **GROWTH)
    assert str(raised.value) == transposed != message
    # C itself beyond the doubles, C/C0 not.
    case = dict(GROWTH, decay=-0.2, c0=1e308)
    status, message = kit_error("table", *kit_options(case), "--x=0,5", "--t=100")
    assert status == 1
    with pytest.raises(OverflowError) as raised:
        soltran.concentration([0.0, 5.0], 100.0, **case)
    assert str(raised.value) == message


def test_the_first_point_not_representable_among_pieces_evaluated_at_once():
    # 8 rows of 3000 points, split in pieces on every core: rows 4, 6 and 7 fail, and
    # the message is row 4's, as when it is evaluated alone; row 6 alone names another.
    x = np.arange(3000.0)
    t = np.array([1.0, 1.0, 1.0, 1.0, 8000.0, 1.0, 9000.0, 9000.0])
    messages = []
    for row in [4, 6]:
        with pytest.raises(OverflowError) as alone:
            soltran.concentration(x, t[row], **GROWTH)
        messages.append(str(alone.value))
    assert messages[0] != messages[1]
    for _ in range(5):
        with pytest.raises(OverflowError) as raised:
            soltran.concentration(x[None, :], t[:, None], **GROWTH)
        assert str(raised.value) == messages[0]
