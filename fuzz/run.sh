#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one from its seed corpus.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60, what CI uses; 600 is the long
# local run). TARGET names a target (default: every fuzz/*_fuzz.cc). The
# build goes to $SOLTRAN_FUZZ_BUILD (default build-fuzz in the tree); the
# inputs each run finds worth keeping accumulate in <build>/corpus/<target>,
# findings go to <build>/artifacts/<target>/, the log to
# <build>/logs/<target>.log. A target that cannot be built (no clang with
# libFuzzer) is skipped with a message; a finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${SOLTRAN_FUZZ_BUILD:-build-fuzz}

if ! command -v clang++ >/dev/null 2>&1 && command -v apt-get >/dev/null; then
  scripts/install-deps.sh fuzz || true
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: no clang++ on this machine; fuzz targets skipped"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLTRAN_FUZZ=ON >/dev/null
if ! cmake --build "$build" --target help 2>/dev/null | grep fuzz_targets >/dev/null; then
  echo "fuzz: clang++ does not support -fsanitize=fuzzer; fuzz targets skipped"
  exit 0
fi
cmake --build "$build" -j2 --target fuzz_targets

if [ $# -eq 0 ]; then
  set -- $(cd fuzz && ls *_fuzz.cc | sed 's/\.cc$//')
fi

# The longest input worth trying, per target: a deck, a read program with
# its records, the bytes of one value.
max_len() {
  case "$1" in
    whole_run_fuzz) echo 8192 ;;
    field_read_fuzz) echo 4096 ;;
    render_diff_fuzz) echo 32 ;;
    *) echo 4096 ;;
  esac
}

# Pieces of deck text for the targets that read decks.
dictionary() {
  case "$1" in
    whole_run_fuzz | field_read_fuzz | kit_parsers_fuzz) echo "-dict=fuzz/deck.dict" ;;
  esac
}

failed=0
for target in "$@"; do
  # The kit's target exists only where the kit's libraries were found.
  if [ ! -x "$build/$target" ]; then
    echo "fuzz: $target was not built here (see the configure output); skipped"
    continue
  fi
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  echo "fuzz: $target for ${seconds}s"
  status=0
  "$build/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=60 -print_final_stats=1 -artifact_prefix="$(cd "$artifacts" && pwd)/" \
    $(dictionary "$target") "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  # The closing statistics: executions, speed, edges (cov) and features (ft).
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target FAILED (status $status); the finding:"
    grep -E -A40 '^\*\*\*|ERROR|==[0-9]+==' "$log" | head -80 || true
    ls -1 "$artifacts"
    failed=1
  fi
done
exit "$failed"
