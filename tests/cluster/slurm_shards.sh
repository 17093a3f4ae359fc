#!/bin/sh
# A single-node Slurm cluster on this machine (munged, slurmctld and slurmd
# with a generated configuration, all state in a temporary folder) runs the
# README's Slurm recipes, taken out of README.md, in a fresh folder where
# out/ does not exist:
# - the job array with tools/slurm/zepris-eval.sbatch and the merge job that
#   depends on it: the merged tables must equal those of a single run byte
#   for byte;
# - the same with one shard broken (its folder is a file): that task ends
#   FAILED with exit code 3 and the merge never runs; then the resume recipe
#   measures the unfinished shard again and merges, giving the same tables.
# Every daemon is stopped on exit; every wait is bounded.
#   slurm_shards.sh ZEPRIS_EVAL MAKE_EVAL_DATASET README
set -eu
EVAL=$1
MAKE=$2
README=$3
WORK=$(mktemp -d /tmp/zepris-slurm.XXXXXX)
chmod 755 "$WORK"

stop() {
  for pidfile in "$WORK/slurmd.pid" "$WORK/slurmctld.pid" "$WORK/munge/munged.pid"; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  sleep 1
  for pidfile in "$WORK/slurmd.pid" "$WORK/slurmctld.pid" "$WORK/munge/munged.pid"; do
    [ -f "$pidfile" ] && kill -9 "$(cat "$pidfile")" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap stop EXIT

# Two free ports on the loopback for the controller and the node daemon.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
CTLD_PORT=$(free_port)
SLURMD_PORT=$(free_port)
while [ "$SLURMD_PORT" = "$CTLD_PORT" ]; do SLURMD_PORT=$(free_port); done
HOST=$(hostname -s)
# The recipe asks 4 CPUs for each of its 8 tasks: the node says it has at
# least that many (config_overrides lets it claim more than it has), so the
# whole array runs at once, as on a cluster, on a machine of any size.
CPUS=$(nproc)
[ "$CPUS" -ge 32 ] || CPUS=32

mkdir -p "$WORK/munge" "$WORK/state" "$WORK/spool" "$WORK/log"
dd if=/dev/urandom of="$WORK/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$WORK/munge/munge.key"
munged --force --key-file="$WORK/munge/munge.key" --socket="$WORK/munge/socket" \
  --pid-file="$WORK/munge/munged.pid" --log-file="$WORK/munge/munged.log" --seed-file="$WORK/munge/seed"

cat > "$WORK/slurm.conf" <<CONF
ClusterName=zepristest
SlurmctldHost=$HOST(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$WORK/munge/socket
CredType=cred/munge
SlurmctldPort=$CTLD_PORT
SlurmdPort=$SLURMD_PORT
StateSaveLocation=$WORK/state
SlurmdSpoolDir=$WORK/spool
SlurmctldPidFile=$WORK/slurmctld.pid
SlurmdPidFile=$WORK/slurmd.pid
SlurmctldLogFile=$WORK/log/slurmctld.log
SlurmdLogFile=$WORK/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmdParameters=config_overrides
MinJobAge=600
NodeName=$HOST NodeAddr=127.0.0.1 CPUs=$CPUS State=UNKNOWN
PartitionName=test Nodes=$HOST Default=YES MaxTime=30 State=UP
CONF
export SLURM_CONF="$WORK/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"

# Wait (at most 60 s) for the node to be ready.
i=0
until sinfo -h -o %t 2>/dev/null | grep -q idle; do
  i=$((i + 1))
  if [ $i -gt 60 ]; then
    echo "slurm did not come up" >&2
    cat "$WORK/log/slurmctld.log" "$WORK/log/slurmd.log" >&2 || true
    exit 1
  fi
  sleep 1
done

. "$(dirname "$0")/readme_recipe.sh"
for name in slurm slurm-resume; do
  readme_recipe "$README" $name > "$WORK/$name.sh"
  grep -q 'zepris-eval.sbatch' "$WORK/$name.sh"
done
ZEPRIS=$(cd "$(dirname "$README")" && pwd)
PATH=$(dirname "$EVAL"):$PATH
export ZEPRIS PATH

"$MAKE" "$WORK/data" 9 40 36 24 3
cp "$WORK/data/manifest.csv" "$WORK/data/cases.csv"
"$EVAL" -q -j 2 -o "$WORK/single" --manifest "$WORK/data/manifest.csv" || [ $? -eq 1 ]

# Runs a recipe in the data folder and waits (at most 300 s, looking every
# 0.2 s) for its jobs to leave the queue.
run_recipe() {
  (cd "$WORK/data" && sh "$WORK/$1.sh") > "$WORK/log/$1.ids" 2>&1 || {
    cat "$WORK/log/$1.ids" >&2
    exit 1
  }
  i=0
  while squeue -h 2>/dev/null | grep -q .; do
    i=$((i + 1))
    if [ $i -gt 1500 ]; then
      echo "jobs did not finish in time" >&2
      squeue >&2 || true
      exit 1
    fi
    sleep 0.2
  done
}

same_as_single() {
  for f in tidy.csv wide.csv summary.json; do
    if ! cmp "$WORK/single/$f" "$WORK/data/out/all/$f"; then
      cat "$WORK"/data/zepris-eval-*.out >&2 || true
      exit 1
    fi
  done
}

run_recipe slurm
same_as_single

# One shard broken: its task fails with exit code 3, the merge never runs.
rm -rf "$WORK/data/out" "$WORK"/data/zepris-eval-*.out
mkdir "$WORK/data/out"
touch "$WORK/data/out/shard5"
run_recipe slurm
# The recipe prints the merge job's id; its tasks are the array's of this round.
MERGE=$(tail -n 1 "$WORK/log/slurm.ids")
scontrol -o show job "$MERGE" > "$WORK/log/merge.state"
if grep -q 'JobState=COMPLETED' "$WORK/log/merge.state"; then
  echo "the merge ran after a failed shard" >&2
  exit 1
fi
ARRAY=$(sed -n 's/.*Dependency=afterok:\([0-9]*\).*/\1/p' "$WORK/log/merge.state")
task() {
  scontrol -o show job | grep "ArrayJobId=$ARRAY ArrayTaskId=$1 "
}
if ! task 5 | grep -q 'JobState=FAILED .*ExitCode=3:0'; then
  scontrol -o show job >&2 || true
  exit 1
fi
task 4 | grep -q 'JobState=COMPLETED'
[ ! -e "$WORK/data/out/all" ]
grep -q "zepris-eval: out/shard5 exists and is not a folder" "$WORK"/data/zepris-eval-*_5.out

# Mended, the resume recipe measures shard 5 only, then merges.
rm "$WORK/data/out/shard5"
[ "$(cd "$WORK/data" && "$EVAL" status --unfinished out/shard*)" = 5 ]
run_recipe slurm-resume
same_as_single
echo "slurm array shards: the README recipes' merged tables equal the single run; a broken shard fails its task with 3"
