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
printf '1\n2\n%s\n%s\n%s\n\n' "$DEMO/grey.gipl" "$DEMO/user1_seg1.gipl" "$DEMO/user1_seg2.gipl" >"$WORK/pair.zpr"

# run NAME COMMAND...: one timed run, "NAME wall_seconds peak_kb" appended to the results.
run() {
    name=$1
    shift
    /usr/bin/time -v "$@" >"$WORK/out" 2>"$WORK/time" || { echo "$name failed:" >&2; tail -5 "$WORK/time" >&2; exit 1; }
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
    rm -f "$WORK"/*.xls
    run plastimatch plastimatch dice --all "$DEMO/user1_seg1.gipl" "$DEMO/user1_seg2.gipl"
    run ours-pair "$TOOL" -q -m all -H "$WORK/histo-pair.xls" -o "$WORK/table-pair.xls" "$WORK/pair.zpr"
    run ours-all "$TOOL" -q -m all -H "$WORK/histo-all.xls" -o "$WORK/table-all.xls" "$DEMO/study.zpr"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# median NAME FIELD: the median of one column of a case's runs.
median() {
    awk -v name="$1" '$1 == name { print $'"$2"' }' "$WORK/results" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
printf '%-12s %10s %12s   (medians of %s runs)\n' case wall_s peak_MB "$RUNS"
for name in plastimatch ours-pair ours-all; do
    printf '%-12s %10.2f %12.1f\n' "$name" "$(median "$name" 2)" "$(awk -v kb="$(median "$name" 3)" 'BEGIN { print kb / 1024 }')"
done
pw=$(median plastimatch 2)
ow=$(median ours-pair 2)
pm=$(median plastimatch 3)
om=$(median ours-pair 3)
echo
printf 'pair speed-up (plastimatch wall / ours wall): %.1fx   (goal: at least 5x)\n' "$(awk -v a="$pw" -v b="$ow" 'BEGIN { print a / b }')"
printf 'pair memory (ours peak / plastimatch peak):  %.2fx  (goal: at most 1.5x)\n' "$(awk -v a="$om" -v b="$pm" 'BEGIN { print a / b }')"
