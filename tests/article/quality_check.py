#!/usr/bin/python3
"""Fails when the article text scores lower than the figures once reached.

    quality_check.py FIGURES SETS_DIR NEWSBRIEF_TEXT

Runs SETS_DIR/score on every set that FIGURES names, with
`NEWSBRIEF_TEXT --article`, and compares each F1 it prints with the figure
in FIGURES ("SET METRIC F1" a line): more than 0.005 below is a failure.
Exit status 77 (skipped) when SETS_DIR or its scorer is absent.
"""
import re
import subprocess
import sys
from pathlib import Path

TOLERANCE = 0.005
SKIPPED = 77


def reached(figures):
    wanted = {}
    for line in Path(figures).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].split()
        if line:
            wanted[(line[0], line[1])] = float(line[2])
    return wanted


def measured(score, sets, program):
    out = subprocess.run([str(score), "--jobs", "2", "--worst", "0", *map(str, sets), "--",
                          program, "--article"], capture_output=True, text=True, check=True).stdout
    figures = {}
    for line in out.splitlines():
        m = re.match(r"(\S+): \d+ pages  shingle F1 ([\d.]+) .* word F1 ([\d.]+)  han F1 ([\d.]+)", line)
        if m:
            for metric, value in zip(("shingle", "word", "han"), m.groups()[1:]):
                figures[(m.group(1), metric)] = float(value)
    return figures


def main():
    figures, sets_dir, program = sys.argv[1:4]
    sets_dir = Path(sets_dir)
    wanted = reached(figures)
    names = sorted({name for name, _ in wanted})
    score = sets_dir / "score"
    if not score.exists() or not all((sets_dir / n / "truth.json").exists() for n in names):
        print(f"no article-text sets in {sets_dir}: skipped")
        return SKIPPED
    got = measured(score, [sets_dir / n for n in names], program)
    failed = False
    for key, figure in sorted(wanted.items()):
        value = got.get(key)
        ok = value is not None and value >= figure - TOLERANCE
        failed |= not ok
        print(f"{'ok  ' if ok else 'FELL'} {key[0]} {key[1]} F1 {value} (reached {figure})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
