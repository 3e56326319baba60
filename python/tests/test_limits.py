"""Limits of the machine as Python exceptions, never a crash: observations or results that
memory cannot hold, and worker threads that cannot be started. Each case runs in a child
interpreter with the limit set, and reports what it raised."""
import json
import os
import resource
import subprocess
import sys
import textwrap

import numpy as np

import soltran

CURVE = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0)
CHILD = """
import json
import numpy as np
import soltran
def plain(value):
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return np.asarray(value).tolist()
def outcome(call):
    try:
        return ["returned", plain(call())]
    except Exception as e:
        return [type(e).__name__, str(e)]
""" + f"CURVE = {CURVE!r}\n" + """
CALLS
print(json.dumps(OUTCOMES))
"""


def run_child(calls, limit, value):
    def limited():
        resource.setrlimit(limit, (value, resource.RLIM_INFINITY))

    # numpy's BLAS (OpenBLAS where installed) starts threads of its own at
    # import and fails the import where none can start: kept to one.
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    done = subprocess.run([sys.executable, "-c", CHILD.replace("CALLS", textwrap.dedent(calls))],
                          capture_output=True, text=True, env=env, preexec_fn=limited,
                          timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_what_memory_cannot_hold_is_a_memory_error():
    # 4 GiB of address space: room for the interpreter, not for 1e10 points.
    got = run_child("""
        rows, columns = np.ones((10**5, 1)), np.ones((1, 10**5))
        OUTCOMES = [
            outcome(lambda: soltran.fit(rows, columns * 10.0, 0.5, ["velocity"], **CURVE)),
            outcome(lambda: soltran.fit(rows, columns * 10.0, 0.5, ["velocity"],
                                        weights=np.ones(10**5), **CURVE)),
            outcome(lambda: soltran.concentration(rows, columns, **CURVE)),
            # 2^64 observations: a count no address space holds.
            outcome(lambda: soltran.fit(np.ones((2**16, 1, 1, 1)), np.ones((2**16, 1, 1)),
                                        np.ones((2**16, 1)), ["velocity"],
                                        weights=np.ones(2**16), **CURVE)),
            # And the interpreter carries on.
            outcome(lambda: soltran.concentration(25.0, 30.0, **CURVE)),
        ]
        """, resource.RLIMIT_AS, 4 << 30)
    assert got[0] == ["MemoryError", "x, t and c broadcast to shape (100000, 100000), "
                      "10000000000 observations: not enough memory for them"]
    assert got[1] == ["MemoryError", "x, t, c and weights broadcast to shape (100000, 100000), "
                      "10000000000 observations: not enough memory for them"]
    assert got[2][0] == "MemoryError"
    assert got[3] == ["MemoryError", "x, t, c and weights broadcast to shape "
                      "(65536, 65536, 65536, 65536): more elements than memory can address"]
    assert got[4] == ["returned", soltran.concentration(25.0, 30.0, **CURVE)]


def test_without_worker_threads_the_calling_thread_does_the_work():
    # A stack limit of 1 TiB is the size of every new thread's stack: none can start.
    got = run_child("""
        import threading
        def start_a_thread():
            threading.Thread(target=lambda: None).start()
        x, t = np.linspace(0.0, 50.0, 300)[:, None], np.linspace(0.0, 100.0, 400)
        OUTCOMES = [
            outcome(start_a_thread),
            outcome(lambda: soltran.concentration(x, t, **CURVE)),
            outcome(lambda: soltran.times(np.linspace(1.0, 50.0, 20), [0.1, 0.5], **CURVE)),
            outcome(lambda: soltran.peak(np.linspace(1.0, 50.0, 20), **CURVE)),
            outcome(lambda: soltran.fit(25.0, t, soltran.concentration(25.0, t, **CURVE),
                                        ["velocity", "dispersion"],
                                        **dict(CURVE, velocity=0.4)).estimates),
        ]
        """, resource.RLIMIT_STACK, 1 << 40)
    assert got[0] == ["RuntimeError", "can't start new thread"]
    # The same numbers as with every core.
    x, t = np.linspace(0.0, 50.0, 300)[:, None], np.linspace(0.0, 100.0, 400)
    expected = [
        soltran.concentration(x, t, **CURVE),
        soltran.times(np.linspace(1.0, 50.0, 20), [0.1, 0.5], **CURVE),
        soltran.peak(np.linspace(1.0, 50.0, 20), **CURVE),
        soltran.fit(25.0, t, soltran.concentration(25.0, t, **CURVE), ["velocity", "dispersion"],
                    **dict(CURVE, velocity=0.4)).estimates,
    ]
    for (how, value), want in zip(got[1:], expected):
        assert how == "returned", value
        if isinstance(want, dict):
            assert list(value) == list(want)
            for key in want:
                np.testing.assert_array_equal(value[key], want[key])
        else:
            np.testing.assert_array_equal(value, want)


def test_when_only_some_worker_threads_start_the_call_still_ends_well():
    # Address space for the result and a few stacks more than in use: the first
    # threads start, the later ones cannot (the threads started must then be waited
    # for, not abandoned).
    x, t = np.linspace(0.0, 50.0, 300)[:, None], np.linspace(0.0, 100.0, 400)
    script = f"""
import json, resource
import numpy as np
import soltran
CURVE = {CURVE!r}
x, t = np.linspace(0.0, 50.0, 300)[:, None], np.linspace(0.0, 100.0, 400)
size = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status")
            if line.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (size + x.size * t.size * 8 + (20 << 20),
                                        resource.RLIM_INFINITY))
try:
    outcome = ["returned", soltran.concentration(x, t, **CURVE).tolist()]
except MemoryError as e:
    outcome = ["MemoryError", str(e)]
print(json.dumps(outcome))
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ, timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    how, value = json.loads(done.stdout)
    if how == "returned":
        np.testing.assert_array_equal(value, soltran.concentration(x, t, **CURVE))
    else:
        assert how == "MemoryError"
