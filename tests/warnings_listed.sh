#!/usr/bin/env bash
# Every test that PROGRAMS_DIR/WARNINGS lists (one GROUP/NAME a line, # for
# a comment) is a program test, listed once: run_program.sh checks each
# program test against the list, so a name that is no test would check
# nothing.
#
#   warnings_listed.sh PROGRAMS_DIR
set -u
programs=$1
fail=0
while read -r test; do
  [ -z "$test" ] || [ "${test:0:1}" = "#" ] && continue
  [ -f "$programs/$test.out" ] || { echo "FAIL WARNINGS lists $test, which is no program test"; fail=1; }
done <"$programs/WARNINGS"
twice=$(grep -v '^#' "$programs/WARNINGS" | sort | uniq -d)
[ -z "$twice" ] || { echo "FAIL WARNINGS lists these more than once: $twice"; fail=1; }
exit $fail
