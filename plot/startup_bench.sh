#!/usr/bin/env bash
# Start-up of soltran-kit table with one point, against a minimal C++
# program (one line through std::cout) built here with the same compiler,
# and against another build's soltran-kit when given (the build before a
# change). hyperfine -N (no shell), medians. Also the shared libraries each
# run maps, from the dynamic loader's own account.
# Usage: plot/startup_bench.sh [BUILD_DIR] [OTHER_BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
other="${2:-}"
runs="${3:-2000}"
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -x "$build/soltran-kit" ] || { echo "missing $build/soltran-kit (build first)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '#include <iostream>\nint main() { std::cout << "x\\n"; }\n' > "$work/minimal.cc"
"${CXX:-g++}" -O2 "$work/minimal.cc" -o "$work/minimal"

table=(table --boundary first --velocity 1 --dispersion 1 --x 10 --t 30)
commands=(-n minimal "$work/minimal" -n table "$build/soltran-kit ${table[*]}")
if [ -n "$other" ]; then
  commands+=(-n "table (other build)" "$(cd "$other" && pwd)/soltran-kit ${table[*]}")
fi
hyperfine -N --warmup 50 --runs "$runs" --export-json "$work/times.json" --style basic \
  "${commands[@]}" >/dev/null

count_libraries() {
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true
}
python3 - "$work/times.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:22} median {statistics.median(r['times']) * 1e3:.3f} ms"
          f"  (user {r['user'] * 1e3:.3f} + system {r['system'] * 1e3:.3f} ms, means)")
PY
line="shared libraries initialised: minimal $(count_libraries "$work/minimal"),"
line+=" table $(count_libraries "$build/soltran-kit" "${table[@]}")"
if [ -n "$other" ]; then
  line+=", other build's table $(count_libraries "$other/soltran-kit" "${table[@]}")"
fi
echo "$line"
