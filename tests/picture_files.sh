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
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

printf '10 CLS 1\n20 PSET (1, 1), 7\n30 PRINT "DRAWN"\n' >prog.bas
# An old picture: what it holds after the PNG signature does not matter.
printf '\211PNG\r\n\032\n, the rest of an old picture\n' >old.png
cp old.png keep.png
usage='usage: basic-draw [--size WxH] [--scale N] [--slices N] [--delay MS] [--frames N] [--format png|gif] [--engine regions|steps|plain] [--no-warnings | --strict] PROGRAM.bas PICTURE.png|.gif'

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
  "--slices: '99999999999999999999999' is too large (at most 9223372036854775807)|--slices 99999999999999999999999 prog.bas old.png"
  "--delay wants milliseconds from 0 to 655350: '655351'|--delay 655351 prog.bas old.png"
  "--delay wants milliseconds from 0 to 655350: '-1'|--delay=-1 prog.bas old.png"
  "--delay wants milliseconds from 0 to 655350: '0.5'|--delay 0.5 prog.bas old.png"
  "this option needs a value: '--delay'|prog.bas old.png --delay"
  "--frames wants a number from 1 up: '0'|--frames 0 prog.bas old.png"
  "--frames wants a number from 1 up: '1e3'|--frames=1e3 prog.bas old.png"
  "no program and no picture given|"
  "no picture given|prog.bas"
  "one program and one picture, no more: 'third.png'|prog.bas old.png third.png"
  "the picture would replace the program: './prog.bas'|prog.bas ./prog.bas"
  "the picture can't go to standard output, which the program prints to: '-'|prog.bas -"
  # Counts up to the largest number exactly; the bounded options name
  # their bounds.
  "--slices: '9223372036854775808' is too large (at most 9223372036854775807)|--slices=9223372036854775808 prog.bas old.png"
  "--frames: '99999999999999999999' is too large (at most 9223372036854775807)|--frames 99999999999999999999 prog.bas old.png"
  "--scale wants a number from 1 to 16: '99999999999999999999'|--scale 99999999999999999999 prog.bas old.png"
  # The picture's name says its format, or --format does; standard output
  # is the program's by any name.
  "the picture's name must end in .png or .gif (or --format says which): 'old.jpg'|prog.bas old.jpg"
  "the picture's name must end in .png or .gif (or --format says which): 'other.bas'|prog.bas other.bas"
  "the picture's name must end in .png or .gif (or --format says which): 'old'|prog.bas old"
  "the picture's name must end in .png or .gif (or --format says which): 'old.png.txt'|prog.bas old.png.txt"
  "the picture's name must end in .png or .gif (or --format says which): 'dir.png/old'|prog.bas dir.png/old"
  "the picture's name must end in .png or .gif (or --format says which): '.png/'|prog.bas .png/"
  "the picture's name must end in .png or .gif (or --format says which): '/dev/null'|prog.bas /dev/null"
  "--format wants png or gif: 'jpg'|--format jpg prog.bas old.png"
  "--format wants png or gif: 'PNG'|--format=PNG prog.bas old.png"
  "this option needs a value: '--format'|prog.bas old.png --format"
  "--engine wants regions, steps or plain: 'fast'|--engine fast prog.bas old.png"
  "--engine wants regions, steps or plain: 'Plain'|--engine=Plain prog.bas old.png"
  "--engine wants regions, steps or plain: ''|--engine= prog.bas old.png"
  "this option needs a value: '--engine'|prog.bas old.png --engine"
  "this option goes with a GIF picture: '--delay'|--delay 100 prog.bas old.png"
  "this option goes with a GIF picture: '--delay'|--format png --delay=20 prog.bas old.gif"
  "the picture can't go to standard output, which the program prints to: '/dev/stdout'|prog.bas /dev/stdout"
  "the picture can't go to standard output, which the program prints to: '/dev/stdout'|--format gif prog.bas /dev/stdout"
  "the picture can't go to standard output, which the program prints to: 'out.txt'|--format png prog.bas out.txt"
  "--strict prints the warnings as errors, so --no-warnings can't go with it|--strict --no-warnings prog.bas old.png"
  "--strict prints the warnings as errors, so --no-warnings can't go with it|--no-warnings prog.bas --strict old.png"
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
# The version, and the commit the build was made from when it knew it.
grep -q -x -E "basic-draw $version( \([0-9a-f]{7}(-dirty)?\))?" out.txt ||
  failed "--version printed '$(cat out.txt)'"
[ -e prog.png ] && failed "--version wrote a picture"

# -h is --help.
"$draw" -h >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] && cmp -s out.txt <("$draw" --help) && [ ! -s err.txt ] ||
  failed "-h: status $status, not the text of --help"

# The format: the name's ending in any case, or --format whatever the name
# (a device such as /dev/null has no ending to give).
mkdir formats
for run in "png|formats/UPPER.PNG" "gif|formats/Mixed.Gif" "gif|--format gif prog.bas formats/gif.png" \
  "png|--format=png prog.bas formats/png.gif" "png|--format png prog.bas /dev/null"; do
  want=${run%%|*}
  read -r -a args <<<"${run#*|}"
  [ "${#args[@]}" = 1 ] && args=(prog.bas "${args[0]}")
  "$draw" --size 4x3 "${args[@]}" >out.txt 2>err.txt
  status=$?
  [ "$status" = 0 ] && [ "$(cat out.txt)" = '"DRAWN" ' ] && [ ! -s err.txt ] ||
    failed "${args[*]}: status $status, standard error '$(cat err.txt)'"
done
[ "$(head -c 4 formats/UPPER.PNG)" = $'\x89PNG' ] || failed "UPPER.PNG is no PNG"
[ "$(head -c 6 formats/Mixed.Gif)" = GIF89a ] || failed "Mixed.Gif is no GIF"
[ "$(head -c 6 formats/gif.png)" = GIF89a ] || failed "--format gif wrote no GIF"
[ "$(head -c 4 formats/png.gif)" = $'\x89PNG' ] || failed "--format png wrote no PNG"
rm -rf formats

# A file that is not empty and does not begin as a PNG or GIF picture is
# never replaced, whatever its name or --format says, nor through a link:
# status 1 before the program runs, the file as it was. An empty file and
# a picture of either kind are replaced.
mkdir mine
printf 'my notes\n' >mine/notes.png
printf 'GIF' >mine/short.gif            # too short for a signature
printf 'GIF88a and more\n' >mine/odd.gif # no such GIF
printf '\211PNG\r\n\032' >mine/cut.png  # the signature less its last byte
cp prog.bas mine/other.bas
printf 'notes\n' >mine/notes.txt
ln -s notes.txt mine/link.png
cp -r mine kept
for run in "mine/notes.png" "mine/short.gif" "mine/odd.gif" "mine/cut.png" \
  "--format png prog.bas mine/other.bas" "mine/link.png"; do
  read -r -a args <<<"$run"
  [ "${#args[@]}" = 1 ] && args=(prog.bas "${args[0]}")
  "$draw" --size 4x3 "${args[@]}" >out.txt 2>err.txt
  status=$?
  picture=${args[${#args[@]} - 1]}
  [ "$status" = 1 ] || failed "not a picture, $run: status $status, expected 1"
  [ -s out.txt ] && failed "not a picture, $run: the program ran"
  [ "$(cat err.txt)" = "basic-draw: $picture: not a picture; refusing to replace it" ] ||
    failed "not a picture, $run: standard error is '$(cat err.txt)'"
done
diff -r mine kept >/dev/null || failed "a file that is no picture changed: $(diff -r mine kept)"
[ -L mine/link.png ] || failed "the link to the notes is no longer a link"
: >mine/empty.png
printf 'GIF87a, an old picture\n' >mine/old87.png
cp old.png mine/png.gif
for picture in empty.png old87.png png.gif; do
  "$draw" --size 4x3 prog.bas "mine/$picture" >out.txt 2>err.txt ||
    failed "replacing $picture: status $?, '$(cat err.txt)'"
done
[ "$(ls mine | tr '\n' ' ')" = "cut.png empty.png link.png notes.png notes.txt odd.gif old87.png other.bas png.gif short.gif " ] ||
  failed "left among the files: $(ls mine)"
rm -rf mine kept

# A path that can't be written names the part that failed.
# refused_path FOLDER TARGET PART [RUNNER...]: the picture TARGET, from
# FOLDER, is refused before the run with PART and the reason.
refused_path() {
  local folder=$1 target=$2 part=$3 status
  shift 3
  (cd "$folder" && exec "$@" "$draw" prog.bas "$target" >"$tmp/out.txt" 2>"$tmp/err.txt")
  status=$?
  [ "$status" = 1 ] || failed "picture $target: status $status, expected 1"
  [ -s out.txt ] && failed "picture $target: the program ran"
  [ "$(cat err.txt)" = "basic-draw: can't write the picture '$target': $part" ] ||
    failed "picture $target: standard error is '$(cat err.txt)'"
}
mkdir folder.png
refused_path . no/such/folder/picture.png "no: No such file or directory"
refused_path . folder.png/no/picture.png "folder.png/no: No such file or directory"
refused_path . prog.bas/picture.png "prog.bas: Not a directory"
refused_path . ./prog.bas/deeper/picture.png "./prog.bas: Not a directory"
refused_path . folder.png "folder.png: Is a directory"
rmdir folder.png
# Permissions hold for everyone but root, so root runs these as nobody
# (with setpriv), in a folder that nobody may enter.
source "$here/as_user.sh"
if [ "${as_user[0]:-}" = none ]; then
  echo "running as root without setpriv: the cases of permissions skipped"
else
  mkdir -p rights/out rights/closed/inner
  cp prog.bas old.png rights/
  mv rights/old.png rights/locked.png
  chmod 755 "$tmp" rights
  chmod 644 rights/prog.bas
  chmod 555 rights/out        # no new file in it
  chmod 700 rights/closed     # not even a look inside, but for root
  chmod 200 rights/locked.png # written, but not read, by its owner
  [ "$(id -u)" = 0 ] && chown 65534 rights/locked.png
  refused_path rights out/house.png "out: Permission denied" "${as_user[@]}"
  refused_path rights closed/inner/house.png "closed: Permission denied" "${as_user[@]}"
  refused_path rights locked.png "locked.png: Permission denied" "${as_user[@]}"
  chmod 600 rights/locked.png
  cmp -s rights/locked.png old.png || failed "the picture that can't be read changed"
  [ "$(ls -A rights/out)" = "" ] || failed "left in the folder that can't be written: $(ls -A rights/out)"
  chmod 700 "$tmp"
  chmod -R u+rwx rights
  rm -rf rights
fi

# A program that can't be read: as basic says it, with the cause on
# standard error, status 1, no picture, the old one untouched.
for missing in nothing.bas . ; do
  "$draw" "$missing" old.png >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "unreadable $missing: status $status"
  [ "$(cat out.txt)" = "err filename" ] || failed "unreadable $missing: printed '$(cat out.txt)'"
  case $missing in
    .) cause="basic-draw: .: Is a directory" ;;
    *) cause="basic-draw: $missing: No such file or directory" ;;
  esac
  [ "$(cat err.txt)" = "$cause" ] || failed "unreadable $missing: standard error is '$(cat err.txt)'"
  cmp -s old.png keep.png || failed "unreadable $missing: the old picture changed"
done

# A picture replaces the old one.
"$draw" --size 4x3 prog.bas old.png >out.txt 2>err.txt || failed "drawing over old.png failed"
"$compare" old.png old.png >/dev/null || failed "old.png is no picture after drawing over it"

# Pictures that can't be written are refused before the program runs: a
# message naming the file, status 1, nothing printed, nothing left behind.
cp keep.png old.png
mkdir folder
touch folder/inside
unwritable=(
  "no/such/folder/picture.png"
  "folder"
  "prog.bas/picture.png"
)
for target in "${unwritable[@]}"; do
  "$draw" --format png prog.bas "$target" >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "picture $target: status $status, expected 1"
  [ -s out.txt ] && failed "picture $target: the program ran and printed '$(cat out.txt)'"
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

# A run that fails writes no picture: whatever was at the path stays byte
# for byte as it was. Standard output that can't be written (status 1, the
# reason as basic gives it), a program that does not compile (status 2) and
# a closed pipe (SIGPIPE).
if [ -w /dev/full ]; then
  "$draw" --size 4x3 prog.bas old.png >/dev/full 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "output to a full disk: status $status, expected 1"
  grep -q "^basic-draw: standard output: " err.txt ||
    failed "output to a full disk: standard error is '$(cat err.txt)'"
  cmp -s old.png keep.png || failed "output to a full disk changed the old picture"
fi
printf '10 PSET (1, 1), 7\n20 PRINT -5\n' >wrong.bas
"$draw" --size 4x3 wrong.bas old.png >out.txt 2>err.txt
status=$?
[ "$status" = 2 ] || failed "a syntax error: status $status, expected 2"
[ "$(head -n 1 err.txt)" = "wrong.bas:2:10: syntax error in 20: unexpected '-' (there is no unary minus: write (0 - 5))" ] ||
  failed "a syntax error: standard error is '$(cat err.txt)'"
cmp -s old.png keep.png || failed "a syntax error changed the old picture"
# A program with a warning: it runs and its picture is written, with the
# warning on standard error as basic gives it, or none with --no-warnings;
# with --strict it is refused as one that does not compile.
printf '10 PSET (1, 1), 7\n20 PRINT 2 : GOSUB 50\n' >warned.bas
warning=$'warned.bas:2:20: warning: there is no line 50\n   20 PRINT 2 : GOSUB 50\n                      ^'
for opt in "" --no-warnings; do
  cp keep.png old.png
  "$draw" $opt --size 4x3 warned.bas old.png >out.txt 2>err.txt
  status=$?
  [ "$status" = 3 ] || failed "a warning $opt: status $status, expected 3"
  [ "$(cat out.txt)" = "2 " ] || failed "a warning $opt: standard output is '$(cat out.txt)'"
  want=$warning$'\nwarned.bas:2:14: GOSUB 50: line not in the table of jump targets in 20\n   20 PRINT 2 : GOSUB 50\n                ^'
  [ -z "$opt" ] || want=${want#*^$'\n'}
  [ "$(cat err.txt)" = "$want" ] || failed "a warning $opt: standard error is '$(cat err.txt)'"
  cmp -s old.png keep.png && failed "a warning $opt: no picture written"
done
cp keep.png old.png
"$draw" --strict --size 4x3 warned.bas old.png >out.txt 2>err.txt
status=$?
[ "$status" = 2 ] || failed "--strict: status $status, expected 2"
[ -s out.txt ] && failed "--strict: printed on standard output: $(cat out.txt)"
[ "$(cat err.txt)" = "${warning/: warning: /: error: }" ] || failed "--strict: standard error is '$(cat err.txt)'"
cmp -s old.png keep.png || failed "--strict changed the old picture"
ls old.png.*.tmp >/dev/null 2>&1 && failed "--strict left a temporary file: $(ls)"
rm -f warned.bas
printf '10 PRINT "LINE" : PSET (1, 1), 7 : GOTO 10\n' >lines.bas
timeout 10 "$draw" --size 4x3 lines.bas old.png 2>err.txt | head -n 1 >out.txt
status=${PIPESTATUS[0]}
[ "$status" = 141 ] || failed "a closed pipe: status $status, expected 141"
cmp -s old.png keep.png || failed "a closed pipe changed the old picture"
[ -s err.txt ] && failed "a closed pipe: standard error is '$(cat err.txt)'"
rm -f wrong.bas lines.bas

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

# A signal while a large picture is written abandons the write at once:
# the old picture stays byte for byte, no temporary file is left, and the
# process ends by the signal. The program's output is flushed before the
# picture is written, so its arrival says that the write has begun: the
# signal goes at once, well within the seconds that the write takes.
printf '10 PSET (3, 3), 7\n20 PRINT "DONE"\n' >quick.bas
rm -f out.txt
"$draw" --size 1024x1024 --scale 16 quick.bas old.png >out.txt 2>err.txt &
pid=$!
end=$((SECONDS + 10))
until [ "$(cat out.txt 2>/dev/null)" = '"DONE" ' ] || [ $SECONDS -ge $end ]; do sleep 0.01; done
[ "$(cat out.txt)" = '"DONE" ' ] || failed "large write: the output came not before the picture: '$(cat out.txt)'"
kill -TERM $pid 2>/dev/null || failed "large write: the process ended before the signal"
sent=$(date +%s%N)
wait $pid
status=$?
took=$((($(date +%s%N) - sent) / 1000000))
[ "$status" = 143 ] || failed "large write: status $status, expected 143"
[ "$took" -lt 1000 ] || failed "large write: the process took $took ms to end after SIGTERM"
cmp -s old.png keep.png || failed "large write: the interrupted write changed the old picture"
[ "$(cat err.txt)" = "basic-draw: interrupted while writing old.png" ] ||
  failed "large write: standard error is '$(cat err.txt)'"
rm -f quick.bas

[ "$(ls | sort | tr '\n' ' ')" = "endless.bas err.txt folder keep.png noise.bas old.png out.txt prog.bas " ] ||
  failed "files left behind: $(ls)"

# The targets. A regular file is replaced by a new one, renamed into place,
# with its permission bits.
"$draw" --size 4x3 prog.bas fresh.png >out.txt 2>err.txt || failed "a new picture: status $?"
"$compare" fresh.png fresh.png >/dev/null || failed "a new picture is no picture"
cp keep.png private.png
chmod 600 private.png
"$draw" --size 4x3 prog.bas private.png >out.txt 2>err.txt || failed "a 0600 picture: status $?"
[ "$(stat -c %a private.png)" = 600 ] || failed "a 0600 picture comes back $(stat -c %a private.png)"
"$compare" private.png fresh.png >/dev/null || failed "the 0600 picture was not replaced"
# A new picture, with no old file to keep the mode of, gets the mode that
# the umask leaves of 0666, as any new file; for a GIF too, where basic-draw
# writes them.
for mask in 022:644 002:664; do
  for ext in png gif; do
    if [ $ext = gif ] && ! "$draw" --size 4x3 prog.bas probe.gif >/dev/null 2>&1; then continue; fi
    rm -f "new.$ext" probe.gif
    (umask "${mask%%:*}" && "$draw" --size 4x3 prog.bas "new.$ext" >out.txt 2>err.txt) ||
      failed "a new .$ext under umask ${mask%%:*}: status $?"
    [ "$(stat -c %a "new.$ext")" = "${mask#*:}" ] ||
      failed "a new .$ext under umask ${mask%%:*} comes out $(stat -c %a "new.$ext"), not ${mask#*:}"
    rm -f "new.$ext"
  done
done
# A symbolic link stays a link; the file it leads to (through a second
# link, in another folder) is replaced, and a link to no file yet creates
# that file.
mkdir pictures
cp keep.png pictures/target.png
chmod 640 pictures/target.png
ln -s pictures/target.png first.png
ln -s first.png link.png
"$draw" --size 4x3 prog.bas link.png >out.txt 2>err.txt || failed "a link: status $?"
[ -L link.png ] && [ -L first.png ] || failed "a link is no longer a link"
"$compare" pictures/target.png fresh.png >/dev/null || failed "the link's target was not written"
[ "$(stat -c %a pictures/target.png)" = 640 ] || failed "the link's target lost its mode"
ln -s pictures/later.png dangling.png
"$draw" --size 4x3 prog.bas dangling.png >out.txt 2>err.txt || failed "a dangling link: status $?"
[ -L dangling.png ] || failed "a dangling link is no longer a link"
"$compare" pictures/later.png fresh.png >/dev/null || failed "a dangling link's target was not created"
[ "$(ls pictures | tr '\n' ' ')" = "later.png target.png " ] || failed "left in pictures: $(ls pictures)"
# A FIFO is written in place, once a reader opens it, and stays a FIFO.
mkfifo pipe.png
cat pipe.png >from_fifo.png &
reader=$!
timeout 10 "$draw" --size 4x3 prog.bas pipe.png >out.txt 2>err.txt || failed "a FIFO: status $?"
wait $reader
[ -p pipe.png ] || failed "the FIFO is no longer a FIFO"
"$compare" from_fifo.png fresh.png >/dev/null || failed "the picture read from the FIFO differs"
# A run that fails writes nothing into a FIFO either: with no reader it
# would wait for one.
printf '10 PRINT -5\n' >wrong.bas
timeout 5 "$draw" --size 4x3 wrong.bas pipe.png >/dev/null 2>&1
[ $? = 2 ] || failed "a FIFO and a program that does not compile: not status 2 at once"
rm -f wrong.bas
# A character device made here (never under /dev) stays a device, written
# in place; skipped where mknod is refused or the mount forbids devices.
if mknod null.dev c 1 3 2>/dev/null && : >null.dev 2>/dev/null; then
  "$draw" --size 4x3 --format png prog.bas null.dev >out.txt 2>err.txt || failed "a device: status $? $(cat err.txt)"
  [ -c null.dev ] || failed "the device is no longer a character device"
  [ "$(ls | grep -c 'null.dev')" = 1 ] || failed "a device: files left: $(ls)"
  rm -f null.dev
else
  rm -f null.dev
  echo "mknod refused or a nodev mount: the device case skipped"
fi
# A socket can't be opened as a file: refused before the program runs.
if command -v python3 >/dev/null &&
  python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("sock.png")' 2>/dev/null; then
  "$draw" --size 4x3 prog.bas sock.png >out.txt 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "a socket: status $status, expected 1"
  [ -s out.txt ] && failed "a socket: the program ran"
  [ "$(cat err.txt)" = "basic-draw: can't write the picture 'sock.png': sock.png: No such device or address" ] ||
    failed "a socket: standard error is '$(cat err.txt)'"
  [ -S sock.png ] || failed "the socket is no longer a socket"
  rm -f sock.png
else
  echo "no python3 to make a socket: the socket case skipped"
fi
rm -rf pictures first.png link.png dangling.png pipe.png from_fifo.png fresh.png private.png
[ "$(ls | sort | tr '\n' ' ')" = "endless.bas err.txt folder keep.png noise.bas old.png out.txt prog.bas " ] ||
  failed "files left behind by the targets: $(ls)"
exit "$fail"
