#!/bin/bash
# A Slurm job array that converts one shared list of pictures with ravlo-batch, one shard per array task.
# Every task writes into the same destination folder; together the tasks write exactly the files (names,
# numbers and bytes) that one run over the whole list writes. docs/cluster.md gives the recipe.
#
#   sbatch --array=1-16 --export=ALL,RAVLO_LIST=/shared/list0,RAVLO_OUT=/shared/out \
#          contrib/slurm/ravlo-array.sbatch --format jpg --size 1024
#
# RAVLO_LIST    the list of files, names ended by a zero byte (find ... -print0), on the shared file system
# RAVLO_OUT     the destination folder (it must exist), shared
# RAVLO_REPORTS the folder of the tasks' reports (default: RAVLO_OUT/../reports), shared
# RAVLO_BATCH   the ravlo-batch program (default: ravlo-batch on the PATH)
# The script's own arguments are ravlo-batch convert's options (a preset: --settings NAME.dat).
#
#SBATCH --job-name=ravlo
#SBATCH --cpus-per-task=2
#SBATCH --output=ravlo-%A_%a.out
set -euo pipefail

: "${RAVLO_LIST:?RAVLO_LIST must name the shared list of files}"
: "${RAVLO_OUT:?RAVLO_OUT must name the shared destination folder}"
: "${SLURM_ARRAY_TASK_ID:?run this script as a job array (sbatch --array=1-N)}"
batch=${RAVLO_BATCH:-ravlo-batch}
reports=${RAVLO_REPORTS:-$RAVLO_OUT/../reports}
mkdir -p "$reports"

# Shard K of N from the array's own numbering, whatever its first index.
first=${SLURM_ARRAY_TASK_MIN:-1}
count=${SLURM_ARRAY_TASK_COUNT:-$((${SLURM_ARRAY_TASK_MAX:-$SLURM_ARRAY_TASK_ID} - first + 1))}
k=$((SLURM_ARRAY_TASK_ID - first + 1))

# Existing outputs are kept, so a task run again (a resumed or requeued array) only does what is missing;
# kept files count as skipped, which makes the exit status 1 without anything being wrong.
status=0
"$batch" convert "$@" --files-from "$RAVLO_LIST" --null --shard "$k/$count" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --overwrite no --report "$reports/report-$k-of-$count.jsonl" --out "$RAVLO_OUT" || status=$?
# 1 (some file skipped or failed) is for the reports to tell; 2 (bad usage) and signals fail the task.
[ "$status" -le 1 ] || exit "$status"
