#!/usr/bin/env python3
"""Writes tracer_observations.csv: a synthetic record for the breakthrough example.

A 10-day injection of 100 mg/L, sampled every two days for 100 days at an
observation well 25 m downstream. The "true" aquifer (V = 0.52 m/d, A = 2.2 m,
third-type boundary) is evaluated with soltran and 1.5 mg/L of Gaussian noise
(a fixed seed) is added, rounded to 0.01 mg/L, negative readings set to 0:
made-up data, to show the module on something that looks like a field record.

    PYTHONPATH=build/python /usr/bin/python3 examples/tracer_observations.py
"""
import pathlib

import numpy as np

import soltran

t = np.arange(2.0, 101.0, 2.0)
c = soltran.concentration(25.0, t, boundary="third", velocity=0.52, dispersivity=2.2,
                          pulse=10.0, c0=100.0)
noisy = np.clip(np.round(c + np.random.default_rng(25).normal(0.0, 1.5, t.size), 2), 0.0, None)
with open(pathlib.Path(__file__).with_suffix(".csv"), "w") as out:
    out.write("x,t,c\n")
    for ti, ci in zip(t, noisy):
        out.write(f"25,{ti:g},{ci:.2f}\n")
