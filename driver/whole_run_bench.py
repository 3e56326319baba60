#!/usr/bin/env python3
"""Whole-process benchmark of one run against the floor: soltran_floor
(driver/floor.c), a C program holding the same dialogue, reading the same
deck and writing a report of the same size. The two alternate in pairs
(ABBA order, so neither always runs on a cache the other warmed), both see
the same machine load; the medians of wall time and of CPU time (user +
system, from the child's own accounting) and the median of the per-pair
ratios are printed, then the peak resident memory of each.

    python3 driver/whole_run_bench.py build/soltran examples/full_capacity.dat \
        [--floor build/soltran_floor] [--pairs 101] [--cpu N]

Each process is started by posix_spawn, so the cost of starting it is the
same small one for both and is not the script's fork. --cpu pins the script
and its children to one processor.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def spawn_timed(argv, cwd, stdin_path, stdout_path):
    """Wall time (seconds) and CPU time of one whole process, and its status."""
    stdin_fd = os.open(stdin_path, os.O_RDONLY)
    stdout_fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, stdin_fd, 0), (os.POSIX_SPAWN_DUP2, stdout_fd, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = (time.perf_counter_ns() - start) * 1e-9
    finally:
        os.chdir(here)
        for fd in (stdin_fd, stdout_fd, devnull):
            os.close(fd)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed with status %d" % (argv[0], code))
    return wall, usage.ru_utime + usage.ru_stime


def peak_rss(argv, cwd, stdin_path):
    """Peak resident memory in KiB, as /usr/bin/time reads it: the rusage of
    a child forked from this script would count the script's own pages."""
    memory_file = os.path.join(cwd, "memory")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory_file] + argv, cwd=cwd,
                       stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    with open(memory_file) as f:
        return int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("deck")
    parser.add_argument("--floor", help="the floor program (default: soltran_floor beside "
                        "the program)")
    parser.add_argument("--pairs", type=int, default=101)
    parser.add_argument("--cpu", type=int, help="pin to this processor")
    args = parser.parse_args()
    if args.pairs < 1:
        sys.exit("--pairs must be at least 1")
    program = os.path.abspath(args.program)
    floor = os.path.abspath(args.floor or os.path.join(os.path.dirname(program),
                                                       "soltran_floor"))
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})

    work = tempfile.mkdtemp()
    try:
        shutil.copy(args.deck, os.path.join(work, "deck.dat"))
        for name, reply in (("run.in", b"deck.dat\nreport.out\n"),
                            ("floor.in", b"deck.dat\nfloor.out\n")):
            with open(os.path.join(work, name), "wb") as f:
                f.write(reply)
        run_argv, run_in = [program], os.path.join(work, "run.in")
        console = os.path.join(work, "console")
        spawn_timed(run_argv, work, run_in, console)
        size = os.path.getsize(os.path.join(work, "report.out"))
        floor_argv, floor_in = [floor, str(size)], os.path.join(work, "floor.in")
        spawn_timed(floor_argv, work, floor_in, console)
        if os.path.getsize(os.path.join(work, "floor.out")) != size:
            sys.exit("the floor's report differs in size from the run's")

        # A few of each unmeasured first, so that both start from warm caches.
        for _ in range(5):
            spawn_timed(run_argv, work, run_in, console)
            spawn_timed(floor_argv, work, floor_in, console)
        run_wall, run_cpu, floor_wall, floor_cpu, ratios = [], [], [], [], []
        for i in range(args.pairs):
            order = ((run_argv, run_in), (floor_argv, floor_in))
            if i % 2:
                order = order[::-1]
            measured = {}
            for argv, stdin_path in order:
                measured[argv[0]] = spawn_timed(argv, work, stdin_path, console)
            rw, rc = measured[program]
            fw, fc = measured[floor]
            run_wall.append(rw)
            run_cpu.append(rc)
            floor_wall.append(fw)
            floor_cpu.append(fc)
            ratios.append(rw / fw)
        run_mem = statistics.median(peak_rss(run_argv, work, run_in) for _ in range(5))
        floor_mem = statistics.median(peak_rss(floor_argv, work, floor_in) for _ in range(5))
    finally:
        shutil.rmtree(work)

    rw, fw = statistics.median(run_wall), statistics.median(floor_wall)
    rc, fc = statistics.median(run_cpu), statistics.median(floor_cpu)
    print("pairs: %d, report %d bytes" % (args.pairs, size))
    print("wall time  run %.3f ms  floor %.3f ms  ratio %.2f  (median of pair ratios %.2f)"
          % (rw * 1e3, fw * 1e3, rw / fw, statistics.median(ratios)))
    print("CPU time   run %.3f ms  floor %.3f ms  ratio %.2f" % (rc * 1e3, fc * 1e3, rc / fc))
    print("peak RSS   run %d KiB  floor %d KiB  ratio %.2f"
          % (run_mem, floor_mem, run_mem / floor_mem))


if __name__ == "__main__":
    main()
