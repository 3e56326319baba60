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
#               Python module soltran, its tests and its example (with kit); Dask
#               distributed: monte_carlo on a cluster's workers
#   fuzz        clang with its sanitizer and libFuzzer runtimes: the fuzz targets
#   references  python3 with mpmath (and scipy): regenerating the reference tables
#   arm64       the aarch64 cross compiler, qemu-user, and for arm64 (the
#               architecture added to dpkg's) Highway, GSL's libraries, toml++
#               and GoogleTest: the engine, the library and soltran-kit with
#               their tests on aarch64 (scripts/cross-test.sh, with test and kit)
#   wasm        emscripten and node: the engine's tests on wasm32 (likewise)
#   web         emscripten, node with npm and chromium: the page in build/web/
#               and its tests in headless Chromium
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
                      python3-pytest python3-matplotlib python3-dask python3-distributed" ;;
    fuzz) packages="$packages clang libclang-rt-dev" ;;
    references) packages="$packages python3 python3-mpmath python3-scipy" ;;
    # CLI11 and nlohmann-json are headers alone (arch all, from kit); toml++
    # and GoogleTest ship compiled libraries. libgsl-dev and PLplot's packages
    # cannot be installed for two architectures at once: GSL's headers come
    # from the host's libgsl-dev (kit) and its arm64 libraries are linked by
    # their sonames (cmake/toolchains/aarch64-linux-gnu.cmake); the cross
    # build has no plot subcommand.
    arm64) packages="$packages g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64
                     libgsl27:arm64 libgslcblas0:arm64 libtomlplusplus-dev:arm64
                     libgtest-dev:arm64"
           foreign="arm64" ;;
    # node runs the tests (Debian's emscripten also depends on nodejs).
    wasm) packages="$packages emscripten"
          command -v node >/dev/null 2>&1 || packages="$packages nodejs" ;;
    # A node from outside Debian (nodesource) carries its own npm and
    # conflicts with Debian's npm package: then neither is asked for.
    web) packages="$packages emscripten chromium"
         command -v node >/dev/null 2>&1 || packages="$packages nodejs"
         if ! command -v npm >/dev/null 2>&1 && [ ! -e /usr/lib/node_modules/npm/bin/npm-cli.js ]; then
           packages="$packages npm"
         fi ;;
    all) packages="$packages g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   libplplot-dev plplot-driver-cairo
                   libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgsl-dev libhwy-dev librandom123-dev
                   python3-dev pybind11-dev python3-pybind11 python3-numpy
                   python3-pytest python3-matplotlib python3-dask python3-distributed" ;;
    -h | --help) usage ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; usage ;;
  esac
done

# A name without an architecture is the machine's own (or arch all): once
# another architecture's copy is installed too, dpkg-query lists both.
native=$(dpkg --print-architecture)
missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  case "$p" in *:*) arch=${p#*:} ;; *) arch=$native ;; esac
  status=$(dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$p" 2>/dev/null |
           awk -v a="$arch" '$1 == a || $1 == "all" { print $2; exit }' || true)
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
