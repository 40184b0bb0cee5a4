#!/bin/sh
# run_with_env_test.sh RUN_WITH_ENV: the cron line's settings reader takes
# every value literally (no shell evaluates "$(...)", backticks or quotes),
# as systemd's EnvironmentFile= reads it, and refuses a bad line by its
# number without showing the value.
set -u
reader=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each case: a line of the file, then the value that V must get. The
# canaries would create files in $scratch if anything were evaluated.
cat >"$scratch/cases" <<CASES
V=plain
plain
V=pass word with  spaces
pass word with  spaces
V=\$(touch $scratch/canary-1)
\$(touch $scratch/canary-1)
V=\`touch $scratch/canary-2\`
\`touch $scratch/canary-2\`
V=\${HOME:-x}\$HOME\$1;|&><*?~!
\${HOME:-x}\$HOME\$1;|&><*?~!
V=it's "quoted" inside
it's "quoted" inside
V='\$(touch $scratch/canary-3) "dq" \\n'
\$(touch $scratch/canary-3) "dq" \\n
V="a \\" b \\\\ c \\\` d \\\$ e \\n f \$(touch $scratch/canary-4)"
a " b \\ c \` d \$ e \\n f \$(touch $scratch/canary-4)
V=back\\slash\\ kept
backslash kept
  V  =  blanks around  
blanks around
V=
 
V=#not a comment
#not a comment
V=a=b=c
a=b=c
CASES

n=0
while IFS= read -r line && IFS= read -r want; do
  n=$((n + 1))
  [ "$want" = " " ] && want=
  printf '# a comment\n; another\n\n%s\n' "$line" >"$scratch/env"
  got=$("$reader" "$scratch/env" sh -c 'printf "%s|" "$V"')
  status=$?
  [ "$status" -eq 0 ] || fail "case $n: exit status $status for: $line"
  [ "$got" = "$want|" ] || fail "case $n: got [${got%|}], want [$want] for: $line"
done <"$scratch/cases"

for canary in 1 2 3 4; do
  [ ! -e "$scratch/canary-$canary" ] || fail "canary $canary: a value was evaluated"
done

# Several settings, the program's arguments and exit status passed through,
# and a last line without a line feed.
printf 'A=1\nB=two words\nC=3' >"$scratch/env"
got=$("$reader" "$scratch/env" sh -c 'printf "%s/%s/%s/%s" "$A" "$B" "$C" "$1"; exit 7' sh arg)
status=$?
[ "$status" -eq 7 ] || fail "exit status not passed through: $status"
[ "$got" = "1/two words/3/arg" ] || fail "several settings: got [$got]"

# Lines that are refused: the message names the line, never the value.
for bad in 'secret-without-equals' '1V=secret' 'MY-VAR=secret' 'export V=secret' \
  "V='secret" 'V="secret' 'V=secret\' "V='secret'after" 'V="secret"after'; do
  printf 'OK=1\n%s\n' "$bad" >"$scratch/env"
  err=$("$reader" "$scratch/env" true 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "not refused ($status): $bad"
  case $err in
  *"$scratch/env:2:"*) ;;
  *) fail "message does not name line 2 for: $bad: $err" ;;
  esac
  case $err in
  *secret*) fail "message shows the value for: $bad: $err" ;;
  esac
done

err=$("$reader" "$scratch/missing" true 2>&1)
[ $? -eq 2 ] || fail "a missing file is not refused"
err=$("$reader" 2>&1)
[ $? -eq 2 ] || fail "a missing program is not refused"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "run-with-env: all cases passed"
