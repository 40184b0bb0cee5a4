#!/bin/sh
# Whether two builds of newsbrief-text give the same text, byte for byte, in
# article and body mode, on every page of the article-text sets.
#
#   bench/same_output.sh OLD/newsbrief-text NEW/newsbrief-text [SET_DIR...]
#
# SET_DIR defaults to the sets beside the project (../shared/article-text/*),
# each holding pages/*.html.gz. Prints the pages that differ and exits 1 if
# any does.
set -eu
old=$1
new=$2
shift 2
if [ $# -eq 0 ]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  set -- "$here"/../shared/article-text/*/
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages=0
differ=0
for set_dir in "$@"; do
  for page in "$set_dir"/pages/*.html.gz; do
    gzip -dc "$page" >"$work/page.html"
    for mode in --article --body; do
      "$old" "$mode" "$work/page.html" >"$work/old" || true
      "$new" "$mode" "$work/page.html" >"$work/new" || true
      if ! cmp -s "$work/old" "$work/new"; then
        echo "differs: $mode $page"
        differ=$((differ + 1))
      fi
    done
    pages=$((pages + 1))
  done
done
echo "$pages pages, $differ outputs differ"
[ "$differ" -eq 0 ]
