# Sourced by the whole-run benchmark scripts once they have set WORK (a
# scratch folder): runs timed by /usr/bin/time -v, recorded one a line in
# $WORK/results, and the medians of the records.

# timed_run NAME COMMAND...: one run, "NAME wall_seconds peak_kb" appended to
# the results.  A run that fails stops the script; a script whose program
# exits with 1 for a partial success sets PASSING_STATUS=1 to let that pass.
timed_run() {
    name=$1
    shift
    status=0
    /usr/bin/time -v "$@" >"$WORK/out" 2>"$WORK/time" || status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne "${PASSING_STATUS:-0}" ]; then
        echo "$name failed:" >&2
        tail -5 "$WORK/time" >&2
        exit 1
    fi
    awk -v name="$name" '
        /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
        /Maximum resident set size/ { kb = $NF }
        END { printf "%s %.2f %d\n", name, s, kb }' "$WORK/time" >>"$WORK/results"
}

# median NAME FIELD: the median of one column of a case's runs.
median() {
    awk -v name="$1" '$1 == name { print $'"$2"' }' "$WORK/results" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median_table HEADING NAME...: for each case, the medians of its wall time
# (seconds) and peak memory (MB) over RUNS runs.
median_table() {
    printf '%-12s %10s %12s   (medians of %s runs)\n' "$1" wall_s peak_MB "$RUNS"
    shift
    for name in "$@"; do
        printf '%-12s %10.2f %12.1f\n' "$name" "$(median "$name" 2)" "$(awk -v kb="$(median "$name" 3)" 'BEGIN { print kb / 1024 }')"
    done
}
