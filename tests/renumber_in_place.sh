#!/usr/bin/env bash
# basic --renumber --in-place: the file is replaced by its renumbered text
# as a picture is, through a new file beside it that is renamed over it:
# its permission bits kept, symbolic links followed and left links, and
# the file untouched, with nothing left beside it, when the program is
# refused or the new file can't be made or written. A file already
# numbered so is left alone. And the renumbered text on a standard output
# that can't be written.
#
#   renumber_in_place.sh BASIC
set -u
basic=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

old='5 PRINT "A"
7 GOTO 5
'
new='10 PRINT "A"
20 GOTO 10
'
printf '%s' "$old" >keep.bas

# The files of folder $1 but those named after it: nothing left beside.
left() {
  local dir=$1
  shift
  (cd "$dir" && ls -A | grep -v -x -F "$(printf '%s\n' "$@")")
}

# renumbered NAME FILE: FILE holds the new text, and the run printed nothing.
renumbered() {
  [ "$(cat "$2")" = "$(printf '%s' "$new")" ] || failed "$1: the file holds '$(cat "$2")'"
  [ -s out.txt ] && failed "$1: printed '$(cat out.txt)'"
  [ -s err.txt ] && failed "$1: standard error is '$(cat err.txt)'"
}

# A file replaced, its mode kept.
for mode in 640 600 755; do
  cp keep.bas prog.bas
  chmod "$mode" prog.bas
  "$basic" --renumber --in-place prog.bas >out.txt 2>err.txt || failed "mode $mode: status $?"
  renumbered "mode $mode" prog.bas
  [ "$(stat -c %a prog.bas)" = "$mode" ] || failed "mode $mode comes back $(stat -c %a prog.bas)"
done
# The options in any order before FILE, with their values.
printf '%s' "$old" >prog.bas
"$basic" --in-place --step=5 --renumber --start 100 prog.bas >out.txt 2>err.txt ||
  failed "--start and --step: status $?"
[ "$(cat prog.bas)" = "$(printf '100 PRINT "A"\n105 GOTO 100')" ] ||
  failed "--start and --step: the file holds '$(cat prog.bas)'"
[ "$(left . keep.bas prog.bas out.txt err.txt)" = "" ] || failed "left behind: $(left . keep.bas prog.bas)"

# Links: two of them, into another folder; both stay links, the file they
# lead to is replaced and keeps its mode.
mkdir programs
cp keep.bas programs/target.bas
chmod 604 programs/target.bas
ln -s programs/target.bas first.bas
ln -s first.bas link.bas
"$basic" --renumber --in-place link.bas >out.txt 2>err.txt || failed "a link: status $?"
renumbered "a link" programs/target.bas
[ -L link.bas ] && [ -L first.bas ] || failed "a link is no longer a link"
[ "$(stat -c %a programs/target.bas)" = 604 ] || failed "the link's target lost its mode"
[ "$(left programs target.bas)" = "" ] || failed "left beside the link's target: $(left programs target.bas)"

# A file already numbered so is not written at all: the same file, with
# its old time.
printf '%s' "$new" >numbered.bas
touch -d '2001-02-03 04:05:06' numbered.bas
inode=$(stat -c %i numbered.bas)
"$basic" --renumber --in-place numbered.bas >out.txt 2>err.txt || failed "numbered: status $?"
renumbered "numbered" numbered.bas
[ "$(stat -c %i:%Y numbered.bas)" = "$inode:$(date -d '2001-02-03 04:05:06' +%s)" ] ||
  failed "a file already numbered so was written again"

# Refused: status 2, the location on standard error, nothing printed, the
# file byte for byte as it was, nothing beside it.
refused() {
  local name=$1 text=$2 want=$3
  mkdir refused
  printf '%s' "$text" >refused/prog.bas
  cp refused/prog.bas refused.bas
  "$basic" --renumber --in-place refused/prog.bas >out.txt 2>err.txt
  local status=$?
  [ "$status" = 2 ] || failed "$name: status $status, expected 2"
  [ -s out.txt ] && failed "$name: printed '$(cat out.txt)'"
  [ "$(head -n 1 err.txt)" = "$want" ] || failed "$name: standard error is '$(cat err.txt)'"
  cmp -s refused/prog.bas refused.bas || failed "$name: the file changed"
  [ "$(left refused prog.bas)" = "" ] || failed "$name: left behind: $(left refused prog.bas)"
  rm -rf refused refused.bas
}
refused "no line" $'10 GOTO 50\n' "refused/prog.bas:1:9: can't renumber: there is no line 50"
refused "computed" $'10 GOSUB X\n' "refused/prog.bas:1:10: can't renumber: the target of GOSUB is computed"
refused "compile error" $'10 PRINT -1\n' \
  "refused/prog.bas:1:10: syntax error in 10: unexpected '-' (there is no unary minus: write (0 - 1))"

# Not replaced: a file that is no regular file, and, for everyone but root
# (root runs it as nobody, with setpriv), a folder where no new file can
# be made. Status 1, the reason, nothing printed, nothing left.
cannot() {
  local name=$1 file=$2 want=$3
  shift 3
  "$@" "$basic" --renumber --in-place "$file" >out.txt 2>err.txt
  local status=$?
  [ "$status" = 1 ] || failed "$name: status $status, expected 1"
  [ -s out.txt ] && failed "$name: printed '$(cat out.txt)'"
  [ "$(cat err.txt)" = "$want" ] || failed "$name: standard error is '$(cat err.txt)'"
}
mkfifo fifo.bas
timeout 10 bash -c 'printf "%s" "$1" >fifo.bas' - "$old" &
cannot "a FIFO" fifo.bas "basic: can't replace 'fifo.bas': fifo.bas: not a regular file" timeout 10
wait
rm fifo.bas
source "$here/as_user.sh"
if [ "${as_user[0]:-}" = none ]; then
  echo "running as root without setpriv: the folder that can't be written skipped"
else
  mkdir closed
  cp keep.bas closed/prog.bas
  chmod 755 "$tmp"
  chmod 644 closed/prog.bas
  chmod 555 closed
  cannot "a folder that can't be written" closed/prog.bas \
    "basic: can't replace 'closed/prog.bas': closed: Permission denied" "${as_user[@]}"
  cmp -s closed/prog.bas keep.bas || failed "the file in the folder that can't be written changed"
  [ "$(left closed prog.bas)" = "" ] || failed "left in the folder that can't be written: $(left closed prog.bas)"
  chmod 700 "$tmp"
fi

# A write that fails half-way (the file size limit, its signal ignored so
# that the write gets an error): the old file stays as it was, and the
# new one is gone. The text after the program's end is kept, and long.
mkdir big
{
  printf '%s' "$old"
  printf '# notes\n'
  head -c 200000 /dev/zero | tr '\0' 'x'
  printf '\n'
} >big/prog.bas
cp big/prog.bas big.bas
(
  trap '' XFSZ
  ulimit -f 64
  exec "$basic" --renumber --in-place big/prog.bas >out.txt 2>err.txt
)
status=$?
[ "$status" = 1 ] || failed "a write over the size limit: status $status, expected 1"
[ "$(cat err.txt)" = "basic: can't replace 'big/prog.bas': big/prog.bas: File too large" ] ||
  failed "a write over the size limit: standard error is '$(cat err.txt)'"
cmp -s big/prog.bas big.bas || failed "a write over the size limit changed the file"
[ "$(left big prog.bas)" = "" ] || failed "a write over the size limit left: $(left big prog.bas)"
# Without the limit it goes through, the text after the end byte for byte.
"$basic" --renumber --in-place big/prog.bas >out.txt 2>err.txt || failed "a long file: status $?"
[ "$(head -c ${#new} big/prog.bas)" = "$(printf '%s' "$new")" ] || failed "a long file: not renumbered"
cmp -s <(tail -c +$((${#new} + 1)) big/prog.bas) <(tail -c +$((${#old} + 1)) big.bas) ||
  failed "a long file: its end changed"

# Without --in-place the text goes to standard output; one that can't be
# written is an error, status 1.
if [ -w /dev/full ]; then
  "$basic" --renumber keep.bas >/dev/full 2>err.txt
  status=$?
  [ "$status" = 1 ] || failed "output to a full disk: status $status, expected 1"
  [ "$(cat err.txt)" = "basic: standard output: No space left on device" ] ||
    failed "output to a full disk: standard error is '$(cat err.txt)'"
fi
cmp -s keep.bas <(printf '%s' "$old") || failed "renumbering to standard output changed the file"

[ "$fail" = 0 ] && echo "renumber --in-place: all passed"
exit $fail
