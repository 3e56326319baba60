#!/usr/bin/env python3
"""A tracer test's breakthrough curve fitted with the soltran module, drawn with matplotlib.

A 10-day injection of 100 mg/L reaches an observation well 25 m downstream.
The aquifer as first estimated (V = 0.5 m/d, dispersivity 2.5 m, a
third-type boundary) is the start of a fit of the velocity and the
dispersivity to the well's record (tracer_observations.csv). The script
prints the estimates with their 95% intervals, the fitted curve's peak and
the time it stays above 10 mg/L, and draws the record, the first estimate
and the fitted curve with its residuals:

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
START = dict(boundary="third", velocity=0.5, dispersivity=2.5, pulse=10.0, c0=100.0)
UNITS = dict(velocity="m/d", dispersivity="m")
LEVEL = 0.1  # C/C0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=HERE / "breakthrough.png",
                        help="the figure (.png, .svg, .pdf); default: %(default)s")
    args = parser.parse_args()

    observed = np.genfromtxt(HERE / "tracer_observations.csv", delimiter=",", names=True)
    result = soltran.fit(observed["x"], observed["t"], observed["c"],
                         fit=["velocity", "dispersivity"], **START)
    for warning in result.warnings:
        print(f"warning: {warning}")
    fitted = result.case
    # The interval is estimate +- t SE: its half width is the "+-".
    plus_minus = {name: (result.ci95[name][1] - result.ci95[name][0]) / 2
                  for name in result.parameters}
    for name in result.parameters:
        print(f"{name}: {result.estimates[name]:.4f} +- {plus_minus[name]:.4f} {UNITS[name]}"
              " (95%)")
    print(f"R^2 {result.r2:.4f}, RMSE {result.rmse:.2f} mg/L, {result.n} observations")

    t = np.linspace(0.0, 100.0, 1001)
    c_start = soltran.concentration(WELL, t, **START)
    c_fit = soltran.concentration(WELL, t, **fitted)
    peak = soltran.peak(WELL, **fitted)
    above = soltran.times(WELL, [LEVEL], **fitted)
    t_peak, c_peak = peak["t_peak"][0], peak["c_rel_peak"][0] * fitted["c0"]
    rise, fall = above["t_rise"][0], above["t_fall"][0]
    print(f"fitted peak: {c_peak:.2f} mg/L after {t_peak:.2f} d")
    print(f"C above {LEVEL * fitted['c0']:g} mg/L from {rise:.2f} d to {fall:.2f} d")

    fig, (ax, low) = plt.subplots(2, 1, figsize=(7.0, 5.0), dpi=120, sharex=True,
                                  height_ratios=[3.2, 1.0], layout="constrained")
    ax.axvspan(rise, fall, color="0.92", lw=0)
    ax.axhline(LEVEL * fitted["c0"], color="0.6", lw=0.8, ls=":")
    ax.plot(t, c_start, color="0.55", lw=1.2, ls="--",
            label="first estimate: V = 0.5 m/d, A = 2.5 m")
    V, A = result.estimates["velocity"], result.estimates["dispersivity"]
    ax.plot(t, c_fit, color="C0", lw=1.8,
            label=f"fit: V = {V:.3f} ± {plus_minus['velocity']:.3f} m/d, "
                  f"A = {A:.2f} ± {plus_minus['dispersivity']:.2f} m (95%)")
    ax.plot(observed["t"], observed["c"], "o", color="C1", ms=4.5, mfc="none",
            label=f"observations (synthetic record), R² = {result.r2:.3f}")
    ax.plot([t_peak], [c_peak], "v", color="C0", ms=7)
    ax.annotate(f"peak {c_peak:.1f} mg/L, day {t_peak:.1f}", (t_peak, c_peak),
                xytext=(8, 4), textcoords="offset points")
    ax.annotate(f"above {LEVEL * fitted['c0']:g} mg/L: days {rise:.1f} to {fall:.1f}",
                ((rise + fall) / 2, LEVEL * fitted["c0"]), xytext=(0, -14),
                textcoords="offset points", ha="center", color="0.35")
    ax.set_xlim(0.0, 100.0)
    ax.set_ylim(-1.0, 1.5 * max(c_peak, observed["c"].max()))  # room for the legend
    ax.set_ylabel("concentration C (mg/L)")
    ax.set_title(f"Breakthrough at the observation well, x = {WELL:g} m: a fit of V and A")
    ax.legend(loc="upper right", frameon=False, fontsize="small")
    ax.grid(alpha=0.3)

    low.axhline(0.0, color="0.6", lw=0.8)
    low.plot(observed["t"], result.residuals, "o", color="C1", ms=3.5, mfc="none")
    low.set_xlabel("time t (d)")
    low.set_ylabel("residual (mg/L)")
    low.grid(alpha=0.3)
    fig.savefig(args.output, metadata={"Software": None} if str(args.output).endswith(
        ".png") else None)


if __name__ == "__main__":
    main()
