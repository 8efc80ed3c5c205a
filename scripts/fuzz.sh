#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build on its seed corpus for a while:
# scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/$1
seconds=${2:-10}
shopt -s nullglob
count=0
for harness in "$dir"/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness")
  corpus=$root/fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name (${seconds}s)"
  "$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>&1 | tail -n 2
  rm -rf "$work"
  count=$((count + 1))
done
echo "fuzz harnesses run: $count"
