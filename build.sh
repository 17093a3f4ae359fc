#!/bin/sh
# Installs what is missing, builds, then starts the program on the demo
# study ("run"), stops there ("build": the tools and the Python module in
# build/python), or runs every test ("test", display tests under a virtual X
# server, warnings as errors, then the core tests again in a build with the
# plain loops).
set -eu
cd "$(dirname "$0")"

PACKAGES="cmake g++ make pkg-config libfltk1.3-dev fluid libvtk9-dev libglu1-mesa-dev zlib1g-dev libnifti2-dev
  libdcmtk-dev libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick gzip ncompress zip unzip parallel
  slurm-wlm munge python3 chromium poppler-utils python3-dev pybind11-dev python3-numpy python3-pytest python3-pandas
  python3-scipy ninja-build"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -qq -o DPkg::Lock::Timeout=600 update
  apt-get -qq -y -o DPkg::Lock::Timeout=600 install --no-install-recommends $missing >/dev/null
fi

MODE=${1:-run}
case "$MODE" in
  # The tests also hold the build to zero warnings; "run" keeps whatever the
  # build folder was configured with, so that switching rebuilds nothing.
  run | build) OPTIONS="" ;;
  test) OPTIONS="-DZEPRIS_WERROR=ON" ;;
  *)
    echo "usage: $0 [run|build|test]" >&2
    exit 2 ;;
esac

# A new build folder is made for Ninja; one made before keeps its generator.
generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    echo "-GNinja"
  fi
}

BUILD=${ZEPRIS_BUILD_DIR:-build}
cmake -S . -B "$BUILD" $(generator "$BUILD") -DCMAKE_BUILD_TYPE=Release $OPTIONS >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

if [ "$MODE" = build ]; then
  exit 0
fi
if [ "$MODE" = run ]; then
  # The demo study that the build has just written, ready to look at.
  exec "$BUILD/app/zepris" "$BUILD/demo/study.zpr"
fi

# The core once more with the plain C++ loops instead of the vector ones
# (no GUI, no benchmarks): the bit-exact tests must hold in both builds.
# Compiled at -O1: without -ffast-math every operation rounds as written at
# any level, so the results are those of -O3, in half the compile time.
# It compiles while the first build's tests run (many of them mostly wait),
# in a session of its own so that an interrupt stops it too; its output
# goes to a log that is shown if it fails.
SCALAR=${BUILD}-scalar
cmake -S . -B "$SCALAR" $(generator "$SCALAR") -DCMAKE_BUILD_TYPE=Release -DZEPRIS_WERROR=ON -DZEPRIS_SCALAR=ON \
  -DZEPRIS_GUI=OFF -DZEPRIS_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  >/dev/null
echo "Building the plain-loop core in $SCALAR while the tests run (log: $SCALAR/build.log)"
setsid -w cmake --build "$SCALAR" -j"$(nproc)" >"$SCALAR/build.log" 2>&1 &
scalar_build=$!
trap 'kill -TERM -- -"$scalar_build" 2>/dev/null; exit 130' INT TERM

# Tests run side by side, a few more at a time than there are cores (some
# of them mostly wait: the Slurm one on its scheduler); the display tests
# hold the display one at a time (the CTest resource "display"), and the
# virtual server does not reset between them (a reset while the next one
# connects would refuse it).
JOBS=$(($(nproc) + 2))
tests=0
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$JOBS") || tests=$?
built=0
wait "$scalar_build" || built=$?
trap - INT TERM
if [ "$built" -ne 0 ]; then
  cat "$SCALAR/build.log" >&2
  echo "the plain-loop build failed" >&2
fi
if [ "$tests" -ne 0 ] || [ "$built" -ne 0 ]; then
  exit 1
fi
cd "$SCALAR"
exec ctest --output-on-failure -L core -j"$JOBS"
