" Vim compiler file for the line-numbered BASIC that `basic` runs:
" `:compiler basic`, then `:make` checks the buffer's file with
" `basic --check` and puts its compile error and its warnings into the
" quickfix list.
"
" basic writes the place of an error on standard error as
"   PATH:ROW:COL: TEXT            a compile error
"   PATH:ROW:COL: warning: TEXT   a warning
"   PATH:ROW:COL: error: TEXT     a warning taken for an error (--strict)
" each followed by the row and a caret under the place, which are left out.
" The report on standard output ("syntax error in 20 ") has no line feed,
" so :make, which reads both streams, may find it before the first PATH.
if exists('current_compiler')
  finish
endif
let current_compiler = 'basic'
if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif
let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=basic\ --check\ %:S
CompilerSet errorformat=
      \%.%#\ in\ %*[0-9]\ %f:%l:%c:\ %tarning:\ %m,
      \%.%#\ in\ %*[0-9]\ %f:%l:%c:\ %trror:\ %m,
      \%.%#\ in\ %*[0-9]\ %f:%l:%c:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %m,
      \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
