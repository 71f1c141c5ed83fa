#!/usr/bin/env bash
# basic-draw --frames N on the examples that move: the run stops at the end
# of the slice in which its Nth frame ended, names the line of the CLS that
# ended it, and the picture's frames are the run's first N, the last one
# whole, as the frame rule cuts the run without a limit (its GIF, every
# frame of which picture/examples checks); a PNG under --frames is that Nth
# frame. A limit at or above the run's frames changes nothing.
#
#   picture_frames.sh BASIC_DRAW COMPARE EXAMPLES_DIR
set -u
draw=$1
compare=$2
examples=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

# NAME, the line of its CLS, the frames of its whole run.
animations=("bounce 100 120" "radar 140 72")
for animation in "${animations[@]}"; do
  read -r name line total <<<"$animation"
  program=$examples/$name.bas
  mkdir -p "$name/all"
  "$draw" "$program" "$name/all.gif" >"$name/all.out" 2>/dev/null ||
    failed "$name: the run without a limit: status $?"
  [ "$("$compare" --frames "$name/all.gif" "$name/all" | tail -n 1)" = "$total frames" ] ||
    failed "$name: the run without a limit has not $total frames"

  for n in 1 10 36 $((total - 1)); do
    mkdir -p "$name/$n"
    case $n in 1) unit=frame ;; *) unit=frames ;; esac
    for kind in gif png; do
      "$draw" --frames $n "$program" "$name/$n.$kind" >out.txt 2>err.txt
      status=$?
      [ "$status" = 4 ] || failed "$name --frames $n .$kind: status $status, expected 4"
      [ "$(cat err.txt)" = "basic-draw: stopped after $n $unit, in line $line" ] ||
        failed "$name --frames $n .$kind: standard error is '$(cat err.txt)'"
      [ -s out.txt ] && failed "$name --frames $n .$kind: printed '$(cat out.txt)', as if it ran to its end"
    done
    last=$(printf '%s/all/frame-%04d.png' "$name" "$n")
    report=$("$compare" "$name/$n.png" "$last") ||
      failed "$name --frames $n: the PNG is not frame $n: $report"
    [ "$("$compare" --frames "$name/$n.gif" "$name/$n" | tail -n 1)" = "$n frames" ] ||
      failed "$name --frames $n: not $n frames"
    for ((k = 1; k <= n; k++)); do
      frame=$(printf 'frame-%04d.png' $k)
      report=$("$compare" "$name/$n/$frame" "$name/all/$frame") ||
        failed "$name --frames $n: frame $k is not the run's: $report"
    done
  done

  # The limit of the run's own frames, the last the end of the run's: the
  # run ends as without one, and so does the picture.
  for n in $total $((total + 1)); do
    "$draw" --frames $n "$program" "$name/at.gif" >out.txt 2>err.txt
    status=$?
    [ "$status" = 0 ] && [ ! -s err.txt ] || failed "$name --frames $n: status $status, '$(cat err.txt)'"
    cmp -s out.txt "$name/all.out" || failed "$name --frames $n: printed '$(cat out.txt)'"
    report=$("$compare" "$name/at.gif" "$name/all.gif") || failed "$name --frames $n: $report"
  done
done

# A picture that never clears after drawing has one frame, the end of the
# run's: --frames 1 lets it run to its end.
"$draw" --frames 1 "$examples/drawing.bas" drawing.png >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] && [ ! -s err.txt ] || failed "drawing --frames 1: status $status, '$(cat err.txt)'"
"$draw" "$examples/drawing.bas" whole.png >/dev/null 2>&1
report=$("$compare" drawing.png whole.png) || failed "drawing --frames 1: $report"
exit "$fail"
