"""soltran.fit over several records with shared parameters (group, per_group) and one
record cut out of the observations (where), against soltran-kit fit --format json on
the same observations."""
import json

import numpy as np
import pytest

import soltran
from conftest import SOURCE, kit_options, run_kit

DEPTHS = dict(boundary="third", velocity=1.5, dispersivity=1.0, diffusion=0.0)
TRACERS = dict(boundary="third", velocity=1.2, dispersion=1.2, retardation=1.6, pulse=8.0)


def depths():
    d = np.genfromtxt(SOURCE / "examples" / "depths.csv", delimiter=",", names=True)
    return d["x"], d["t"], d["c"]


def tracers():
    """Two tracers through one column, the second sorbing: a group column."""
    t = np.concatenate([np.linspace(10.0, 60.0, 20), np.linspace(20.0, 120.0, 20)])
    group = np.array(["bromide"] * 20 + ["atrazine"] * 20)
    c = np.concatenate([soltran.concentration(30.0, t[:20], **dict(TRACERS, retardation=1.0,
                                                                     dispersion=0.9)),
                        soltran.concentration(30.0, t[20:], **dict(TRACERS, retardation=2.6,
                                                                     dispersion=0.9))])
    c = c + 0.005 * np.random.default_rng(3).standard_normal(c.size)
    return np.full(t.size, 30.0), t, c, group


def kit_json(x, t, c, group, case, names, extra, tmp_path):
    path = tmp_path / "observations.csv"
    with open(path, "w") as out:
        out.write("x,t,c" + (",group" if group is not None else "") + "\n")
        for k in range(x.size):
            row = ",".join(repr(float(v)) for v in (x[k], t[k], c[k]))
            out.write(row + ("," + str(group[k]) if group is not None else "") + "\n")
    done = run_kit("fit", str(path), *kit_options(case), "--fit", ",".join(names), "--format",
                   "json", *extra)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


CASES = {
    "three depths, each x a group, one velocity, a dispersivity each": (
        lambda: (*depths(), None), DEPTHS, ["velocity", "dispersivity"], ["dispersivity"]),
    "two tracers by a group column, the dispersion shared, a retardation each": (
        tracers, TRACERS, ["dispersion", "retardation"], ["retardation"]),
}


@pytest.mark.parametrize("name", CASES)
def test_shared_and_own_values_equal_the_kit_fit(name, tmp_path):
    observations, case, names, own = CASES[name]
    x, t, c, group = observations()
    kit = kit_json(x, t, c, group, case, names, ["--per-group", ",".join(own)], tmp_path)
    got = soltran.fit(x, t, c, fit=names, group=group, per_group=own, **case)
    assert got.groups == [g["group"] for g in kit["groups"]]
    assert got.p == kit["p"] and got.rss == kit["rss"]
    for n, entry in kit["parameters"].items():
        assert got.estimates[n] == entry["estimate"], n
        assert got.stderr[n] == entry["stderr"], n
    for g in kit["groups"]:
        for n, entry in g["parameters"].items():
            label = f"{n}[{g['group']}]"
            assert got.estimates[label] == entry["estimate"], label
            assert got.ci95[label] == tuple(entry["ci95"]), label
            assert got.group_estimates[g["group"]][n] == entry["estimate"]
            assert got.group_cases[g["group"]][n] == entry["estimate"]
    assert got.correlation == kit["correlation"]
    assert got.fitted.tolist() == [r["fitted"] for r in kit["observations"]]
    # Each group's curve from its own case.
    for g in got.groups:
        rows = [r for r in kit["observations"] if r["group"] == g]
        xs = np.array([r["x"] for r in rows])
        ts = np.array([r["t"] for r in rows])
        assert np.allclose(soltran.concentration(xs, ts, **got.group_cases[g]),
                           [r["fitted"] for r in rows], rtol=1e-12, atol=1e-15)
        low, high = got.band(xs, ts, group=g)
        assert np.all(low <= np.array([r["fitted"] for r in rows]))
        assert np.all(high >= np.array([r["fitted"] for r in rows]))


def test_where_fits_one_record_as_the_kit_where(tmp_path):
    x, t, c = depths()
    got = soltran.fit(x, t, c, fit=["velocity", "dispersivity"], where={"x": 25}, **DEPTHS)
    kit = kit_json(x, t, c, None, DEPTHS, ["velocity", "dispersivity"], ["--where", "x=25"],
                   tmp_path)
    keep = x == 25
    alone = soltran.fit(x[keep], t[keep], c[keep], fit=["velocity", "dispersivity"], **DEPTHS)
    assert got.n == kit["n"] == keep.sum()
    assert got.estimates == alone.estimates
    assert got.estimates["dispersivity"] == kit["parameters"]["dispersivity"]["estimate"]
    assert got.fitted.shape == (keep.sum(),)


def test_where_on_too_few_observations_is_the_kits_refusal():
    x, t, c = depths()
    with pytest.raises(ValueError, match="1 observations for 2 fitted parameters"):
        soltran.fit(x, t, c, fit=["velocity", "dispersivity"], where={"x": 25, "t": 10},
                    **DEPTHS)


@pytest.mark.parametrize("arguments, error, message", [
    (dict(per_group="porosity"), ValueError,
     "per_group porosity: the model has no parameter 'porosity'"),
    (dict(per_group="retardation"), ValueError, "per_group retardation: retardation is not fitted"),
    (dict(where={"depth": 3}), ValueError, r"where\['depth'\]: no column 'depth'"),
    (dict(where={"x": 30}), ValueError, r"where x=30: no observation has x = 30 \(its values are "
                                        r"10, 25, 50\)"),
    (dict(where={"x": [10]}), TypeError, r"where\['x'\] must be a number or a string"),
    (dict(where=[("x", 10)]), TypeError, "where must be a mapping"),
    (dict(group=["a", "b"]), ValueError, "group does not broadcast with x, t and c"),
])
def test_refusals(arguments, error, message):
    x, t, c = depths()
    with pytest.raises(error, match=message):
        soltran.fit(x, t, c, fit=["velocity", "dispersivity"], **arguments, **DEPTHS)


def test_bands_of_a_fit_with_groups_name_the_group():
    x, t, c = depths()
    got = soltran.fit(x, t, c, fit=["velocity", "dispersivity"], per_group="dispersivity",
                      **DEPTHS)
    with pytest.raises(ValueError, match="band of a fit with groups takes group=NAME"):
        got.band(25.0, 10.0)
    with pytest.raises(ValueError, match="group 30: not one of the fit's groups"):
        got.band(25.0, 10.0, group=30)
    with pytest.raises(ValueError, match="arrival_band is not available for a fit with groups"):
        got.arrival_band(25.0, 0.5)
    # A number names the group of that x.
    low, high = got.band(25.0, 10.0, group=25)
    assert low < high
