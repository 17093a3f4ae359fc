#!/bin/sh
# Thread scaling and system time of the standard suite on one dense pair, as
# whole processes: bench/eval_pair (the measures of label 1) and zepris-eval
# on a one-case dataset, each with 1, 2 and 4 threads, pinned with taskset to
# the first 1, 2 or 4 CPUs of a list, alternated run by run so that all see
# the same machine load.  With a second build folder (for example one of the
# previous commit), its runs are interleaved with ours and its outputs must
# be byte-identical to ours.
#
#   bench/thread_scaling.sh [BUILD_DIR] [RUNS] [CPUS] [BASELINE_BUILD_DIR]
#
# BUILD_DIR defaults to build (it must hold bench/eval_pair,
# bench/make_eval_masks and tools/zepris-eval); RUNS defaults to 5; CPUS is
# a taskset list of at least 4 CPUs, default 0-3 (choose idle ones on a shared
# machine).  The pair: make_eval_masks blobs 512 512 400 (a smooth random
# field at 30 % fill against a perturbed copy, 0.7 x 0.7 x 1.5 mm), written
# once as uncompressed MetaImage.  Set SCALING_PAIR=DIR to reuse DIR/a.mha and
# DIR/b.mha.
#
# Printed per program, build and thread count: medians of wall, user and
# system time (s), system time as a share of wall time, and the speed-up
# over the same build's 1-thread median.  The outputs of every thread count
# (eval_pair's numbers; zepris-eval's tidy.csv, wide.csv and summary.json)
# are compared with cmp against the 1-thread ones, and the baseline's
# against ours.
set -eu

BUILD=${1:-build}
RUNS=${2:-5}
CPUS=${3:-0-3}
BASE=${4:-}
for b in "$BUILD" ${BASE:+"$BASE"}; do
    for p in bench/eval_pair bench/make_eval_masks tools/zepris-eval; do
        [ -x "$b/$p" ] || { echo "$b/$p is missing: build eval_pair, make_eval_masks and zepris-eval" >&2; exit 1; }
    done
done
# The CPUs of the list, one a line.
cpu_list=$(echo "$CPUS" | tr ',' '\n' | awk -F- 'NF == 2 { for (c = $1; c <= $2; ++c) print c; next } { print }')
[ "$(echo "$cpu_list" | wc -l)" -ge 4 ] || { echo "CPUS must name at least 4 CPUs" >&2; exit 1; }
first_cpus() { echo "$cpu_list" | head -n "$1" | paste -sd, -; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ -n "${SCALING_PAIR:-}" ]; then
    PAIR=$SCALING_PAIR
else
    PAIR=$WORK/pair
    mkdir -p "$PAIR"
    "$BUILD/bench/make_eval_masks" blobs 512 512 400 "$PAIR/a.mha" "$PAIR/b.mha" >/dev/null
fi
mkdir -p "$WORK/ref" "$WORK/pred"
ln -s "$(cd "$PAIR" && pwd)/a.mha" "$WORK/ref/case.mha"
ln -s "$(cd "$PAIR" && pwd)/b.mha" "$WORK/pred/case.mha"

# run TAG THREADS COMMAND...: one pinned, timed run; "TAG wall user sys"
# appended to the results, standard output kept in $WORK/TAG.out.
run() {
    tag=$1
    threads=$2
    shift 2
    taskset -c "$(first_cpus "$threads")" /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@" >"$WORK/$tag.out" 2>"$WORK/err" ||
        { echo "$tag failed:" >&2; tail -5 "$WORK/err" >&2; exit 1; }
    echo "$tag $(cat "$WORK/time")" >>"$WORK/results"
}

# The outputs of a run that must not change: eval_pair's numbers without
# its timing line; zepris-eval's tables.
keep() {
    case $1 in
    pair*) grep -v 'measured in' "$WORK/$1.out" >"$WORK/$1.keep" ;;
    *) cat "$WORK/$1.dir/tidy.csv" "$WORK/$1.dir/wide.csv" "$WORK/$1.dir/summary.json" >"$WORK/$1.keep" ;;
    esac
}

builds="ours"
[ -n "$BASE" ] && builds="base ours"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); CPUs $CPUS of $(nproc)"
i=0
while [ "$i" -lt "$RUNS" ]; do
    i=$((i + 1))
    for t in 1 2 4; do
        for b in $builds; do
            dir=$BUILD
            [ "$b" = base ] && dir=$BASE
            run "pair-$b-$t" "$t" "$dir/bench/eval_pair" "$PAIR/a.mha" "$PAIR/b.mha" --threads "$t"
            keep "pair-$b-$t"
            rm -rf "$WORK/eval-$b-$t.dir"
            run "eval-$b-$t" "$t" "$dir/tools/zepris-eval" -j "$t" -o "$WORK/eval-$b-$t.dir" "$WORK/ref" "$WORK/pred"
            keep "eval-$b-$t"
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() {
    awk -v tag="$1" -v f="$2" '$1 == tag { print $f }' "$WORK/results" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-16s %8s %8s %8s %7s %8s   (medians of %s runs)\n' run wall_s user_s sys_s sys_% speedup "$RUNS"
status=0
for prog in pair eval; do
    for b in $builds; do
        one=$(median "$prog-$b-1" 2)
        for t in 1 2 4; do
            tag=$prog-$b-$t
            w=$(median "$tag" 2)
            s=$(median "$tag" 4)
            printf '%-16s %8.2f %8.2f %8.2f %7.1f %8.2f\n' "$tag" "$w" "$(median "$tag" 3)" "$s" \
                "$(awk -v s="$s" -v w="$w" 'BEGIN { print 100 * s / w }')" "$(awk -v a="$one" -v w="$w" 'BEGIN { print a / w }')"
            cmp -s "$WORK/$prog-$b-1.keep" "$WORK/$tag.keep" || { echo "$tag: outputs differ from 1 thread" >&2; status=1; }
        done
    done
    if [ -n "$BASE" ]; then
        cmp -s "$WORK/$prog-base-1.keep" "$WORK/$prog-ours-1.keep" || { echo "$prog: outputs differ from the baseline" >&2; status=1; }
    fi
done
# Each run's system time as a share of its wall time, worst first.
echo "highest system shares (tag wall sys %):"
awk '{ printf "%s %s %s %.1f\n", $1, $2, $4, 100 * $4 / $2 }' "$WORK/results" | sort -k4 -g -r | head -5
[ "$status" -eq 0 ] && echo "outputs identical for every thread count${BASE:+ and to the baseline}"
exit "$status"
