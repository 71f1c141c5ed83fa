#!/usr/bin/env bash
# The trace and the listing over every program test that runs a program file
# (those without NAME.args):
# - the warnings change nothing a program does: without them
#   (--no-warnings) it prints the same bytes on standard output and ends
#   with the same status, and its standard error is the plain run's without
#   the warnings that begin it;
# - the trace changes nothing a program does: the program runs once as it is
#   and once with --trace, and both must print the same bytes on standard
#   output and end with the same status; the traced run's standard error
#   must begin with the plain run's warnings and end with the rest of what
#   the plain run writes there. The trace must
#   have one line per instruction run, "SLICE INDEX NAME ... | ...", the
#   slices counted from 1, with 50 lines to every slice but the last;
# - for a program that compiles, --code --steps is --code with
#   " => STEP COUNT" after every instruction line and after no other line,
#   and --code --regions is --code with lines of blocks ("B3 ...") and of
#   micro-operations (indented) among them.
#
#   trace_all.sh BASIC PROGRAMS_DIR
set -u
basic=$1
programs=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

# The problems of one program's trace, if any, on standard output.
check_trace() {
  local plain quiet traced lines=0 warned
  "$basic" "$1" >"$tmp/plain.out" 2>"$tmp/plain.err" </dev/null
  plain=$?
  "$basic" --no-warnings "$1" >"$tmp/quiet.out" 2>"$tmp/quiet.err" </dev/null
  quiet=$?
  cmp -s "$tmp/plain.out" "$tmp/quiet.out" || echo -n " standard output differs without warnings;"
  [ "$plain" = "$quiet" ] || echo -n " status $quiet without warnings, expected $plain;"
  # The warnings: what the plain run writes on standard error before the
  # rest, which is what the run without them writes there.
  head -c "-$(wc -c <"$tmp/quiet.err")" "$tmp/plain.err" >"$tmp/warnings"
  cat "$tmp/warnings" "$tmp/quiet.err" | cmp -s - "$tmp/plain.err" ||
    echo -n " standard error without warnings is not the plain run's without its first lines;"
  warned=$(wc -l <"$tmp/warnings")
  "$basic" --trace "$1" >"$tmp/trace.out" 2>"$tmp/trace.err" </dev/null
  traced=$?
  cmp -s "$tmp/plain.out" "$tmp/trace.out" || echo -n " standard output differs;"
  [ "$plain" = "$traced" ] || echo -n " status $traced, expected $plain;"
  head -n "$warned" "$tmp/trace.err" | cmp -s - "$tmp/warnings" ||
    echo -n " standard error does not begin with the plain run's warnings;"
  if [ -s "$tmp/quiet.err" ]; then
    lines=$(wc -l <"$tmp/quiet.err")
    tail -n "$lines" "$tmp/trace.err" | cmp -s - "$tmp/quiet.err" ||
      echo -n " standard error does not end with the plain run's;"
  fi
  # Every line but the warnings, the plain run's messages and the limit's
  # note is a trace line; the slices go up one at a time, and every one but
  # the last has 50.
  tail -n "+$((warned + 1))" "$tmp/trace.err" | head -n "-$lines" |
    grep -av -e '^basic: trace stopped after ' | awk '
      !/^[1-9][0-9]* [0-9]+ [A-Z]+( .*)? \|( .*)?$/ { printf " not a trace line: %s;", $0; exit }
      { if ($1 != slice) { if ($1 != slice + 1) { printf " slice %s after %s;", $1, slice; exit }
                           if (slice > 0 && n != 50) { printf " slice %s has %s lines;", slice, n; exit }
                           slice = $1; n = 0 }
        if (++n > 50) { printf " slice %s has more than 50 lines;", slice; exit } }' slice=0
}

# The problems of one program's listing with the steps, if any.
check_steps() {
  "$basic" --code "$1" >"$tmp/code" 2>/dev/null </dev/null || return 0
  "$basic" --code --steps "$1" >"$tmp/steps" 2>/dev/null </dev/null
  sed -E 's/ => [A-Z+-]+ [0-9]+$//' "$tmp/steps" | cmp -s - "$tmp/code" ||
    echo -n " without the steps the listing differs;"
  local bad
  bad=$(grep -aE '^[0-9]' "$tmp/steps" | grep -acvE ' => [A-Z][A-Z+]* [1-9][0-9]*$')
  [ "$bad" = 0 ] || echo -n " $bad instruction lines without their step;"
  grep -avE '^[0-9]' "$tmp/steps" | grep -aq ' => ' && echo -n " a step on a line that is no instruction;"
  "$basic" --code --regions "$1" >"$tmp/regions" 2>/dev/null </dev/null
  grep -avE '^(B[0-9]+ [0-9]+\.\.[0-9]+ (ends by [A-Z_]+ -> |runs on into B[0-9]+$)|  [A-Z_]+( |$))' "$tmp/regions" |
    cmp -s - "$tmp/code" || echo -n " without the regions the listing differs;"
}

for out in "$programs"/*/*.out; do
  dir=$(dirname "$out")
  name=$(basename "$out" .out)
  [ -f "$dir/$name.args" ] && continue
  problems=$(cd "$dir" && check_trace "$name.bas" && check_steps "$name.bas")
  if [ -n "$problems" ]; then
    echo "FAIL ${dir#"$programs"/}/$name:$problems"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
