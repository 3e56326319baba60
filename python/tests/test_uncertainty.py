"""monte_carlo and sobol: a band that scales exactly with C0, indices of an output that one
parameter sets, the same bits from a two-worker Dask cluster, and the refusals."""
import numpy as np
import pytest

import soltran

CASE = dict(boundary="first", velocity=0.5, dispersion=0.1)
SPREAD = {"velocity": {"dist": "lognormal", "median": 0.5, "gsd": 1.3},
          "retardation": {"dist": "triangular", "low": 1, "mode": 1.5, "high": 3}}


def test_only_c0_uncertain_scales_the_band_exactly():
    # x = 0 on a first-type boundary has C/C0 = 1: its row is C0's own statistics.
    x, t = [0.0, 3.0, 8.0], [5.0, 20.0]
    r = soltran.monte_carlo(x, t, {"c0": {"dist": "lognormal", "median": 2, "gsd": 1.5}},
                            samples=2000, seed=4, percentiles=[5, 50, 95], **CASE)
    f = soltran.concentration(np.array(x)[:, None], np.array(t)[None, :], **CASE)
    assert r.percentiles.shape == (3, 3, 2) and r.mean.shape == (3, 2)
    np.testing.assert_allclose(r.percentiles, f[None] * r.percentiles[:, :1, :], rtol=1e-13)
    np.testing.assert_allclose(r.mean, f * r.mean[:1], rtol=1e-13)
    np.testing.assert_allclose(r.sd, f * r.sd[:1], rtol=1e-13)
    # The median of 2000 lognormal draws lies within 4 standard errors of 2.
    se = np.sqrt(0.25 / 2000) / (1 / (np.sqrt(2 * np.pi) * 2 * np.log(1.5)))
    assert abs(r.percentiles[1, 0, 0] - 2) < 4 * se


def test_exceedance_is_the_fraction_above_the_threshold():
    r = soltran.monte_carlo([4.0], [10.0], SPREAD, samples=500, seed=2, threshold=[0.2, 0.6],
                            percentiles=[0, 100], **CASE)
    assert r.exceedance.shape == (2, 1, 1)
    # Between the extremes the probabilities fall with the threshold.
    assert 0 <= r.exceedance[1, 0, 0] <= r.exceedance[0, 0, 0] <= 1
    assert r.percentiles[0, 0, 0] < 0.2 < r.percentiles[1, 0, 0]


def test_sobol_of_an_output_that_one_parameter_sets():
    spread = {"velocity": {"dist": "uniform", "low": 0.2, "high": 0.8},
              "c0": {"dist": "normal", "mean": 1, "sd": 0.1, "low": 0}}
    at_boundary = soltran.sobol(0.0, 10.0, spread, samples=256, bootstrap=20, **CASE)
    assert at_boundary.parameters == ["velocity", "c0"]
    assert at_boundary.total[0] == 0.0 and at_boundary.first[1] == 1.0
    away = soltran.sobol(5.0, 10.0, spread, samples=256, bootstrap=0, **CASE)
    assert away.total[0] > 0.1 and np.isnan(away.first_low).all()


def test_a_two_worker_cluster_gives_the_local_bits():
    distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
    kw = dict(samples=1001, seed=9, lhs=True, threshold=[0.5], **CASE)
    local = soltran.monte_carlo([2.0, 6.0], [5.0, 15.0, 40.0], SPREAD, **kw)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        far = soltran.monte_carlo([2.0, 6.0], [5.0, 15.0, 40.0], SPREAD, client=client, **kw)
    for name in ("mean", "sd", "percentiles", "exceedance"):
        assert getattr(far, name).tobytes() == getattr(local, name).tobytes(), name
    other = soltran.monte_carlo([2.0, 6.0], [5.0, 15.0, 40.0], SPREAD, **{**kw, "seed": 10})
    assert other.percentiles.tobytes() != local.percentiles.tobytes()


@pytest.mark.parametrize("uncertain, options, error, message", [
    ({"velocity": {"dist": "cauchy", "a": 1}}, {}, ValueError, "unknown distribution 'cauchy'"),
    ({"velocity": {"dist": "normal", "mean": 0.5, "sd": -1}}, {}, ValueError, "velocity: "),
    ({"tortuosity": {"dist": "uniform", "low": 0, "high": 1}}, {}, ValueError,
     "'tortuosity' is not a case parameter"),
    ({"porosity": {"dist": "uniform", "low": 0.1, "high": 0.3}}, {}, ValueError,
     "porosity is a plume's parameter"),
    ({}, {}, ValueError, "at least one parameter"),
    ([1, 2], {}, TypeError, "uncertain must be a dict"),
    ({"velocity": {"dist": "normal", "mean": "a", "sd": 1}}, {}, TypeError, "must be a number"),
    (SPREAD, {"samples": 0}, ValueError, "samples must be at least 1"),
    (SPREAD, {"threshold": [-1]}, ValueError, "outside the range of C"),
    (SPREAD, {"percentiles": [5, 101]}, ValueError, "percentiles"),
    ({"dispersion": {"dist": "normal", "mean": 0.1, "sd": 0.1}}, {}, ValueError,
     "at realization"),
])
def test_refusals(uncertain, options, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace("[", r"\[")):
        soltran.monte_carlo([5.0], [10.0], uncertain, **options, **CASE)


def test_ctrl_c_ends_a_long_run():
    # A child interpreter starts a run of many seconds and is sent SIGINT inside it.
    import os
    import signal
    import subprocess
    import sys
    script = (
        "import soltran\n"
        "print('ready', flush=True)\n"
        "try:\n"
        "    soltran.monte_carlo([5.0], [10.0], {'velocity': {'dist': 'lognormal', "
        "'median': 0.5, 'gsd': 1.3}}, samples=40_000_000, boundary='first', velocity=0.5, "
        "dispersion=0.1)\n"
        "    print('completed')\n"
        "except KeyboardInterrupt:\n"
        "    print('KeyboardInterrupt', soltran.concentration(1.0, 2.0, boundary='first', "
        "velocity=0.5, dispersion=0.1) > 0)\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        try:
            child.wait(timeout=0.3)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=600)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    assert out == "KeyboardInterrupt True\n"


def test_the_same_numbers_as_soltran_kit(tmp_path):
    import subprocess
    from conftest import kit_program
    case = tmp_path / "case.toml"
    case.write_text('boundary = "first"\nvelocity = 0.5\ndispersion = 0.1\nx = [2, 6]\n'
                    't = [5, 15, 40]\n[uncertain]\n'
                    'velocity = {dist = "lognormal", median = 0.5, gsd = 1.3}\n'
                    'retardation = {dist = "triangular", low = 1, mode = 1.5, high = 3}\n')
    out = subprocess.run([kit_program(), "uncertainty", str(case), "--samples", "300", "--seed",
                          "8", "--lhs", "--threshold", "0.4"], check=True, capture_output=True,
                         text=True).stdout
    rows = np.array([[float(v) for v in line.split(",")] for line in out.splitlines()[1:]])
    r = soltran.monte_carlo([2.0, 6.0], [5.0, 15.0, 40.0], SPREAD, samples=300, seed=8, lhs=True,
                            threshold=[0.4], **CASE)
    assert rows[:, 2].tolist() == r.mean.ravel().tolist()
    assert rows[:, 4:7].T.tolist() == r.percentiles.reshape(3, -1).tolist()
    assert rows[:, 7].tolist() == r.exceedance.ravel().tolist()
