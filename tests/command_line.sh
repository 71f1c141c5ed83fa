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
  # The zero bytes after the line end the program text: a warning, whose
  # row is the 64 MiB of them.
  out=$( { printf '%s' "$head"; head -c $((max - ${#head})) /dev/zero; } | "$basic" - 2>err.txt)
  expect "stream of 64 MiB" "7 " "$out"
  expect "its warning" "<stdin>:2:1: warning: the program ends here: '\\0' begins no word, so this row is not read" \
    "$(head -n 1 err.txt)"
  out=$( { printf '%s' "$head"; head -c $((max - ${#head} + 1)) /dev/zero; } | "$basic" - 2>err.txt)
  expect "stream of 64 MiB and one byte" "err filename" "$out"
  expect_file "the cause of the refusal" err.txt "basic: <stdin>: longer than 64 MiB"$'\n'
  { printf '%s' "$head"; head -c $((max - ${#head} + 1)) /dev/zero; } | "$basic" - >/dev/null
  expect "status of the stream past the bound" 1 $?
  # A regular file knows its size and has no such bound.
  printf '%s' "$head" >big.bas
  truncate -s $((max + 1)) big.bas
  out=$("$basic" --no-warnings big.bas)
  expect "file of 64 MiB and one byte" "7 " "$out"
  # A program read from standard input reads its end of file there; a
  # stream that fails to read is refused.
  out=$("$basic" - <&- 2>err.txt)
  expect "closed standard input" "err filename" "$out"
  expect_file "the cause for closed standard input" err.txt \
    "basic: <stdin>: Bad file descriptor"$'\n'
}

# ---------------------------------------------------------------------------
# Why a file can't be read: "err filename" on standard output as always, the
# cause on standard error.

case_load_causes() {
  local out
  mkdir folder
  printf '10 PRINT 1\n' >secret.bas
  chmod 000 secret.bas
  causes=(
    "nothing.bas|basic: nothing.bas: No such file or directory"
    "folder|basic: folder: Is a directory"
    "secret.bas/x.bas|basic: secret.bas/x.bas: Not a directory"
  )
  # Root reads a file whatever its mode.
  if ! cat secret.bas >/dev/null 2>&1; then
    causes+=("secret.bas|basic: secret.bas: Permission denied")
  else
    echo "reading as root: the permission case skipped"
  fi
  for c in "${causes[@]}"; do
    out=$("$basic" "${c%%|*}" 2>err.txt)
    expect "${c%%|*}: status" 1 $?
    expect "${c%%|*}: standard output" "err filename" "$out"
    expect_file "${c%%|*}: standard error" err.txt "${c#*|}"$'\n'
  done
}

# ---------------------------------------------------------------------------
# The location of a compile error on standard error; standard output holds
# the report alone, as always.

case_locations() {
  local out
  out=$(printf '10 PRINT 1\n20 PRINT -5\n' | "$basic" - 2>err.txt)
  expect "- : status" 2 $?
  expect "- : standard output" "syntax error in 20 " "$out"
  expect_file "- : standard error" err.txt \
    "<stdin>:2:10: syntax error in 20: unexpected '-' (there is no unary minus: write (0 - 5))
   20 PRINT -5
            ^
"
  # PATH is the argument as given.
  mkdir sub
  printf '10 PRINT 1\n20 END' >sub/last.bas
  out=$("$basic" ./sub/../sub/last.bas 2>err.txt)
  expect "path: standard output" "syntax error in 20 " "$out"
  expect_file "path: standard error" err.txt \
    "./sub/../sub/last.bas:2:7: syntax error in 20: unexpected end of text (the last line must end with a line feed)
   20 END
         ^
"
  # --check prints the same and runs nothing.
  out=$(printf '10 PRINT 1\n20 PRINT -5\n' | "$basic" --check - 2>err.txt)
  expect "--check: status" 2 $?
  expect "--check: standard output" "syntax error in 20 " "$out"
  expect "--check: standard error" "<stdin>:2:10: syntax error in 20: unexpected '-' (there is no unary minus: write (0 - 5))" "$(head -n 1 err.txt)"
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
  expect_file "$sig: standard error" err.txt "basic: interrupted in line 20"$'\n'
  timeout --preserve-status -s "$sig" 1 "$basic" counted.bas 2>err.txt | cat >out.txt
  status=${PIPESTATUS[0]}
  expect "$sig: status, output to a pipe" "$want" $status
  expect_file "$sig: output to a pipe" out.txt "$counted"
  expect_file "$sig: standard error, output to a pipe" err.txt "basic: interrupted in line 20"$'\n'
  # A program that prints without end stops between two slices, after its
  # last item: all that it printed is there, and no item is cut.
  timeout --preserve-status -s "$sig" 0.2 "$basic" endless.bas >out.txt 2>err.txt
  expect "$sig: status of the endless program" "$want" $?
  check_endless "$sig"
  expect_file "$sig: standard error of the endless program" err.txt \
    "basic: interrupted in line 10"$'\n'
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
# The output is flushed every 50 ms while the program runs: its first line
# reaches a pipe within 300 ms, though the program never ends and its 100
# lines fill no buffer.
case_periodic_flush() {
  exec 3< <(exec timeout -s KILL 20 "$basic" counted.bas)
  local pid=$! line=""
  IFS= read -r -t 0.3 -u 3 line
  expect "first line within 300 ms, before the program ends" "1 " "$line"
  kill -TERM $pid
  exec 3<&-
}

# Writing into a closed pipe ends the process quietly, by SIGPIPE. Started
# with SIGPIPE ignored, it is a write error as any other: status 1 and the
# reason.
case_closed_pipe() {
  timeout 10 "$basic" endless.bas 2>err.txt | head -n 1 >out.txt
  expect "status" 141 "${PIPESTATUS[0]}"
  expect_file "first line" out.txt "1 $endless_x "$'\n'
  expect_file "standard error" err.txt ""
  (trap '' PIPE && exec timeout 10 "$basic" endless.bas 2>err.txt) | head -n 1 >out.txt
  expect "status with SIGPIPE ignored" 1 "${PIPESTATUS[0]}"
  expect_file "first line with SIGPIPE ignored" out.txt "1 $endless_x "$'\n'
  expect_file "standard error with SIGPIPE ignored" err.txt \
    "basic: standard output: Broken pipe"$'\n'
  # A program that ends by itself meanwhile: the error of its last flush.
  printf '10 FOR I = 1 TO 30000 : PRINT I : NEXT\n' >many.bas  # more than a pipe holds
  (trap '' PIPE && exec "$basic" many.bas 2>err.txt) | head -n 1 >out.txt
  expect "status of an ending program with SIGPIPE ignored" 1 "${PIPESTATUS[0]}"
  expect_file "its standard error" err.txt "basic: standard output: Broken pipe"$'\n'
  # A closed standard error: the line about the interrupt can't be written,
  # and the process still ends by the signal it got.
  "$basic" counted.bas >/dev/null 2> >(exec true) &
  local pid=$!
  sleep 0.3
  kill -TERM $pid
  wait $pid
  expect "status of SIGTERM with standard error closed" 143 $?
}

# Output of many buffers reaches a file and a pipe whole, and a reader that
# stops anywhere, at a buffer's end or beside it, gets exactly the bytes up
# to there; the program then ends quietly by SIGPIPE.
case_long_output() {
  printf '10 FOR I = 1 TO 30000 : PRINT I, "xy", 0 - I : NEXT\n' >long.bas
  awk 'BEGIN { for (i = 1; i <= 30000; i++) printf "%d \"xy\" %d \n", i, -i }' >want.txt
  "$basic" long.bas >out.txt
  expect "status, to a file" 0 $?
  cmp -s out.txt want.txt || { echo "FAIL $case: the output to a file differs"; fail=1; }
  "$basic" long.bas | cat >out.txt
  expect "status, to a pipe" 0 "${PIPESTATUS[0]}"
  cmp -s out.txt want.txt || { echo "FAIL $case: the output to a pipe differs"; fail=1; }
  local n
  for n in 1 65535 65536 65537 131079; do
    "$basic" long.bas | head -c $n >out.txt
    expect "status, cut after $n bytes" 141 "${PIPESTATUS[0]}"
    cmp -s out.txt <(head -c $n want.txt) || { echo "FAIL $case: the first $n bytes differ"; fail=1; }
  done
}

# On a terminal every line is written when it ends, also one that a line
# feed in a text ends: traced, each printed line comes before the trace of
# the instructions after it.
# It is standard output that decides: also with standard input elsewhere
# (the redirection inside the command that script runs reaches basic).
case_terminal() {
  command -v script >/dev/null || { echo "no script: skipped"; return; }
  printf '10 PRINT 1\n20 PRINT "a\nb", 2\n30 PRINT 3\n' >lines.bas
  local input one adr20 two push2
  for input in "" "</dev/null"; do
    script -qec "$basic --trace lines.bas $input" /dev/null </dev/null | tr -d '\r' >out.txt
    one=$(grep -n -m1 -x '1 ' out.txt | cut -d: -f1)
    adr20=$(grep -n -m1 'ADR 20' out.txt | cut -d: -f1)
    two=$(grep -n -m1 -x '"a' out.txt | cut -d: -f1)
    push2=$(grep -n -m1 'PUSHNUM 2' out.txt | cut -d: -f1)
    if [ -z "$one" ] || [ -z "$adr20" ] || [ "$one" -ge "$adr20" ]; then
      echo "FAIL $case: the first line is not written before line 20 runs (input '$input'):"
      cat out.txt
      fail=1
    fi
    if [ -z "$two" ] || [ -z "$push2" ] || [ "$two" -ge "$push2" ]; then
      echo "FAIL $case: the line feed in a text does not write the line at once (input '$input'):"
      cat out.txt
      fail=1
    fi
  done
}

# On a terminal that standard output and standard error share, what goes to
# standard error starts a line of its own when standard output left its
# line open, and that line is ended once; with standard error elsewhere
# nothing is added.
case_terminal_lines() {
  command -v script >/dev/null || { echo "no script: skipped"; return; }
  on_terminal() { script -qec "$1" /dev/null </dev/null | tr -d '\r' >tty.txt; }
  printf '10 PRINT 1 / 0\n' >div.bas
  on_terminal "$basic div.bas"
  expect_file "a report" tty.txt "Division by zero! in 10 
div.bas:1:12: Division by zero! in 10
   10 PRINT 1 / 0
              ^
"
  on_terminal "$basic div.bas 2>err.txt"
  expect_file "a report, standard error to a file: the terminal" tty.txt "Division by zero! in 10 "
  expect "a report, standard error to a file: the file" "div.bas:1:12: Division by zero! in 10" \
    "$(head -n 1 err.txt)"
  printf '10 PRINT 1\n20 PRINT -5\n' >minus.bas
  on_terminal "$basic --check minus.bas"
  expect "a compile error" "syntax error in 20 |minus.bas:2:10: syntax error in 20: unexpected '-' (there is no unary minus: write (0 - 5))" \
    "$(head -n 2 tty.txt | paste -sd '|')"
  printf '10 PRINT 7\n20 RETURN\n' >return.bas
  on_terminal "$basic return.bas"
  expect_file "a stop after a whole line" tty.txt "7 
return.bas:2:4: RETURN without GOSUB in 20
   20 RETURN
      ^
"
  on_terminal "$basic --foo"
  expect "a wrong command line" "err argc|basic: unknown option '--foo'" \
    "$(head -n 2 tty.txt | paste -sd '|')"
  # The first slice prints 24 of the items: ADR and then PUSHNUM and PRINT
  # for each, 50 instructions.
  printf '10 PRINT %s\n' "$(seq -s ', ' 1 30)" >items.bas
  on_terminal "$basic --slices 1 items.bas"
  expect_file "a stop in the middle of a line" tty.txt "$(seq -s ' ' 1 24) 
basic: stopped after 1 slice, in line 10
"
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
  # The version, and the commit the build was made from when it knew it.
  if ! grep -q -x -E "basic $version( \([0-9a-f]{7}(-dirty)?\))?" <<<"$out"; then
    echo "FAIL $case: --version printed [$out]"
    fail=1
  fi
  "$basic" --version >/dev/null
  expect "status of --version" 0 $?
}

if ! declare -F "case_$case" >/dev/null; then
  echo "no such case: $case"
  exit 2
fi
"case_$case"
exit $fail
