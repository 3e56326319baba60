"""Ctrl-C during a long call: KeyboardInterrupt long before the call would have ended, and
the interpreter carries on. Each call runs in a child interpreter that is sent SIGINT."""
import json
import os
import signal
import subprocess
import sys
import textwrap

import pytest

# The child measures a small call, announces the long one (whose length the small call
# predicts, `scale` times as long), and reports how it ended.
CHILD = """
import json, os, sys, time
import numpy as np
import soltran
{setup}
start = time.monotonic()
small()
predicted = {scale} * (time.monotonic() - start)
print("ready", flush=True)
start = time.monotonic()
try:
    large()
    outcome = "completed"
except KeyboardInterrupt:
    outcome = "KeyboardInterrupt"
print(json.dumps(dict(outcome=outcome, elapsed=time.monotonic() - start,
                      predicted=predicted, after=soltran.concentration(1.0, 2.0, **CASE))))
"""

CALLS = {
    # One core, so that the length of the call does not depend on the machine's cores.
    "an evaluation of 3e8 points": ("""
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        CASE = dict(boundary="first", velocity=0.5, dispersion=2.5)
        def small():
            soltran.concentration(np.linspace(0, 500, 1000)[:, None], np.linspace(1, 1e3, 1000),
                                  **CASE)
        def large():
            soltran.concentration(np.linspace(0, 500, 20000)[:, None],
                                  np.linspace(1, 1e3, 15000), **CASE)
        """, 300),
    "a fit of 1e6 observations": ("""
        # With decay: the third type's Jacobian then takes differences; on one core, so that
        # the fit lasts seconds on the engine's vector path for pairs, however fast the
        # machine's other cores would make it.
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        CASE = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0, decay=0.002)
        START = dict(CASE, velocity=0.2, dispersion=5.0, pulse=8.0)
        def fit(n):
            t = np.linspace(1.0, 400.0, n)
            c = soltran.concentration(25.0, t, **CASE)
            soltran.fit(25.0, t, c, ["velocity", "dispersion", "pulse"], **START)
        small = lambda: fit(30000)
        large = lambda: fit(1000000)
        """, 30),
    "the times at 1e6 x-coordinates": ("""
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        CASE = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0)
        small = lambda: soltran.times(np.linspace(1, 100, 2000), [0.1, 0.5], **CASE)
        large = lambda: soltran.times(np.linspace(1, 100, 1000000), [0.1, 0.5], **CASE)
        """, 500),
}


@pytest.mark.parametrize("name", CALLS)
def test_ctrl_c_ends_a_long_call(name):
    setup, scale = CALLS[name]
    script = CHILD.format(setup=textwrap.dedent(setup), scale=scale)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        # Well inside the long call.
        try:
            child.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        # Bounded only so that a call that ignores the signal cannot hang the tests.
        out, err = child.communicate(timeout=600)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    report = json.loads(out)
    assert report["outcome"] == "KeyboardInterrupt"
    # A generous bound: a call that ran on to its end would take four times as long.
    assert report["elapsed"] < report["predicted"] / 4, report
    assert report["after"] > 0.0
