#!/usr/bin/env bash
# Fuzzes every decoder (or the ones named) with libFuzzer for SECONDS each (default 60).
# New inputs go to fuzz/corpus/NAME; crashes to fuzz/artifacts/. Usage: scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
secs=${1:-60}; shift || true
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVLO_FUZZ=ON -DRAVLO_GUI=OFF -DRAVLO_TESTS=ON -DRAVLO_SANITIZE=ON >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do n=$(basename "$f" .cpp); names+=("${n#fuzz_}"); done
fi
mkdir -p fuzz/artifacts
for n in "${names[@]}"; do
  ninja -C build/fuzz "fuzz_$n" >/dev/null
  mkdir -p "fuzz/corpus/$n"
  echo "== fuzz_$n for ${secs}s"
  ASAN_OPTIONS=detect_leaks=1 "build/fuzz/fuzz/fuzz_$n" "fuzz/corpus/$n" -max_total_time="$secs" \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=fuzz/artifacts/ -print_final_stats=1 \
    2>&1 | grep -E '^(#|stat::|==|SUMMARY|Done)' | tail -n 4 || true
done
