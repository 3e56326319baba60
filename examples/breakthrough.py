#!/usr/bin/env python3
"""A tracer test's breakthrough curve with the soltran module and matplotlib.

A 10-day injection of 100 mg/L reaches an observation well 25 m downstream.
The script draws the model's breakthrough curve for the aquifer as first
estimated (V = 0.5 m/d, dispersivity 2.5 m, a third-type boundary) over the
well's record (tracer_observations.csv), marks the peak and the time the
concentration stays above 10 mg/L, and prints them:

    PYTHONPATH=build/python /usr/bin/python3 examples/breakthrough.py [-o FIGURE]

Without a display: matplotlib's Agg backend writes the file.
"""
import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import soltran  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
WELL = 25.0  # m
CASE = dict(boundary="third", velocity=0.5, dispersivity=2.5, pulse=10.0, c0=100.0)
LEVEL = 0.1  # C/C0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=HERE / "breakthrough.png",
                        help="the figure (.png, .svg, .pdf); default: %(default)s")
    args = parser.parse_args()

    observed = np.genfromtxt(HERE / "tracer_observations.csv", delimiter=",", names=True)
    t = np.linspace(0.0, 100.0, 1001)
    c = soltran.concentration(WELL, t, **CASE)
    peak = soltran.peak(WELL, **CASE)
    above = soltran.times(WELL, [LEVEL], **CASE)
    t_peak, c_peak = peak["t_peak"][0], peak["c_rel_peak"][0] * CASE["c0"]
    rise, fall = above["t_rise"][0], above["t_fall"][0]
    print(f"peak: {c_peak:.2f} mg/L after {t_peak:.2f} d")
    print(f"C above {LEVEL * CASE['c0']:g} mg/L from {rise:.2f} d to {fall:.2f} d")

    fig, ax = plt.subplots(figsize=(7.0, 4.2), dpi=120, layout="constrained")
    ax.axvspan(rise, fall, color="0.92", lw=0)
    ax.axhline(LEVEL * CASE["c0"], color="0.6", lw=0.8, ls=":")
    ax.plot(t, c, color="C0", lw=1.8,
            label="model: V = 0.5 m/d, A = 2.5 m, third-type boundary, 10-day pulse")
    ax.plot(observed["t"], observed["c"], "o", color="C1", ms=4.5, mfc="none",
            label="observations (synthetic record)")
    ax.plot([t_peak], [c_peak], "v", color="C0", ms=7)
    ax.annotate(f"peak {c_peak:.1f} mg/L, day {t_peak:.1f}", (t_peak, c_peak),
                xytext=(8, 4), textcoords="offset points")
    ax.annotate(f"above {LEVEL * CASE['c0']:g} mg/L: days {rise:.1f} to {fall:.1f}",
                ((rise + fall) / 2, LEVEL * CASE["c0"]), xytext=(0, -14),
                textcoords="offset points", ha="center", color="0.35")
    ax.set_xlim(0.0, 100.0)
    ax.set_ylim(-1.0, 1.45 * max(c_peak, observed["c"].max()))  # room for the legend
    ax.set_xlabel("time t (d)")
    ax.set_ylabel("concentration C (mg/L)")
    ax.set_title(f"Breakthrough at the observation well, x = {WELL:g} m")
    ax.legend(loc="upper right", frameon=False, fontsize="small")
    ax.grid(alpha=0.3)
    fig.savefig(args.output, metadata={"Software": None} if str(args.output).endswith(
        ".png") else None)


if __name__ == "__main__":
    main()
