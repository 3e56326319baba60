#!/bin/sh
# How much of a `soltran-kit table` of 1e7 points (the grid of
# table_bench.sh: 10 000 x by 1000 t, V = 0.5, D = 2.5, decay 1e-3, first
# and third type) is evaluation. On each processor set (default: every
# processor of this process, and 0-1 as a 2-core machine), with as many
# threads: build/table_split_bench times the table's values alone
# (evaluate_table: the same blocks on the same threads) and the values with
# their CSV text into a counting sink, medians of REPS; hyperfine times the
# whole process writing to /dev/null. The share is the evaluation's median
# over the whole process's, in wall time and in CPU time. Needs hyperfine
# and python3.
#
#   kit/table_split_bench.sh [BUILD_DIR] [REPS] [CPUS...]
set -eu
build=${1:-build}
reps=${2:-5}
[ $# -ge 2 ] && shift 2 || shift $#
[ $# -gt 0 ] || set -- "$(taskset -pc $$ | sed 's/.*: //')" 0-1
kit=$build/soltran-kit
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for cpus in "$@"; do
  threads=$(taskset -c "$cpus" nproc)
  echo "== cpus $cpus ($threads threads), 1e7 points"
  taskset -c "$cpus" "$build/table_split_bench" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$tmp/split.json"
  for type in first third; do
    taskset -c "$cpus" "$kit" table --boundary $type --velocity 0.5 --dispersion 2.5 \
      --decay 1e-3 --x 0:500:10000 --t 1:1000:1000 > /dev/null
  done
  hyperfine -N --warmup 1 --runs "$reps" --export-json "$tmp/whole.json" --output null \
    -n first "taskset -c $cpus $kit table --boundary first --velocity 0.5 --dispersion 2.5 --decay 1e-3 --x 0:500:10000 --t 1:1000:1000" \
    -n third "taskset -c $cpus $kit table --boundary third --velocity 0.5 --dispersion 2.5 --decay 1e-3 --x 0:500:10000 --t 1:1000:1000" \
    > /dev/null 2> "$tmp/hyperfine.err" || { cat "$tmp/hyperfine.err" >&2; exit 1; }
  python3 - "$tmp/split.json" "$tmp/whole.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
# Medians where there were repetitions, the single run otherwise.
split = {b["name"]: b for b in runs if b.get("aggregate_name") == "median"} or \
        {b["name"]: b for b in runs if b.get("run_type") == "iteration"}
whole = {r["command"]: r for r in json.load(open(sys.argv[2]))["results"]}
def bench(kind, arg):
    for name, b in split.items():
        if name.startswith(f"BM_{kind}/type:{arg}/"):
            return b["real_time"] / 1e3, b["cpu_time"] / 1e3  # ms -> s
    raise SystemExit(f"no BM_{kind}/type:{arg} in the benchmark's output")
print(f"  {'type':5s} {'evaluation':>18s} {'with the CSV text':>18s} {'whole process':>18s}"
      f"  evaluation share (wall / CPU)")
for name, arg in (("first", 1), ("third", 3)):
    ev, ev_cpu = bench("Evaluation", arg)
    fm, fm_cpu = bench("Formatting", arg)
    w = whole[name]
    w_cpu = w["user"] + w["system"]  # means
    print(f"  {name:5s} {ev:7.3f} s ({ev_cpu:5.2f} CPU) {fm:7.3f} s ({fm_cpu:5.2f} CPU)"
          f" {w['median']:7.3f} s ({w_cpu:5.2f} CPU)  {100 * ev / w['median']:4.1f} % /"
          f" {100 * ev_cpu / w_cpu:4.1f} %")
PY
done
