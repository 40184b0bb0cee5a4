#!/bin/sh
# publish-metrics: the job's .prom files go whole into the collector's
# folder, mode 0644; links, odd names and a missing folder are left alone.
set -u
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
from=$scratch/from
to=$scratch/to
mkdir -p "$from" "$to"
failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

printf 'newsbrief_last_run_exit_status 0\n' >"$from/newsbrief.prom"
chmod 0600 "$from/newsbrief.prom"
printf 'secret\n' >"$scratch/secret"
ln -s "$scratch/secret" "$from/linked.prom"
printf 'x\n' >"$from/odd name.prom"
printf 'x\n' >"$from/notes.txt"

sh "$script" "$from" "$to" || fail "exit status $?"
[ "$(cat "$to/newsbrief.prom" 2>/dev/null)" = "newsbrief_last_run_exit_status 0" ] ||
  fail "the metrics file was not copied"
[ "$(stat -c %a "$to/newsbrief.prom" 2>/dev/null)" = 644 ] || fail "not mode 0644"
[ "$(ls -A "$to")" = "newsbrief.prom" ] || fail "more than the metrics file: $(ls -A "$to")"

# A newer file replaces the old one.
printf 'newsbrief_last_run_exit_status 2\n' >"$from/newsbrief.prom"
sh "$script" "$from" "$to" || fail "second run: exit status $?"
[ "$(cat "$to/newsbrief.prom")" = "newsbrief_last_run_exit_status 2" ] || fail "not replaced"

# No collector folder: nothing is made.
sh "$script" "$from" "$scratch/absent" || fail "absent folder: exit status $?"
[ ! -e "$scratch/absent" ] || fail "the absent folder was made"

[ "$failures" -eq 0 ] && echo "publish-metrics: ok"
exit "$failures"
