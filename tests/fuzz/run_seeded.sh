#!/usr/bin/env bash
# run_seeded.sh FUZZER SEEDS_DIR DICT SECONDS
# Fuzzes for SECONDS from a fresh corpus holding the seeds, with the
# dictionary when there is one.
set -euo pipefail
fuzzer=$1 seeds=$2 dict=$3 seconds=$4
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/ 2>/dev/null || true
options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
[ -f "$dict" ] && options+=(-dict="$dict")
exec "$fuzzer" "${options[@]}" "$corpus"
