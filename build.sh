#!/bin/sh
# Installs what is missing, builds, then starts the program ("run") or runs
# every test ("test", display tests under a virtual X server).
set -eu
cd "$(dirname "$0")"

PACKAGES="cmake g++ make pkg-config libfltk1.3-dev fluid libvtk9-dev libglu1-mesa-dev zlib1g-dev libnifti2-dev
  libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick gzip ncompress zip unzip parallel slurm-wlm munge python3"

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

BUILD=${ZEPRIS_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

case "${1:-run}" in
  run)
    exec "$BUILD/app/zepris" ;;
  test)
    cd "$BUILD"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2 ;;
esac
