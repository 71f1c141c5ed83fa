" Vim syntax file for the line-numbered BASIC that `basic` runs.
"
" It colours only a buffer that ftdetect/basic.vim found to be in this
" dialect (b:basic_dialect); for any other BASIC it does nothing, and Vim's
" own syntax file for BASIC takes the buffer.
"
" The words are the scanner's: a word that begins with a letter or an
" underscore runs on over letters, digits, underscores and full stops, and
" is a keyword only when the whole run is one, in any case (PRINTX, REMARK,
" GOTO100 and STEP are names); digits run on over digits alone, so
" 30PRINT"A" is a line number, a keyword and a string. Where two items
" begin at the same place the one defined later wins, so keywords come
" after names, and line numbers after numbers.
if !get(b:, 'basic_dialect', 0) || exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syn case match
" A character that begins no word ends the program text; the keywords that
" no statement takes and the semicolon are read, but always wrong.
syn match basicInvalid "[^ \t\r]"
syn match basicInvalid ";"
syn match basicPunct "[(),:]"
syn match basicOperator "<=\|>=\|<>\|[-+*/=<>]"
syn match basicName "[A-Za-z_][A-Za-z0-9_.]*"
syn match basicNumber "\d\+"
syn match basicControl "\c\%(IF\|THEN\|ELSE\|FOR\|TO\|NEXT\|GOTO\|GOSUB\|RETURN\|END\)[A-Za-z0-9_.]\@!"
syn match basicStatement "\c\%(PRINT\|DIM\|CLS\|PSET\|LINE\|CIRCLE\)[A-Za-z0-9_.]\@!"
syn match basicFunction "\cRND[A-Za-z0-9_.]\@!"
syn match basicOperator "\cMOD[A-Za-z0-9_.]\@!"
syn match basicReserved "\c\%(NOT\|AND\|OR\|XOR\)[A-Za-z0-9_.]\@!"
" REM makes the rest of its row a comment, quotes and colons included.
syn match basicRem "\cREM[A-Za-z0-9_.]\@!.*$"
" A string runs to the next double quote, over rows too; it has no escape.
syn region basicString start=+"+ end=+"+
" The number that begins a row; a row inside a string never gets one.
syn match basicLabel "^[ \t\r]*\zs\d\+"
" A string that runs over rows can begin anywhere above; programs are short.
syn sync fromstart

hi def link basicInvalid Error
hi def link basicReserved Error
hi def link basicPunct Delimiter
hi def link basicOperator Operator
hi def link basicName Identifier
hi def link basicNumber Number
hi def link basicControl Statement
hi def link basicStatement Keyword
hi def link basicFunction Function
hi def link basicRem Comment
hi def link basicString String
hi def link basicLabel Label

let b:current_syntax = 'basic'
let &cpo = s:cpo_save
unlet s:cpo_save
