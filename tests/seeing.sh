#!/usr/bin/env bash
# Seeing the compiler and the machine from the shell, one case a run:
# - grammar: --grammar prints the report that the parser generator wrote at
#   build time, byte for byte, and nothing else; its figures are those of
#   the dialect's grammar;
# - interleave: with --trace, what the program prints goes out at each of
#   its line feeds, so that in one file that gets both standard output and
#   standard error each line printed comes right after the trace of the
#   PRINT of its last item and before the trace of its PRINTLF.
#
#   seeing.sh BASIC REPORT CASE
set -u
basic=$1
report=$2
case=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL $case: $*"
  exit 1
}

case $case in
  grammar)
    "$basic" --grammar >"$tmp/out" 2>"$tmp/err" || fail "status $?"
    [ -s "$tmp/err" ] && fail "standard error: $(cat "$tmp/err")"
    cmp -s "$tmp/out" "$report" || fail "not the generator's report $report"
    head -n 1 "$tmp/out" | grep -q '^70 rules, .* 148 states, 3 shift/reduce conflicts' ||
      fail "the figures: $(head -n 1 "$tmp/out")"
    [ "$(grep -c '^State [0-9]*$' "$tmp/out")" = 148 ] || fail "not 148 states listed"
    ;;
  interleave)
    printf '10 FOR I = 1 TO 3\n20 PRINT I, "X"\n30 NEXT\n40 PRINT "END"\n' >"$tmp/p.bas"
    "$basic" --trace "$tmp/p.bas" >"$tmp/both" 2>&1 || fail "status $?"
    awk '
      /^[0-9]+ [0-9]+ [A-Z]+( .*)? \|/ { if (out != "") { if ($3 != "PRINTLF") { print "after " out ": " $0; exit } out = "" }
                                        last = $3; next }
      { if (last != "PRINT") { print "the line " $0 " after a trace of " last; exit }
        out = $0; printed = printed $0 "|" }
      END { if (printed != "1 \"X\" |2 \"X\" |3 \"X\" |\"END\" |") print "printed " printed }
    ' "$tmp/both" >"$tmp/problems"
    [ -s "$tmp/problems" ] && fail "$(cat "$tmp/problems")"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "PASS $case"
