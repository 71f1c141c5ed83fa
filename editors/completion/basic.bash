# Completion for basic and basic-draw in bash: their options, the values
# of those that take one, and the files they take (a program, .bas; for
# basic-draw then its picture, .png or .gif). Installed as
# share/bash-completion/completions/basic and .../basic-draw, where
# bash-completion finds it; without bash-completion, source it from
# ~/.bashrc.

# Each program's options, each with the kind of its value after "=":
#   (none)    no value
#   number    a number: nothing to offer
#   size      WxH: the default canvas is offered
#   a|b|...   one of these words
# and the files it takes, in order, each as the extensions it may have.
# A new option is one more entry in its program's list.
_basic_options_basic=(
  --check
  --slices=number
  '--engine=regions|steps|plain'
  --code
  --steps
  --trace
  --trace-limit=number
  --no-warnings
  --strict
  --trace-from=number
  --trace-lines=number
  --regions
  --tokens
  --parse-trace
  --grammar
  --renumber
  --start=number
  --step=number
  --in-place
  --opcodes
  --help
  --version
)
_basic_files_basic=(bas)

_basic_options_basic_draw=(
  --size=size
  --scale=number
  --slices=number
  --delay=number
  --frames=number
  '--format=png|gif'
  '--engine=regions|steps|plain'
  --no-warnings
  --strict
  --help
  --version
)
_basic_files_basic_draw=(bas 'png|gif')

# The kind of the value that option $2 of program list $1 takes: "-" for
# an option that takes none, nothing for a word that is no option.
_basic_kind() {
  local entry list="$1[@]"
  for entry in "${!list}"; do
    if [[ $entry == "$2" ]]; then
      echo -
      return
    elif [[ ${entry%%=*} == "$2" ]]; then
      echo "${entry#*=}"
      return
    fi
  done
}

# Offers the files and folders that begin with $2 and end in one of the
# extensions $1 ("bas", "png|gif"), in any case.
_basic_files() {
  local file
  compopt -o filenames 2>/dev/null
  while IFS= read -r file; do
    if [[ -d $file || ${file,,} =~ \.($1)$ ]]; then COMPREPLY+=("$file"); fi
  done < <(compgen -f -- "$2")
}

# The completion function of both programs, as `complete -F` calls it: $1
# the program.
_basic_complete() {
  local program=${1##*/}
  program=${program//-/_}
  local options=_basic_options_$program files=_basic_files_$program
  COMPREPLY=()
  # The words up to the cursor, each "--name=value" in one word again
  # where bash split it at the "=" (COMP_WORDBREAKS).
  local words=() i joined=0
  for ((i = 1; i <= COMP_CWORD; i++)); do
    local w=${COMP_WORDS[i]}
    if [[ $w == = && ${#words[@]} -gt 0 && ${words[-1]} == --* && ${words[-1]} != *=* ]]; then
      words[-1]+==
      joined=1
    elif ((joined)); then
      words[-1]+=$w
      joined=0
    else
      words+=("$w")
    fi
  done
  local cur=${words[-1]} before=${COMP_WORDS[COMP_CWORD]}
  # What the words before say: a value still to come, the end of the
  # options, how many files were given.
  local kind want='' ended=0 given=0
  for ((i = 0; i < ${#words[@]} - 1; i++)); do
    local w=${words[i]}
    if [[ -n $want ]]; then
      want=''
    elif ((ended)) || [[ $w != -* || $w == - ]]; then
      given=$((given + 1))
      # basic reads no option after its program
      [[ $program == basic ]] && ended=1
    elif [[ $w == -- ]]; then
      ended=1
    else
      kind=$(_basic_kind "$options" "$w")
      [[ -n $kind && $kind != - ]] && want=$kind
    fi
  done
  # The value of an option: in this word after its "=", or the whole word.
  local value=$cur prefix=''
  if [[ -z $want && $cur == --*=* && $ended == 0 ]]; then
    want=$(_basic_kind "$options" "${cur%%=*}")
    value=${cur#*=}
    # bash replaces the word after the "=" when it split the word there
    [[ $before == "$cur" ]] && prefix=${cur%%=*}=
  fi
  if [[ -n $want && $want != - ]]; then
    local choices=()
    case $want in
      number) ;;
      size) choices=(320x200) ;;
      *) IFS='|' read -ra choices <<<"$want" ;;
    esac
    local c
    for c in "${choices[@]}"; do
      [[ $c == "$value"* ]] && COMPREPLY+=("$prefix$c")
    done
    return
  fi
  if ((!ended)) && [[ $cur == -* ]]; then
    local entry list="$options[@]"
    for entry in "${!list}"; do
      [[ ${entry%%=*} == "$cur"* ]] && COMPREPLY+=("${entry%%=*}")
    done
    return
  fi
  local list="$files[@]"
  local kinds=("${!list}")
  ((given < ${#kinds[@]})) && _basic_files "${kinds[given]}" "$cur"
}

complete -F _basic_complete basic basic-draw
