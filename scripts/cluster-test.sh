#!/usr/bin/env bash
# Proves the Slurm job array on this machine: brings up a one-node Slurm from Debian's packages (munge,
# slurmctld and slurmd on localhost, a generated slurm.conf in a scratch folder), converts the benchmark
# photographs once on one machine and once as an array of four tasks, and checks that both wrote the same
# files byte for byte and that the tasks' reports name every file once. Every daemon it starts is stopped.
#
#   bash scripts/cluster-test.sh [PHOTO_FOLDER]     (as root, or with sudo; default ../shared/bench-photos)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
photos=${1:-$root/../shared/bench-photos}
[ -d "$photos" ] || { echo "no photographs in $photos" >&2; exit 2; }

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
for p in slurm-wlm munge; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ -n "${missing[*]:-}" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF >/dev/null
ninja -C build/release ravlo-batch >/dev/null
batch=$root/build/release/src/cli/ravlo-batch

work=$(mktemp -d /tmp/ravlo-cluster.XXXXXX)
chmod 755 "$work"
pids=()
stop() {
  for pid in "${pids[@]}"; do $SUDO kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do $SUDO kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  $SUDO rm -rf "$work"
}
trap stop EXIT

# munge with a key and socket of its own.
mkdir -p "$work/munge"
$SUDO mungekey -c -k "$work/munge/munge.key" >/dev/null 2>&1 || $SUDO dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2>/dev/null
$SUDO chmod 700 "$work/munge"; $SUDO chmod 400 "$work/munge/munge.key"
$SUDO munged --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed"
for _ in $(seq 50); do [ -s "$work/munge/pid" ] && break; sleep 0.1; done
pids+=("$($SUDO cat "$work/munge/pid")")

# One node with every processor of this machine; ports away from the usual ones.
cpus=$(nproc)
mkdir -p "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<CONF
ClusterName=ravlo-test
SlurmctldHost=localhost
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=localhost CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=localhost Default=YES MaxTime=INFINITE State=UP OverSubscribe=YES
CONF
export SLURM_CONF=$work/slurm.conf
$SUDO env SLURM_CONF="$SLURM_CONF" slurmctld -i
$SUDO env SLURM_CONF="$SLURM_CONF" slurmd
for _ in $(seq 100); do [ -s "$work/slurmctld.pid" ] && [ -s "$work/slurmd.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmctld.pid")" "$(cat "$work/slurmd.pid")")
for _ in $(seq 300); do sinfo -h -o %T 2>/dev/null | grep -qE '^(idle|mixed)' && break; sleep 0.2; done
sinfo -h -o %T | grep -qE '^(idle|mixed)' || { echo "the Slurm node did not come up" >&2; cat "$work"/*.log >&2; exit 1; }

# The shared list, the one-machine run and the array.
mkdir -p "$work/one" "$work/array"
find "$photos" -maxdepth 1 -type f -iname '*.jpg' -print0 | sort -z >"$work/list0"
count=$(tr -cd '\0' <"$work/list0" | wc -c)
options=(--format jpg --size 1024 --filter lanczos3 --name number:1)
start=$(date +%s%N)
"$batch" convert "${options[@]}" --files-from "$work/list0" --null --jobs 1 --out "$work/one" >/dev/null
one=$((($(date +%s%N) - start) / 1000000))
start=$(date +%s%N)
sbatch --wait --quiet --array=1-4 --cpus-per-task=1 --chdir="$work" \
  --export=ALL,RAVLO_LIST="$work/list0",RAVLO_OUT="$work/array",RAVLO_REPORTS="$work/reports",RAVLO_BATCH="$batch" \
  contrib/slurm/ravlo-array.sbatch "${options[@]}"
array=$((($(date +%s%N) - start) / 1000000))

diff -r "$work/one" "$work/array" >/dev/null || { echo "the array wrote other files than one run" >&2; exit 1; }
python3 - "$work/reports" "$work/list0" <<'PY'
import json, os, sys
reports, listfile = sys.argv[1], sys.argv[2]
wanted = [n for n in open(listfile, 'rb').read().decode().split('\0') if n]
seen = []
for name in sorted(os.listdir(reports)):
    for line in open(os.path.join(reports, name)):
        entry = json.loads(line)
        assert entry['status'] == 'written', entry
        seen.append(entry['source'])
assert sorted(seen) == sorted(wanted), 'the reports do not name every file exactly once'
print(f'{len(seen)} files in {len(os.listdir(reports))} reports, each once')
PY
echo "cluster test passed: $count photographs, one machine ${one} ms, an array of 4 tasks ${array} ms (processors: $cpus)"
