#!/bin/sh
# zepris-eval on a generated dataset against the same work done by a loop of
# "plastimatch dice --all" per case and label, as whole runs timed by
# /usr/bin/time -v (wall time and peak resident memory), alternating the
# runs so that all see the same machine load.
#
#   bench/eval_vs_plastimatch.sh [BUILD_DIR] [RUNS] [CASES] [DIMS]
#
# BUILD_DIR defaults to build (it must hold tools/zepris-eval and
# tools/make_eval_dataset); RUNS defaults to 3, CASES to 20, DIMS to
# "256 256 200".  The dataset has 5 labels (make_eval_dataset's edge cases
# included).  plastimatch takes every non-zero voxel as foreground, so each
# label is first written as a binary mask of its own, uncompressed (with
# Debian's python3-nibabel; not timed).  The grid-mismatch case is left out of the
# plastimatch loop (it would stop there); zepris-eval reports it as an error
# row.
#
# Runs:
#   plastimatch  the loop over cases and labels, once
#   eval-j1      zepris-eval -j 1 over the manifest, RUNS times
#   eval-j2      zepris-eval -j 2 over the manifest, RUNS times (after each -j 1)
set -eu

BUILD=${1:-build}
RUNS=${2:-3}  # zepris-eval runs; the plastimatch loop (95 processes) runs once
CASES=${3:-20}
DIMS=${4:-256 256 200}
EVAL=$BUILD/tools/zepris-eval
MAKE=$BUILD/tools/make_eval_dataset
command -v plastimatch >/dev/null || { echo "plastimatch is not installed" >&2; exit 1; }
[ -x "$EVAL" ] && [ -x "$MAKE" ] || { echo "build the zepris-eval and make_eval_dataset targets first" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/timed_runs.sh"
# shellcheck disable=SC2086
"$MAKE" "$WORK/data" "$CASES" $DIMS 5
mkdir "$WORK/masks"
/usr/bin/python3 - "$WORK" <<'SPLIT'
import os, sys
import nibabel, numpy
work = sys.argv[1]
for name in sorted(os.listdir(work + "/data/reference")):
    case = name[:-len(".nii.gz")]
    if case == "case003":
        continue
    for side, folder in (("ref", "reference"), ("pred", "prediction")):
        image = nibabel.load(f"{work}/data/{folder}/{name}")
        labels = numpy.asarray(image.dataobj)
        for label in range(1, 6):
            mask = nibabel.Nifti1Image((labels == label).astype(numpy.uint8), image.affine)
            nibabel.save(mask, f"{work}/masks/{case}_{side}_{label}.nii")
SPLIT
cat >"$WORK/loop.sh" <<LOOP
for ref in "$WORK"/masks/*_ref_*.nii; do
    plastimatch dice --all "\$ref" "\$(echo "\$ref" | sed 's/_ref_/_pred_/')" >/dev/null || exit 1
done
LOOP

# run NAME COMMAND...: one timed run (timed_runs.sh), its record printed;
# zepris-eval exits with 1 when a case is an error row.
run() {
    PASSING_STATUS=1 timed_run "$@"
    tail -1 "$WORK/results"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
run plastimatch sh "$WORK/loop.sh"
i=0
while [ "$i" -lt "$RUNS" ]; do
    i=$((i + 1))
    rm -rf "$WORK/out1" "$WORK/out2"
    run eval-j1 "$EVAL" -q -j 1 -o "$WORK/out1" --manifest "$WORK/data/manifest.csv"
    run eval-j2 "$EVAL" -q -j 2 -o "$WORK/out2" --manifest "$WORK/data/manifest.csv"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
median_table run plastimatch eval-j1 eval-j2
echo
printf 'plastimatch / eval -j 2: %.1fx   (goal: at least 10x)\n' \
    "$(awk -v a="$(median plastimatch 2)" -v b="$(median eval-j2 2)" 'BEGIN { print a / b }')"
printf 'eval -j 1 / eval -j 2:   %.2fx  (goal: at least 1.7x)\n' \
    "$(awk -v a="$(median eval-j1 2)" -v b="$(median eval-j2 2)" 'BEGIN { print a / b }')"
