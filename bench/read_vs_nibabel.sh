#!/bin/sh
# Reading NIfTI files: read_image against nibabel ("numpy.asarray(img.dataobj)"
# through Debian's python3), as whole runs timed by /usr/bin/time -v (wall time
# and peak resident memory), alternating the programs run by run so that both
# see the same machine load.
#
#   bench/read_vs_nibabel.sh BUILD_DIR RUNS FILE...
#
# For each FILE, RUNS runs of: nibabel, read_image (the file's own voxels),
# read_image --grey or --labels (and the program's grid: --labels for uint8
# files, --grey otherwise).  Medians and ratios are printed at the end, with
# the load average before and after.
set -eu

BUILD=${1:?build folder}
RUNS=${2:?number of runs}
shift 2
TOOL=$BUILD/bench/read_image
PY=/usr/bin/python3
[ -x "$TOOL" ] || { echo "$TOOL is missing: build the read_image target" >&2; exit 1; }
$PY -c 'import nibabel' 2>/dev/null || { echo "nibabel is missing (Debian package python3-nibabel)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/timed_runs.sh"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in "$@"; do
    base=$(basename "$file")
    grid=--grey
    $PY -c 'import sys, nibabel; sys.exit(0 if nibabel.load(sys.argv[1]).get_data_dtype() == "uint8" else 1)' "$file" && grid=--labels
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        i=$((i + 1))
        timed_run "$base:nibabel" $PY -c 'import sys, numpy, nibabel; a = numpy.asarray(nibabel.load(sys.argv[1]).dataobj); print(a.shape, a.dtype)' "$file"
        timed_run "$base:read" "$TOOL" "$file"
        timed_run "$base:read$grid" "$TOOL" "$file" $grid
    done
    bytes=$($PY -c 'import sys, nibabel; h = nibabel.load(sys.argv[1]); import numpy; print(int(numpy.prod(h.shape)) * h.get_data_dtype().itemsize)' "$file")
    echo
    printf '%s: %s decompressed bytes (%.1f MB); medians of %s runs\n' "$base" "$bytes" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$RUNS"
    printf '  %-22s %8s %10s\n' case wall_s peak_MB
    for case in nibabel read "read$grid"; do
        printf '  %-22s %8.2f %10.1f\n' "$case" "$(median "$base:$case" 2)" "$(awk -v kb="$(median "$base:$case" 3)" 'BEGIN { print kb / 1024 }')"
    done
    printf '  speed-up (nibabel wall / read wall): %.2fx; read peak / decompressed size: %.3f\n' \
        "$(awk -v a="$(median "$base:nibabel" 2)" -v b="$(median "$base:read" 2)" 'BEGIN { print a / b }')" \
        "$(awk -v kb="$(median "$base:read" 3)" -v b="$bytes" 'BEGIN { print kb * 1024 / b }')"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
