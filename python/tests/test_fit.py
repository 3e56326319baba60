"""soltran.fit against soltran-kit fit --format json on the same observations, the
weights, the broadcasting of the observations, the result's case, and every refusal."""
import json
import math
import re
import threading
import time

import numpy as np
import pytest

import soltran
from conftest import SOURCE, kit_error, kit_options, run_kit

TRACER = dict(boundary="third", velocity=0.5, dispersivity=2.5, diffusion=0.0, pulse=10.0,
              c0=100.0)


def tracer_record():
    observed = np.genfromtxt(SOURCE / "examples" / "tracer_observations.csv", delimiter=",",
                             names=True)
    return observed["x"], observed["t"], observed["c"]


def wells():
    """Three wells of a retarded, decaying first-type continuous injection, with 3%
    multiplicative noise (a fixed seed): no observation is 0."""
    x = np.repeat([5.0, 12.0, 20.0], 15)
    t = np.tile(np.linspace(4.0, 120.0, 15), 3)
    truth = dict(boundary="first", velocity=0.8, dispersion=1.6, retardation=2.0, decay=0.004,
                 decay_phase="both", c0=50.0)
    c = soltran.concentration(x, t, **truth)
    c = c * (1.0 + 0.03 * np.random.default_rng(7).standard_normal(c.size)) + 1e-3
    return x, t, c


def pulse_curve():
    """One noise-free pulse breakthrough curve: C depends on V/R and D/R alone."""
    t = np.linspace(5.0, 150.0, 30)
    case = dict(boundary="first", velocity=0.5, dispersion=1.25, pulse=20.0)
    return np.full(t.size, 25.0), t, soltran.concentration(25.0, t, **case)


def python_words(kit_text):
    """A kit message in the names the module uses: --bound NAME=LO:HI as
    bounds['NAME'] = (LO, HI), a plume's parameters with underscores, other
    options as the Python arguments."""
    text = re.sub(r"--bound ([a-z0-9-]+)=([^:\s]+):([^:)\s]+)", r"bounds['\1'] = (\2, \3)",
                  kit_text)
    text = re.sub(r"--bound ([a-z0-9-]+)", r"bounds['\1']", text)
    text = re.sub(r"\b(dispersivity|source)-(transverse|vertical|decay)\b", r"\1_\2", text)
    return re.sub(r"--([a-z][a-z0-9-]*)", lambda m: m.group(1).replace("-", "_"), text)


# Fits both sides run: (observations, weights, case, fit, bounds).
SHARED = {
    "tracer record, velocity and dispersivity": (
        tracer_record, None, TRACER, ["velocity", "dispersivity"], None),
    "three wells, relative errors, velocity, dispersion and decay": (
        wells, "1/c",
        dict(boundary="first", velocity=0.6, dispersion=1.0, retardation=2.0, decay=0.002,
             decay_phase="both", c0=50.0),
        ["decay", "velocity", "dispersion"], None),
    "three wells, a weight array, c0 fitted, a bound the estimate reaches": (
        wells, lambda x, t, c: 1.0 / (1.0 + t / 40.0),
        dict(boundary="first", velocity=0.6, dispersion=1.0, retardation=2.0, decay=0.004,
             decay_phase="both", c0=40.0),
        ["velocity", "c0"], {"c0": (30.0, 45.0)}),
    "one noise-free curve, velocity, dispersion and retardation": (
        pulse_curve, None,
        dict(boundary="first", velocity=0.4, dispersion=1.0, retardation=1.2, pulse=20.0),
        ["velocity", "dispersion", "retardation"], None),
    "the tracer record, the pulse fitted within a bound": (
        tracer_record, None, TRACER, ["velocity", "pulse"], {"pulse": (5.0, 20.0)}),
    # Fits that do not converge, each for a reason of its own.
    "not converged: a start where the model is 0 at every observation": (
        pulse_curve, None, dict(boundary="first", velocity=0.01, dispersion=1e-3, pulse=20.0),
        ["velocity", "dispersion"], None),
    "not converged: a start that wanders to the iteration limit": (
        pulse_curve, None, dict(boundary="first", velocity=5.0, dispersion=1e-3, pulse=20.0),
        ["velocity", "dispersion", "pulse"], None),
}


def kit_fit(x, t, c, weights, case, names, bounds, tmp_path):
    path = tmp_path / "observations.csv"
    column = isinstance(weights, np.ndarray)
    with open(path, "w") as out:
        out.write("x,t,c" + (",weight" if column else "") + "\n")
        for k in range(x.size):
            row = [x[k], t[k], c[k]] + ([weights[k]] if column else [])
            out.write(",".join(repr(float(v)) for v in row) + "\n")
    args = ["fit", str(path), *kit_options(case), "--fit", ",".join(names), "--format", "json",
            "--weights", "column" if column else weights or "none"]
    for name, (lo, hi) in (bounds or {}).items():
        args += ["--bound", f"{name}={lo!r}:{hi!r}"]
    done = run_kit(*args)
    # A start too far from the data still reports, with status 1.
    assert done.returncode in (0, 1), done.stderr
    kit = json.loads(done.stdout)
    assert (done.returncode == 1) == (kit["stop"] == "start_too_far"), done.stderr
    return kit


@pytest.mark.parametrize("name", SHARED)
def test_equals_the_kit_fit_bit_for_bit(name, tmp_path):
    observations, weights, case, names, bounds = SHARED[name]
    x, t, c = observations()
    if callable(weights):
        weights = weights(x, t, c)
    kit = kit_fit(x, t, c, weights, case, names, bounds, tmp_path)
    got = soltran.fit(x, t, c, fit=names, weights=weights, bounds=bounds, **case)

    parameters = kit["parameters"]
    assert list(got.estimates) == list(parameters)
    assert got.parameters == [n for n in parameters if not parameters[n]["fixed"]]
    for n, entry in parameters.items():
        # json reads the kit's shortest forms back to the very doubles.
        assert got.estimates[n] == entry["estimate"], n
        assert got.stderr[n] == entry["stderr"], n
        assert got.t_values[n] == entry["t_value"], n
        assert got.ci95[n] == (tuple(entry["ci95"]) if entry["ci95"] else None), n
    assert got.correlation == kit["correlation"]
    for key in ["r2", "r2_correlation", "rss", "rmse", "rmse_dof", "n", "p", "iterations",
                "converged", "reason", "stop"]:
        if kit[key] is None:  # JSON's null for a NaN statistic
            assert math.isnan(getattr(got, key)), key
        else:
            assert getattr(got, key) == kit[key], key
    assert got.warnings == [python_words(w) for w in kit["warnings"]]
    rows = kit["observations"]
    assert [r["observed"] for r in rows] == c.tolist()
    assert got.fitted.tolist() == [r["fitted"] for r in rows]
    assert got.residuals.tolist() == [r["residual"] for r in rows]
    # What the cases show besides agreeing.
    if bounds and "c0" in bounds:
        assert got.warnings[0].startswith("c0 is at its upper bound 45 (bounds['c0'] = (30, 45)):")
    if name.startswith("not converged"):
        # Whatever the reason, in the kit's own words.
        assert got.converged is False and got.reason
        assert any(got.reason in w for w in got.warnings), got.warnings
    if name.startswith("one noise-free curve"):
        assert got.stderr["velocity"] is None and got.ci95["retardation"] is None
        assert got.warnings[0].startswith("velocity, dispersion and retardation cannot be told "
                                          "apart from these data (J^T W J is singular)")


@pytest.mark.parametrize("arithmetic", ["engine", "calculator"])
def test_the_result_carries_the_fitted_case(arithmetic):
    x, t, c = tracer_record()
    got = soltran.fit(x, t, c, fit="velocity,dispersivity", **TRACER, arithmetic=arithmetic)
    assert got.case == dict(TRACER, velocity=got.estimates["velocity"],
                            dispersivity=got.estimates["dispersivity"], retardation=1.0,
                            decay=0.0, decay_phase="dissolved", arithmetic=arithmetic,
                            concentration="resident")
    assert got.fitted.tobytes() == soltran.concentration(x, t, **got.case).tobytes()
    np.testing.assert_array_equal(got.residuals, c - got.fitted)
    assert got.converged and got.warnings == [] and got.n == 50 and got.p == 2
    assert got.rmse == pytest.approx(math.sqrt(got.rss / got.n), rel=1e-15)
    assert repr(got).startswith("FitResult(estimates={'velocity': ")
    # A dispersion case has neither a dispersivity nor a diffusion.
    x, t, c = pulse_curve()
    case = dict(boundary="first", velocity=0.4, dispersion=1.0, pulse=20.0)
    got = soltran.fit(x, t, c, ["velocity", "dispersion"], **case)
    assert list(got.estimates) == ["velocity", "dispersion", "retardation", "decay", "c0",
                                   "pulse"]
    assert got.case["dispersion"] == got.estimates["dispersion"] and "diffusion" not in got.case
    assert got.estimates["velocity"] == pytest.approx(0.5, rel=1e-8)
    assert got.estimates["dispersion"] == pytest.approx(1.25, rel=1e-8)


def test_observations_broadcast_and_the_result_keeps_their_shape():
    x, t, c = wells()
    case = dict(boundary="first", velocity=0.6, dispersion=1.0, retardation=2.0, decay=0.004,
                decay_phase="both", c0=50.0)
    per_well = np.array([1.0, 2.0, 0.5])
    flat = soltran.fit(x, t, c, ["velocity", "dispersion"], weights=np.repeat(per_well, 15),
                       **case)
    # Wells as rows, times as columns; the weights a column, one per well.
    grid = soltran.fit(x.reshape(3, 15)[:, :1], t[:15], c.reshape(3, 15),
                       ["velocity", "dispersion"], weights=per_well[:, None], **case)
    assert grid.fitted.shape == grid.residuals.shape == (3, 15)
    assert grid.estimates == flat.estimates and grid.stderr == flat.stderr
    assert grid.fitted.ravel().tolist() == flat.fitted.tolist()
    # A weight of 1 everywhere is no weighting.
    plain = soltran.fit(x, t, c, ["velocity", "dispersion"], **case)
    ones = soltran.fit(x, t, c, ["velocity", "dispersion"], weights=1.0, **case)
    assert ones.estimates == plain.estimates and ones.ci95 == plain.ci95
    assert plain.estimates != flat.estimates


def test_the_fit_releases_the_interpreter():
    t = np.linspace(1.0, 200.0, 2000)
    truth = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0)
    c = soltran.concentration(25.0, t, **truth) * (1.0 + 0.01 * np.sin(t))
    span, result = {}, {}

    def work():
        span["start"] = time.perf_counter()
        result["fit"] = soltran.fit(25.0, t, c, ["velocity", "dispersion", "pulse"],
                                    **dict(truth, velocity=0.4, dispersion=2.0, pulse=15.0))
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    stamps = []
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    # Held, the lock would stop this thread for the whole fit: one gap as
    # long as the call.
    inside = [span["start"]] + [s for s in stamps if span["start"] < s < span["end"]]
    gaps = np.diff(inside + [span["end"]])
    assert gaps.max() < 0.5 * (span["end"] - span["start"]), (gaps.max(), len(inside))
    assert result["fit"].converged


# Refusals the kit gives for the same request, with its message: (observations
# as CSV rows, case, fit, weights, bounds).
ROWS = [(25.0, 10.0 * k, v) for k, v in enumerate([0.0, 0.0251, 0.1663, 0.3585, 0.4191,
                                                   0.3532, 0.2534, 0.1674], start=1)]
CURVE = dict(boundary="first", velocity=0.5, dispersion=1.25, pulse=20.0)
KIT_REFUSED = {
    "an unknown name": (ROWS, CURVE, ["velocity", "porosity"], None, None),
    "a dispersivity the model does not have": (ROWS, CURVE, ["dispersivity"], None, None),
    "a dispersion the model does not have": (ROWS, dict(CURVE, dispersion=None,
                                                        dispersivity=2.5), ["dispersion"],
                                             None, None),
    "the diffusion": (ROWS, dict(CURVE, dispersion=None, dispersivity=2.5, diffusion=0.1),
                      ["diffusion"], None, None),
    "a pulse the model does not have": (ROWS, dict(CURVE, pulse=None), ["pulse"], None, None),
    "a start of 0": (ROWS, CURVE, ["velocity", "decay"], None, None),
    "a name twice": (ROWS, CURVE, ["velocity", "dispersion", "velocity"], None, None),
    "no more observations than parameters": (ROWS[:2], CURVE, ["velocity", "dispersion"],
                                             None, None),
    "1/c with an observed 0": (ROWS, CURVE, ["velocity"], "1/c", None),
    "a bound with lo above hi": (ROWS, CURVE, ["velocity"], None, {"velocity": (2.0, 1.0)}),
    "a bound at 0": (ROWS, CURVE, ["velocity"], None, {"velocity": (0.0, 1.0)}),
    "a bound of a fixed parameter": (ROWS, CURVE, ["velocity"], None, {"dispersion": (1, 2)}),
    "a start outside its bound": (ROWS, dict(CURVE, velocity=-0.5), ["velocity"], None,
                                  {"velocity": (1e-3, 0.1)}),
    "a case that does not derive": (ROWS, dict(CURVE, retardation=0.0), ["velocity"], None,
                                    None),
}


@pytest.mark.parametrize("name", KIT_REFUSED)
def test_refusals_carry_the_kits_messages(name, tmp_path):
    rows, case, names, weights, bounds = KIT_REFUSED[name]
    path = tmp_path / "observations.csv"
    path.write_text("x,t,c\n" + "".join(f"{x!r},{t!r},{c!r}\n" for x, t, c in rows))
    args = ["fit", str(path), *kit_options(case), "--fit", ",".join(names),
            "--weights", weights or "none"]
    for n, (lo, hi) in (bounds or {}).items():
        args += ["--bound", f"{n}={lo!r}:{hi!r}"]
    done = run_kit(*args)
    prefix = "soltran-kit: error: "
    assert done.returncode == 2 and done.stdout == "" and done.stderr.startswith(prefix)
    x, t, c = np.array(rows).T
    with pytest.raises(ValueError) as raised:
        soltran.fit(x, t, c, names, weights=weights, bounds=bounds, **case)
    assert str(raised.value) == python_words(done.stderr[len(prefix):-1])


def test_a_bound_message_in_the_python_names():
    x, t, c = np.array(ROWS).T
    with pytest.raises(ValueError) as raised:
        soltran.fit(x, t, c, ["velocity"], bounds={"velocity": (2, 1)}, **CURVE)
    assert str(raised.value) == "bounds['velocity'] = (2, 1): a bound must have 0 < LO < HI"


def test_an_unrepresentable_value_is_an_overflow_error_as_in_the_kit(tmp_path):
    # Growth takes C/C0 above 1; with C0 near the largest double, C overflows.
    case = dict(boundary="first", velocity=1.0, dispersion=1.0, decay=-0.25, c0=1e308)
    rows = [(5.0, 40.0, 1e300), (5.0, 50.0, 1e300), (5.0, 60.0, 1e300)]
    path = tmp_path / "observations.csv"
    path.write_text("x,t,c\n" + "".join(f"{x!r},{t!r},{c!r}\n" for x, t, c in rows))
    status, message = kit_error("fit", str(path), *kit_options(case), "--fit", "velocity")
    assert status == 1 and message.startswith("at the start of the fit, the value at x = 5")
    x, t, c = np.array(rows).T
    with pytest.raises(OverflowError) as raised:
        soltran.fit(x, t, c, ["velocity"], **case)
    assert str(raised.value) == message


X, T, C = (np.array(v) for v in zip(*ROWS))
# Refusals of the arguments themselves: (arguments, the message).
REFUSED = {
    "an x below 0": (dict(x=np.r_[-1.0, X[1:]]), "x value -1 is below 0 (the domain is x >= 0)"),
    "a time below 0": (dict(t=np.r_[-1.0, T[1:]]),
                       "t value -1 is below 0 (observations start at t = 0)"),
    "a time that is not finite": (dict(t=np.r_[math.nan, T[1:]]), "t must be a finite number"),
    "an x that is not finite": (dict(x=np.r_[math.inf, X[1:]]), "x must be a finite number"),
    "a concentration that is not finite": (dict(c=np.r_[C[:-1], math.nan]),
                                           "c must be a finite number"),
    "a concentration that is not a number": (dict(c=["high"] * 8),
                                             "c must be a number or an array of numbers"),
    "a negative weight": (dict(weights=np.r_[1.0, -2.0, np.ones(6)]),
                          "weights value -2 is below 0"),
    "a weight that is not finite": (dict(weights=np.r_[math.inf, np.ones(7)]),
                                    "weights must be a finite number"),
    "weights of another kind": (dict(weights="column"),
                                "weights must be None, '1/c' or an array of weights, not "
                                "'column'"),
    "shapes that do not broadcast": (dict(t=T[:5]), "x, t and c cannot be broadcast together "
                                     "with shapes (8,) (5,) (8,)"),
    "weights that do not broadcast": (dict(weights=np.ones(3)),
                                      "x, t, c and weights cannot be broadcast together with "
                                      "shapes (8,) (8,) (8,) (3,)"),
    "names that are not names": (dict(fit=[1, 2]), "fit must be a parameter name or a list of "
                                 "names (velocity, dispersion or dispersivity, retardation, "
                                 "decay, c0, pulse; a plume's dispersivity_transverse, "
                                 "dispersivity_vertical, source_decay)"),
    "no names": (dict(fit=""), "fit names no parameter (velocity, dispersion or dispersivity, "
                 "retardation, decay, c0, pulse; a plume's dispersivity_transverse, "
                 "dispersivity_vertical, source_decay)"),
    "a bound of an unknown name": (dict(bounds={"speed": (0.1, 1)}),
                                   "bounds['speed']: the model has no parameter 'speed' "
                                   "(velocity, dispersion or dispersivity, retardation, decay, "
                                   "c0, pulse; a plume's dispersivity_transverse, "
                                   "dispersivity_vertical, source_decay)"),
    "a case without a velocity": (dict(velocity=None), "velocity is required"),
}


@pytest.mark.parametrize("name", REFUSED)
def test_refusals_of_the_arguments(name):
    changed, message = REFUSED[name]
    arguments = dict(dict(x=X, t=T, c=C, fit=["velocity"]), **CURVE)
    arguments.update(changed)
    with pytest.raises(ValueError) as raised:
        soltran.fit(**arguments)
    assert str(raised.value) == message


class ItemsAsLists:
    """A mapping-like object whose items are lists rather than tuples."""

    def __init__(self, items):
        self.pairs = items

    def items(self):
        return self.pairs

    def __repr__(self):
        return "ItemsAsLists(...)"


# Bounds of the wrong form: TypeError, in the words soltran-kit uses for a
# --bound that is not NAME=LO:HI.
MALFORMED_BOUNDS = {
    "not a dict": ([(0.1, 1)], "bounds = [(0.1, 1)]"),
    "a key that is not a name": ({1: (0.1, 1)}, "bounds[1]"),
    "a number, not a pair": ({"velocity": 1.0}, "bounds['velocity'] = 1.0"),
    "three numbers": ({"velocity": (0.1, 1.0, 2.0)}, "bounds['velocity'] = (0.1, 1.0, 2.0)"),
    "a string": ({"velocity": "ab"}, "bounds['velocity'] = 'ab'"),
    "None as an end": ({"velocity": (None, 1)}, "bounds['velocity'] = (None, 1)"),
    "a complex end": ({"velocity": (0.1, 1j)}, "bounds['velocity'] = (0.1, 1j)"),
    "items that are not pairs": (ItemsAsLists([["velocity"]]), "bounds = ItemsAsLists(...)"),
}


@pytest.mark.parametrize("name", MALFORMED_BOUNDS)
def test_malformed_bounds_are_type_errors(name):
    bounds, what = MALFORMED_BOUNDS[name]
    with pytest.raises(TypeError) as raised:
        soltran.fit(X, T, C, ["velocity"], bounds=bounds, **CURVE)
    assert str(raised.value) == what + ": expected {name: (lo, hi)} with numbers lo and hi"


def test_bounds_of_any_mapping_form():
    # Items as lists (once a SystemError), ends as numpy numbers or an array.
    plain = soltran.fit(X, T, C, ["velocity"], bounds={"velocity": (0.1, 1.0)}, **CURVE)
    for bounds in [ItemsAsLists([["velocity", [0.1, 1.0]]]),
                   {"velocity": np.array([0.1, 1.0])},
                   {"velocity": (np.float64(0.1), np.int64(1))}]:
        got = soltran.fit(X, T, C, ["velocity"], bounds=bounds, **CURVE)
        assert got.estimates == plain.estimates


def test_the_case_is_keywords_only():
    with pytest.raises(TypeError):
        soltran.fit(X, T, C, ["velocity"], None, None, "first", 0.5, 1.25)
    with pytest.raises(TypeError):
        soltran.fit(X, T, C, velocity=0.5, dispersion=1.25, boundary="first")  # no fit
