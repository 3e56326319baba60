#!/bin/sh
# Installs the Debian/Ubuntu packages a part of the build needs.
#
#   scripts/install-deps.sh GROUP...
#
# Groups:
#   build       the compiler and build tools: soltran itself
#   test        GoogleTest and Google Benchmark: the test suite, the benchmarks
#   figures     PLplot with its cairo drivers: the plot subcommand of soltran-kit
#   kit         CLI11, toml++, nlohmann-json and GSL: the toolkit soltran-kit;
#               Highway: the engine's vector kernels; Random123: the uncertainty room
#   python      pybind11, numpy, pytest and matplotlib for Debian's python3: the
#               Python module soltran, its tests and its example (with kit)
#   fuzz        clang with its sanitizer and libFuzzer runtimes: the fuzz targets
#   references  python3 with mpmath: regenerating the reference tables
#   arm64       the aarch64 cross compiler, qemu-user and Highway for arm64 (the
#               architecture added to dpkg's): the engine's tests on aarch64
#               (scripts/cross-test.sh, with test for GoogleTest's source)
#   wasm        emscripten and node: the engine's tests on wasm32 (likewise)
#   all         build, test, figures, kit and python
#
# Packages already installed are left alone, so on a machine that has them
# all nothing runs as root. Otherwise the package lists are updated first and
# the missing packages installed without recommends and without questions,
# through sudo when not run as root.
set -eu

usage() {
  sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

packages=""
foreign=""  # an architecture whose packages a group needs
[ $# -gt 0 ] || usage
for group in "$@"; do
  case "$group" in
    build) packages="$packages g++ cmake make pkg-config" ;;
    test) packages="$packages libgtest-dev libgmock-dev libbenchmark-dev" ;;
    figures) packages="$packages libplplot-dev plplot-driver-cairo" ;;
    kit) packages="$packages libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgsl-dev
                     libhwy-dev librandom123-dev" ;;
    python) packages="$packages python3-dev pybind11-dev python3-pybind11 python3-numpy
                      python3-pytest python3-matplotlib" ;;
    fuzz) packages="$packages clang libclang-rt-dev" ;;
    references) packages="$packages python3 python3-mpmath" ;;
    arm64) packages="$packages g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64"
           foreign="arm64" ;;
    # node runs the tests (Debian's emscripten also depends on nodejs).
    wasm) packages="$packages emscripten"
          command -v node >/dev/null 2>&1 || packages="$packages nodejs" ;;
    all) packages="$packages g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   libplplot-dev plplot-driver-cairo
                   libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgsl-dev libhwy-dev librandom123-dev
                   python3-dev pybind11-dev python3-pybind11 python3-numpy
                   python3-pytest python3-matplotlib" ;;
    -h | --help) usage ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; usage ;;
  esac
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "install-deps.sh: everything for '$*' is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "install-deps.sh: missing packages:$missing" >&2
  echo "install-deps.sh: not root and no sudo; install them as root" >&2
  exit 1
fi

echo "install-deps.sh: installing$missing"
if [ -n "$foreign" ] && ! dpkg --print-foreign-architectures | grep -qx "$foreign"; then
  $as_root dpkg --add-architecture "$foreign"
fi
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086  # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
