"""monte_carlo's correlation= and arrival=, and morris: the same bits as soltran-kit
uncertainty for the same case and seed, the same words when a correlation is refused, and
the refusals of their own."""
import json
import subprocess

import numpy as np
import pytest

import soltran
from conftest import kit_program

CASE = dict(boundary="first", velocity=0.5, dispersion=0.1)
SPREAD = {"velocity": {"dist": "lognormal", "median": 0.5, "gsd": 1.3},
          "retardation": {"dist": "triangular", "low": 1, "mode": 1.5, "high": 3},
          "decay": {"dist": "uniform", "low": 0, "high": 0.01}}
X, T = [2.0, 6.0], [5.0, 15.0, 40.0]
# Listed out of the parameters' own order, one of them left independent.
NAMES, MATRIX = ["retardation", "velocity"], [[1, -0.6], [-0.6, 1]]


def case_file(tmp_path, names=None, matrix=None):
    text = ('boundary = "first"\nvelocity = 0.5\ndispersion = 0.1\nx = [2, 6]\n'
            't = [5, 15, 40]\n[uncertain]\n'
            'velocity = {dist = "lognormal", median = 0.5, gsd = 1.3}\n'
            'retardation = {dist = "triangular", low = 1, mode = 1.5, high = 3}\n'
            'decay = {dist = "uniform", low = 0, high = 0.01}\n')
    if names is not None:
        text += f"[correlation]\nparameters = {json.dumps(names)}\nmatrix = {json.dumps(matrix)}\n"
    path = tmp_path / "case.toml"
    path.write_text(text)
    return path


def kit_rows(path, *options):
    out = subprocess.run([kit_program(), "uncertainty", str(path), *options], check=True,
                         capture_output=True, text=True).stdout
    lines = out.splitlines()
    return lines[0].split(","), [line.split(",") for line in lines[1:]]


def numbers(rows, first):
    return np.array([[float(v) for v in row[first:]] for row in rows])


@pytest.mark.parametrize("correlation, lhs", [
    ({"parameters": NAMES, "matrix": MATRIX}, False),
    ((NAMES, np.array(MATRIX, dtype=float)), True),
])
def test_a_correlated_run_is_the_kits(tmp_path, correlation, lhs):
    options = ["--samples", "400", "--seed", "5", "--threshold", "0.3"] + (["--lhs"] if lhs else [])
    _, rows = kit_rows(case_file(tmp_path, NAMES, MATRIX), *options)
    kit = numbers(rows, 2)
    r = soltran.monte_carlo(X, T, SPREAD, samples=400, seed=5, lhs=lhs, threshold=[0.3],
                            correlation=correlation, **CASE)
    assert kit[:, 0].tolist() == r.mean.ravel().tolist()
    assert kit[:, 1].tolist() == r.sd.ravel().tolist()
    assert kit[:, 2:5].T.tolist() == r.percentiles.reshape(3, -1).tolist()
    assert kit[:, 5].tolist() == r.exceedance.ravel().tolist()
    independent = soltran.monte_carlo(X, T, SPREAD, samples=400, seed=5, lhs=lhs, **CASE)
    assert independent.percentiles.tobytes() != r.percentiles.tobytes()


@pytest.mark.parametrize("correlated", [False, True])
def test_arrival_times_are_the_kits(tmp_path, correlated):
    path = case_file(tmp_path, *((NAMES, MATRIX) if correlated else (None, None)))
    header, rows = kit_rows(path, "--samples", "300", "--seed", "7", "--arrival", "0.4",
                            "--percentiles", "10,50,90", "--threshold", "5,20")
    assert header[:2] == ["x", "level"]
    kit = numbers(rows, 2)
    r = soltran.monte_carlo(X, T, SPREAD, samples=300, seed=7, percentiles=[10, 50, 90],
                            arrival=0.4, arrival_threshold=[5, 20],
                            correlation=(NAMES, MATRIX) if correlated else None, **CASE)
    assert r.arrival == 0.4
    assert kit[:, 0].tolist() == r.arrival_mean.tolist()
    assert kit[:, 1].tolist() == r.arrival_sd.tolist()
    assert r.arrival_percentiles.shape == (3, 2)
    assert kit[:, 2:5].T.tolist() == r.arrival_percentiles.tolist()
    assert r.arrival_thresholds.tolist() == [5, 20] and r.arrival_exceedance.shape == (2, 2)
    assert kit[:, 5:7].T.tolist() == r.arrival_exceedance.tolist()
    # A later time is passed by fewer arrivals; t = 5 at x = 2 and t = 20 at x = 6 split them.
    assert (r.arrival_exceedance[1] <= r.arrival_exceedance[0]).all()
    assert 0 < r.arrival_exceedance[0, 0] < 1 and 0 < r.arrival_exceedance[1, 1] < 1
    # C comes from the same realizations: the run without arrival= has its bits.
    plain = soltran.monte_carlo(X, T, SPREAD, samples=300, seed=7, percentiles=[10, 50, 90],
                                correlation=(NAMES, MATRIX) if correlated else None, **CASE)
    assert plain.percentiles.tobytes() == r.percentiles.tobytes()
    assert plain.arrival is None and plain.arrival_percentiles is None


@pytest.mark.parametrize("at, t, arrival", [
    ("4,10", 10.0, None),
    ("6", None, 0.5),
])
def test_morris_is_the_kits(tmp_path, at, t, arrival):
    options = ["--morris", "--samples", "60", "--seed", "3", "--at", at]
    if arrival is not None:
        options += ["--arrival", str(arrival)]
    header, rows = kit_rows(case_file(tmp_path), *options)
    assert header == ["parameter", "mu", "mu_star", "sigma"]
    r = soltran.morris(float(at.split(",")[0]), t, SPREAD, trajectories=60, seed=3,
                       arrival=arrival, **CASE)
    assert r.parameters == [row[0] for row in rows] == ["velocity", "retardation", "decay"]
    kit = numbers(rows, 1)
    assert kit[:, 0].tolist() == r.mu.tolist()
    assert kit[:, 1].tolist() == r.mu_star.tolist()
    assert kit[:, 2].tolist() == r.sigma.tolist()
    # A faster flow means a higher C and an earlier arrival.
    assert (r.mu[0] > 0) == (arrival is None)
    assert r.trajectories == 60 and r.seed == 3


def test_a_two_worker_cluster_gives_the_local_bits_with_correlation_and_arrival():
    distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
    # The flux mode too: the workers are given every case argument.
    kw = dict(samples=501, seed=4, correlation=(NAMES, MATRIX), arrival=0.3,
              concentration="flux", **CASE)
    local = soltran.monte_carlo(X, T, SPREAD, **kw)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        far = soltran.monte_carlo(X, T, SPREAD, client=client, **kw)
    for name in ("mean", "percentiles", "arrival_mean", "arrival_sd", "arrival_percentiles"):
        assert getattr(far, name).tobytes() == getattr(local, name).tobytes(), name


@pytest.mark.parametrize("names, matrix", [
    (["velocity", "porosity"], [[1, 0], [0, 1]]),
    (["velocity", "velocity"], [[1, 0], [0, 1]]),
    (["velocity", "decay"], [[1, 0]]),
    (["velocity", "decay"], [[1, 0], [0]]),
    (["velocity", "decay"], [[1, "a"], [0, 1]]),
    (["velocity", "decay"], [[1, 0.5], [0.4, 1]]),
    (["velocity", "decay"], [[1, 1.5], [1.5, 1]]),
    (["velocity", "decay", "retardation"], [[1, 0.9, 0.9], [0.9, 1, -0.9], [0.9, -0.9, 1]]),
    (["velocity", "decay"], [[2, 0], [0, 1]]),
])
def test_a_refused_correlation_has_the_kits_words(tmp_path, names, matrix):
    kit = subprocess.run([kit_program(), "uncertainty", str(case_file(tmp_path, names, matrix))],
                         capture_output=True, text=True)
    assert kit.returncode == 2
    words = kit.stderr.strip().split("[correlation]", 1)[1].replace("[uncertain]", "uncertain")
    with pytest.raises(ValueError) as python:
        soltran.monte_carlo(X, T, SPREAD, correlation=(names, matrix), **CASE)
    assert str(python.value) == "correlation" + words


@pytest.mark.parametrize("call, error, message", [
    (dict(correlation={"parameters": NAMES}), ValueError, "correlation needs parameters"),
    (dict(correlation={"parameters": NAMES, "matrix": MATRIX, "rank": True}), ValueError,
     "correlation: unknown key 'rank'"),
    (dict(correlation=0.5), TypeError, "correlation must be"),
    (dict(correlation=("velocity", MATRIX)), ValueError, "correlation needs parameters"),
    (dict(arrival=0.0), ValueError, "between 0 and 1"),
    (dict(arrival=1.0), ValueError, "between 0 and 1"),
    (dict(arrival="half"), TypeError, "arrival must be a number"),
    (dict(arrival_threshold=[5]), ValueError, "arrival_threshold goes with arrival="),
    (dict(arrival=0.5, arrival_threshold=[0]), ValueError, "outside the range of arrival times"),
    (dict(arrival=0.99, decay=0.5), ValueError, "never reaches 0.99 at x = 2"),
])
def test_monte_carlo_refusals(call, error, message):
    with pytest.raises(error, match=message):
        soltran.monte_carlo(X, T, SPREAD, samples=50, **{**CASE, **call})


@pytest.mark.parametrize("call, message", [
    (dict(t=10.0, trajectories=0), "trajectories must be at least 1"),
    (dict(t=None), "needs t"),
    (dict(t=10.0, arrival=0.5), "give t=None"),
    (dict(t=None, arrival=1.5), "between 0 and 1"),
    (dict(t=10.0, uncertain={}), "at least one parameter"),
])
def test_morris_refusals(call, message):
    arguments = {"uncertain": SPREAD, **call}
    with pytest.raises(ValueError, match=message):
        soltran.morris(4.0, **arguments, **CASE)
