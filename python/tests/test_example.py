"""The example script runs headless and draws its figure."""
import os
import struct
import subprocess
import sys

import pytest

from conftest import SOURCE

pytest.importorskip("matplotlib")


def test_the_breakthrough_example(tmp_path):
    figure = tmp_path / "breakthrough.png"
    env = dict(os.environ, MPLBACKEND="Agg")
    env.pop("DISPLAY", None)
    done = subprocess.run([sys.executable, str(SOURCE / "examples" / "breakthrough.py"),
                           "-o", str(figure)], capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout == ("peak: 20.07 mg/L after 46.98 d\n"
                           "C above 10 mg/L from 30.19 d to 75.13 d\n")
    data = figure.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    assert (width, height) == (840, 504)
