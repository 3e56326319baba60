#!/usr/bin/env bash
# Builds the engine and its tests for other processors and runs them there,
# each against the committed table of the engine's x86-64 results
# (engine/bits_table.txt), which must come out bit for bit.
#
#   scripts/cross-test.sh [TARGET...]      TARGET: host aarch64 wasm32 (default: all)
#
#   host     this machine (x86-64), the engine room alone
#   aarch64  Debian's g++-aarch64-linux-gnu, run under qemu-user: the whole
#            tree but the figures and the Python module (the library, the
#            calculator and soltran-kit built), the engine's, the output
#            file's, the plume's (its bit table too) and the kit's tests run;
#            the calculator's rooms keep their tests for x86
#            (SOLTRAN_CALCULATOR_TESTS)
#   wasm32   Debian's emscripten, run under node, the engine room alone
#
# The packages: scripts/install-deps.sh build test kit arm64 wasm. Build
# trees: build-cross-TARGET; JOBS (default 2) builds and tests in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(host aarch64 wasm32)

for target in "${targets[@]}"; do
  toolchain=()
  options=(-DSOLTRAN_ENGINE_ONLY=ON)
  exclude=()
  case "$target" in
    host) ;;
    aarch64)
      toolchain=(--toolchain cmake/toolchains/aarch64-linux-gnu.cmake)
      # PLplot's arm64 packages would replace the host's; the module is
      # built for the host's python.
      options=(-DSOLTRAN_ENGINE_ONLY=OFF -DSOLTRAN_PLOT=OFF -DSOLTRAN_PYTHON=OFF
        -DSOLTRAN_BENCHMARKS=OFF)
      # AArch64 has no floating-point traps (feenableexcept fails on it, in
      # qemu as on most chips), which that test asks for.
      exclude=(-E '^EngineConcentration\.LeavesTheCallersFloatingPointEnvironmentAlone$')
      ;;
    wasm32) toolchain=(--toolchain cmake/toolchains/wasm32-emscripten.cmake) ;;
    *) echo "cross-test.sh: unknown target '$target' (host, aarch64, wasm32)" >&2; exit 2 ;;
  esac
  tree=build-cross-$target
  echo "== $target"
  mkdir -p "$tree"
  cmake -S . -B "$tree" "${toolchain[@]}" "${options[@]}" -DBUILD_TESTING=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$tree/configure.log" \
    || { cat "$tree/configure.log"; exit 1; }
  cmake --build "$tree" -j"$jobs"
  (cd "$tree" && ctest -j"$jobs" --output-on-failure --no-tests=error "${exclude[@]}")
done
