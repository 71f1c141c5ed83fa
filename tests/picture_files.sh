#!/usr/bin/env bash
# basic-draw's command line and files: wrong command lines, help and
# version, programs that can't be read, and pictures that can't be written,
# which must never leave a partial picture or touch the old one.
#
#   picture_files.sh BASIC_DRAW COMPARE VERSION
set -u
draw=$1
compare=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

printf '10 CLS 1\n20 PSET (1, 1), 7\n30 PRINT "DRAWN"\n' >prog.bas
printf 'an old picture\n' >old.png
cp old.png keep.png
usage='usage: basic-draw [--size WxH] [--scale N] [--slices N] PROGRAM.bas PICTURE.png'

# A wrong command line: status 1, nothing on standard output, one line
# naming the problem and the usage line on standard error, no picture, and
# the old one untouched.
wrong=(
  "unknown option: '--colour'|--colour 3 prog.bas old.png"
  "unknown option: '-s'|-s 10x10 prog.bas old.png"
  "unknown option: '--sizes'|--sizes 10x10 prog.bas old.png"
  "this option needs a value: '--scale'|prog.bas old.png --scale"
  "--size wants WxH, each side from 1 to 1024: '0x10'|--size 0x10 prog.bas old.png"
  "--size wants WxH, each side from 1 to 1024: '10x1025'|--size 10x1025 prog.bas old.png"
  "--size wants WxH, each side from 1 to 1024: '320'|--size 320 prog.bas old.png"
  "--size wants WxH, each side from 1 to 1024: '-5x5'|--size=-5x5 prog.bas old.png"
  "--size wants WxH, each side from 1 to 1024: '10x10x10'|--size 10x10x10 prog.bas old.png"
  "--size wants WxH, each side from 1 to 1024: ''|--size= prog.bas old.png"
  "--scale wants a number from 1 to 16: '0'|--scale 0 prog.bas old.png"
  "--scale wants a number from 1 to 16: '17'|--scale 17 prog.bas old.png"
  "--scale wants a number from 1 to 16: '2.5'|--scale 2.5 prog.bas old.png"
  "--slices wants a number from 1 up: '0'|--slices 0 prog.bas old.png"
  "--slices wants a number from 1 up: '99999999999999999999999'|--slices 99999999999999999999999 prog.bas old.png"
  "no program and no picture given|"
  "no picture given|prog.bas"
  "one program and one picture, no more: 'third.png'|prog.bas old.png third.png"
  "the picture would replace the program: './prog.bas'|prog.bas ./prog.bas"
)
for case in "${wrong[@]}"; do
  message=${case%%|*}
  read -r -a args <<<"${case#*|}"
  "$draw" "${args[@]}" >out.txt 2>err.txt
  status=$?
  want=$(printf 'basic-draw: %s\n%s' "$message" "$usage")
  [ "$status" = 1 ] || failed "basic-draw ${args[*]}: status $status, expected 1"
  [ -s out.txt ] && failed "basic-draw ${args[*]}: printed on standard output: $(cat out.txt)"
  [ "$(cat err.txt)" = "$want" ] || failed "basic-draw ${args[*]}: standard error is
$(cat err.txt)
expected
$want"
  cmp -s old.png keep.png || failed "basic-draw ${args[*]}: the old picture changed"
  [ "$(head -c 3 prog.bas)" = "10 " ] || failed "basic-draw ${args[*]}: the program changed"
  [ -e third.png ] && failed "basic-draw ${args[*]}: wrote third.png"
done
[ "$(ls | sort | tr '\n' ' ')" = "err.txt keep.png old.png out.txt prog.bas " ] ||
  failed "wrong command lines left files: $(ls)"

# --help and --version: standard output, status 0, wherever they stand
# before a wrong argument.
"$draw" --help >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] || failed "--help: status $status"
[ "$(head -n 1 out.txt)" = "$usage" ] || failed "--help: the first line is not the usage"
grep -q -- '--slices N' out.txt || failed "--help names no --slices"
[ -s err.txt ] && failed "--help: standard error: $(cat err.txt)"
"$draw" --size 8x8 --version prog.bas >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] || failed "--version: status $status"
[ "$(cat out.txt)" = "basic-draw $version" ] || failed "--version printed '$(cat out.txt)'"
[ -e prog.png ] && failed "--version wrote a picture"

# A program that can't be read: as basic says it, status 1, no picture,
# the old one untouched.
for missing in nothing.bas . ; do
  "$draw" "$missing" old.png >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "unreadable $missing: status $status"
  [ "$(cat out.txt)" = "err filename" ] || failed "unreadable $missing: printed '$(cat out.txt)'"
  cmp -s old.png keep.png || failed "unreadable $missing: the old picture changed"
done

# A picture replaces the old one.
"$draw" --size 4x3 prog.bas old.png >out.txt 2>err.txt || failed "drawing over old.png failed"
"$compare" old.png old.png >/dev/null || failed "old.png is no picture after drawing over it"

# Pictures that can't be written: a message naming the file, status 1, the
# program's output as always, and nothing left behind.
cp keep.png old.png
mkdir folder
touch folder/inside
unwritable=(
  "no/such/folder/picture.png"
  "folder"
  "prog.bas/picture.png"
)
for target in "${unwritable[@]}"; do
  "$draw" prog.bas "$target" >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "picture $target: status $status, expected 1"
  [ "$(cat out.txt)" = '"DRAWN" ' ] || failed "picture $target: printed '$(cat out.txt)'"
  grep -q "^basic-draw: can't write the picture '$target': " err.txt ||
    failed "picture $target: standard error is '$(cat err.txt)'"
  [ "$(wc -l <err.txt)" = 1 ] || failed "picture $target: more than one line on standard error"
done
[ "$(ls folder)" = inside ] || failed "the folder's content changed: $(ls folder)"

# A write that fails half-way (the file size limit; the signal ignored, so
# the write gets an error): the old picture stays as it was.
printf '10 FOR Y = 0 TO 1023 : FOR X = 0 TO 1023 : PSET (X, Y), RND(8) : NEXT : NEXT\n' >noise.bas
(
  trap '' XFSZ
  ulimit -f 64
  exec "$draw" --size 1024x1024 noise.bas old.png >out.txt 2>err.txt
)
status=$?
[ "$status" = 1 ] || failed "a write over the size limit: status $status, expected 1"
grep -q "^basic-draw: can't write the picture 'old.png': " err.txt ||
  failed "a write over the size limit: standard error is '$(cat err.txt)'"
cmp -s old.png keep.png || failed "a write over the size limit changed the old picture"

# Programs from streams, as basic reads them: standard input as -, a pipe.
"$draw" --size 4x3 - from_stdin.png <prog.bas >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] && [ "$(cat out.txt)" = '"DRAWN" ' ] && [ -f from_stdin.png ] ||
  failed "a program from standard input: status $status, printed '$(cat out.txt)'"
"$draw" --size 4x3 <(cat prog.bas) from_pipe.png >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] && [ "$(cat out.txt)" = '"DRAWN" ' ] && [ -f from_pipe.png ] ||
  failed "a program from a pipe: status $status, printed '$(cat out.txt)'"
"$compare" from_stdin.png from_pipe.png >/dev/null || failed "the two stream pictures differ"
rm -f from_stdin.png from_pipe.png

# Standard output that can't be written: status 1 and the reason, as basic
# gives them; the picture is written all the same.
if [ -w /dev/full ]; then
  "$draw" --size 4x3 prog.bas full.png >/dev/full 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "output to a full disk: status $status, expected 1"
  grep -q "^basic-draw: standard output: " err.txt ||
    failed "output to a full disk: standard error is '$(cat err.txt)'"
  [ -f full.png ] || failed "output to a full disk: no picture"
  rm -f full.png
fi

# An interrupted run ends by its signal with what it printed written out,
# and writes no picture (and leaves no new file).
printf '10 PRINT "START"\n20 PSET (1, 1), 7 : GOTO 20\n' >endless.bas
for sig in TERM INT; do
  timeout --preserve-status -s "$sig" 0.5 "$draw" endless.bas endless.png >out.txt 2>err.txt
  status=$?
  case $sig in TERM) want=143 ;; INT) want=130 ;; esac
  [ "$status" = "$want" ] || failed "SIG$sig: status $status, expected $want"
  [ "$(cat out.txt)" = '"START" ' ] || failed "SIG$sig: printed '$(cat out.txt)'"
  [ -e endless.png ] && failed "SIG$sig: wrote a picture"
done

[ "$(ls | sort | tr '\n' ' ')" = "endless.bas err.txt folder keep.png noise.bas old.png out.txt prog.bas " ] ||
  failed "files left behind: $(ls)"
exit "$fail"
