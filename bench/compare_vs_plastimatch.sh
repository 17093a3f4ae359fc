#!/bin/sh
# zepris-compare against "plastimatch dice --all" on the large demo study,
# as whole runs timed by /usr/bin/time -v (wall time and peak resident
# memory), alternating the programs run by run so that both see the same
# machine load.
#
#   bench/compare_vs_plastimatch.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build (it must hold tools/zepris-compare and the
# large demo study: cmake --build BUILD_DIR --target zepris-compare
# demo_large); RUNS defaults to 5.  Needs the Debian package plastimatch,
# which reads the GIPL files directly.
#
# Cases, each repeated RUNS times:
#   plastimatch  dice --all on user1_seg1.gipl and user1_seg2.gipl
#   ours-pair    all four measures, that one pair, on a study list holding
#                the grey image and those two segmentations
#   ours-all     all four measures, every pair (6) of the four segmentations
# The medians and the ratios of the pair runs are printed at the end, with
# the load average before and after.
set -eu

BUILD=${1:-build}
RUNS=${2:-5}
TOOL=$BUILD/tools/zepris-compare
DEMO=$(cd "$BUILD/demo-large" && pwd)
command -v plastimatch >/dev/null || { echo "plastimatch is not installed" >&2; exit 1; }
[ -x "$TOOL" ] || { echo "$TOOL is missing: build the zepris-compare target" >&2; exit 1; }
[ -f "$DEMO/study.zpr" ] || { echo "$DEMO/study.zpr is missing: build the demo_large target" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/timed_runs.sh"
printf '1\n2\n%s\n%s\n%s\n\n' "$DEMO/grey.gipl" "$DEMO/user1_seg1.gipl" "$DEMO/user1_seg2.gipl" >"$WORK/pair.zpr"

# run NAME COMMAND...: one timed run (timed_runs.sh), its record printed.
run() {
    timed_run "$@"
    tail -1 "$WORK/results"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
i=0
while [ "$i" -lt "$RUNS" ]; do
    i=$((i + 1))
    rm -f "$WORK"/*.xls
    run plastimatch plastimatch dice --all "$DEMO/user1_seg1.gipl" "$DEMO/user1_seg2.gipl"
    run ours-pair "$TOOL" -q -m all -H "$WORK/histo-pair.xls" -o "$WORK/table-pair.xls" "$WORK/pair.zpr"
    run ours-all "$TOOL" -q -m all -H "$WORK/histo-all.xls" -o "$WORK/table-all.xls" "$DEMO/study.zpr"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
median_table case plastimatch ours-pair ours-all
pw=$(median plastimatch 2)
ow=$(median ours-pair 2)
pm=$(median plastimatch 3)
om=$(median ours-pair 3)
echo
printf 'pair speed-up (plastimatch wall / ours wall): %.1fx   (goal: at least 5x)\n' "$(awk -v a="$pw" -v b="$ow" 'BEGIN { print a / b }')"
printf 'pair memory (ours peak / plastimatch peak):  %.2fx  (goal: at most 1.5x)\n' "$(awk -v a="$om" -v b="$pm" 'BEGIN { print a / b }')"
