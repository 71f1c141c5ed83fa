" The vim files of editors/vim, loaded as a user's vim loads them: the
" file type rule on the examples and on programs of this dialect and of
" other BASICs, the colours of tricky rows, and :make through the plugin's
" compiler into the quickfix list. Every check writes a line, "ok   NAME" or
" "FAIL NAME: WHY", and the last line counts them.
"
"   vim -es -N -u NONE -i NONE --cmd 'set rtp^=EDITORS/vim' -S vim_test.vim
"
" with $BASIC_EXAMPLES (the examples), $BASIC_TMP (a folder of its own)
" and `basic` on PATH; the lines go to $BASIC_TMP/result.
let s:lines = []
let s:passed = 0
let s:failed = 0

function! s:Check(name, ok, why) abort
  if a:ok
    let s:passed += 1
    call add(s:lines, 'ok   ' . a:name)
  else
    let s:failed += 1
    call add(s:lines, 'FAIL ' . a:name . ': ' . a:why)
  endif
endfunction

" Edits a file that holds `rows`, with the errors its loading gave.
function! s:Edit(name, rows) abort
  let path = $BASIC_TMP . '/' . a:name
  call writefile(a:rows, path)
  let v:errmsg = ''
  execute 'edit! ' . fnameescape(path)
  return v:errmsg
endfunction

function! s:State() abort
  return printf('filetype %s, b:basic_dialect %d, syntax %s, first word %s', &filetype,
        \ get(b:, 'basic_dialect', 0), get(b:, 'current_syntax', '-'), s:Group(1, 1))
endfunction

" The syntax group at row and byte column `col` (from 1).
function! s:Group(row, col) abort
  return synIDattr(synID(a:row, a:col, 1), 'name')
endfunction

let v:errmsg = ''
filetype plugin on
syntax on
call s:Check('the file type rule loads without an error', v:errmsg ==# '', v:errmsg)

" ---------------------------------------------------------------------------
" Which .bas files are this dialect's.

for s:path in glob($BASIC_EXAMPLES . '/*.bas', 1, 1)
  let v:errmsg = ''
  execute 'edit! ' . fnameescape(s:path)
  call s:Check('the example ' . fnamemodify(s:path, ':t') . ' is this dialect, coloured by its syntax file',
        \ v:errmsg ==# '' && &filetype ==# 'basic' && get(b:, 'basic_dialect', 0)
        \ && s:Group(1, 1) ==# 'basicLabel', v:errmsg . s:State())
endfor

let s:ours = [
      \ ['no blanks', ['30PRINT"A":X=PRINTX+1']],
      \ ['blank rows, leading blanks and every statement',
      \  ['', '  10 DIM A(3) : FOR I = 0 TO 2 : A(I) = I * 2 : NEXT', '', "20\tGOSUB 100 : CLS 0",
      \   '30 IF A(1) <> 2 THEN GOTO 20 ELSE PSET (1, 2), 3 : END',
      \   '40 LINE (0, 0)-(9, 9), RND(4) : CIRCLE (5, 5), 2, 7 MOD 3', '100 RETURN']],
      \ ['REM with anything after it', ['10 REM what; $ ''a'' # NOT', '20 END']],
      \ ['a string over rows, whose rows begin with anything', ['10 PRINT "ONE', 'TWO; $', '" , 1', '20 END']],
      \ ]
for [s:name, s:rows] in s:ours
  let s:errors = s:Edit('ours.bas', s:rows)
  call s:Check('this dialect: ' . s:name, s:errors ==# '' && get(b:, 'basic_dialect', 0), s:errors . s:State())
endfor

" Programs of other BASICs, each kept from this dialect by one thing, and
" files that are no program at all.
let s:others = [
      \ ['no line numbers', ['PRINT "HELLO"']],
      \ ['a line without a number', ['10 PRINT 1', 'PRINT 2']],
      \ ['INPUT', ['10 INPUT A', '20 PRINT A']],
      \ ['LET', ['10 LET A = 1']],
      \ ['a string variable', ['10 A$ = "X"']],
      \ ['a semicolon in PRINT', ['10 PRINT "A"; 1']],
      \ ['STEP', ['10 FOR I = 1 TO 9 STEP 2', '20 NEXT I']],
      \ ['NEXT with its variable', ['10 FOR I = 1 TO 9', '20 NEXT I']],
      \ ['AND', ['10 IF A > 1 AND B > 1 THEN END']],
      \ ['a comment with an apostrophe', ['10 '' HELLO']],
      \ ['THEN with a line number', ['10 IF A > 1 THEN 20', '20 END']],
      \ ['a decimal point', ['10 A = 1.5']],
      \ ['WHILE', ['10 WHILE A < 5', '20 WEND']],
      \ ['a statement after PRINT without a colon', ['10 PRINT "A" B']],
      \ ['an empty file', []],
      \ ['blank rows only', ['', '  ']],
      \ ]
for [s:name, s:rows] in s:others
  let s:errors = s:Edit('other.bas', s:rows)
  call s:Check('not this dialect: ' . s:name,
        \ s:errors ==# '' && !get(b:, 'basic_dialect', 0) && s:Group(1, 1) !~# '^basic\%(Label\|Rem\|Name\)$',
        \ s:errors . s:State())
endfor

" A buffer read again after its file changed dialect follows the new text.
call s:Edit('changed.bas', ['10 PRINT 1'])
let s:before = get(b:, 'basic_dialect', 0) && s:Group(1, 1) ==# 'basicLabel'
let s:errors = s:Edit('changed.bas', ['10 INPUT A'])
call s:Check('a buffer whose file turned into another BASIC is read again as that',
      \ s:before && s:errors ==# '' && !get(b:, 'basic_dialect', 1) && s:Group(1, 1) !=# 'basicLabel'
      \ && &l:makeprg ==# '', s:errors . s:State() . ' makeprg ' . &l:makeprg)
let s:errors = s:Edit('changed.bas', ['10 PRINT 2'])
call s:Check('and back again', s:errors ==# '' && get(b:, 'basic_dialect', 0) && s:Group(1, 1) ==# 'basicLabel',
      \ s:errors . s:State())

" ---------------------------------------------------------------------------
" Colours.

" Rows that no program holds, coloured as the dialect's all the same.
call s:Edit('colours.bas', [
      \ '30PRINT"A" : X = PRINTX + REMARK + GOTO100 + STEP + END. : rem "x" : GOTO 5',
      \ ' 40 PRINT "A',
      \ '50 B" ; A$ AND 1.5 : x = Rnd(2) mod 3 <= 4'])
let b:basic_dialect = 1
set filetype=basic
" Each row's words in order, each with its group; a word is looked for
" after the one before it.
let s:groups = [
      \ [1, '30', 'basicLabel'], [1, 'PRINT', 'basicStatement'], [1, '"A"', 'basicString'],
      \ [1, ':', 'basicPunct'], [1, 'X', 'basicName'], [1, '=', 'basicOperator'],
      \ [1, 'PRINTX', 'basicName'], [1, '+', 'basicOperator'], [1, 'REMARK', 'basicName'],
      \ [1, 'GOTO100', 'basicName'], [1, 'STEP', 'basicName'], [1, 'END.', 'basicName'],
      \ [1, 'rem "x" : GOTO 5', 'basicRem'], [2, '40', 'basicLabel'], [2, 'PRINT', 'basicStatement'],
      \ [2, '"A', 'basicString'], [3, '50 B"', 'basicString'], [3, ';', 'basicInvalid'],
      \ [3, 'A', 'basicName'], [3, '$', 'basicInvalid'], [3, 'AND', 'basicReserved'],
      \ [3, '1', 'basicNumber'], [3, '.', 'basicInvalid'], [3, '5', 'basicNumber'],
      \ [3, 'x', 'basicName'], [3, 'Rnd', 'basicFunction'], [3, '(', 'basicPunct'],
      \ [3, '2', 'basicNumber'], [3, ')', 'basicPunct'], [3, 'mod', 'basicOperator'],
      \ [3, '<=', 'basicOperator'],
      \ ]
let s:wrong = []
let [s:lastRow, s:from] = [0, 0]
for [s:row, s:word, s:group] in s:groups
  let s:from = s:row == s:lastRow ? s:from : 0
  let s:lastRow = s:row
  let s:at = stridx(getline(s:row), s:word, s:from)
  if s:at < 0
    call add(s:wrong, printf('no %s in row %d', string(s:word), s:row))
    continue
  endif
  let s:from = s:at + len(s:word)
  for s:k in range(len(s:word))
    if s:Group(s:row, s:at + 1 + s:k) !=# s:group
      call add(s:wrong, printf('%s in row %d is %s at its character %d, not %s', string(s:word), s:row,
            \ s:Group(s:row, s:at + 1 + s:k), s:k + 1, s:group))
      break
    endif
  endfor
endfor
call s:Check('the words of tricky rows in their colours', empty(s:wrong), join(s:wrong, '; '))

" ---------------------------------------------------------------------------
" :make and the quickfix list.

let s:errors = s:Edit('with error.bas', ['10 PRINT 1', '20 PRINT -5'])
let v:errmsg = ''
silent make
let s:list = filter(getqflist(), 'v:val.valid')
let s:one = len(s:list) == 1 ? s:list[0] : {}
call s:Check(':make puts the compile error into the quickfix list, the row and caret left out',
      \ s:errors ==# '' && v:errmsg ==# '' && &l:makeprg ==# 'basic --check %:S' && len(s:list) == 1
      \ && bufname(get(s:one, 'bufnr', 0)) =~# 'with error\.bas$' && get(s:one, 'lnum') == 2
      \ && get(s:one, 'col') == 10 && get(s:one, 'text', '') =~# '^syntax error in 20: unexpected ''-'''
      \ && get(s:one, 'type', '') ==# '', v:errmsg . string(getqflist()))

call s:Edit('fine.bas', ['10 PRINT 1'])
let v:errmsg = ''
silent make
call s:Check(':make of a program that compiles leaves the quickfix list empty',
      \ v:errmsg ==# '' && &l:makeprg ==# 'basic --check %:S' && empty(getqflist()),
      \ &l:makeprg . ' ' . string(getqflist()))

" A buffer of another BASIC keeps Vim's own make.
call s:Edit('other.bas', ['10 INPUT A'])
call s:Check('another BASIC gets no compiler', &l:makeprg ==# '', &l:makeprg)
call s:Edit('fine.bas', ['10 PRINT 1'])

" What basic writes for a warning, alone, after another warning's block
" and glued to the report on standard output, for a warning taken for an
" error, and for an error last.
call setqflist([], ' ', {'efm': &l:errorformat, 'lines': [
      \ 'p.bas:3:5: warning: X is read but never set', '   30 PRINT X', '            ^',
      \ 'syntax error in 40 p.bas:4:8: warning: line 90 does not exist', '   40 GOTO 90', '          ^',
      \ 'p.bas:6:2: error: the program ends here', '   #', '   ^',
      \ 'p.bas:5:1: syntax error in 40: unexpected end of text', '   50', '   ^']})
let s:got = map(filter(getqflist(), 'v:val.valid'),
      \ 'printf("%s:%d:%d:%s:%s", bufname(v:val.bufnr), v:val.lnum, v:val.col, v:val.type, v:val.text)')
let s:want = ['p.bas:3:5:w:X is read but never set', 'p.bas:4:8:w:line 90 does not exist',
      \ 'p.bas:6:2:e:the program ends here', 'p.bas:5:1::syntax error in 40: unexpected end of text']
call s:Check('the error format takes warnings and errors, also after the report on standard output',
      \ s:got ==# s:want, string(s:got))

call add(s:lines, printf('vim: %d passed, %d failed', s:passed, s:failed))
call writefile(s:lines, $BASIC_TMP . '/result')
qall!
