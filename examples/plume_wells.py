#!/usr/bin/env python3
"""Writes plume_wells.csv: a synthetic monitoring record of the plume example.

The published patch case of plume.toml (a source 100 ft wide and 10 ft thick
hanging from the water table, 9 mg/L; V = 335.2 ft/yr, aL = 28.887 ft,
aT = 2.889 ft, aV = 0.289 ft, R = 1.20672) sampled once a year for five
years at six wells: 250, 500 and 1000 ft downstream, on the centre line and
40 ft off it, each screened 3 ft below the water table. Relative Gaussian
noise of 5% (a fixed seed) is added and the readings rounded to 0.001 mg/L:
made-up data, to show the plume's fit on something like a field record.

    PYTHONPATH=build/python /usr/bin/python3 examples/plume_wells.py
"""
import pathlib

import numpy as np

import soltran

wells = [(x, y) for x in (250.0, 500.0, 1000.0) for y in (0.0, 40.0)]
t = np.arange(1.0, 6.0)
x = np.array([w[0] for w in wells for _ in t])
y = np.array([w[1] for w in wells for _ in t])
tt = np.tile(t, len(wells))
z = np.full(x.size, 3.0)
c, _ = soltran.plume(x, y, z, tt, source="patch", velocity=335.2, dispersivity=28.887,
                     dispersivity_transverse=2.889, dispersivity_vertical=0.289,
                     retardation=1.20672, c0=9.0, source_width=100.0,
                     source_thickness=10.0, water_table=True)
noisy = np.round(c * (1.0 + np.random.default_rng(21).normal(0.0, 0.05, c.size)), 3)
with open(pathlib.Path(__file__).with_suffix(".csv"), "w") as out:
    out.write("well,x,y,z,t,c\n")
    for k, (xi, yi, zi, ti, ci) in enumerate(zip(x, y, z, tt, noisy)):
        out.write(f"MW{k // t.size + 1},{xi:g},{yi:g},{zi:g},{ti:g},{ci:.3f}\n")
