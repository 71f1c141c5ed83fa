" Vim file type detection for the line-numbered BASIC that `basic` runs.
"
" Vim takes every .bas file for a BASIC of some kind. This rule takes one
" for this dialect only when its text reads as a program of it: over its
" first 200 rows, outside strings and REM comments,
"   - every row that holds anything begins with a line number, and one does;
"   - every statement begins with one of this dialect's statement keywords
"     (PRINT, IF, FOR, NEXT, GOTO, GOSUB, RETURN, END, REM, DIM, CLS, PSET,
"     LINE, CIRCLE) or is an assignment, a name followed by = or (;
"   - no two operands (names, numbers, strings, closing parentheses, and
"     NEXT, RETURN and END, which take nothing) stand side by side, as in
"     FOR I = 1 TO 9 STEP 2, NEXT I or PRINT A B;
"   - there is no NOT, AND, OR or XOR, and no character that this dialect
"     does not read ($, ;, ', #, ?, !, &, %, a full stop outside a name, a
"     byte above 127).
" Such a buffer gets the file type basic with b:basic_dialect set to 1,
" which syntax/basic.vim colours and ftplugin/basic.vim gives the compiler;
" every other .bas file keeps what Vim found for it (b:basic_dialect 0).

let s:keywords = ['IF', 'THEN', 'GOTO', 'ELSE', 'FOR', 'TO', 'NEXT', 'PRINT', 'GOSUB', 'RETURN',
      \ 'CLS', 'PSET', 'LINE', 'CIRCLE', 'DIM', 'RND', 'REM', 'END', 'MOD', 'NOT', 'AND', 'OR', 'XOR']
let s:statements = ['PRINT', 'IF', 'FOR', 'NEXT', 'GOTO', 'GOSUB', 'RETURN', 'END', 'REM', 'DIM',
      \ 'CLS', 'PSET', 'LINE', 'CIRCLE']
let s:reserved = ['NOT', 'AND', 'OR', 'XOR']

" 1 when the buffer reads as a program of this dialect, by the rule above.
function! s:BasicDialectIs() abort
  let text = join(getline(1, 200), "\n") . "\n"
  let text = substitute(text, '^\%(\%ufeff\|\%xef\%xbb\%xbf\)', '', '')
  let pos = 0
  let rowFirst = 1   " no word yet in this row
  let stmtFirst = 0  " the next word begins a statement
  let operand = 0    " the last word was an operand
  let numbered = 0   " a row began with a line number
  while pos < len(text)
    let c = text[pos]
    if c ==# "\n"
      let [rowFirst, stmtFirst, operand, pos] = [1, 0, 0, pos + 1]
      continue
    elseif c =~# '[ \t\r]'
      let pos += 1
      continue
    elseif rowFirst
      let end = matchend(text, '^\d\+', pos)
      if end < 0
        return 0
      endif
      let [rowFirst, stmtFirst, numbered, pos] = [0, 1, 1, end]
      continue
    elseif c ==# '"'
      let end = stridx(text, '"', pos + 1)
      if end < 0
        return numbered  " a string that runs past the rows read
      elseif stmtFirst || operand
        return 0
      endif
      let [operand, pos] = [1, end + 1]
      continue
    endif
    let word = matchstr(text, '^[A-Za-z_][A-Za-z0-9_.]*', pos)
    if word !=# ''
      let pos += len(word)
      let upper = toupper(word)
      if index(s:keywords, upper) < 0
        " A name: an operand, or the target of an assignment.
        if operand || (stmtFirst && matchend(text, '^[ \t\r]*[=(]', pos) < 0)
          return 0
        endif
        let [operand, stmtFirst] = [1, 0]
      elseif index(s:reserved, upper) >= 0 || (stmtFirst && index(s:statements, upper) < 0)
        return 0
      elseif upper ==# 'REM'
        let pos = stridx(text, "\n", pos)
      else
        let operand = index(['NEXT', 'RETURN', 'END'], upper) >= 0
        let stmtFirst = upper ==# 'THEN' || upper ==# 'ELSE'
      endif
      continue
    endif
    let number = matchstr(text, '^\d\+', pos)
    if number !=# ''
      if stmtFirst || operand
        return 0
      endif
      let [operand, pos] = [1, pos + len(number)]
      continue
    endif
    if c !~# '[-+*/=<>(),:]' || stmtFirst
      return 0
    endif
    let [operand, stmtFirst, pos] = [c ==# ')', c ==# ':', pos + 1]
  endwhile
  return numbered
endfunction

" Sets the verdict for the buffer just read. The file type is set again
" when the verdict is 1 or was 1 for an earlier text of the buffer, so that
" the syntax and plugin files follow it.
function! s:BasicDialectSet() abort
  let was = get(b:, 'basic_dialect', 0)
  let b:basic_dialect = s:BasicDialectIs()
  if b:basic_dialect
    set filetype=basic
  elseif was
    let &filetype = &filetype
  endif
endfunction

autocmd BufNewFile,BufRead *.bas,*.BAS call s:BasicDialectSet()
