// The parser: LALR(1) driver over the dialect's grammar, the rule actions
// that emit machine code in the same pass, and the jump stack they share
// for back-patching IF, ELSE and FOR.
#pragma once

#include <cstdint>

inline constexpr int BISON_JMP_SIZE = 10;     // open IF/FOR constructs
inline constexpr int BISON_STACK_SIZE = 200;  // parse stack entries

struct BisonRecord {
  std::uint16_t line;                    // number of the last accepted numbered line
  std::uint16_t jmpCnt;                  // jump stack entries in use
  std::uint16_t jmpBuf[BISON_JMP_SIZE];  // code indices of placeholders
  // The compile error, once one was reported: its message ("syntax error")
  // and its place, the first byte of the last token the scanner delivered
  // (yyold then); both nullptr before. errorEnd is the cursor then, just
  // past that token.
  const char *errorMessage;
  const char *errorAt;
  const char *errorEnd;
  int token;  // code of the last token the scanner delivered (TK_EOF first)
};

extern BisonRecord Bison;

void BisonInit();  // line 0, jump stack empty
int BisonIsJmpBufFull();
int BisonIsJmpBufEmpty();
// Pushes VsmCodeGetCnt() - 1, the placeholder operand just emitted; callers
// test BisonIsJmpBufFull first.
void BisonPushJmpBuf();
// The newest entry; callers test BisonIsJmpBufEmpty first.
std::uint16_t BisonPopJmpBuf();

// The value of a number token's text (decimal digits) as the parser takes
// it, for line numbers and literals alike: modulo 65536, exact for any
// length.
std::uint16_t BisonNumber(const char *text);

int yyparse();  // 0 accepted, 1 error reported, 2 parse stack exhausted
void yyerror(const char *message);
