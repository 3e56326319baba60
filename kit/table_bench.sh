#!/bin/sh
# The whole `soltran-kit table` job against its floor, build/table_floor
# (kit/table_floor.cc: the same routines, the engine's rows, std::to_chars,
# ordered 64 KiB writes on the same threads), at 1e6 and 1e7 points, on the
# processors CPUS (default 0-2) and as many threads: hyperfine medians to
# /dev/null and /usr/bin/time -v peak memory. The CSV of both is checked
# byte for byte first. Needs hyperfine.
#
#   kit/table_bench.sh [BUILD_DIR] [CPUS] [RUNS]
set -eu
build=${1:-build}
cpus=${2:-0-2}
runs=${3:-10}
kit=$build/soltran-kit
floor=$build/table_floor
threads=$(taskset -c "$cpus" nproc)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for size in 1e6 1e7; do
  if [ "$size" = 1e6 ]; then nx=1000; else nx=10000; fi
  case_args="--boundary third --velocity 0.5 --dispersion 2.5 --decay 1e-3 --x 0:500:$nx --t 1:1000:1000"
  floor_args="third 0.5 2.5 1e-3 0 500 $nx 1 1000 1000 $threads"
  taskset -c "$cpus" "$kit" table $case_args > "$tmp/kit.csv"
  taskset -c "$cpus" "$floor" $floor_args > "$tmp/floor.csv"
  cmp "$tmp/kit.csv" "$tmp/floor.csv"
  echo "== $size points ($nx x 1000), $(wc -c < "$tmp/kit.csv") bytes of CSV, cpus $cpus ($threads threads)"
  rm -f "$tmp/kit.csv" "$tmp/floor.csv"
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$tmp/h.json" \
    -n floor "taskset -c $cpus $floor $floor_args" \
    -n csv "taskset -c $cpus $kit table $case_args" \
    -n json "taskset -c $cpus $kit table $case_args --format json" \
    -n text "taskset -c $cpus $kit table $case_args --format text" \
    -n wide "taskset -c $cpus $kit table $case_args --wide" \
    --output null > /dev/null
  python3 - "$tmp/h.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = results[0]["median"]
for r in results:
    print(f"  {r['command']:6s} median {r['median']:.3f} s  (min {r['min']:.3f}, max {r['max']:.3f})"
          f"  ratio to the floor {r['median'] / floor:.2f}")
PY
  for format in csv json text wide; do
    case $format in csv) f="";; wide) f="--wide";; *) f="--format $format";; esac
    peak=$( { /usr/bin/time -v taskset -c "$cpus" "$kit" table $case_args $f > /dev/null; } 2>&1 |
           sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "  $format peak RSS $peak KiB"
  done
  peak=$( { /usr/bin/time -v taskset -c "$cpus" "$floor" $floor_args > /dev/null; } 2>&1 |
         sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "  floor peak RSS $peak KiB"
done
