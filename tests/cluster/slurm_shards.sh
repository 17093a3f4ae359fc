#!/bin/sh
# A single-node Slurm cluster on this machine (munged, slurmctld and slurmd
# with a generated configuration, all state in a temporary folder), a job
# array of three shards and a merge job that depends on it: the merged
# tables must equal those of a single run byte for byte.  Every daemon is
# stopped on exit; every wait is bounded.
#   slurm_shards.sh ZEPRIS_EVAL MAKE_EVAL_DATASET
set -eu
EVAL=$1
MAKE=$2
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
NodeName=$HOST NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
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

"$MAKE" "$WORK/data" 9 40 36 24 3
"$EVAL" -q -j 2 -o "$WORK/single" --manifest "$WORK/data/manifest.csv" || [ $? -eq 1 ]

# The recipe of the README: one array task per shard, then the merge.
ARRAY=$(sbatch --parsable --array=0-2 --output="$WORK/log/shard-%a.out" \
  --wrap "'$EVAL' -q -j 1 --shard \$SLURM_ARRAY_TASK_ID/3 -o '$WORK/shard'\$SLURM_ARRAY_TASK_ID --manifest '$WORK/data/manifest.csv'; [ \$? -le 1 ]")
MERGE=$(sbatch --parsable --dependency=afterok:$ARRAY --output="$WORK/log/merge.out" \
  --wrap "'$EVAL' merge -q -o '$WORK/merged' '$WORK/shard0' '$WORK/shard1' '$WORK/shard2'; [ \$? -le 1 ]")

# Wait (at most 300 s) for both jobs to leave the queue.
i=0
while squeue -h -j "$ARRAY,$MERGE" 2>/dev/null | grep -q .; do
  i=$((i + 1))
  if [ $i -gt 300 ]; then
    echo "jobs did not finish in time" >&2
    squeue >&2 || true
    exit 1
  fi
  sleep 1
done

for f in tidy.csv wide.csv summary.json; do
  if ! cmp "$WORK/single/$f" "$WORK/merged/$f"; then
    cat "$WORK"/log/*.out >&2 || true
    exit 1
  fi
done
echo "slurm array shards: merged tables equal the single run"
