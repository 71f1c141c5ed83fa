#!/usr/bin/env bash
# Writes the program tests whose text is binary (carriage returns, zero bytes,
# bytes above 127), lacks its final line feed, or is too long and repetitive
# to keep by hand: the programs that fill each fixed table of the compiler and
# the machine exactly to its limit, and one step past it.
#
#   generate.sh          write the files beside this script
#   generate.sh --check  write them to a scratch directory and fail if any
#                        committed file differs
#
# Every file is written by exactly one call of `put`, so the list of generated
# files is this script itself.
set -euo pipefail
# put runs at the end of a pipe: in this shell, so that it can record
# what it wrote.
shopt -s lastpipe
here=$(cd "$(dirname "$0")" && pwd)
dest=$here
check=0
if [ "${1-}" = --check ]; then
  check=1
  dest=$(mktemp -d)
  trap 'rm -rf "$dest"' EXIT
fi
written=()

# put FILE: standard input becomes FILE, byte for byte.
put() {
  mkdir -p "$(dirname "$dest/$1")"
  cat >"$dest/$1"
  written+=("$1")
}
# rep TEXT N: TEXT repeated N times.
rep() {
  local s=""
  for ((i = 0; i < $2; i++)); do s+=$1; done
  printf '%s' "$s"
}
# at GROUP/NAME PLACE ROW COL: the location lines that basic prints for
# GROUP/NAME.bas on standard error: "NAME.bas:PLACE", the row as shown and a
# caret under column COL (the row holds no tab before it).
at() {
  printf '%s.bas:%s\n   %s\n   %s^\n' "$(basename "$1")" "$2" "$3" "$(rep ' ' $(($4 - 1)))"
}
# loc GROUP/NAME PLACE ROW COL: those lines are GROUP/NAME.err.
loc() {
  at "$@" | put "$1.err"
}
# clsline N K: line N holding K statements "CLS 0" (2 + 3K code words).
clsline() {
  local s="$1 CLS 0"
  for ((i = 1; i < $2; i++)); do s+=" : CLS 0"; done
  printf '%s\n' "$s"
}

# ---------------------------------------------------------------------------
# Line ends and the end of the text.

printf '10 PRINT 1\r\n20 REM a comment\r\n30 PRINT "A\r\nB", 2\r\n40 END\r\n' | put entry/crlf.bas
printf '1 \n"A\r\nB" 2 \n' | put entry/crlf.out
# The location of an error in a text with carriage-return line-feed line
# ends: the row is shown without its line end, the column counts the
# carriage return as a byte of the row.
printf '10 PRINT 1\r\n20 PRINT\r\n' | put errors/location_crlf.bas
printf 'syntax error in 20 ' | put errors/location_crlf.out
echo 2 | put errors/location_crlf.status
loc errors/location_crlf '2:10: syntax error in 20: unexpected end of line' '20 PRINT' 10
# A carriage return alone is a blank, not a line end.
printf '10 PRINT 1\r20 PRINT 2\r' | put entry/cr_only.bas
printf 'syntax error in 10 ' | put entry/cr_only.out
echo 2 | put entry/cr_only.status
loc entry/cr_only '1:12: syntax error in 10: unexpected number 20' '10 PRINT 1?20 PRINT 2' 12
# Blanks without a line feed are no line: the empty program.
printf ' \t\r ' | put entry/blanks_only.bas
printf 'syntax error in 0 ' | put entry/blanks_only.out
echo 2 | put entry/blanks_only.status
printf 'blanks_only.bas:1:5: syntax error in 0: unexpected end of text (the last line must end with a line feed)\n    \t? \n    \t  ^\n' |
  put entry/blanks_only.err
printf '10 PRINT 1\n20 END' | put entry/no_final_line_feed.bas
printf 'syntax error in 20 ' | put entry/no_final_line_feed.out
echo 2 | put entry/no_final_line_feed.status
loc entry/no_final_line_feed '2:7: syntax error in 20: unexpected end of text (the last line must end with a line feed)' '20 END' 7
# A zero byte at the start of a line ends the program there.
printf '10 PRINT 1\n\0 20 PRINT 2\n' | put entry/zero_byte_ends_text.bas
printf '1 \n' | put entry/zero_byte_ends_text.out
loc entry/zero_byte_ends_text "2:1: warning: the program ends here: '\\0' begins no word, so this row is not read" '? 20 PRINT 2' 1
printf '10 PRINT 1\n20 PRINT 2\0 + 3\n' | put entry/zero_byte_in_line.bas
printf 'syntax error in 20 ' | put entry/zero_byte_in_line.out
echo 2 | put entry/zero_byte_in_line.status
loc entry/zero_byte_in_line '2:11: syntax error in 20: unexpected zero byte (a character that begins no word ends the program text)' '20 PRINT 2? + 3' 11
# Inside a string a zero byte belongs to it, and the text printed ends there.
printf '10 PRINT "AB\0CD", 5\n' | put entry/zero_byte_in_string.bas
printf '"AB 5 \n' | put entry/zero_byte_in_string.out
# Only the real end of the file ends a string that has no closing quote.
printf '10 PRINT 1\n20 PRINT "AB\0CD\n' | put entry/zero_byte_open_string.bas
printf 'syntax error in 20 ' | put entry/zero_byte_open_string.out
echo 2 | put entry/zero_byte_open_string.status
loc entry/zero_byte_open_string "2:10: syntax error in 20: unexpected '\"' that is never closed (a string runs to the next double quote)" '20 PRINT "AB?CD' 10
printf '10 PRINT 1\n\303\251 20 PRINT 2\n' | put entry/high_byte_ends_text.bas
printf '1 \n' | put entry/high_byte_ends_text.out
loc entry/high_byte_ends_text "2:1: warning: the program ends here: '\\xC3' begins no word, so this row is not read" $'\303\251 20 PRINT 2' 1
printf '10 PRINT\303\251 1\n' | put errors/syntax_keyword_high_byte.bas
printf 'syntax error in 10 ' | put errors/syntax_keyword_high_byte.out
echo 2 | put errors/syntax_keyword_high_byte.status
loc errors/syntax_keyword_high_byte '1:9: syntax error in 10: unexpected byte 0xC3 (a character that begins no word ends the program text)' $'10 PRINT\303\251 1' 9
printf '10 X = 1 \f+ 2\n' | put errors/syntax_form_feed.bas
printf 'syntax error in 10 ' | put errors/syntax_form_feed.out
echo 2 | put errors/syntax_form_feed.status
loc errors/syntax_form_feed '1:10: syntax error in 10: unexpected byte 0x0C (a character that begins no word ends the program text)' '10 X = 1 ?+ 2' 10
# A UTF-8 byte order mark is skipped at the very start of the text, and
# only there: anywhere else its first byte ends the text.
printf '\357\273\27710 PRINT 1\r\n20 PRINT 2\r\n' | put entry/byte_order_mark.bas
printf '1 \n2 \n' | put entry/byte_order_mark.out
printf '\357\273\277' | put entry/byte_order_mark_alone.bas
printf 'syntax error in 0 ' | put entry/byte_order_mark_alone.out
echo 2 | put entry/byte_order_mark_alone.status
loc entry/byte_order_mark_alone '1:1: syntax error in 0: unexpected end of text (the program is empty)' '' 1
printf '\357\273\277\357\273\27710 PRINT 1\n' | put entry/byte_order_mark_twice.bas
printf 'syntax error in 0 ' | put entry/byte_order_mark_twice.out
echo 2 | put entry/byte_order_mark_twice.status
loc entry/byte_order_mark_twice '1:1: syntax error in 0: unexpected byte 0xEF (a character that begins no word ends the program text)' $'\357\273\27710 PRINT 1' 1
printf '10 PRINT 1\n\357\273\27720 PRINT 2\n' | put entry/byte_order_mark_later.bas
printf '1 \n' | put entry/byte_order_mark_later.out
loc entry/byte_order_mark_later "2:1: warning: the program ends here: '\\xEF' begins no word, so this row is not read" $'\357\273\27720 PRINT 2' 1

# ---------------------------------------------------------------------------
# Code buffer: 1000 words. Words per line: 2 for the line number, 4 for
# "PRINT n", 3 for each "CLS 0"; a REM line takes 2.

code_head() {
  printf '1 REM %s\n' "$1"
  printf '10 PRINT 1\n'                                   # 6 words, 8 in all
  for ((n = 20; n <= 310; n += 10)); do clsline $n 10; done # 30 x 32, 968
  clsline 320 8                                           # 26, 994
}
{
  code_head "1000 words of code exactly fill the code buffer: this program runs."
  printf '330 PRINT 2\n'                                  # 6, 1000
} | put limits/code_exact.bas
printf '1 \n2 \n' | put limits/code_exact.out
{
  code_head "The code buffer is full after line 330, so line 340 is refused."
  printf '330 PRINT 2\n340 PRINT 3\n'
} | put limits/code_full.bas
printf 'CodeBuf Full! in 330 ' | put limits/code_full.out
echo 2 | put limits/code_full.status
loc limits/code_full '35:1: CodeBuf Full! in 330: at line number 340 (the code of a program takes at most 1000 words)' '340 PRINT 3' 1
{
  code_head "The last line needs 1001 words of code: refused although no line follows."
  printf '330 PRINT 2 : END\n'                            # 7, 1001
} | put limits/code_last_line.bas
printf 'CodeBuf Full! in 330 ' | put limits/code_last_line.out
echo 2 | put limits/code_last_line.status
loc limits/code_last_line '35:1: CodeBuf Full! in 330: at end of text (the code of a program takes at most 1000 words)' '' 1
{
  code_head "Line 330 needs 1001 words of code, so line 340 is refused."
  printf '330 PRINT 2 : END\n340 PRINT 3\n'
} | put limits/code_over.bas
printf 'CodeBuf Full! in 330 ' | put limits/code_over.out
echo 2 | put limits/code_over.status
loc limits/code_over '35:1: CodeBuf Full! in 330: at line number 340 (the code of a program takes at most 1000 words)' '340 PRINT 3' 1

# ---------------------------------------------------------------------------
# Work buffer: 2000 words, of which interned texts may use 1999. A string of
# L bytes, its quotes included, takes (L + 1) / 2 + 2 words: 33 for 60
# characters between the quotes, 19 for 32. Sixty strings of 60 characters and
# one of 32 take 1980 + 19 = 1999 words.

str60() { printf '"S%02d%s"' "$1" "$(rep x 57)"; }
work_head() {
  printf '1 REM %s\n' "$1"
  printf '10 GOTO 230\n'
  local n=20 k
  for ((k = 1; k <= 60; k += 3)); do
    printf '%d PRINT %s, %s, %s\n' $n "$(str60 $k)" "$(str60 $((k + 1)))" "$(str60 $((k + 2)))"
    n=$((n + 10))
  done
  printf '220 PRINT "T%s"\n' "$(rep x 31)"
}
{
  work_head "Strings fill 1999 work words; line 230 prints one that is already stored."
  printf '230 PRINT %s\n' "$(str60 1)"
} | put limits/work_exact.bas
printf '%s \n' "$(str60 1)" | put limits/work_exact.out
{
  work_head "Strings fill 1999 work words, so the new string of line 230 has no room."
  printf '230 PRINT "U"\n240 END\n'
} | put limits/work_full.bas
printf 'WorkBuf Full! in 230 ' | put limits/work_full.out
echo 2 | put limits/work_full.status
loc limits/work_full '25:1: WorkBuf Full! in 230: at line number 240 (the names and strings of a program take at most 2000 words)' '240 END' 1
{
  work_head "Strings fill 1999 work words; the new string of the last line has no room."
  printf '230 PRINT "U"\n'
} | put limits/work_full_last_line.bas
printf 'WorkBuf Full! in 230 ' | put limits/work_full_last_line.out
echo 2 | put limits/work_full_last_line.status
loc limits/work_full_last_line '25:1: WorkBuf Full! in 230: at end of text (the names and strings of a program take at most 2000 words)' '' 1

# ---------------------------------------------------------------------------
# Variable table: 200 entries. A program may create 199 variables; the one
# that takes the 200th entry stops the run before the next instruction.
# Each is created by its first read, the cheapest use in code, and so is
# never given a value: a warning for each.

sumline() { # sumline N FIRST LAST: line N reads the variables VFIRST to VLAST
  local s="$1 CLS V$2" v
  for ((v = $2 + 1; v <= $3; v++)); do s+=" + V$v"; done
  printf '%s\n' "$s"
}
{
  printf '1 REM 199 variables fit; the 200th stops the run.\n'
  for ((n = 1; n <= 20; n++)); do sumline $((10 * n)) $((10 * n - 9)) $((n < 20 ? 10 * n : 199)); done
  printf '210 PRINT 199\n220 CLS V200\n230 PRINT 200\n'
} | put limits/variables.bas
printf '199 \nVarBuf Full! in 220 ' | put limits/variables.out
echo 3 | put limits/variables.status
{
  for ((v = 1; v <= 200; v++)); do
    row=$((v < 200 ? (v + 9) / 10 + 1 : 23))
    shown=$(sed -n "${row}p" "$dest/limits/variables.bas")
    prefix=${shown%%"V$v"[!0-9]*}
    [ "$prefix" = "$shown" ] && prefix=${shown%"V$v"}
    at limits/variables "$row:$((${#prefix} + 1)): warning: 'V$v' is never given a value: it reads 0" \
      "$shown" $((${#prefix} + 1))
  done
  # A full table is found before the next instruction.
  at limits/variables '24:1: VarBuf Full! in 220' '230 PRINT 200' 1
} | put limits/variables.err

# ---------------------------------------------------------------------------
# Line address table: 200 entries. The first 200 lines can be reached by GOTO
# and GOSUB; later lines run, but jumping to them stops the run silently.

{
  printf '1 REM Lines 1 to 200 can be reached by GOTO; line 201 runs but cannot.\n'
  printf '2 GOTO 200\n'
  for ((n = 3; n <= 199; n++)); do printf '%d REM\n' $n; done
  printf '200 PRINT 200\n'
  printf '201 N = N + 1 : PRINT N : IF N < 3 THEN GOTO 201\n'
} | put limits/line_addresses.bas
printf '200 \n1 \n' | put limits/line_addresses.out
echo 3 | put limits/line_addresses.status
{
  at limits/line_addresses '201:46: warning: line 201 is past the 200 lines that GOTO and GOSUB can reach' \
    '201 N = N + 1 : PRINT N : IF N < 3 THEN GOTO 201' 46
  at limits/line_addresses '201:41: GOTO 201: line not in the table of jump targets in 201' \
    '201 N = N + 1 : PRINT N : IF N < 3 THEN GOTO 201' 41
} | put limits/line_addresses.err

# ---------------------------------------------------------------------------
# Operand stack: 49 entries. In 1+(1+(...(1+1)...)) with M ones every one is
# pushed before the first sum, so M entries are on the stack at once: 48 may
# be, but with 49 the next instruction is not run.

ones() { # ones M: the sum of M ones, nested to the right
  local e="1+1" i
  for ((i = 3; i <= $1; i++)); do e="1+($e)"; done
  printf '%s' "$e"
}
{
  printf '10 PRINT %s\n' "$(ones 48)"
  printf '20 PRINT %s\n' "$(ones 49)"
} | put limits/stack_exact.bas
printf '48 \nStackBuf Full! in 20 ' | put limits/stack_exact.out
echo 3 | put limits/stack_exact.status
# The 49th 1 is pushed, and the + that would add it is not run.
loc limits/stack_exact '2:152: StackBuf Full! in 20' "$(sed -n 2p "$dest/limits/stack_exact.bas")" 152
# Each GOSUB leaves two entries. The 25th call finds 48 entries on the stack,
# and N + 1 would need a 50th: the run stops after 24 has been printed.
printf '10 N = N + 1 : PRINT N : GOSUB 10\n' | put limits/stack_gosub.bas
{
  for ((n = 1; n <= 24; n++)); do printf '%d \n' $n; done
  printf 'StackBuf Full! in 10 '
} | put limits/stack_gosub.out
echo 3 | put limits/stack_gosub.status
loc limits/stack_gosub '1:12: StackBuf Full! in 10' '10 N = N + 1 : PRINT N : GOSUB 10' 12

# ---------------------------------------------------------------------------
# Token text pool: 255 bytes per line. Every number, name and string of a
# line, its line number included, is kept with one zero byte until the line
# ends: 2 + 3 x 63 + 32 + 32 = 255. The text of a comment is never kept.
# The lines after them give the names the values they read.

{
  printf '1 PRINT %s, %s, %s, %s, %s : REM %s\n' "$(rep A 62)" "$(rep B 62)" "$(rep C 62)" \
    "$(rep D 31)" "$(rep E 31)" "$(rep 'a comment takes no room ' 12)"
  printf '2 PRINT "%s", %s, %s, %s, 7\n' "$(rep x 60)" "$(rep A 62)" "$(rep B 62)" "$(rep D 61)"
  printf '3 %s = 0 : %s = 0\n4 %s = 0 : %s = 0\n5 %s = 0 : %s = 0\n' "$(rep A 62)" "$(rep B 62)" \
    "$(rep C 62)" "$(rep D 31)" "$(rep E 31)" "$(rep D 61)"
} | put limits/pool_exact.bas
printf '0 0 0 0 0 \n"%s" 0 0 0 7 \n' "$(rep x 60)" | put limits/pool_exact.out
printf '1 PRINT %s, %s, %s, %s, %s\n' "$(rep A 62)" "$(rep B 62)" "$(rep C 62)" \
  "$(rep D 31)" "$(rep E 32)" | put limits/pool_over.bas
printf 'syntax error in 1 ' | put limits/pool_over.out
echo 2 | put limits/pool_over.status
loc limits/pool_over "1:234: syntax error in 1: unexpected name '$(rep E 32)' (the numbers, names and strings of one line, one byte more each, take at most 255 bytes)" \
  "$(head -n 1 "$dest/limits/pool_over.bas")" 234

# The longest line that one PRINT prints: 126 items of a one-letter name
# holding -32768 fill the pool (2 + 126 x 2 = 254), 882 bytes and the line
# feed. Printed 75 times, past the 64 KiB that the console gathers before it
# writes, so that one of the lines is split there.
{
  printf '1 A = 32767 + 1\n2 FOR I = 1 TO 75\n'
  printf '3 PRINT A%s\n' "$(rep ', A' 125)"
  printf '4 NEXT\n'
} | put limits/print_longest.bas
for ((n = 1; n <= 75; n++)); do printf '%s\n' "$(rep '-32768 ' 126)"; done |
  put limits/print_longest.out

# ---------------------------------------------------------------------------
# Token length: 62 characters, quotes included for a string.

id62=N$(rep x 61)
{
  printf '10 %s = 5 : PRINT %s\n' "$id62" "$id62"
  printf '20 PRINT "%s"\n' "$(rep y 60)"
  printf '30 PRINT %s\n' "$(rep 1234567890 6)12"
} | put limits/token_exact.bas
printf '5 \n"%s" \n14868 \n' "$(rep y 60)" | put limits/token_exact.out
printf '10 %sx = 5\n' "$id62" | put limits/token_name_over.bas
printf 'syntax error in 10 ' | put limits/token_name_over.out
echo 2 | put limits/token_name_over.status
loc limits/token_name_over '1:4: syntax error in 10: unexpected name of 63 characters (a name has at most 62 characters)' "10 ${id62}x = 5" 4
printf '10 PRINT "%s"\n' "$(rep y 61)" | put limits/token_string_over.bas
printf 'syntax error in 10 ' | put limits/token_string_over.out
echo 2 | put limits/token_string_over.status
loc limits/token_string_over '1:10: syntax error in 10: unexpected string of 61 characters (a string holds at most 60 characters between its quotes)' "10 PRINT \"$(rep y 61)\"" 10
printf '10 PRINT %s\n' "$(rep 1234567890 6)123" | put limits/token_number_over.bas
printf 'syntax error in 10 ' | put limits/token_number_over.out
echo 2 | put limits/token_number_over.status
loc limits/token_number_over '1:10: syntax error in 10: unexpected number of 63 digits (a number has at most 62 digits)' "10 PRINT $(rep 1234567890 6)123" 10
# A line number that is too long is refused before it is accepted.
printf '10 PRINT 1\n%s PRINT 2\n' "$(rep 1234567890 6)123" | put limits/token_line_number_over.bas
printf 'syntax error in 10 ' | put limits/token_line_number_over.out
echo 2 | put limits/token_line_number_over.status
loc limits/token_line_number_over '2:1: syntax error in 10: unexpected number of 63 digits (a number has at most 62 digits)' "$(rep 1234567890 6)123 PRINT 2" 1

# ---------------------------------------------------------------------------
# Parse stack: 199 entries. On the first line a number may stand inside 192
# pairs of parentheses; 193 make the stack reach 200 entries.

printf '10 X = %s5%s\n20 PRINT X\n' "$(rep '(' 192)" "$(rep ')' 192)" | put limits/parse_exact.bas
printf '5 \n' | put limits/parse_exact.out
printf '10 X = %s5%s\n20 PRINT X\n' "$(rep '(' 193)" "$(rep ')' 193)" | put limits/parse_over.bas
printf 'memory exhausted in 10 ' | put limits/parse_over.out
echo 2 | put limits/parse_over.status
loc limits/parse_over "1:202: memory exhausted in 10: at ')' (the expression nests too deep)" "10 X = $(rep '(' 193)5$(rep ')' 193)" 202

# ---------------------------------------------------------------------------
# Renumbering keeps every byte but the numbers: the byte order mark, the
# carriage returns, and a string that runs over rows with a line feed and a
# carriage return in it.

printf '\xEF\xBB\xBF5 PRINT "A\r\n7 GOTO 5"\r\n7 GOSUB 9\r\n9 END\r\n' | put renumber/crlf_bom.bas
printf -- '--renumber\ncrlf_bom.bas\n' | put renumber/crlf_bom.args
printf '\xEF\xBB\xBF10 PRINT "A\r\n7 GOTO 5"\r\n20 GOSUB 30\r\n30 END\r\n' | put renumber/crlf_bom.out
# A target past the 200 lines of the line table.
for ((n = 1; n <= 200; n++)); do echo "$n REM"; done | { cat; echo '2010 GOTO 2010'; } | put renumber/past_table.bas
printf -- '--renumber\npast_table.bas\n' | put renumber/past_table.args
: | put renumber/past_table.out
echo 2 | put renumber/past_table.status
at renumber/past_table "201:11: can't renumber: line 2010 is past the 200 lines that GOTO and GOSUB can reach" '2010 GOTO 2010' 11 |
  put renumber/past_table.err

# ---------------------------------------------------------------------------

if [ $check = 1 ]; then
  stale=0
  for f in "${written[@]}"; do
    if ! cmp -s "$dest/$f" "$here/$f"; then
      echo "tests/programs/$f is not what generate.sh writes"
      stale=1
    fi
  done
  if [ $stale = 1 ]; then
    echo "run tests/programs/generate.sh and review the changes"
    exit 1
  fi
fi
