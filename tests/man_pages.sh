#!/usr/bin/env bash
# The manual pages: each is checked by mandoc (every warning and style hint
# fails) or, without mandoc, by groff with all warnings; each option that
# --help lists has its entry in the page, and --help names the page.
#
#   man_pages.sh MAN_DIR BASIC [BASIC_DRAW] [BASIC_LSP]
set -u
source "$(dirname "$0")/help_options.sh"
dir=$1
shift
fail=0
if ! command -v mandoc >/dev/null && ! command -v groff >/dev/null; then
  echo "neither mandoc nor groff: skipped"
  exit 77
fi
for program in "$@"; do
  name=$(basename "$program")
  page=$dir/$name.1
  if command -v mandoc >/dev/null; then
    out=$(mandoc -T lint -W style "$page" 2>&1)
  else
    out=$(groff -ww -z -man "$page" 2>&1)
  fi
  if [ -n "$out" ]; then
    echo "FAIL $page:"
    echo "$out"
    fail=1
  fi
  help=$("$program" --help)
  grep -q "man $name" <<<"$help" || { echo "FAIL $name --help names no 'man $name'"; fail=1; }
  for option in $(help_options "$program" | cut -d' ' -f1); do
    # Each option heads an entry of OPTIONS: ".TP", then ".B \-\-name" or
    # ".BI \-\-name ..." (man(7) writes a hyphen as \-).
    grep -A1 -x '.TP' "$page" | grep -q -E -- "^\.BI? ${option//-/\\\\-}( |\$)" ||
      { echo "FAIL $page has no entry for $option"; fail=1; }
  done
done
exit $fail
