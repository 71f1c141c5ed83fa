#!/usr/bin/env bash
# Runs one end-to-end program test and compares what basic does with what is
# expected: standard output byte for byte, the exit status, and standard
# error byte for byte (empty unless the test expects something there).
#
#   run_program.sh BASIC DIR/NAME.out
#
# DIR/NAME.out   the exact expected standard output
# DIR/NAME.bas   the program, run as `BASIC NAME.bas` from DIR
# DIR/NAME.args  optional: the command-line arguments instead, one per line
#                (an empty file gives no argument at all)
# DIR/NAME.status optional: the expected exit status (0 when absent)
# DIR/NAME.err   optional: the exact expected standard error (empty when
#                absent)
#
# With BASIC_TEST_ENGINE set, basic runs with --engine=$BASIC_TEST_ENGINE
# first, for a test whose arguments are a run's: every engine must print
# and end alike.
#
# Besides, the program (NAME.bas, or the .bas file that NAME.args names)
# compiles with warnings when the test is listed in DIR/../WARNINGS, and
# without one when it is not: `--check --strict` refuses it exactly when
# the test is listed.
set -u
basic=$1
expected=$2
dir=$(dirname "$expected")
name=$(basename "$expected" .out)
cd "$dir" || exit 2

if [ -f "$name.args" ]; then
  mapfile -t args <"$name.args"
else
  args=("$name.bas")
fi
engine=${BASIC_TEST_ENGINE:-}
[ -n "$engine" ] && args=("--engine=$engine" "${args[@]}")
want_status=0
if [ -f "$name.status" ]; then read -r want_status <"$name.status"; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$basic" "${args[@]}" >"$tmp/stdout" 2>"$tmp/stderr" </dev/null
status=$?

fail=0
if ! cmp -s "$name.out" "$tmp/stdout"; then
  echo "FAIL $dir/$name: standard output differs"
  echo "(- expected, + actual; \$ ends a line, ^M is a carriage return, ^@ a zero byte,"
  echo " a line without \$ is the end of the output without a line feed)"
  diff -u --label expected --label actual <(cat -A "$name.out") <(cat -A "$tmp/stdout")
  fail=1
fi
if [ "$status" != "$want_status" ]; then
  echo "FAIL $dir/$name: exit status $status, expected $want_status"
  fail=1
fi
if [ -f "$name.err" ]; then
  if ! cmp -s "$name.err" "$tmp/stderr"; then
    echo "FAIL $dir/$name: standard error differs (- expected, + actual)"
    diff -u --label expected --label actual <(cat -A "$name.err") <(cat -A "$tmp/stderr")
    fail=1
  fi
elif [ -s "$tmp/stderr" ]; then
  echo "FAIL $dir/$name: unexpected standard error:"
  cat "$tmp/stderr"
  fail=1
fi

test=$(basename "$dir")/$name
program=
if [ -f "$name.bas" ]; then
  program=$name.bas
else
  for arg in "${args[@]}"; do [[ $arg == *.bas && -f $arg ]] && program=$arg; done
fi
# The warnings do not depend on the engine, which --check does not take.
if [ -n "$program" ] && [ -z "$engine" ]; then
  "$basic" --check "$program" >/dev/null 2>&1 </dev/null
  plain=$?
  "$basic" --check --strict "$program" >/dev/null 2>&1 </dev/null
  strict=$?
  if grep -qxF "$test" ../WARNINGS; then
    if [ "$plain" != 0 ] || [ "$strict" != 2 ]; then
      echo "FAIL $test: listed in WARNINGS, but its program compiles without a warning"
      fail=1
    fi
  elif [ "$plain" != "$strict" ]; then
    echo "FAIL $test: its program compiles with a warning, but the test is not listed in WARNINGS"
    fail=1
  fi
fi
exit "$fail"
