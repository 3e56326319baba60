"""Shared helpers: the toolkit's program, run as a user runs it, as the reference."""
import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

SOURCE = pathlib.Path(os.environ.get("SOLTRAN_SOURCE", pathlib.Path(__file__).parents[2]))


def kit_program():
    program = os.environ.get("SOLTRAN_KIT", str(SOURCE / "build" / "soltran-kit"))
    if not os.access(program, os.X_OK):
        pytest.fail(f"soltran-kit not found at {program}: set SOLTRAN_KIT")
    return program


def kit_options(case):
    """A case's keyword arguments as soltran-kit options (None: left out)."""
    options = []
    for name, value in case.items():
        if value is None:
            continue
        options += ["--" + name.replace("_", "-"), repr(value) if isinstance(value, float)
                    else str(value)]
    return options


def run_kit(*args):
    return subprocess.run([kit_program(), *args], capture_output=True, text=True, check=False)


def kit_table(case, x, t, deck=None):
    """soltran-kit table over the lists x and t: (x, t, c_rel, c) columns, times outer."""
    args = ["table"] + ([str(deck)] if deck else []) + kit_options(case)
    if x is not None:
        args += ["--x", ",".join(repr(float(v)) for v in x)]
    if t is not None:
        args += ["--t", ",".join(repr(float(v)) for v in t)]
    done = run_kit(*args)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.split("\n")
    assert lines[0] == "x,t,c_rel,c" and lines[-1] == ""
    # The shortest form reads back to the very double.
    rows = np.array([[float(v) for v in line.split(",")] for line in lines[1:-1]])
    return rows.reshape(-1, 4).T


def kit_error(*args):
    """The status and the error line of a failing soltran-kit run, its options named as
    the Python arguments."""
    done = run_kit(*args)
    # A table on standard output ends just before the point that failed.
    assert done.stdout == "" or (args[0] == "table" and done.stdout.startswith("x,t,c_rel,c\n"))
    prefix = "soltran-kit: error: "
    assert done.stderr.startswith(prefix) and done.stderr.endswith("\n"), done.stderr
    message = done.stderr[len(prefix):-1]
    return done.returncode, re.sub(r"--([a-z][a-z0-9-]*)",
                                   lambda m: m.group(1).replace("-", "_"), message)
