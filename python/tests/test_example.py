"""The example script runs headless, fits the record and draws its figure."""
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
    assert done.stdout == ("velocity: 0.5179 +- 0.0095 m/d (95%)\n"
                           "dispersivity: 2.3969 +- 0.1926 m (95%)\n"
                           "R^2 0.9689, RMSE 1.27 mg/L, 50 observations\n"
                           "fitted peak: 21.11 mg/L after 45.83 d\n"
                           "C above 10 mg/L from 29.27 d to 73.71 d\n")
    data = figure.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    assert (width, height) == (840, 600)
