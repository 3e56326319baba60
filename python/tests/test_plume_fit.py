"""soltran.plume_fit against soltran-kit fit on the shipped monitoring record, its
result's case fed back to soltran.plume, and its refusals."""
import csv
import json

import numpy as np
import pytest

import soltran
from conftest import SOURCE, run_kit

RECORD = SOURCE / "examples" / "plume_wells.csv"
CASE = SOURCE / "examples" / "plume.toml"
START = dict(source="patch", velocity=250.0, dispersivity=15.0, dispersivity_transverse=5.0,
             dispersivity_vertical=0.5, retardation=1.20672, c0=9.0, source_width=100.0,
             source_thickness=10.0, water_table=True)
FIT = ["velocity", "dispersivity", "dispersivity_transverse", "dispersivity_vertical"]


def record():
    with open(RECORD) as f:
        rows = list(csv.DictReader(f))
    return [np.array([float(r[k]) for r in rows]) for k in ("x", "y", "z", "t", "c")]


def test_the_module_fits_as_the_kit_does():
    x, y, z, t, c = record()
    result = soltran.plume_fit(x, y, z, t, c, FIT, **START)
    done = run_kit("fit", str(RECORD), str(CASE), "--velocity", "250", "--dispersivity", "15",
                   "--dispersivity-transverse", "5", "--dispersivity-vertical", "0.5",
                   "--fit", ",".join(name.replace("_", "-") for name in FIT),
                   "--format", "json")
    assert done.returncode == 0, done.stderr
    kit = json.loads(done.stdout)
    assert result.converged and kit["converged"]
    assert result.parameters == FIT
    for name in FIT:
        entry = kit["parameters"][name.replace("_", "-")]
        assert result.estimates[name] == pytest.approx(entry["estimate"], rel=1e-12)
        assert result.stderr[name] == pytest.approx(entry["stderr"], rel=1e-10)
        assert result.ci95[name] == pytest.approx(tuple(entry["ci95"]), rel=1e-10)
    assert result.rss == pytest.approx(kit["rss"], rel=1e-12)
    assert result.fitted == pytest.approx([o["fitted"] for o in kit["observations"]], rel=1e-12)


def test_the_result_case_gives_its_fitted_values():
    x, y, z, t, c = record()
    result = soltran.plume_fit(x.reshape(6, 5), y.reshape(6, 5), z.reshape(6, 5),
                               t.reshape(6, 5), c.reshape(6, 5), FIT, **START)
    assert result.fitted.shape == (6, 5)
    values, errors = soltran.plume(x, y, z, t, **result.case)
    assert values.reshape(6, 5) == pytest.approx(result.fitted, rel=1e-9, abs=1e-12)
    assert result.residuals == pytest.approx(c.reshape(6, 5) - result.fitted, abs=1e-15)
    assert result.stderr["retardation"] is None and result.estimates["retardation"] == 1.20672


LINE = dict(source="line", velocity=1.0, dispersivity=2.0, dispersivity_transverse=0.5,
            source_width=4.0)
X, Y, T = np.array([5.0, 10.0, 10.0, 20.0]), np.array([0.0, 0.0, 2.0, 1.0]), \
    np.array([10.0, 10.0, 20.0, 30.0])
C = np.array([0.5, 0.3, 0.4, 0.2])

REFUSED = {
    "a z for a 2-D source": (dict(z=np.zeros(4)), "z must be None for a line source (2-D)"),
    "no z for a 3-D source": (dict(case=dict(LINE, source="patch", source_thickness=2.0,
                                             dispersivity_vertical=0.1)),
                              "z is required for a patch source (3-D): the depth of each "
                              "observation"),
    "the approximation": (dict(case=dict(LINE, approximation="domenico")),
                          "approximation goes with plume; a fit is of the exact solution"),
    "a vertical dispersivity of a 2-D source": (
        dict(case=dict(LINE, dispersivity_vertical=0.1), fit=["velocity",
                                                             "dispersivity_vertical"]),
        "dispersivity_vertical is a 3-D source's; it does not go with source line"),
    "an unknown name": (dict(fit=["speed"]), "fit speed: the model has no parameter 'speed' "
                        "(velocity, dispersion or dispersivity, retardation, decay, c0, pulse; "
                        "a plume's dispersivity_transverse, dispersivity_vertical, "
                        "source_decay)"),
    "an upstream record of a line source": (dict(x=np.array([-5.0, 10.0, 10.0, 20.0])),
                                            None),
}


@pytest.mark.parametrize("name", REFUSED)
def test_refusals(name):
    change, message = REFUSED[name]
    args = dict(x=X, y=Y, z=None, t=T, c=C, fit=["velocity"], case=LINE)
    args.update(change)
    case = args.pop("case")
    with pytest.raises(ValueError) as raised:
        soltran.plume_fit(args["x"], args["y"], args["z"], args["t"], args["c"], args["fit"],
                          **case)
    if message is not None:
        assert str(raised.value) == message


def test_the_band_is_the_kits_at_the_wells(tmp_path):
    x, y, z, t, c = record()
    result = soltran.plume_fit(x, y, z, t, c, FIT, **START)
    bands = tmp_path / "bands.csv"
    done = run_kit("fit", str(RECORD), str(CASE), "--velocity", "250", "--dispersivity", "15",
                   "--dispersivity-transverse", "5", "--dispersivity-vertical", "0.5",
                   "--fit", ",".join(name.replace("_", "-") for name in FIT),
                   "--bands", str(bands), "--band-times", "3")
    assert done.returncode == 0, done.stderr
    with open(bands) as f:
        rows = list(csv.DictReader(f))
    assert list(rows[0]) == ["x", "y", "z", "t", "c_fit", "conf_low", "conf_high", "pred_low",
                             "pred_high"]
    column = {k: np.array([float(r[k]) for r in rows]) for k in rows[0]}
    # Broadcast: the wells as a column against the times as a row.
    wells = slice(None, None, 3)
    times = column["t"][:3]
    for kind, low, high in (("confidence", "conf_low", "conf_high"),
                            ("prediction", "pred_low", "pred_high")):
        lo, hi = result.band(column["x"][wells, None], times, kind=kind,
                             y=column["y"][wells, None], z=column["z"][wells, None])
        assert lo.shape == (len(rows) // 3, 3)
        assert lo.ravel() == pytest.approx(column[low], rel=1e-9, abs=1e-12)
        assert hi.ravel() == pytest.approx(column[high], rel=1e-9, abs=1e-12)


@pytest.mark.parametrize("call, message", [
    (lambda r: r.arrival_band(5.0, 0.1),
     "arrival_band: a plume's fit has bands of C alone (band(x, t, y=..., z=...))"),
    (lambda r: r.peak_band(5.0),
     "peak_band: a plume's fit has bands of C alone (band(x, t, y=..., z=...))"),
    (lambda r: r.band(5.0, 10.0), "band: a plume's band needs y, the wells' y"),
    (lambda r: r.band(5.0, 10.0, y=0.0, z=1.0), "band: a line source is 2-D: it takes no z"),
    (lambda r: r.band(-5.0, 10.0, y=0.0), None),
])
def test_the_plume_band_refusals(call, message):
    result = soltran.plume_fit(X, Y, None, T, C, "velocity", **LINE)
    with pytest.raises(ValueError) as raised:
        call(result)
    if message is not None:
        assert str(raised.value) == message


def test_a_3d_band_needs_z():
    x, y, z, t, c = record()
    result = soltran.plume_fit(x, y, z, t, c, FIT, **START)
    with pytest.raises(ValueError, match="band: a 3-D source's band needs z, the wells' z"):
        result.band(250.0, 2.0, y=0.0)

