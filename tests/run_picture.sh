#!/usr/bin/env bash
# Runs one end-to-end test of basic-draw: standard output byte for byte, the
# exit status, standard error, and the picture pixel by pixel.
#
#   run_picture.sh BASIC_DRAW BASIC COMPARE DIR/NAME.out [PICTURE [PROGRAM.bas [ARG...]]]
#
# DIR/NAME.out    the exact expected standard output
# PICTURE         the expected picture (default DIR/NAME.png or DIR/NAME.gif),
#                 compared pixel by pixel, an animation frame by frame;
#                 without one, basic-draw must write no picture at all
# PROGRAM.bas     the program (default DIR/NAME.bas), run from DIR
# ARG...          the command-line arguments instead of "PROGRAM.bas
#                 @PICTURE@"; @PICTURE@ stands for the path of the picture
#                 to write, whose name ends as the expected picture's does
#                 (.png without one), and @ANIMATION@ for that path ending
#                 in .gif
# DIR/NAME.args   optional: the arguments instead, one per line
# DIR/NAME.status optional: the expected exit status (0 when absent)
# DIR/NAME.err    optional: the exact expected standard error (empty when
#                 absent)
#
# Without NAME.args, `BASIC PROGRAM.bas` must also print the same bytes and
# end with the same status: basic-draw is the console plus a canvas.
# With BASIC_TEST_ENGINE set, both run with --engine=$BASIC_TEST_ENGINE
# first: every engine must print, draw and end alike.
# Nothing but the picture may be left in its folder (no temporary file).
set -u
draw=$1
basic=$2
compare=$3
expected=$4
dir=$(dirname "$expected")
name=$(basename "$expected" .out)
cd "$dir" || exit 2
picture=${5:-}
if [ -z "$picture" ] && [ -f "$name.png" ]; then picture=$name.png; fi
if [ -z "$picture" ] && [ -f "$name.gif" ]; then picture=$name.gif; fi
program=${6:-$name.bas}
shift 6 2>/dev/null || shift $#

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/out"
out=$tmp/out/picture.png
case $picture in *.gif) out=$tmp/out/picture.gif ;; esac
if [ $# -gt 0 ]; then
  args=("$@")
elif [ -f "$name.args" ]; then
  mapfile -t args <"$name.args"
else
  args=("$program" "$out")
fi
for a in "${args[@]}"; do
  if [ "$a" = @ANIMATION@ ]; then out=$tmp/out/picture.gif; fi
done
args=("${args[@]//@PICTURE@/$out}")
args=("${args[@]//@ANIMATION@/$out}")
engine=()
[ -n "${BASIC_TEST_ENGINE:-}" ] && engine=("--engine=$BASIC_TEST_ENGINE")
args=("${engine[@]}" "${args[@]}")
want_status=0
if [ -f "$name.status" ]; then read -r want_status <"$name.status"; fi

"$draw" "${args[@]}" >"$tmp/stdout" 2>"$tmp/stderr" </dev/null
status=$?

fail=0
if ! cmp -s "$name.out" "$tmp/stdout"; then
  echo "FAIL $dir/$name: standard output differs"
  diff -u --label expected --label actual <(cat -A "$name.out") <(cat -A "$tmp/stdout")
  fail=1
fi
if [ "$status" != "$want_status" ]; then
  echo "FAIL $dir/$name: exit status $status, expected $want_status"
  fail=1
fi
if [ -f "$name.err" ]; then
  if ! cmp -s "$name.err" "$tmp/stderr"; then
    echo "FAIL $dir/$name: standard error differs"
    diff -u --label expected --label actual "$name.err" "$tmp/stderr"
    fail=1
  fi
elif [ -s "$tmp/stderr" ]; then
  echo "FAIL $dir/$name: unexpected standard error:"
  cat "$tmp/stderr"
  fail=1
fi
if [ -n "$picture" ]; then
  if [ ! -f "$out" ]; then
    echo "FAIL $dir/$name: no picture written"
    fail=1
  elif ! report=$("$compare" "$out" "$picture"); then
    echo "FAIL $dir/$name: the picture differs from $picture: $report"
    fail=1
  fi
elif [ -e "$out" ]; then
  echo "FAIL $dir/$name: a picture was written"
  fail=1
fi
left=$(find "$tmp/out" -mindepth 1 ! -path "$out")
if [ -n "$left" ]; then
  echo "FAIL $dir/$name: left behind: $left"
  fail=1
fi
if [ ! -f "$name.args" ]; then
  "$basic" "${engine[@]}" "$program" >"$tmp/basic.stdout" 2>/dev/null </dev/null
  basic_status=$?
  if ! cmp -s "$tmp/basic.stdout" "$tmp/stdout"; then
    echo "FAIL $dir/$name: basic prints other bytes than basic-draw"
    fail=1
  fi
  if [ "$basic_status" != "$status" ]; then
    echo "FAIL $dir/$name: basic ends with status $basic_status, basic-draw with $status"
    fail=1
  fi
fi
exit "$fail"
