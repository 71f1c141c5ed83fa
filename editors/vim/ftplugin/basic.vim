" Vim file type plugin for the line-numbered BASIC that `basic` runs: in a
" buffer that ftdetect/basic.vim found to be in this dialect, :make checks
" the program with `basic --check` (compiler/basic.vim). It leaves every
" other BASIC buffer, and Vim's own plugin for BASIC, alone.
if get(b:, 'basic_dialect', 0)
  compiler basic
endif
