#!/usr/bin/python3
"""The figure of the guide's column experiment: the tritium effluent record
of a 30 cm column of Glendale clay loam (van Genuchten, 1974; a pulse of
3.102 pore volumes, time in pore volumes), fitted by the equilibrium model
and by the two-region model (V = 30 cm per pore volume, R = 1, the
flux-averaged concentration), with the residuals of both.

    PYTHONPATH=build/python /usr/bin/python3 examples/tritium_figure.py OUT.png
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import soltran  # noqa: E402

HERE = pathlib.Path(__file__).parent
record = np.genfromtxt(HERE / "tritium_glendale_pv.csv", delimiter=",", names=True)
x, t, c = record["x"], record["t"], record["c"]
case = dict(boundary="third", velocity=30.0, dispersivity=1.0, pulse=3.102,
            concentration="flux")
equilibrium = soltran.fit(x, t, c, fit="dispersivity", **case)
two_region = soltran.fit(x, t, c, fit=["dispersivity", "beta", "omega"],
                         bounds={"beta": (0.05, 1.0)}, model="two-region", beta=0.7, omega=0.5,
                         column_length=30.0, **case)

dense = np.linspace(0.0, 8.0, 401)
figure, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7, 6),
                                     gridspec_kw={"height_ratios": [3, 1.3]})
top.plot(t, c, "ko", ms=4, label="observed (tritium, Glendale clay loam)")
for r, style, name in ((equilibrium, "C0-", "equilibrium"), (two_region, "C3-", "two-region")):
    e = r.estimates
    label = (f"{name}: A = {e['dispersivity']:.3g} cm" if name == "equilibrium" else
             f"{name}: A = {e['dispersivity']:.3g} cm, beta = {e['beta']:.3g}, "
             f"omega = {e['omega']:.3g}")
    top.plot(dense, soltran.concentration(30.0, dense, **r.case), style, label=label)
    bottom.plot(t, r.residuals, style[:2] + "o-", ms=3, lw=0.8,
                label=f"{name} (RSS {r.rss:.3g})")
top.set_ylabel("C/C0 (flux-averaged)")
top.legend(fontsize=8)
top.set_title("A pulse of 3.102 pore volumes through a 30 cm column")
bottom.axhline(0.0, color="0.5", lw=0.6)
bottom.set_xlabel("pore volumes")
bottom.set_ylabel("residual")
bottom.legend(fontsize=8)
figure.tight_layout()
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "column_tritium.png", dpi=110)
