#!/usr/bin/env bash
# Whole-process times of soltran-kit plot against the calculator on the
# project's full-capacity deck, examples/full_capacity.dat (100
# x-coordinates, 20 times, third type with decay):
# medians of repeated runs, and each figure format (and the same values as
# a wide table) as a ratio to the calculator's run. Usage: plot/plot_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-30}"
for p in soltran soltran-kit; do
  [ -x "$build/$p" ] || { echo "missing $build/$p (build first)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/full_capacity.dat" "$work/deck.dat"
printf 'deck.dat\nreport.out\n' > "$work/answers"
cd "$work"

# hyperfine discards standard output (the calculator's prompts and stop
# message) and subtracts the time of the shell that runs each command.
hyperfine --warmup 3 --runs "$runs" --export-json times.json --style basic \
  -n soltran "$build/soltran < answers" \
  -n svg "$build/soltran-kit plot deck.dat -o out.svg" \
  -n png "$build/soltran-kit plot deck.dat -o out.png" \
  -n pdf "$build/soltran-kit plot deck.dat -o out.pdf" \
  -n csv "$build/soltran-kit table deck.dat --wide -o out.csv" >/dev/null

python3 - times.json <<'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = statistics.median(results["soltran"]["times"])
print(f"{'command':10} {'median ms':>10} {'ratio to soltran':>17}")
for name, r in results.items():
    m = statistics.median(r["times"])
    print(f"{name:10} {m * 1e3:10.2f} {m / base:17.1f}")
PY
