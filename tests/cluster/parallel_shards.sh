#!/bin/sh
# Three shards of a generated dataset run through GNU parallel, then merged:
# the merged tables must equal those of a single run byte for byte.
#   parallel_shards.sh ZEPRIS_EVAL MAKE_EVAL_DATASET
set -eu
EVAL=$1
MAKE=$2
WORK=$(mktemp -d /tmp/zepris-parallel.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$MAKE" "$WORK/data" 9 40 36 24 3
"$EVAL" -q -j 2 -o "$WORK/single" --manifest "$WORK/data/manifest.csv" || [ $? -eq 1 ]

# One job per shard; each exits 1 when one of its cases failed (the dataset
# holds a grid mismatch on purpose), which is not a failure of the run.
timeout 300 parallel --will-cite --halt never -j 3 \
  "'$EVAL' -q -j 1 --shard {}/3 -o '$WORK/shard{}' --manifest '$WORK/data/manifest.csv' || [ \$? -eq 1 ]" \
  ::: 0 1 2
"$EVAL" merge -q -o "$WORK/merged" "$WORK/shard0" "$WORK/shard1" "$WORK/shard2" || [ $? -eq 1 ]

for f in tidy.csv wide.csv summary.json; do
  cmp "$WORK/single/$f" "$WORK/merged/$f"
done
# Every shard measured something, and the merge holds every case.
for i in 0 1 2; do
  [ "$(grep -c '^E,' "$WORK/shard$i/journal.txt")" -gt 0 ]
done
[ "$(cut -d, -f1 "$WORK/merged/wide.csv" | sort -u | grep -c '^case[0-9]')" -eq 9 ]
echo "parallel shards: merged tables equal the single run"
