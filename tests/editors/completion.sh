#!/usr/bin/env bash
# The shell completions of basic and basic-draw (editors/completion): the
# words they offer for partial command lines, in a folder of programs,
# pictures and other files; and, from each program's --help, that every
# option it lists and no other is offered, and that the completion knows
# which of them take a value.
#
#   completion.sh bash|zsh COMPLETION_DIR BASIC BASIC_DRAW
#
# bash: editors/completion/basic.bash is sourced and its function called
# as bash calls it, with COMP_WORDS split as bash splits a line (at blanks,
# and at "=" when COMP_WORDBREAKS holds it, as it does by default; both
# are tried). zsh: zsh_complete.zsh asks an interactive zsh.
set -u
shell=$1 completions=$(cd "$2" && pwd)
basic=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
draw=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../help_options.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
touch prog.bas UPPER.BAS notes.txt pic.png anim.GIF ./--odd.bas
mkdir dir
passed=0 failed=0

# Sorted words, one blank between them.
sorted() { tr ' ' '\n' | grep -v '^$' | LC_ALL=C sort -u | paste -sd' ' -; }

# The words offered for each LINE of standard input, one line each.
if [ "$shell" = bash ]; then
  source "$completions/basic.bash"
  # The words of a line as bash hands them over: split at blanks (a blank at
  # the end begins an empty word), and with "split" at "=" too.
  bash_offered() {
    local line=$1 split=$2 word
    COMP_WORDS=()
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    if [ "$split" = split ]; then
      local words=()
      for word in "${COMP_WORDS[@]}"; do
        if [[ $word == *=* ]]; then
          words+=("${word%%=*}" =)
          [ -n "${word#*=}" ] && words+=("${word#*=}")
        else
          words+=("$word")
        fi
      done
      COMP_WORDS=("${words[@]}")
    fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _basic_complete "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    echo "${COMPREPLY[*]}" | sorted
  }
  offered() {
    local line
    while IFS= read -r line; do bash_offered "$line" split; done
  }
else
  offered() {
    local lines=()
    mapfile -t lines
    zsh "$here/zsh_complete.zsh" "$completions" "${lines[@]}" | while IFS= read -r l; do echo "$l" | sorted; done
  }
fi

check() {
  if [ "$2" = ok ]; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1: $2"
  fi
}

# LINE|WORDS: the words offered at the end of LINE.
cases=(
  'basic --tr|--trace --trace-from --trace-limit --trace-lines'
  'basic |--odd.bas UPPER.BAS dir prog.bas'
  'basic pr|prog.bas'
  'basic --slices |'
  'basic --slices 5 |--odd.bas UPPER.BAS dir prog.bas'
  'basic --slices=5 --check |--odd.bas UPPER.BAS dir prog.bas'
  'basic --renumber --st|--start --step --steps --strict'
  'basic --renumber --start 100 --step=5 --in|--in-place'
  'basic --renumber --step |'
  'basic --renumber --in-place |--odd.bas UPPER.BAS dir prog.bas'
  'basic prog.bas |'
  'basic prog.bas --|'
  'basic -- --|--odd.bas'
  'basic-draw |--odd.bas UPPER.BAS dir prog.bas'
  'basic-draw prog.bas |anim.GIF dir pic.png'
  'basic-draw prog.bas pi|pic.png'
  'basic-draw --size |320x200'
  'basic-draw --size=|320x200'
  'basic-draw --scale |'
  'basic-draw --scale=2 prog.bas |anim.GIF dir pic.png'
  'basic-draw --scale 2 --delay 50 prog.bas |anim.GIF dir pic.png'
  'basic-draw --frames 5 --sl|--slices'
  'basic-draw prog.bas --sc|--scale'
)
mapfile -t got < <(for c in "${cases[@]}"; do echo "${c%%|*}"; done | offered)
for i in "${!cases[@]}"; do
  want=${cases[i]#*|}
  check "'${cases[i]%%|*}' offers '$want'" "$([ "${got[i]-}" = "$want" ] && echo ok || echo "offers '${got[i]-}'")"
done

# From --help: the options offered for "--" are exactly those it lists
# (files that begin with "--" aside), and the program is offered after
# "OPTION 5" exactly when it shows OPTION with a value, which 5 then is.
for program in "$basic" "$draw"; do
  name=$(basename "$program")
  mapfile -t options < <(help_options "$program")
  lines=("$name --")
  for option in "${options[@]}"; do lines+=("$name ${option%% *} 5 "); done
  mapfile -t got < <(printf '%s\n' "${lines[@]}" | offered)
  want=$(printf '%s\n' "${options[@]%% *}" | sorted)
  have=$(for w in ${got[0]}; do [ -e "$w" ] || echo "$w"; done | sorted)
  check "$name --: the options of --help" "$([ "$have" = "$want" ] && echo ok || echo "offers '$have', --help lists '$want'")"
  for k in "${!options[@]}"; do
    option=${options[k]}
    offers=$([[ " ${got[k + 1]-} " == *" prog.bas "* ]] && echo 1 || echo 0)
    takes=$([[ $option == *' '* ]] && echo 1 || echo 0)
    check "$name ${option%% *} 5: 5 is $([ "$takes" = 1 ] && echo "its value, ${option#* }" || echo "no value of it")" \
      "$([ "$offers" = "$takes" ] && echo ok || echo "offers '${got[k + 1]-}'")"
  done
done

if [ "$shell" = bash ]; then
  # Without "=" among COMP_WORDBREAKS the word is replaced whole.
  got=$(bash_offered 'basic-draw --size=' whole)
  check "'basic-draw --size=' as one word offers '--size=320x200'" \
    "$([ "$got" = --size=320x200 ] && echo ok || echo "offers '$got'")"
  got=$(bash_offered 'basic-draw --scale=2 prog.bas ' whole)
  check "'basic-draw --scale=2 prog.bas ' as one word offers the pictures" \
    "$([ "$got" = 'anim.GIF dir pic.png' ] && echo ok || echo "offers '$got'")"
  # A value of some words, as an option of them is written in the list.
  _basic_options_basic_draw+=('--format=png|gif')
  for c in 'basic-draw --format |gif png' 'basic-draw --format=p|png' 'basic-draw --format=|gif png'; do
    got=$(bash_offered "${c%%|*}" split)
    check "with --format=png|gif in the list, '${c%%|*}' offers '${c#*|}'" \
      "$([ "$got" = "${c#*|}" ] && echo ok || echo "offers '$got'")"
  done
  got=$(bash_offered 'basic-draw --format=g' whole)
  check "with --format=png|gif in the list, '--format=g' as one word offers '--format=gif'" \
    "$([ "$got" = --format=gif ] && echo ok || echo "offers '$got'")"
fi

echo "$shell completion: $passed passed, $failed failed"
[ "$failed" = 0 ]
