"""monte_carlo, sobol and morris of a column model's parameters: the kit's bits for the same
two-site case and seed, and the refusals of a parameter the case's model does not have."""
import subprocess

import numpy as np
import pytest

import soltran
from conftest import kit_program

CASE = dict(boundary="first", velocity=0.5, dispersion=0.1, retardation=2, model="two-site",
            beta=0.5, alpha=0.05)
SPREAD = {"beta": {"dist": "uniform", "low": 0.3, "high": 0.9},
          "alpha": {"dist": "lognormal", "median": 0.05, "gsd": 1.5},
          "production_second": {"dist": "uniform", "low": 0, "high": 0.01}}
X, T = [2.0, 6.0], [5.0, 15.0]
CASE_FILE = ('boundary = "first"\nvelocity = 0.5\ndispersion = 0.1\nretardation = 2\n'
             'model = "two-site"\nbeta = 0.5\nalpha = 0.05\nx = [2, 6]\nt = [5, 15]\n'
             '[uncertain]\nbeta = {dist = "uniform", low = 0.3, high = 0.9}\n'
             'alpha = {dist = "lognormal", median = 0.05, gsd = 1.5}\n'
             'production-second = {dist = "uniform", low = 0, high = 0.01}\n')


def kit_rows(tmp_path, *options):
    path = tmp_path / "column.toml"
    path.write_text(CASE_FILE)
    out = subprocess.run([kit_program(), "uncertainty", str(path), *options], check=True,
                         capture_output=True, text=True).stdout
    lines = out.splitlines()
    return lines[0].split(","), [line.split(",") for line in lines[1:]]


def numbers(rows, first):
    return np.array([[float(v) for v in row[first:]] for row in rows])


@pytest.mark.parametrize("lhs", [False, True])
def test_monte_carlo_is_the_kits(tmp_path, lhs):
    options = ["--samples", "40", "--seed", "5", "--threshold", "0.3"] + (["--lhs"] if lhs else [])
    _, rows = kit_rows(tmp_path, *options)
    kit = numbers(rows, 2)
    r = soltran.monte_carlo(X, T, SPREAD, samples=40, seed=5, lhs=lhs, threshold=[0.3], **CASE)
    assert kit[:, 0].tolist() == r.mean.ravel().tolist()
    assert kit[:, 1].tolist() == r.sd.ravel().tolist()
    assert kit[:, 2:5].T.tolist() == r.percentiles.reshape(3, -1).tolist()
    assert kit[:, 5].tolist() == r.exceedance.ravel().tolist()
    # The parameters do spread C: the band has a width.
    assert (r.sd > 0).all()


def test_sobol_and_morris_are_the_kits(tmp_path):
    _, rows = kit_rows(tmp_path, "--sobol", "--at", "6,15", "--samples", "64", "--seed", "3",
                       "--bootstrap", "20")
    s = soltran.sobol(6.0, 15.0, SPREAD, samples=64, seed=3, bootstrap=20, **CASE)
    assert [row[0] for row in rows] == ["beta", "alpha", "production-second"]
    kit = numbers(rows, 1)
    assert kit[:, 0].tolist() == s.first.tolist()
    assert kit[:, 3].tolist() == s.total.tolist()
    _, rows = kit_rows(tmp_path, "--morris", "--at", "6,15", "--samples", "8", "--seed", "3")
    m = soltran.morris(6.0, 15.0, SPREAD, trajectories=8, seed=3, **CASE)
    assert m.parameters == ["beta", "alpha", "production_second"]
    kit = numbers(rows, 1)
    assert kit[:, 0].tolist() == m.mu.tolist()
    assert kit[:, 1].tolist() == m.mu_star.tolist()
    assert kit[:, 2].tolist() == m.sigma.tolist()


@pytest.mark.parametrize("case, uncertain, words", [
    # No column model: the parameter would change the model, not spread it.
    (dict(boundary="first", velocity=0.5, dispersion=0.1),
     {"beta": {"dist": "uniform", "low": 0.3, "high": 0.9}}, "column model's parameter"),
    (dict(boundary="first", velocity=0.5, dispersion=0.1),
     {"initial": {"dist": "uniform", "low": 0, "high": 0.5}}, "column model's parameter"),
    (CASE, {"mobile_fraction": {"dist": "uniform", "low": 0.3, "high": 0.9}},
     "mobile_fraction is the two-region model's"),
    # A realization outside (0, 1] fails the run, naming the value.
    (CASE, {"beta": {"dist": "uniform", "low": 0.5, "high": 1.5}}, "beta must be in (0, 1]"),
])
def test_refusals(case, uncertain, words):
    with pytest.raises(ValueError, match=None) as e:
        soltran.monte_carlo(X, T, uncertain, samples=50, seed=1, **case)
    assert words in str(e.value)
