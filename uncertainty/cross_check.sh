#!/bin/sh
# The uncertainty room's results the same bits on x86-64 (gcc, clang, two
# optimization levels) and on aarch64 (cross gcc, run under qemu-user):
# builds bits_digest_tool.cc from the sources for each and compares the
# digests. Needs the arm64 group (scripts/install-deps.sh arm64), clang and
# Random123. Random123 refuses wasm32 (its feature header lists the
# processors it was tested on), so the room has no wasm build.
#
#   uncertainty/cross_check.sh [SCRATCH_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-$(mktemp -d)}
mkdir -p "$scratch"
sources="$root/uncertainty/bits_digest_tool.cc $(ls "$root"/uncertainty/*.cc |
  grep -v -e _test.cc -e _bench.cc -e _tool.cc) $root/engine/exp.cc $root/engine/scaled_erfc.cc"
flags="-std=c++20 -ffp-contract=off -fno-fast-math -I$root"

# shellcheck disable=SC2086  # word lists
g++ $flags -O2 $sources -o "$scratch/gcc" -pthread
"$scratch/gcc" > "$scratch/gcc.txt"
status=0
check() {  # name, command...
  name=$1
  shift
  if "$@" | cmp -s - "$scratch/gcc.txt"; then
    echo "cross_check: $name: the same bits"
  else
    echo "cross_check: $name: DIFFERENT from x86-64 gcc" >&2
    status=1
  fi
}
if command -v clang++ >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  clang++ $flags -O0 $sources -o "$scratch/clang" -pthread
  check "x86-64 clang -O0" "$scratch/clang"
fi
if command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 && command -v qemu-aarch64 >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  aarch64-linux-gnu-g++ $flags -O2 -static $sources -o "$scratch/aarch64" -pthread
  check "aarch64 gcc (qemu)" qemu-aarch64 "$scratch/aarch64"
fi
exit $status
