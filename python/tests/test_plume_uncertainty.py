"""plume_monte_carlo, plume_sobol and plume_morris: the bits of soltran-kit uncertainty on
the same plume case and seed, the bits of the local run on a two-worker Dask cluster, and
the refusals."""
import subprocess

import numpy as np
import pytest

import soltran
from conftest import kit_program

# A patch source (3-D) and a line source (2-D, no z).
PATCH = dict(source="patch", velocity=335.2, dispersivity=28.887,
             dispersivity_transverse=2.889, dispersivity_vertical=0.289,
             retardation=1.20672, c0=9, source_width=100, source_thickness=10,
             water_table=True)
LINE = dict(source="line", velocity=0.4, dispersivity=2.0, dispersivity_transverse=0.3,
            c0=5, source_width=6)
PATCH_SPREAD = {"velocity": {"dist": "lognormal", "median": 335.2, "gsd": 1.3},
                "dispersivity_transverse": {"dist": "uniform", "low": 1, "high": 5},
                "decay": {"dist": "log-uniform", "low": 0.01, "high": 0.5}}
LINE_SPREAD = {"retardation": {"dist": "triangular", "low": 1, "mode": 1.5, "high": 3},
               "dispersivity": {"dist": "normal", "mean": 2.0, "sd": 0.3, "low": 0.5}}
# The parameters' fixed order, whatever the dict's.
ORDER = ["velocity", "dispersivity", "retardation", "decay", "dispersivity_transverse"]
PATCH_FILE = """source = "patch"
velocity = 335.2
dispersivity = 28.887
dispersivity-transverse = 2.889
dispersivity-vertical = 0.289
retardation = 1.20672
c0 = 9
source-width = 100
source-thickness = 10
water-table = true
x = [200, 400, 800]
y = [0, 50]
z = [0, 4]
t = [1, 5]
[uncertain]
velocity = {dist = "lognormal", median = 335.2, gsd = 1.3}
dispersivity-transverse = {dist = "uniform", low = 1, high = 5}
decay = {dist = "log-uniform", low = 0.01, high = 0.5}
[correlation]
parameters = ["dispersivity-transverse", "velocity"]
matrix = [[1, -0.5], [-0.5, 1]]
"""
LINE_FILE = """source = "line"
velocity = 0.4
dispersivity = 2
dispersivity-transverse = 0.3
c0 = 5
source-width = 6
x = [5, 20]
y = [0, 2, 9]
t = [30, 90]
[uncertain]
retardation = {dist = "triangular", low = 1, mode = 1.5, high = 3}
dispersivity = {dist = "normal", mean = 2, sd = 0.3, low = 0.5}
[correlation]
parameters = ["dispersivity", "retardation"]
matrix = [[1, 0.4], [0.4, 1]]
"""


def kit_table(tmp_path, text, *options):
    path = tmp_path / "case.toml"
    path.write_text(text)
    out = subprocess.run([kit_program(), "uncertainty", str(path), *options], check=True,
                         capture_output=True, text=True).stdout
    lines = out.splitlines()
    cells = [line.split(",") for line in lines[1:]]
    return {name: np.array([row[k] for row in cells], dtype=object if name == "parameter"
                           else float) for k, name in enumerate(lines[0].split(","))}


# The kit's receptors are t outermost, then z, then y, x innermost: the same points as
# x, y, z and t broadcast on axes 3, 2, 1 and 0, whose C order is the kit's.
@pytest.mark.parametrize("text, case, spread, grid, run", [
    (PATCH_FILE, PATCH, PATCH_SPREAD, ([200, 400, 800], [0, 50], [0, 4], [1, 5]),
     dict(samples=300, seed=4, lhs=True, threshold=[1, 3],
          correlation={"parameters": ["dispersivity_transverse", "velocity"],
                       "matrix": [[1, -0.5], [-0.5, 1]]})),
    (LINE_FILE, LINE, LINE_SPREAD, ([5, 20], [0, 2, 9], None, [30, 90]),
     dict(samples=257, seed=11, lhs=False, threshold=[0.5], percentiles=[10, 50, 97.5],
          correlation=[["dispersivity", "retardation"], [[1, 0.4], [0.4, 1]]])),
])
def test_the_kit_s_bits_on_the_same_case_and_seed(tmp_path, text, case, spread, grid, run):
    x, y, z, t = grid
    options = ["--samples", str(run["samples"]), "--seed", str(run["seed"]),
               "--threshold", ",".join(map(str, run["threshold"]))]
    if run["lhs"]:
        options.append("--lhs")
    if "percentiles" in run:
        options += ["--percentiles", ",".join(map(str, run["percentiles"]))]
    column = kit_table(tmp_path, text, *options)
    r = soltran.plume_monte_carlo(
        np.array(x, float), np.array(y, float)[:, None],
        None if z is None else np.array(z, float)[:, None, None],
        np.array(t, float)[:, None, None, None], spread, **run, **case)
    assert r.x.ravel().tolist() == column["x"].tolist()
    assert r.y.ravel().tolist() == column["y"].tolist()
    assert r.t.ravel().tolist() == column["t"].tolist()
    assert r.mean.ravel().tobytes() == column["mean"].tobytes()
    assert r.sd.ravel().tobytes() == column["sd"].tobytes()
    for p, level in enumerate(r.levels):
        name = "p" + format(level, "g")
        assert r.percentiles[p].ravel().tobytes() == column[name].tobytes(), name
    for k, c in enumerate(run["threshold"]):
        assert r.exceedance[k].ravel().tobytes() == column["exceed_" + format(c, "g")].tobytes()
    # A realization of C is no constant: the table is not the nominal case's everywhere.
    assert np.any(r.sd > 0)
    assert r.parameters == [name for name in ORDER if name in spread]


def test_a_two_worker_cluster_gives_the_local_bits():
    distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
    kw = dict(samples=203, seed=9, lhs=True, threshold=[2.0], **PATCH)
    points = (np.array([200.0, 400.0, 800.0]), np.array([0.0, 50.0])[:, None], 0.0, 5.0)
    local = soltran.plume_monte_carlo(*points, PATCH_SPREAD, **kw)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        far = soltran.plume_monte_carlo(*points, PATCH_SPREAD, client=client, **kw)
    for name in ("mean", "sd", "percentiles", "exceedance"):
        assert getattr(far, name).tobytes() == getattr(local, name).tobytes(), name
    other = soltran.plume_monte_carlo(*points, PATCH_SPREAD, **{**kw, "seed": 10})
    assert other.percentiles.tobytes() != local.percentiles.tobytes()


def test_with_only_c0_uncertain_every_percentile_is_c_rel_times_c0_s():
    c0 = {"c0": {"dist": "lognormal", "median": 5.0, "gsd": 1.5}}
    x, y, t = np.array([5.0, 20.0]), np.array([0.0, 2.0])[:, None], 60.0
    r = soltran.plume_monte_carlo(x, y, None, t, c0, samples=400, seed=2, **LINE)
    c_rel, _ = soltran.plume(x, y, None, t, **{**LINE, "c0": 1.0})
    # The percentiles of C0 itself: those at a receptor divided by C/C0 there.
    ratio = r.percentiles / c_rel
    np.testing.assert_allclose(ratio, ratio[:, :1, :1] * np.ones_like(ratio), rtol=1e-12)
    median = ratio[1, 0, 0]
    # Four standard errors of the log of a sample median (1.2533 sigma / sqrt(n)).
    assert abs(np.log(median / 5.0)) < 4 * 1.2533 * np.log(1.5) / np.sqrt(400)


@pytest.mark.parametrize("uncertain, points, options, error, message", [
    ({"porosity": {"dist": "uniform", "low": 0.1, "high": 0.3}}, None, {}, ValueError,
     "porosity is a point or well source's"),
    ({"velocity": {"dist": "cauchy", "a": 1}}, None, {}, ValueError,
     "unknown distribution 'cauchy'"),
    ({}, None, {}, ValueError, "at least one parameter"),
    (LINE_SPREAD, None, {"samples": 0}, ValueError, "samples must be at least 1"),
    (LINE_SPREAD, None, {"threshold": [5]}, ValueError, "it is never exceeded"),
    (LINE_SPREAD, None, {"threshold": [-1]}, ValueError, "positive and finite"),
    (LINE_SPREAD, None, {"percentiles": [5, 101]}, ValueError, "percentiles"),
    (LINE_SPREAD, ([], 0.0, None, 30.0), {}, ValueError, "no receptor"),
    (LINE_SPREAD, (5.0, 0.0, None, np.nan), {}, ValueError, "t must be a finite number"),
    (LINE_SPREAD, None, {"correlation": (["decay"], [[1]])}, ValueError,
     "not a parameter of uncertain"),
    ({"dispersivity_transverse": {"dist": "normal", "mean": 0.3, "sd": 0.3}}, None,
     {"samples": 200}, ValueError, "dispersivity_transverse must be >= 0"),
])
def test_refusals(uncertain, points, options, error, message):
    points = points or (np.array([5.0, 20.0]), 0.0, None, 30.0)
    with pytest.raises(error, match=message):
        soltran.plume_monte_carlo(*points, uncertain, **options, **LINE)


def test_a_point_source_has_no_bound_on_its_thresholds():
    point = dict(source="point", velocity=0.5, dispersivity=1.0, dispersivity_transverse=0.2,
                 dispersivity_vertical=0.05, mass_rate=10.0, porosity=0.3)
    r = soltran.plume_monte_carlo(3.0, 0.0, 0.0, 40.0,
                                  {"velocity": {"dist": "uniform", "low": 0.4, "high": 0.6}},
                                  samples=50, threshold=[20.0], **point)
    assert r.mean.shape == () and r.exceedance.shape == (1,)


def test_sobol_and_morris_at_one_receptor_match_the_kit(tmp_path):
    # Independent parameters at one receptor.
    text = PATCH_FILE.replace("z = [0, 4]\n", "").split("[correlation]")[0]
    got = kit_table(tmp_path, text, "--sobol", "--at", "400,0,0,5", "--samples", "128",
                             "--bootstrap", "20", "--seed", "3")
    s = soltran.plume_sobol(400.0, 0.0, 0.0, 5.0, PATCH_SPREAD, samples=128, bootstrap=20,
                            seed=3, **PATCH)
    assert got["parameter"].tolist() == ["velocity", "decay", "dispersivity-transverse"]
    assert s.parameters == ["velocity", "decay", "dispersivity_transverse"]
    assert s.first.tobytes() == got["first"].tobytes()
    assert s.total.tobytes() == got["total"].tobytes()
    m = soltran.plume_morris(400.0, 0.0, 0.0, 5.0, PATCH_SPREAD, trajectories=40, seed=3,
                             **PATCH)
    got = kit_table(tmp_path, text, "--morris", "--at", "400,0,0,5", "--samples", "40",
                             "--seed", "3")
    assert m.mu_star.tobytes() == got["mu_star"].tobytes()
    assert np.all(m.mu_star > 0)
    with pytest.raises(ValueError, match="one receptor"):
        soltran.plume_sobol([400.0, 800.0], 0.0, 0.0, 5.0, PATCH_SPREAD, **PATCH)
