#!/usr/bin/env python3
"""Whole-process benchmark of one run against a process doing only the same
file I/O (cat of the deck into a copy), alternating the two so both see the
same machine load. Prints medians of wall time and of peak resident memory
and their ratios.

    python3 driver/whole_run_bench.py build/soltran examples/full_capacity.dat [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def measure(argv, stdin_bytes, cwd, stdout_path=None):
    """Wall time of the whole process, and its peak resident memory as
    /usr/bin/time reads it (the rusage of a child forked from this script
    would count the script's own pages before the exec)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    memory_file = os.path.join(cwd, "memory")
    start = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", memory_file] + argv, cwd=cwd,
                         stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL)
    p.stdin.write(stdin_bytes)
    p.stdin.close()
    status = p.wait()
    wall = time.perf_counter() - start
    if stdout_path:
        out.close()
    if status != 0:
        sys.exit("%s failed with %d" % (argv[0], status))
    with open(memory_file) as f:
        return wall, int(f.read().split()[-1])  # seconds, KiB


def main():
    program = os.path.abspath(sys.argv[1])
    deck = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    work = tempfile.mkdtemp()
    shutil.copy(deck, os.path.join(work, "deck.dat"))
    run_wall, run_mem, cat_wall, cat_mem = [], [], [], []
    for _ in range(runs):
        w, m = measure([program], b"deck.dat\nreport.out\n", work)
        run_wall.append(w)
        run_mem.append(m)
        w, m = measure(["cat", "deck.dat"], b"", work, os.path.join(work, "copy"))
        cat_wall.append(w)
        cat_mem.append(m)
    rw, cw = statistics.median(run_wall), statistics.median(cat_wall)
    rm, cm = statistics.median(run_mem), statistics.median(cat_mem)
    print("runs: %d" % runs)
    print("wall time  run %.2f ms  cat %.2f ms  ratio %.2f" % (rw * 1e3, cw * 1e3, rw / cw))
    print("peak RSS   run %d KiB  cat %d KiB  ratio %.2f" % (rm, cm, rm / cm))
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
