#!/usr/bin/env bash
# run_seeded_fuzz.sh FUZZER SEEDS_DIR SECONDS
# Fuzzes for SECONDS from the checked-in seeds, into a fresh corpus folder
# (the seeds folder is only read).
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" "$seeds"
