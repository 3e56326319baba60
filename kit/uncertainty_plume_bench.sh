#!/bin/sh
# soltran-kit uncertainty on the plume map of uncertainty_plume_bench.toml (1e4
# Latin-hypercube realizations of 1000 points) on 1, 2, 4 and 8 cores, pinned
# with taskset; the tables go to build/ for uncertainty_plume_bench.py.
#   sh kit/uncertainty_plume_bench.sh [build]
build=${1:-build}
for cores in 1 2 4 8; do
  /usr/bin/time -f "cores=$cores elapsed=%e s user=%U s maxrss=%M kB" \
    taskset -c 0-$((cores - 1)) "$build/soltran-kit" uncertainty \
    kit/uncertainty_plume_bench.toml --samples 10000 --lhs --threshold 0.1 \
    -o "$build/uncertainty_plume_bench_$cores.csv"
done
