" Vim file type plugin for the line-numbered BASIC that `basic` runs: in a
" buffer that ftdetect/basic.vim found to be in this dialect, :make checks
" the program with `basic --check` (compiler/basic.vim). A buffer that is
" no longer in it (its file was read again as another BASIC) gets Vim's own
" make back. Vim's own plugin for BASIC still runs after this one.
if get(b:, 'basic_dialect', 0)
  compiler basic
elseif get(b:, 'current_compiler', '') ==# 'basic'
  set makeprg< errorformat<  " the global values again
  unlet b:current_compiler
endif
