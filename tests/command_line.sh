#!/usr/bin/env bash
# The command line at the edges where a shell user meets it: programs read
# from streams, output that survives signals, closed pipes and full disks,
# and the version. Every step is bounded in time; no test waits longer than
# a few seconds unless it fails.
#
#   command_line.sh BASIC VERSION CASE
#
# CASE is one of the functions below whose name begins with case_.
set -u
basic=$1
version=$2
case=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2

fail=0
# expect WHAT EXPECTED ACTUAL
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $case: $1: expected [$2], got [$3]"
    fail=1
  fi
}
# expect_file WHAT FILE EXPECTED_TEXT: FILE holds exactly the text.
expect_file() {
  if ! cmp -s "$2" <(printf '%s' "$3"); then
    echo "FAIL $case: $1 differs (- expected, + actual):"
    diff -u --label expected --label actual <(printf '%s' "$3" | cat -A) <(cat -A "$2") | head -20
    fail=1
  fi
}
# wait_for SECONDS COMMAND...: polls until the command succeeds; 1 on timeout.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.02
  done
}
alive() { kill -0 "$1" 2>/dev/null; }
# sleeping PID: the process waits in the kernel (a read or write that blocks).
sleeping() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = S ]; }

# The numbers 1 to 100, one per line, as the program `counted.bas` prints
# them before it loops forever.
counted=$(for ((i = 1; i <= 100; i++)); do printf '%d \n' $i; done)$'\n'
printf '10 FOR I = 1 TO 100 : PRINT I : NEXT\n20 GOTO 20\n' >counted.bas
# A program that prints lines without end.
endless_x=\"$(printf 'x%.0s' {1..40})\"
printf '10 I = I + 1 : PRINT I, %s : GOTO 10\n' "$endless_x" >endless.bas

# ---------------------------------------------------------------------------
# Programs from streams.

case_streams() {
  printf '10 PRINT 1\n20 PRINT 2\n' >prog.bas
  local out
  out=$(printf '10 PRINT 1\n20 PRINT 2\n' | "$basic" -)
  expect "- from a pipe" "1 "$'\n'"2 " "$out"
  out=$("$basic" - <prog.bas)
  expect "- from a file" "1 "$'\n'"2 " "$out"
  # A file given as standard input is read from where it stands.
  printf '0 REM skipped by read\n10 PRINT 3\n' >offset.bas
  out=$( { read -r _; "$basic" -; } <offset.bas)
  expect "- from the position of standard input" "3 " "$out"
  out=$(printf '10 PRINT 4\n' | "$basic" /dev/stdin)
  expect "/dev/stdin from a pipe" "4 " "$out"
  out=$("$basic" /dev/stdin <prog.bas)
  expect "/dev/stdin from a file" "1 "$'\n'"2 " "$out"
  out=$("$basic" <(printf '10 PRINT 5\n'))
  expect "process substitution" "5 " "$out"
  mkfifo fifo
  printf '10 PRINT 6\n' >fifo &
  out=$(timeout 10 "$basic" fifo)
  expect "FIFO" "6 " "$out"
  wait
  # An empty stream is the empty program.
  out=$(: | "$basic" -)
  expect "empty pipe" "syntax error in 0 " "$out"
  : | "$basic" - >/dev/null
  expect "status of the empty pipe" 2 $?
  # A stream is allowed up to 64 MiB; one byte more is refused.
  local max=$((64 * 1024 * 1024)) head=$'10 PRINT 7\n'
  out=$( { printf '%s' "$head"; head -c $((max - ${#head})) /dev/zero; } | "$basic" -)
  expect "stream of 64 MiB" "7 " "$out"
  out=$( { printf '%s' "$head"; head -c $((max - ${#head} + 1)) /dev/zero; } | "$basic" -)
  expect "stream of 64 MiB and one byte" "err filename" "$out"
  { printf '%s' "$head"; head -c $((max - ${#head} + 1)) /dev/zero; } | "$basic" - >/dev/null
  expect "status of the stream past the bound" 1 $?
  # A regular file knows its size and has no such bound.
  printf '%s' "$head" >big.bas
  truncate -s $((max + 1)) big.bas
  out=$("$basic" big.bas)
  expect "file of 64 MiB and one byte" "7 " "$out"
  # A program read from standard input reads its end of file there; a
  # stream that fails to read is refused.
  out=$("$basic" - <&-)
  expect "closed standard input" "err filename" "$out"
}

# ---------------------------------------------------------------------------
# Signals: what the program printed reaches the file or pipe.

# run_signal SIGNAL STATUS: `counted.bas` under timeout, its output to a file
# and through a pipe, ends by SIGNAL with every line in place.
run_signal() {
  local sig=$1 want=$2 status
  timeout --preserve-status -s "$sig" 1 "$basic" counted.bas >out.txt 2>err.txt
  status=$?
  expect "$sig: status, output to a file" "$want" $status
  expect_file "$sig: output to a file" out.txt "$counted"
  expect_file "$sig: standard error" err.txt ""
  timeout --preserve-status -s "$sig" 1 "$basic" counted.bas 2>err.txt | cat >out.txt
  status=${PIPESTATUS[0]}
  expect "$sig: status, output to a pipe" "$want" $status
  expect_file "$sig: output to a pipe" out.txt "$counted"
  # A program that prints without end stops between two slices, after its
  # last item: all that it printed is there, and no item is cut.
  timeout --preserve-status -s "$sig" 0.2 "$basic" endless.bas >out.txt
  expect "$sig: status of the endless program" "$want" $?
  check_endless "$sig"
}

# check_endless WHAT: out.txt holds what endless.bas prints, up to the end of
# an item: whole lines of the numbers from 1 on (shown signed, as PRINT
# does), then at most the first items of the next line.
check_endless() {
  local lines next tail
  lines=$(wc -l <out.txt)
  if ! head -n "$lines" out.txt | awk -v x="$endless_x" \
    '{ n = (NR + 32768) % 65536 - 32768; if ($0 != n " " x " ") { print NR ": " $0; exit 1 } }'; then
    echo "FAIL $case: $1: a line of the endless program's output is wrong"
    fail=1
  fi
  next=$(((lines + 1 + 32768) % 65536 - 32768))
  tail=$(tail -c 200 out.txt; echo .)
  tail=${tail%.}
  tail=${tail##*$'\n'}
  case $tail in
    "" | "$next " | "$next $endless_x ") ;;
    *)
      echo "FAIL $case: $1: the endless program's output ends inside an item: [$tail]"
      fail=1
      ;;
  esac
}

case_signal_term() { run_signal TERM 143; }
case_signal_int() { run_signal INT 130; }
case_signal_hup() { run_signal HUP 129; }

# A second signal of the same kind ends the process at once, also in a write
# that blocks on a pipe nobody reads; the first one alone does not.
case_second_signal() {
  mkfifo stalled
  exec 3<>stalled # held open, never read
  "$basic" endless.bas >stalled &
  local pid=$!
  if ! wait_for 10 sleeping $pid; then
    echo "FAIL $case: the program never blocked on the full pipe"
    fail=1
  fi
  kill -TERM $pid
  sleep 0.2
  if ! alive $pid; then
    echo "FAIL $case: the first SIGTERM ended a write blocked on a full pipe"
    fail=1
  fi
  kill -TERM $pid 2>/dev/null
  if ! wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"; then
    echo "FAIL $case: the second SIGTERM did not end the process"
    kill -KILL $pid
    fail=1
  fi
  wait $pid
  expect "status after the second SIGTERM" 143 $?
  exec 3>&-
}

# A signal the process was started with ignored stays ignored.
case_ignored_signal() {
  (trap '' HUP && exec "$basic" counted.bas >out.txt) &
  local pid=$!
  wait_for 5 test -s out.txt
  kill -HUP $pid
  sleep 0.2
  if ! alive $pid; then
    echo "FAIL $case: an ignored SIGHUP ended the run"
    fail=1
  fi
  kill -TERM $pid 2>/dev/null
  wait $pid
  expect "status after SIGTERM" 143 $?
  expect_file "output" out.txt "$counted"
}

# While the program is read from a stream, a signal ends the process at once:
# the handlers come after the loading.
case_signal_while_loading() {
  mkfifo source
  exec 3<>source # a writer that never closes
  set -m         # so that the job started with & does not ignore SIGINT
  "$basic" source >out.txt &
  local pid=$!
  set +m
  wait_for 10 sleeping $pid
  kill -INT $pid
  if ! wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"; then
    echo "FAIL $case: SIGINT while loading did not end the process"
    kill -KILL $pid
    fail=1
  fi
  wait $pid
  expect "status" 130 $?
  exec 3>&-
}

# While a program runs, what it printed shows up in a pipe soon: here the
# first line arrives while the program still loops.
case_periodic_flush() {
  exec 3< <(exec timeout -s KILL 20 "$basic" counted.bas)
  local pid=$! line=""
  IFS= read -r -t 10 -u 3 line
  expect "first line before the program ends" "1 " "$line"
  kill -TERM $pid
  exec 3<&-
}

# Writing into a closed pipe ends the process quietly, by SIGPIPE, also when
# it was started with SIGPIPE ignored.
case_closed_pipe() {
  timeout 10 "$basic" endless.bas 2>err.txt | head -n 1 >out.txt
  expect "status" 141 "${PIPESTATUS[0]}"
  expect_file "first line" out.txt "1 $endless_x "$'\n'
  expect_file "standard error" err.txt ""
  (trap '' PIPE && exec timeout 10 "$basic" endless.bas 2>err.txt) | head -n 1 >out.txt
  expect "status with SIGPIPE ignored" 141 "${PIPESTATUS[0]}"
  expect_file "first line with SIGPIPE ignored" out.txt "1 $endless_x "$'\n'
  expect_file "standard error with SIGPIPE ignored" err.txt ""
}

# Output that can't be written is an error: status 1 and a word on standard
# error, for a program that ends and for one that would not.
case_write_error() {
  [ -w /dev/full ] || { echo "no /dev/full: skipped"; return; }
  printf '10 PRINT 1\n' >one.bas
  "$basic" one.bas >/dev/full 2>err.txt
  expect "status" 1 $?
  grep -q '^basic: standard output: .' err.txt || { echo "FAIL $case: $(cat err.txt)"; fail=1; }
  timeout 10 "$basic" endless.bas >/dev/full 2>err.txt
  expect "status of the endless program" 1 $?
  grep -q '^basic: standard output: .' err.txt || { echo "FAIL $case: $(cat err.txt)"; fail=1; }
}

case_version() {
  local out
  out=$("$basic" --version)
  expect "--version" "basic $version" "$out"
  "$basic" --version >/dev/null
  expect "status of --version" 0 $?
}

if ! declare -F "case_$case" >/dev/null; then
  echo "no such case: $case"
  exit 2
fi
"case_$case"
exit $fail
