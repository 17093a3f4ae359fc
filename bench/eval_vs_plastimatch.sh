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
# label is first written as a binary mask of its own (plastimatch
# threshold; not timed).  The grid-mismatch case is left out of the
# plastimatch loop (it would stop there); zepris-eval reports it as an error
# row.
#
# Runs, each repeated RUNS times:
#   plastimatch  the loop over cases and labels
#   eval-j1      zepris-eval -j 1 over the manifest
#   eval-j2      zepris-eval -j 2 over the manifest
set -eu

BUILD=${1:-build}
RUNS=${2:-3}
CASES=${3:-20}
DIMS=${4:-256 256 200}
EVAL=$BUILD/tools/zepris-eval
MAKE=$BUILD/tools/make_eval_dataset
command -v plastimatch >/dev/null || { echo "plastimatch is not installed" >&2; exit 1; }
[ -x "$EVAL" ] && [ -x "$MAKE" ] || { echo "build the zepris-eval and make_eval_dataset targets first" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2086
"$MAKE" "$WORK/data" "$CASES" $DIMS 5
mkdir "$WORK/masks"
for ref in "$WORK"/data/reference/*.nii.gz; do
    c=$(basename "$ref" .nii.gz)
    [ "$c" = case003 ] && continue
    for l in 1 2 3 4 5; do
        plastimatch threshold --input "$ref" --output "$WORK/masks/${c}_ref_$l.nii.gz" --range "$l,$l" >/dev/null
        plastimatch threshold --input "$WORK/data/prediction/$c.nii.gz" --output "$WORK/masks/${c}_pred_$l.nii.gz" \
            --range "$l,$l" >/dev/null
    done
done
cat >"$WORK/loop.sh" <<LOOP
for ref in "$WORK"/masks/*_ref_*.nii.gz; do
    plastimatch dice --all "\$ref" "\$(echo "\$ref" | sed 's/_ref_/_pred_/')" >/dev/null || exit 1
done
LOOP

run() {
    name=$1
    shift
    /usr/bin/time -v "$@" >"$WORK/out" 2>"$WORK/time" || [ $? -eq 1 ] ||
        { echo "$name failed:" >&2; tail -5 "$WORK/time" >&2; exit 1; }
    awk -v name="$name" '
        /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
        /Maximum resident set size/ { kb = $NF }
        END { printf "%s %.2f %d\n", name, s, kb }' "$WORK/time" >>"$WORK/results"
    tail -1 "$WORK/results"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
i=0
while [ "$i" -lt "$RUNS" ]; do
    i=$((i + 1))
    run plastimatch sh "$WORK/loop.sh"
    rm -rf "$WORK/out1" "$WORK/out2"
    run eval-j1 "$EVAL" -q -j 1 -o "$WORK/out1" --manifest "$WORK/data/manifest.csv"
    run eval-j2 "$EVAL" -q -j 2 -o "$WORK/out2" --manifest "$WORK/data/manifest.csv"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() {
    awk -v name="$1" '$1 == name { print $'"$2"' }' "$WORK/results" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
printf '%-12s %10s %12s   (medians of %s runs)\n' run wall_s peak_MB "$RUNS"
for name in plastimatch eval-j1 eval-j2; do
    printf '%-12s %10.2f %12.1f\n' "$name" "$(median "$name" 2)" "$(awk -v kb="$(median "$name" 3)" 'BEGIN { print kb / 1024 }')"
done
echo
printf 'plastimatch / eval -j 2: %.1fx   (goal: at least 10x)\n' \
    "$(awk -v a="$(median plastimatch 2)" -v b="$(median eval-j2 2)" 'BEGIN { print a / b }')"
printf 'eval -j 1 / eval -j 2:   %.2fx  (goal: at least 1.7x)\n' \
    "$(awk -v a="$(median eval-j1 2)" -v b="$(median eval-j2 2)" 'BEGIN { print a / b }')"
