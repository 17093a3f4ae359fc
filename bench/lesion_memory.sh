#!/bin/sh
# The memory of the lesion-wise evaluation in whole zepris-eval runs: peak
# resident size (/usr/bin/time -v) of a run with --lesions RULE against the
# same run without it, on one case of 8-bit masks.
#
#   bench/lesion_memory.sh [BUILD_DIR] [WORK_DIR] [DIMX DIMY DIMZ]
#
# BUILD_DIR defaults to build (it must hold tools/zepris-eval and
# bench/make_eval_masks); WORK_DIR (default /tmp/zepris_lesion_memory) gets
# the cases and the runs' outputs: the checkerboard's lesions.csv and journal
# take about 8 GB each at 512 x 512 x 400, the default size.
#
# Cases (make_eval_masks):
#   checkerboard  the 3D checkerboard against its complement: at
#                 connectivity 6 every mask voxel is a lesion or a false
#                 positive of its own (one lesions.csv row per voxel)
#   one           one component filling the grid on each side
#   balls         200 lesions of 5 to 5,000 voxels (the lesion benchmark's case)
# Rules: overlap:1 (boundary voxels) and brats-gli (surfels, as the preset
# measures), connectivity 6, one case at a time (-j 1),
# with the whole-mask measures of MEASURES (default all; MEASURES=counts
# leaves out the distance work, whose peak otherwise hides the lesions').
# Printed per run: peak kB with and without --lesions, and bytes a voxel as
# (with - without) / voxels and as (with - the two input volumes) / voxels.
set -eu

BUILD=${1:-build}
WORK=${2:-/tmp/zepris_lesion_memory}
NX=${3:-512}
NY=${4:-512}
NZ=${5:-400}
EVAL=$BUILD/tools/zepris-eval
MAKE=$BUILD/bench/make_eval_masks
VOXELS=$((NX * NY * NZ))
MEASURES=${MEASURES:-all}

peak() {  # peak kB of a command, its output thrown away
    /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt" || { cat "$WORK/time.txt" >&2; exit 1; }
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time.txt"
}

mkdir -p "$WORK"
printf '%-13s %-10s %12s %12s %16s %16s\n' case rule "without kB" "with kB" "B/voxel (diff)" "B/voxel (-input)"
for kind in checkerboard one balls; do
    mkdir -p "$WORK/$kind/ref" "$WORK/$kind/pred"
    "$MAKE" "$kind" "$NX" "$NY" "$NZ" "$WORK/$kind/ref/case.mha" "$WORK/$kind/pred/case.mha"
    for rule in overlap:1 brats-gli; do
        # The run without lesions measures the same surfaces (the preset's surfels).
        surface=voxels
        [ "$rule" = brats-gli ] && surface=surfels
        rm -rf "$WORK/out"
        without=$(peak "$EVAL" -q -j 1 -m "$MEASURES" --surface $surface -o "$WORK/out" "$WORK/$kind/ref" \
            "$WORK/$kind/pred")
        rm -rf "$WORK/out"
        with=$(peak "$EVAL" -q -j 1 -m "$MEASURES" --surface $surface --lesions "$rule" --lesion-connectivity 6 \
            -o "$WORK/out" "$WORK/$kind/ref" "$WORK/$kind/pred")
        awk -v k="$kind" -v r="$rule" -v a="$without" -v b="$with" -v n="$VOXELS" 'BEGIN {
            printf "%-13s %-10s %12d %12d %16.2f %16.2f\n", k, r, a, b, (b - a) * 1024 / n, (b * 1024 - 2 * n) / n }'
    done
    rm -rf "$WORK/out" "$WORK/$kind"
done
