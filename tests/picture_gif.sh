#!/usr/bin/env bash
# basic-draw's animations: the rules for writing pictures hold for a GIF
# too (the frames go into the temporary file while the program runs, the
# target is untouched until the run ended well, a signal or a failed run
# leaves it as it was), the --frames limit, and the last frame being the
# picture that a PNG of the same run shows.
#
#   picture_gif.sh BASIC_DRAW COMPARE
set -u
draw=$1
compare=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}
frames() { "$compare" --frames "$1" "$2" 2>&1 | tail -n 1; }

printf 'GIF89a, the start of an old animation\n' >old.gif
cp old.gif keep.gif
mkdir frames

# An endless animation: one frame per pass.
printf '10 PRINT "START"\n20 CLS 0 : PSET (X, 0), 7 : X = X + 1 : GOTO 20\n' >endless.bas

# While the program runs its frames are in the temporary file beside the
# picture, which grows; the old picture is untouched. A signal ends the run
# by the signal, removes the temporary file and leaves the old picture.
"$draw" --size 64x4 --frames 100000000 endless.bas old.gif >out.txt 2>err.txt &
pid=$!
end=$((SECONDS + 10))
temp=
until [ -n "$temp" ] && [ "$(stat -c %s "$temp")" -gt 2000 ] || [ $SECONDS -ge $end ]; do
  sleep 0.01
  temp=$(ls old.gif.*.tmp 2>/dev/null | head -n 1)
done
[ -n "$temp" ] || failed "no temporary file beside the picture while the program runs"
first=$(stat -c %s "$temp" 2>/dev/null || echo 0)
sleep 0.2
second=$(stat -c %s "$temp" 2>/dev/null || echo 0)
[ "$second" -gt "$first" ] || failed "the temporary file does not grow as frames end: $first, then $second bytes"
cmp -s old.gif keep.gif || failed "the old picture changed while the program runs"
kill -TERM $pid
wait $pid
status=$?
[ "$status" = 143 ] || failed "SIGTERM: status $status, expected 143"
cmp -s old.gif keep.gif || failed "SIGTERM changed the old picture"
[ "$(ls old.gif.* 2>/dev/null)" = "" ] || failed "SIGTERM left $(ls old.gif.*)"
grep -q "^basic-draw: interrupted in line 20$" err.txt || failed "SIGTERM: standard error is '$(cat err.txt)'"

# The --frames limit: status 4, the stop told, N frames; by default 10000.
"$draw" --size 4x2 --frames 25 endless.bas limited.gif >out.txt 2>err.txt
status=$?
[ "$status" = 4 ] || failed "--frames 25: status $status, expected 4"
[ "$(cat err.txt)" = "basic-draw: stopped after 25 frames, in line 20" ] ||
  failed "--frames 25: standard error is '$(cat err.txt)'"
[ "$(frames limited.gif frames)" = "25 frames" ] || failed "--frames 25: $(frames limited.gif frames)"
rm -f frames/*
"$draw" --size 4x2 endless.bas default.gif >out.txt 2>err.txt
status=$?
[ "$status" = 4 ] && [ "$(cat err.txt)" = "basic-draw: stopped after 10000 frames, in line 20" ] ||
  failed "the default limit: status $status, standard error '$(cat err.txt)'"
[ "$(frames default.gif frames)" = "10000 frames" ] || failed "the default limit: $(frames default.gif frames)"
rm -f frames/* default.gif
"$draw" --size 4x2 --frames 1 endless.bas one.gif >out.txt 2>err.txt
status=$?
[ "$status" = 4 ] && [ "$(cat err.txt)" = "basic-draw: stopped after 1 frame, in line 20" ] ||
  failed "--frames 1: status $status, standard error '$(cat err.txt)'"
[ "$(frames one.gif frames)" = "1 frames" ] || failed "--frames 1: $(frames one.gif frames)"
rm -f frames/*
# A program that ends before the limit ends as it does, also when its
# last frame, the end of the run's, is the Nth; with one frame fewer it
# stops at the end of the slice in which its fourth frame, ended by the CLS
# in line 10, ended.
printf '10 FOR I = 1 TO 5 : CLS 0 : PSET (I, 0), 7 : NEXT\n20 PRINT "FIVE"\n' >five.bas
for limit in 6 5; do
  "$draw" --size 8x2 --frames $limit five.bas five.gif >out.txt 2>err.txt
  status=$?
  [ "$status" = 0 ] && [ ! -s err.txt ] && [ "$(cat out.txt)" = '"FIVE" ' ] ||
    failed "five frames under --frames $limit: status $status, '$(cat err.txt)'"
  [ "$(frames five.gif frames)" = "5 frames" ] || failed "five frames: $(frames five.gif frames)"
  rm -f frames/*
done
"$draw" --size 8x2 --frames 4 five.bas four.gif >out.txt 2>err.txt
status=$?
[ "$status" = 4 ] && [ "$(cat err.txt)" = "basic-draw: stopped after 4 frames, in line 10" ] ||
  failed "five frames under --frames 4: status $status, standard error '$(cat err.txt)'"
[ "$(frames four.gif frames)" = "4 frames" ] || failed "--frames 4: $(frames four.gif frames)"
mkdir frames5
"$compare" --frames five.gif frames5 >/dev/null
for n in 1 2 3 4; do
  "$compare" frames/frame-000$n.png frames5/frame-000$n.png >/dev/null ||
    failed "frame $n under --frames 4 is not the run's frame $n"
done
rm -rf frames/* frames5 four.gif

# The last frame is the picture that a PNG of the same run shows, also
# after a stop at either limit; a PNG knows the --frames limit too. The
# canvas is wide enough for every pixel that these runs draw: the frames
# that end after the limit in its slice move the pixel on.
for run in "--frames 25 endless.bas" "--slices 7 endless.bas" "five.bas"; do
  read -r -a args <<<"$run"
  "$draw" --size 64x2 "${args[@]}" last.gif >/dev/null 2>&1
  "$draw" --size 64x2 "${args[@]}" last.png >/dev/null 2>&1
  report=$("$compare" last.gif last.png) || failed "$run: $report"
done
rm -f last.gif last.png

# Wrong values of --delay and --frames.
for bad in "--delay -1" "--delay 655351" "--delay x" "--frames 0" "--frames 1.5"; do
  # shellcheck disable=SC2086
  "$draw" $bad endless.bas old.gif >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "$bad: status $status, expected 1"
  grep -q "^basic-draw: --${bad:2:5}" err.txt || failed "$bad: standard error is '$(cat err.txt)'"
done
cmp -s old.gif keep.gif || failed "a wrong option changed the old picture"
"$draw" --size 4x2 --delay=655350 five.bas slow.gif >/dev/null 2>&1 || failed "--delay=655350: status $?"
rm -f slow.gif

# A run that fails leaves the old animation byte for byte: a program that
# does not compile, standard output that can't be written; and a write
# that fails half-way (the file size limit, its signal ignored) is told,
# with status 1, and leaves nothing behind.
printf '10 CLS 0 : PSET (1, 1), 7 : CLS 0\n20 PRINT -5\n' >wrong.bas
"$draw" wrong.bas old.gif >out.txt 2>err.txt
[ $? = 2 ] || failed "a syntax error: not status 2"
cmp -s old.gif keep.gif || failed "a syntax error changed the old animation"
if [ -w /dev/full ]; then
  "$draw" --size 4x3 five.bas old.gif >/dev/full 2>err.txt
  [ $? = 1 ] || failed "output to a full disk: not status 1"
  cmp -s old.gif keep.gif || failed "output to a full disk changed the old animation"
fi
printf '10 FOR I = 1 TO 50 : CLS 0\n20 FOR J = 0 TO 99 : PSET (RND(256), RND(256)), RND(8) : NEXT\n30 NEXT\n' >noise.bas
(
  trap '' XFSZ
  ulimit -f 16
  exec "$draw" --size 256x256 noise.bas old.gif >out.txt 2>err.txt
)
status=$?
[ "$status" = 1 ] || failed "a write over the size limit: status $status, expected 1"
[ "$(cat err.txt)" = "basic-draw: can't write the picture 'old.gif': old.gif: File too large" ] ||
  failed "a write over the size limit: standard error is '$(cat err.txt)'"
cmp -s old.gif keep.gif || failed "a write over the size limit changed the old animation"

# A signal while a large last frame is written abandons it at once. The
# output is flushed before the last frame is written.
printf '10 PSET (3, 3), 7 : CLS 1 : PSET (5, 5), 2\n20 PRINT "DONE"\n' >quick.bas
"$draw" --size 1024x1024 --scale 16 quick.bas old.gif >out.txt 2>err.txt &
pid=$!
end=$((SECONDS + 10))
until [ "$(cat out.txt 2>/dev/null)" = '"DONE" ' ] || [ $SECONDS -ge $end ]; do sleep 0.01; done
kill -TERM $pid 2>/dev/null || failed "large frame: the process ended before the signal"
sent=$(date +%s%N)
wait $pid
status=$?
took=$((($(date +%s%N) - sent) / 1000000))
[ "$status" = 143 ] || failed "large frame: status $status, expected 143"
[ "$took" -lt 1000 ] || failed "large frame: the process took $took ms to end after SIGTERM"
cmp -s old.gif keep.gif || failed "large frame: the interrupted write changed the old animation"
[ "$(cat err.txt)" = "basic-draw: interrupted while writing old.gif" ] ||
  failed "large frame: standard error is '$(cat err.txt)'"

[ "$(ls old.gif* | tr '\n' ' ')" = "old.gif " ] || failed "left beside the animation: $(ls old.gif*)"

# The targets: a 0600 file keeps its mode; a link stays a link, its target
# written; a FIFO gets the animation in place, from a spool file, and the
# same frames as a file.
"$draw" --size 8x2 five.bas fresh.gif >/dev/null 2>&1 || failed "a new animation: status $?"
cp keep.gif private.gif
chmod 600 private.gif
"$draw" --size 8x2 five.bas private.gif >/dev/null 2>&1 || failed "a 0600 animation: status $?"
[ "$(stat -c %a private.gif)" = 600 ] || failed "a 0600 animation comes back $(stat -c %a private.gif)"
"$compare" private.gif fresh.gif || failed "the 0600 animation differs"
cp keep.gif target.gif
ln -s target.gif link.gif
"$draw" --size 8x2 five.bas link.gif >/dev/null 2>&1 || failed "a link: status $?"
[ -L link.gif ] || failed "the link is no longer a link"
"$compare" target.gif fresh.gif || failed "the link's target differs"
mkfifo pipe.gif
cat pipe.gif >from_fifo.gif &
reader=$!
timeout 10 "$draw" --size 8x2 five.bas pipe.gif >/dev/null 2>&1 || failed "a FIFO: status $?"
wait $reader
[ -p pipe.gif ] || failed "the FIFO is no longer a FIFO"
"$compare" from_fifo.gif fresh.gif || failed "the animation read from the FIFO differs"
[ "$(ls | grep -c tmp)" = 0 ] || failed "temporary files left: $(ls)"
exit "$fail"
