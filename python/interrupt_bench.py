#!/usr/bin/env python3
"""How long Ctrl-C takes to end a long call: SIGINT sent to a child interpreter one second
into the call, and the time until the call has raised KeyboardInterrupt (both read from the
system's monotonic clock). Three calls, each of which would run for many seconds: an
evaluation of 1.6e9 points (the result allocated, touched only as far as it got), the times
of two levels at 3e6 x-coordinates, and a fit of three parameters to 1e6 observations.
Prints every run's latency in milliseconds.

    PYTHONPATH=build/python /usr/bin/python3 python/interrupt_bench.py [--runs N]
"""
import argparse
import signal
import subprocess
import sys
import time

CHILD = r"""
import sys, time
import numpy as np
import soltran
CASE = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0)
kind = sys.argv[1]
if kind == "fit":
    t = np.linspace(1.0, 400.0, 1000000)
    c = soltran.concentration(25.0, t, **CASE)
print("ready", flush=True)
try:
    if kind == "concentration":
        soltran.concentration(np.linspace(0, 500, 40000)[:, None], np.linspace(1, 1e3, 40000),
                              **CASE)
    elif kind == "times":
        soltran.times(np.linspace(1, 100, 3000000), [0.1, 0.5], **CASE)
    else:
        soltran.fit(25.0, t, c, ["velocity", "dispersion", "pulse"],
                    **dict(CASE, velocity=0.2, dispersion=5.0, pulse=8.0))
    print("completed")
except KeyboardInterrupt:
    print(time.monotonic())
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    runs = parser.parse_args().runs
    for kind in ["concentration", "times", "fit"]:
        latencies = []
        for _ in range(runs):
            child = subprocess.Popen([sys.executable, "-c", CHILD, kind], stdout=subprocess.PIPE,
                                     text=True)
            child.stdout.readline()
            time.sleep(1.0)
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            out = child.communicate(timeout=600)[0].strip()
            latencies.append("never" if out == "completed" else f"{1000 * (float(out) - sent):.0f}")
        print(f"{kind:14s} " + " ".join(latencies) + " ms")


if __name__ == "__main__":
    main()
