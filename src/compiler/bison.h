// The parser: LALR(1) driver over the dialect's grammar, the rule actions
// that emit machine code in the same pass, and the jump stack they share
// for back-patching IF, ELSE and FOR.
#pragma once

#include <cstdint>

#include "vsm_record.h"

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
  // Where each code word came from, for the places of run-time stops:
  // codeAt[i] is the first byte of the token of the construct that emitted
  // word i (the operator of an operation, the name of a store, the keyword
  // of a statement), set as the words are emitted for the first codeAtCnt
  // words. Beside the code, not in the machine's record: the machine never
  // reads it.
  const char *codeAt[VSM_CODE_SIZE];
  std::int16_t codeAtCnt;
  // For the hints of a compile error. The line that pushed each entry of
  // the jump stack. A NEXT in a THEN or ELSE part that finds the IF's entry
  // on top takes it, and the end of the IF then takes the FOR's entry that
  // the NEXT was meant for: `crossed` is 1 once that happened, with the
  // lines of that NEXT and of that FOR (the last such pair).
  std::uint16_t jmpLine[BISON_JMP_SIZE];
  std::uint16_t nextLine;  // the last NEXT that took an IF's entry
  std::uint16_t crossed;
  std::uint16_t crossedNext;
  std::uint16_t crossedFor;
  // At a syntax error: 1 when a colon would have been taken there, that is
  // when a statement has just ended.
  std::uint16_t errorColon;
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

// The parser's moves, for a host that shows them. While BisonWatch points
// at a record, yyparse calls each function of it that is set, at the move
// it names; when it is nullptr (the usual) a move costs one test of it.
// `states` is the state stack, bottom first, `cnt` entries.
struct BisonWatchRecord {
  // A token just pulled from yylex, with yyold, yyin and yylval as it left
  // them; the end of the input included.
  void (*token)(int token);
  // A token shifted, with the state stack after the push; yyold and yyin
  // still delimit it.
  void (*shift)(int token, const std::int16_t *states, int cnt);
  // A placeholder at code index `index` filled by a rule's action; called
  // while the action runs, before the reduction's own call.
  void (*patch)(std::uint16_t index);
  // A reduction by `rule` and its goto, with the state stack after it; its
  // action emitted the code words from index `codeFrom` to the code count.
  void (*reduce)(int rule, const std::int16_t *states, int cnt, int codeFrom);
  void (*accept)();
  // An error reported through yyerror, which ends the parse.
  void (*error)(const char *message);
};
extern const BisonWatchRecord *BisonWatch;

// 1 when `token` may begin a statement (by the grammar's tables: it
// follows a line number), else 0.
int BisonBeginsStmt(int token);
// 1 when the parser takes the `cnt` tokens at `tokens`, the first of a text,
// one after the other without an error (whatever may follow them), else 0.
// No action runs.
int BisonTokensFit(const int *tokens, int cnt);

// The value of a number token's text (decimal digits) as the parser takes
// it, for line numbers and literals alike: modulo 65536, exact for any
// length.
std::uint16_t BisonNumber(const char *text);

int yyparse();  // 0 accepted, 1 error reported, 2 parse stack exhausted
void yyerror(const char *message);
