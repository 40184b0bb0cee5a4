#!/usr/bin/env bash
# run_fuzz.sh FUZZER HTML5LIB_TESTS_DIR SECONDS
# Seeds a corpus with the html5lib inputs and the target's own seeds (pages
# that reach the parser's bounds), and fuzzes for SECONDS with the target's
# dictionary.
set -euo pipefail
fuzzer=$1 suite=$2 seconds=$3
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$fuzzer")
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
python3 - "$suite" "$corpus" <<'PY'
import json, pathlib, sys
suite, corpus = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
n = 0
for dat in sorted(suite.glob("tree-construction/**/*.dat")):
    for block in dat.read_bytes().split(b"\n\n#data\n"):
        data = block.removeprefix(b"#data\n").split(b"\n#errors", 1)[0]
        (corpus / f"t{n}").write_bytes(data)
        n += 1
for test in sorted(suite.glob("tokenizer/*.test")):
    for case in json.loads(test.read_text()).get("tests", []):
        (corpus / f"k{n}").write_bytes(case["input"].encode("utf-8", "surrogatepass"))
        n += 1
print(f"seeded {n} inputs")
PY
extra=()
[[ -f $here/$name.dict ]] && extra+=(-dict="$here/$name.dict")
[[ -d $here/seeds/$name ]] && cp "$here/seeds/$name"/* "$corpus"/
exec "$fuzzer" "${extra[@]}" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
