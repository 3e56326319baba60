#!/usr/bin/env python3
"""Whole-process benchmark of one run against the floor: soltran_floor
(driver/floor.c), a C program holding the same dialogue, reading the same
deck and writing a report of the same size. The two alternate, one of
each a round, in turning order (so neither always runs on a cache the other
warmed), and both see the same machine load; the medians of wall time and of
CPU time (user + system, from the child's own accounting), the median of the
rounds' ratios and the peak resident memory of each are printed.

    python3 driver/whole_run_bench.py build/soltran examples/full_capacity.dat \
        [--floor build/soltran_floor] [--rounds 101] [--cpu N] [--also OTHER]...

Each process is started by posix_spawn, so the cost of starting it is the
same small one for both and is not the script's fork. --cpu pins the script
and its children to one processor. --also times another build of the
calculator (an earlier one, say) in the same rounds, each against the floor
of its own round, so a change is measured before and after in one run.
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
    parser.add_argument("--rounds", "--pairs", type=int, default=101)
    parser.add_argument("--cpu", type=int, help="pin to this processor")
    parser.add_argument("--also", action="append", default=[],
                        help="another build of the calculator, timed in the same rounds")
    args = parser.parse_args()
    if args.rounds < 1:
        sys.exit("--rounds must be at least 1")
    programs = [os.path.abspath(p) for p in [args.program] + args.also]
    floor = os.path.abspath(args.floor or os.path.join(os.path.dirname(programs[0]),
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
        run_in, floor_in = os.path.join(work, "run.in"), os.path.join(work, "floor.in")
        console = os.path.join(work, "console")
        report = os.path.join(work, "report.out")
        spawn_timed([programs[0]], work, run_in, console)
        size = os.path.getsize(report)
        with open(report, "rb") as f:
            expected = f.read()
        for program in programs[1:]:
            spawn_timed([program], work, run_in, console)
            with open(report, "rb") as f:
                if f.read() != expected:
                    sys.exit("%s writes another report than %s" % (program, programs[0]))
        floor_argv = [floor, str(size)]
        spawn_timed(floor_argv, work, floor_in, console)
        if os.path.getsize(os.path.join(work, "floor.out")) != size:
            sys.exit("the floor's report differs in size from the run's")

        # One round runs every program once; the order turns from round to
        # round, so none always follows the same one.
        entries = [([p], run_in) for p in programs] + [(floor_argv, floor_in)]
        for _ in range(5):  # unmeasured: every program starts from warm caches
            for argv, stdin_path in entries:
                spawn_timed(argv, work, stdin_path, console)
        wall = {e[0][0]: [] for e in entries}
        cpu = {e[0][0]: [] for e in entries}
        ratios = {p: [] for p in programs}
        for i in range(args.rounds):
            shift = i % len(entries)
            order = entries[shift:] + entries[:shift]
            if (i // len(entries)) % 2:
                order = order[::-1]
            for argv, stdin_path in order:
                w, c = spawn_timed(argv, work, stdin_path, console)
                wall[argv[0]].append(w)
                cpu[argv[0]].append(c)
            for p in programs:
                ratios[p].append(wall[p][-1] / wall[floor][-1])
        memory = {e[0][0]: statistics.median(peak_rss(e[0], work, e[1]) for _ in range(5))
                  for e in entries}
    finally:
        shutil.rmtree(work)

    fw, fc, fm = (statistics.median(wall[floor]), statistics.median(cpu[floor]),
                  memory[floor])
    print("rounds: %d, report %d bytes" % (args.rounds, size))
    print("floor      wall %.3f ms  CPU %.3f ms  peak RSS %d KiB"
          % (fw * 1e3, fc * 1e3, fm))
    for p in programs:
        w, c, m = statistics.median(wall[p]), statistics.median(cpu[p]), memory[p]
        print(p)
        print("  wall time  %.3f ms  ratio %.2f  (median of the rounds' ratios %.2f)"
              % (w * 1e3, w / fw, statistics.median(ratios[p])))
        print("  CPU time   %.3f ms  ratio %.2f" % (c * 1e3, c / fc))
        print("  peak RSS   %d KiB  ratio %.2f" % (m, m / fm))


if __name__ == "__main__":
    main()
