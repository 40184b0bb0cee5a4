#!/bin/sh
# synopsis_test.sh MAN_PAGE PROGRAM: the SYNOPSIS of the built manual page
# and the usage lines of PROGRAM --help spell the command the same way, line
# for line (white space aside), so the two cannot drift apart.
set -u
page=$1
program=$2
normalize() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]\{1,\}/ /g' -e 's/ $//'; }
from_page=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b |
  sed -n '/^SYNOPSIS$/,/^[A-Z]/{/^[A-Z]/d;/^[[:space:]]*$/d;p;}' | normalize)
# The usage lines: the first, without "usage: ", and those that follow it
# up to the first empty line.
from_help=$("$program" --help | sed -n '1,/^$/{/^$/d;p;}' | sed '1s/^usage: //' | normalize)
if [ -z "$from_page" ]; then
  echo "no SYNOPSIS found in $page"
  exit 1
fi
if [ "$from_page" != "$from_help" ]; then
  echo "$page SYNOPSIS:"
  echo "$from_page"
  echo "$program --help:"
  echo "$from_help"
  exit 1
fi
