// A second look at a compiled text: its tokens read again by the scanner,
// as the parser took them, and what the tools that read a program's text
// take from them: the numbered lines, and the targets of GOTO and GOSUB
// with the line each reaches. The warnings (basic_warn.h) note them in
// their run over the text; the renumbering (basic.h: BasicRenumber) reads
// them, so that what a target is and where it leads is told once.
//
// Only for a text that compiled, once the compile is over: the look
// relies on the text being a program, and on the machine's line table.
#pragma once

#include <cstdint>

#include "re2c.h"

// ---------------------------------------------------------------------------
// Tokens.

struct BasicLookToken {
  int code;
  const char *at;       // its first byte
  int len;              // its bytes
  std::uint16_t value;  // a number's, as the parser takes it
};

// The next token, as the parser gets it: after REM the rest of the line is
// skipped. The pool is emptied after every token, so that it never fills.
void BasicLookNext(BasicLookToken *t);

// The code of the next token; the cursor stays where it is.
int BasicLookPeek();

// A constant in the tokens from the cursor on: at least `open` '(', one
// number, as many ')' as there were '('. Returns the code of the token
// after it, or -1 when they form no constant; the number goes to `number`.
// The cursor stays where it is.
int BasicLookConstPeek(int open, BasicLookToken *number);

// A statement ends before the token `code`.
inline bool BasicLookIsStatementEnd(int code) {
  return code == TK_COLON || code == TK_LF || code == TK_ELSE;
}

// ---------------------------------------------------------------------------
// Lines and jumps.

// How a jump is written, as the renumbering names it: GOTO right after
// THEN or ELSE is told apart from a GOTO that opens a statement.
enum BasicLookJumpKind : int {
  BASIC_LOOK_GOTO,
  BASIC_LOOK_GOSUB,
  BASIC_LOOK_THEN_GOTO,
  BASIC_LOOK_ELSE_GOTO,
};

// Where a jump's target leads.
enum BasicLookReach : int {
  BASIC_LOOK_LINE,        // a constant that names a line the line table holds
  BASIC_LOOK_COMPUTED,    // no constant: the line is known only when the jump runs
  BASIC_LOOK_NO_LINE,     // a constant that no line has as its number
  BASIC_LOOK_PAST_TABLE,  // a constant whose line the line table does not hold
};

// A numbered line: its number's token.
struct BasicLookLine {
  const char *at;
  int len;
  std::uint16_t number;  // modulo 65536, as the parser takes it
};

// The target of a GOTO or GOSUB: a constant (one number, alone or in
// parentheses) or a computed expression.
struct BasicLookJump {
  int kind;
  const char *at;      // the number of a constant; the first byte of a computed target
  int len;             // the number's bytes; 0 for a computed target
  std::uint16_t line;  // a constant's value, modulo 65536 as line numbers are
};

// Forgets the lines and jumps of the last text; BasicWarnInit calls it.
void BasicLookInit();

// For the run over the text (BasicWarnGetCnt makes it): the number `t`
// that opens a numbered line; a GOTO or GOSUB written as `kind`, the
// scanner's cursor right after it, whose target is read from there (the
// cursor stays where it is).
void BasicLookLineAdd(const BasicLookToken &t);
void BasicLookJumpAdd(int kind);

// What the run found, in the order of the text.
int BasicLookGetLineCnt();
const BasicLookLine &BasicLookGetLine(int k);
int BasicLookGetJumpCnt();
const BasicLookJump &BasicLookGetJump(int i);

// The first line numbered `number`, the one GOTO and GOSUB reach; -1 for
// none.
int BasicLookLineFind(std::uint16_t number);

// Where jump i leads, and for BASIC_LOOK_LINE the line, into *k (-1 for
// every other reach).
int BasicLookGetReach(int i, int *k);

// What is wrong with a target that leads nowhere (`reach` not
// BASIC_LOOK_LINE) of a jump written as `kind` to `line`: "there is no
// line 50", "line 2010 is past the 200 lines that GOTO and GOSUB can
// reach", "the target of GOSUB is computed". At most size - 1 characters
// and a zero byte into `out` (nothing when size is 0); returns the number
// of characters written.
int BasicLookReachText(int reach, int kind, std::uint16_t line, char *out, int size);
