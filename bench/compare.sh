#!/usr/bin/env bash
# Times the benchmark programs in basic and in the same algorithm for three other BASIC
# interpreters (brandy, yabasic, bwbasic) and for C (gcc -O2), after checking that every
# version prints the same numbers. See README.md for the sizes and the columns.
set -euo pipefail

BENCH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$BENCH")
BUILD=${BASIC_BENCH_BUILD:-$ROOT/build-bench}

RUNS=5
WARMUP=0
USE_BWBASIC=1
CHECK_ONLY=0
CALLGRIND=0
USE_PEERS=1
ENGINES=()
FILTERS=()

usage() {
  cat <<'EOF'
usage: bench/compare.sh [options] [NAME...]

Checks and times every benchmark program (or only those whose name matches one of the
shell patterns NAME, e.g. "loops" or "s*") in basic, brandy, yabasic, bwbasic and C.

  -q, --quick        one timed run per program and implementation (default: 5)
  -r, --runs N       N timed runs; the table shows their median
  -w, --warmup N     N untimed runs before the timed ones (default: 0; the check runs
                     each program once just before)
      --no-bwbasic   leave bwbasic out (it takes ~4 s per program even at the S size)
      --check        check the numbers only, time nothing
      --callgrind    also count the instructions of basic on the S programs (valgrind),
                     and the machine instructions they run (a counting build), to
                     report native instructions per machine instruction
      --engine NAME  run basic with --engine=NAME (regions, steps or plain), each in a
                     column of its own; several may be given, and "all" is all three.
                     Ratios to the first engine follow; basic/peer and basic/C are
                     the first engine's (default: basic without the option, regions)
      --no-peers     time basic only: no brandy, yabasic, bwbasic or C
  -h, --help         this text

Environment: BASIC_BENCH_BUILD overrides the build directory (default: build-bench in the
repository). Missing tools are installed with apt-get.
EOF
}

while (($#)); do
  case $1 in
    -q | --quick) RUNS=1 ;;
    -r | --runs) RUNS=${2:?--runs needs a number}; shift ;;
    -w | --warmup) WARMUP=${2:?--warmup needs a number}; shift ;;
    --no-bwbasic) USE_BWBASIC=0 ;;
    --check) CHECK_ONLY=1 ;;
    --callgrind) CALLGRIND=1 ;;
    --no-peers) USE_PEERS=0 ;;
    --engine | --engine=*)
      if [[ $1 == --engine ]]; then
        names=${2:?--engine needs a name}
        shift
      else
        names=${1#--engine=}
      fi
      [[ $names == all ]] && names="regions steps plain"
      for e in $names; do
        [[ $e =~ ^(regions|steps|plain)$ ]] ||
          { echo "compare.sh: --engine wants regions, steps, plain or all: $e" >&2; exit 2; }
        ENGINES+=("$e")
      done
      ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) FILTERS+=("$1") ;;
  esac
  shift
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --runs wants a positive number" >&2; exit 2; }
[[ $WARMUP =~ ^[0-9]+$ ]] || { echo "compare.sh: --warmup wants a number" >&2; exit 2; }

# --- Programs --------------------------------------------------------------------------
PROGRAMS=()
for f in "$BENCH"/programs/*.bas; do
  name=$(basename "$f" .bas)
  if ((${#FILTERS[@]})); then
    hit=0
    for pat in "${FILTERS[@]}"; do
      # shellcheck disable=SC2053  # the filter is a pattern on purpose
      [[ $name == $pat ]] && hit=1
    done
    ((hit)) || continue
  fi
  PROGRAMS+=("$name")
done
((${#PROGRAMS[@]})) || { echo "compare.sh: no program matches ${FILTERS[*]}" >&2; exit 2; }

# --- Tools -----------------------------------------------------------------------------
# command:package pairs; everything the script runs that a minimal Debian may lack.
TOOLS=(cmake:cmake make:make g++:g++ gcc:gcc hyperfine:hyperfine awk:gawk md5sum:coreutils)
((USE_PEERS)) && TOOLS+=(brandy:brandy yabasic:yabasic)
((USE_PEERS && USE_BWBASIC)) && TOOLS+=(bwbasic:bwbasic)
((CALLGRIND)) && TOOLS+=(valgrind:valgrind)
missing=()
for t in "${TOOLS[@]}"; do
  command -v "${t%%:*}" >/dev/null || missing+=("${t##*:}")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# --- Build -----------------------------------------------------------------------------
# At most 8 compile jobs: the machine is often shared.
JOBS=$(nproc)
((JOBS > 8)) && JOBS=8
echo "Building basic (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBASIC_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target basic -j "$JOBS" >/dev/null
BASIC=$BUILD/basic
if ((CALLGRIND)); then
  # The same sources with the machine's instruction count on; it prints the count at exit.
  cmake -S "$ROOT" -B "$BUILD-count" -DCMAKE_BUILD_TYPE=Release -DBASIC_TESTS=OFF \
    -DBASIC_VSM_COUNT=ON >/dev/null
  cmake --build "$BUILD-count" --target basic -j "$JOBS" >/dev/null
fi
REVISION=$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo "unknown revision")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=dummy  # brandy opens no window; its OS_Write0 output goes to stderr

expected_of() {  # the recorded numbers of program $1 at size $2, or nothing
  awk -v p="$1" -v s="$2" '$1 == p && $2 == s { $1 = ""; $2 = ""; sub(/^  /, ""); print }' \
    "$BENCH/checksums.txt"
}

# The size at which C runs: XL (1000 x S) where checksums.txt records one, else L (100 x S).
c_size() { [[ -n $(expected_of "$1" XL) ]] && echo XL || echo L; }

# --- Sizes -----------------------------------------------------------------------------
# Every program has one source per language. Each size is written into $SIZES with the
# repeat count filled in: sizes.txt holds the count at S, L is 100 times and XL 1000 times
# that; the BASIC sources hold the placeholder {REPS} once, C gets -DREPS.
SIZES=$BUILD/bench
mkdir -p "$SIZES"

reps_of() {  # the repeat count of program $1 at size $2
  local reps
  reps=$(awk -v p="$1" '$1 == p { print $2 }' "$BENCH/sizes.txt")
  [[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: sizes.txt has no count for $1" >&2; return 1; }
  case $2 in
    S) echo "$reps" ;;
    L) echo $((reps * 100)) ;;
    XL) echo $((reps * 1000)) ;;
  esac
}

fill() {  # writes source $1 to $2 with the placeholder replaced by $3
  local lines
  lines=$(grep -c '{REPS}' "$1" || true)
  ((lines == 1)) || { echo "compare.sh: $1 holds {REPS} on $lines lines, not one" >&2; return 1; }
  sed 's/{REPS}/'"$3"'/' "$1" >"$2"
}

# The sizes at which implementation $2 of program $1 is checked (and one of them timed):
# bwbasic is too slow for L, and only C runs XL (basic's 16-bit loop counters can't count
# that far).
sizes_of() {
  case $2 in
    bwbasic) echo S ;;
    c) [[ $(c_size "$1") == XL ]] && echo S L XL || echo S L ;;
    *) echo S L ;;
  esac
}

# basic once, as "basic", or once per engine asked for, as "basic-ENGINE"; then the peers.
BASICS=(basic)
((${#ENGINES[@]})) && BASICS=("${ENGINES[@]/#/basic-}")
IMPLS=("${BASICS[@]}")
if ((USE_PEERS)); then
  IMPLS+=(brandy yabasic)
  ((USE_BWBASIC)) && IMPLS+=(bwbasic)
  IMPLS+=(c)
fi

echo "Writing the sizes of every program into $SIZES"
for p in "${PROGRAMS[@]}"; do
  for impl in "${IMPLS[@]}"; do
    for size in $(sizes_of "$p" "$impl"); do
      reps=$(reps_of "$p" "$size")
      suffix=
      [[ $size == S ]] || suffix=-$size
      case $impl in
        basic*) fill "$BENCH/programs/$p.bas" "$SIZES/$p$suffix.bas" "$reps" ;;
        brandy) fill "$BENCH/peers/$p.bbc" "$SIZES/$p$suffix.bbc" "$reps" ;;
        yabasic) fill "$BENCH/peers/$p.yab" "$SIZES/$p$suffix.yab" "$reps" ;;
        bwbasic) fill "$BENCH/peers/$p.bw.bas" "$SIZES/$p$suffix.bw.bas" "$reps" ;;
        c) gcc -O2 -DREPS="$reps" -o "$SIZES/$p$suffix" "$BENCH/peers/$p.c" ;;
      esac
    done
  done
done

# Prints the command line of implementation $2 for program $1 at size $3 (S, L or XL).
command_of() {
  local p=$1 impl=$2 size=$3 suffix=
  [[ $size == S ]] || suffix=-$size
  case $impl in
    basic) echo "$BASIC $SIZES/$p$suffix.bas" ;;
    basic-*) echo "$BASIC --engine=${impl#basic-} $SIZES/$p$suffix.bas" ;;
    brandy) echo "brandy -quit $SIZES/$p$suffix.bbc" ;;
    yabasic) echo "yabasic $SIZES/$p$suffix.yab" ;;
    bwbasic) echo "bwbasic $SIZES/$p$suffix.bw.bas" ;;
    c) echo "$SIZES/$p$suffix" ;;
  esac
}

# Reads a program's output and prints what is compared: the numbers it holds, in order,
# after dropping the banners of bwbasic and the heap report of brandy. Long outputs are
# summarised as count, digest and the last numbers.
digest() {
  tr -d '\r' | grep -vE '^(heap\.c:|Bywater BASIC|Copyright \(c\))' |
    { grep -oE -- '-?[0-9]+' || true; } >"$WORK/numbers"
  local count
  count=$(wc -l <"$WORK/numbers")
  if ((count <= 8)); then
    tr '\n' ' ' <"$WORK/numbers" | sed 's/ $//'
  else
    printf '%d numbers, md5 %s, last %s' "$count" "$(md5sum <"$WORK/numbers" | cut -c1-12)" \
      "$(tail -n 3 "$WORK/numbers" | tr '\n' ' ' | sed 's/ $//')"
  fi
}

# Runs implementation $2 of program $1 at size $3 once and prints the digest of its output.
run_digest() {
  local cmd
  cmd=$(command_of "$1" "$2" "$3")
  # shellcheck disable=SC2086  # the command line is split into words on purpose
  $cmd </dev/null 2>&1 | digest
}

# The size at which implementation $2 of program $1 is timed.
timed_size() {
  case $2 in
    bwbasic) echo S ;;
    c) c_size "$1" ;;
    *) echo L ;;
  esac
}

# --- Check -----------------------------------------------------------------------------
# basic runs at S and L and must print the recorded numbers; every other version must print
# what basic printed at the same size, at every size it runs (C at XL: the recorded numbers,
# since basic's 16-bit loop counters can't count that far).
echo "Checking the numbers printed by every version"
failed=0
for p in "${PROGRAMS[@]}"; do
  declare -A ref=()
  for size in S L; do
    got=$(run_digest "$p" "${BASICS[0]}" $size)
    ref[$size]=$got
    want=$(expected_of "$p" $size)
    if [[ -z $want ]]; then
      printf '  %-7s %-2s %-7s %s (nothing recorded in checksums.txt)\n' "$p" $size "${BASICS[0]}" "$got"
    elif [[ $got != "$want" ]]; then
      printf '  %-7s %-2s %-7s MISMATCH: prints %s, recorded %s\n' "$p" $size "${BASICS[0]}" "$got" "$want"
      failed=1
    fi
  done
  ref[XL]=$(expected_of "$p" XL)
  for impl in "${IMPLS[@]:1}"; do
    for size in $(sizes_of "$p" "$impl"); do
      got=$(run_digest "$p" "$impl" "$size")
      if [[ $got != "${ref[$size]}" ]]; then
        printf '  %-7s %-2s %-7s MISMATCH: prints %s, basic %s\n' "$p" "$size" "$impl" "$got" \
          "${ref[$size]:-(nothing recorded)}"
        failed=1
      fi
    done
  done
  printf '  %-7s L  %s\n' "$p" "${ref[L]}"
  unset ref
done
if ((failed)); then
  echo "The versions disagree; nothing was timed." >&2
  exit 1
fi

# --- Instruction counts ----------------------------------------------------------------
# The column of an implementation in the tables: basic-ENGINE as the engine's name.
label_of() { [[ $1 == basic-* ]] && echo "${1#basic-}" || echo "$1"; }

if ((CALLGRIND)); then
  echo
  echo "Instructions executed by basic on the S programs (callgrind, total Ir), the machine"
  echo "instructions it ran, and native instructions per machine instruction"
  header="program machine"
  for b in "${BASICS[@]}"; do
    header+=" Ir:$(label_of "$b") Ir/machine"
  done
  {
    echo "$header"
    for p in "${PROGRAMS[@]}"; do
      # The same on every engine: the counting build counts what the program runs.
      n=$("$BUILD-count/basic" "$SIZES/$p.bas" 2>&1 >/dev/null |
        sed -n 's/^vsm base instructions: \([0-9]*\)$/\1/p')
      row="$p ${n:-?}"
      for b in "${BASICS[@]}"; do
        # shellcheck disable=SC2046  # the command line is split into words on purpose
        valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" \
          $(command_of "$p" "$b" S) >/dev/null 2>"$WORK/callgrind.log"
        ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/callgrind.log")
        row+=" $ir $(awk -v i="$ir" -v n="${n:-0}" 'BEGIN { if (n > 0) printf "%.1f", i / n; else print "?" }')"
      done
      echo "$row"
    done
  } | awk '{ printf "  %-8s%12s", $1, $2; for (i = 3; i <= NF; i++) printf (i % 2 ? "%15s" : "%11s"), $i; print "" }'
fi
((CHECK_ONLY)) && exit 0

# --- Timing ----------------------------------------------------------------------------
# Every figure is the median wall time in seconds for the work of the L size: bwbasic runs
# the S size (times 100), C the XL size (divided by 10) where there is one.
scale_of() {
  case $(timed_size "$1" "$2") in
    S) echo 100 ;;
    XL) echo 0.1 ;;
    *) echo 1 ;;
  esac
}

echo
echo "Timing: $RUNS run(s) each, median"
declare -A secs=()
for p in "${PROGRAMS[@]}"; do
  args=()
  for impl in "${IMPLS[@]}"; do
    args+=(-n "$impl" "$(command_of "$p" "$impl" "$(timed_size "$p" "$impl")")")
  done
  hyperfine -N --style none --runs "$RUNS" --warmup "$WARMUP" --export-csv "$WORK/$p.csv" \
    "${args[@]}" </dev/null >/dev/null
  while IFS=, read -r impl _ _ median _; do
    secs[$p,$impl]=$(awk -v m="$median" -v k="$(scale_of "$p" "$impl")" 'BEGIN { print m * k }')
  done < <(tail -n +2 "$WORK/$p.csv")
  echo "  $p done"
done

# --- Table -----------------------------------------------------------------------------
first=${BASICS[0]}
echo
echo "basic at $REVISION on $(uname -m), $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
{
  header=""
  for impl in "${IMPLS[@]}"; do
    case $impl in
      bwbasic) header+=" bwbasic*" ;;
      c) header+=" C**" ;;
      *) header+=" $(label_of "$impl")" ;;
    esac
  done
  for b in "${BASICS[@]:1}"; do header+=" $(label_of "$b")/$(label_of "$first")"; done
  ((USE_PEERS)) && header+=" basic/peer basic/C"
  echo "program$header"
  for p in "${PROGRAMS[@]}"; do
    row="$p"
    for impl in "${IMPLS[@]}"; do
      row+=" ${secs[$p,$impl]}"
    done
    for b in "${BASICS[@]:1}"; do
      row+=" $(awk -v b="${secs[$p,$b]}" -v f="${secs[$p,$first]}" 'BEGIN { printf "%.3f", b / f }')"
    done
    if ((USE_PEERS)); then
      row+=" $(awk -v b="${secs[$p,$first]}" -v x="${secs[$p,brandy]}" -v y="${secs[$p,yabasic]}" \
        'BEGIN { f = x < y ? x : y; printf "%.3f", b / f }')"
      row+=" $(awk -v b="${secs[$p,$first]}" -v c="${secs[$p,c]}" 'BEGIN { printf "%.1f", b / c }')"
    fi
    echo "$row"
  done
} | awk -v times="${#IMPLS[@]}" '
  NR == 1 { n = split($0, h); for (i = 1; i <= n; i++) printf (i == 1 ? "%-9s" : "%14s"), h[i]; print ""; next }
  { printf "%-9s", $1
    for (i = 2; i <= NF; i++) {
      if (i > times + 1) printf "%14s", $i
      else printf "%14.4f", $i
    }
    print "" }'
echo
echo "Seconds (median wall time) for the work of the L size."
((${#ENGINES[@]})) && echo "${ENGINES[*]}: basic --engine=NAME; a ratio NAME/${first#basic-} divides by the first engine's time."
if ((USE_PEERS)); then
  ((USE_BWBASIC)) && echo "*  bwbasic runs the S size only (it is ~100x slower); the figure is that time x 100."
  cl=
  for p in "${PROGRAMS[@]}"; do
    [[ $(c_size "$p") == L ]] && cl+=" $p"
  done
  echo "** C runs the XL size (10 x L) and the figure is that time / 10${cl:+; at L for$cl}."
  echo "basic/peer: $(label_of "$first") / the faster of brandy and yabasic; basic/C: $(label_of "$first") / C."
fi
