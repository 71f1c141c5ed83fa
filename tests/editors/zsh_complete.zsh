#!/usr/bin/env zsh
# The words that zsh's completion offers for partial command lines, as a
# user's TAB offers them: an interactive zsh without start-up files in a
# pseudo-terminal (zpty), with compinit and the completion functions of DIR
# first in fpath, TAB bound to a widget that completes and then marks the
# end, and compadd wrapped to write each word that it is given and that
# matches what was typed. For each LINE (the command line up to the
# cursor) one line: the offered words, sorted, each once, separated by
# blanks.
#
#   zsh_complete.zsh DIR LINE...
#
# Run in the folder whose files the lines complete.
emulate -L zsh
zmodload zsh/zpty || exit 2
dir=$1
shift
tmp=$(mktemp -d)
trap 'zpty -d complete 2>/dev/null; rm -rf $tmp' EXIT
out=$tmp/words

zpty complete zsh -f -i || exit 2
# One line of commands, so that the prompt comes back once.
zpty -w complete "PS1='> '; unsetopt zle_bracketed_paste 2>/dev/null; setopt no_beep no_auto_list;\
 fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -d ${(q)tmp}/dump;\
 compadd() { local a; for a in \"\$@\"; do [[ \$a == (-|--) ]] && break;\
 [[ \$a == -[[:alpha:]]#[OAD]* ]] && { builtin compadd \"\$@\"; return; }; done;\
 local -a hits; builtin compadd -O hits \"\$@\"; print -rl -- \$hits >> ${(q)out}; builtin compadd \"\$@\"; };\
 offer() { zle complete-word; print -r -- --offered-- >> ${(q)out}; }; zle -N offer; bindkey '^I' offer;\
 print -r -- --ready-- >> ${(q)out}"

# Waits until the words file ends with MARK (at most 10 s).
await() {
  local i
  for i in {1..1000}; do
    [[ -f $out && $(tail -n 1 $out) == $1 ]] && return 0
    sleep 0.01
  done
  print -u2 "zsh_complete.zsh: no $1 from zsh"
  return 1
}

await --ready-- || exit 2
for line in "$@"; do
  : >$out
  zpty -w -n complete "$line"$'\t'
  await --offered-- || exit 2
  print -r -- ${(j: :)${(ou)${(f)"$(grep -v -x -e --offered-- $out)"}}}
  # The line is dropped unrun.
  zpty -w -n complete $'\C-e\C-u'
done
