// The second look at a compiled text (basic_look.h).
#include "basic_look.h"

#include <algorithm>
#include <cstdio>

#include "bison.h"
#include "vsm_record.h"
#include "vsm_tables.h"

namespace {

// The bounds of the tables follow from the code buffer: a compiled program
// has at most VSM_CODE_SIZE words of code; every numbered line emits two
// of them (OP_ADR and its line), and every GOTO or GOSUB three at the
// least (a push and its operand for the target, then the jump).
constexpr int BASIC_LOOK_LINES = VSM_CODE_SIZE / 2;
constexpr int BASIC_LOOK_JUMPS = VSM_CODE_SIZE / 3;

struct BasicLookRecord {
  int lineCnt;
  BasicLookLine lines[BASIC_LOOK_LINES];  // in the order of the text
  int jumpCnt;
  BasicLookJump jumps[BASIC_LOOK_JUMPS];
};

BasicLookRecord BasicLook;

// The next token without taking it.
void BasicLookPeekToken(BasicLookToken *t) {
  const char *const cursor = yyin;
  BasicLookNext(t);
  yyin = cursor;
}

// The jumps as the messages write them, by BasicLookJumpKind.
constexpr const char *BASIC_LOOK_JUMP_NAMES[] = {"GOTO", "GOSUB", "THEN GOTO", "ELSE GOTO"};
static_assert(sizeof BASIC_LOOK_JUMP_NAMES / sizeof BASIC_LOOK_JUMP_NAMES[0] ==
              BASIC_LOOK_ELSE_GOTO + 1);

}  // namespace

void BasicLookNext(BasicLookToken *t) {
  t->code = yylex();
  t->at = yyold;
  t->len = static_cast<int>(yyin - yyold);
  t->value = t->code == TK_NUMBER ? BisonNumber(yylval) : 0;
  Re2cBufClear();
  if (t->code == TK_REM) Re2cSkipLF();
}

int BasicLookPeek() {
  BasicLookToken t;
  BasicLookPeekToken(&t);
  return t.code;
}

int BasicLookConstPeek(int open, BasicLookToken *number) {
  const char *const cursor = yyin;
  BasicLookToken t;
  int depth = 0;
  int follow = -1;
  for (BasicLookNext(&t); t.code == TK_LPAREN; BasicLookNext(&t)) depth++;
  if (depth >= open && t.code == TK_NUMBER) {
    *number = t;
    for (BasicLookNext(&t); depth > 0 && t.code == TK_RPAREN; BasicLookNext(&t)) depth--;
    if (depth == 0) follow = t.code;
  }
  yyin = cursor;
  return follow;
}

void BasicLookInit() { BasicLook.lineCnt = BasicLook.jumpCnt = 0; }

// No compiled program fills a table; a text that is none stops adding.
void BasicLookLineAdd(const BasicLookToken &t) {
  if (BasicLook.lineCnt < BASIC_LOOK_LINES) {
    BasicLook.lines[BasicLook.lineCnt++] = BasicLookLine{t.at, t.len, t.value};
  }
}

void BasicLookJumpAdd(int kind) {
  if (BasicLook.jumpCnt == BASIC_LOOK_JUMPS) return;
  BasicLookToken t{};
  BasicLookJump jump{kind, nullptr, 0, 0};
  if (BasicLookIsStatementEnd(BasicLookConstPeek(0, &t))) {
    jump.len = t.len;
    jump.line = t.value;
  } else {
    BasicLookPeekToken(&t);
  }
  jump.at = t.at;
  BasicLook.jumps[BasicLook.jumpCnt++] = jump;
}

int BasicLookGetLineCnt() { return BasicLook.lineCnt; }
const BasicLookLine &BasicLookGetLine(int k) { return BasicLook.lines[k]; }
int BasicLookGetJumpCnt() { return BasicLook.jumpCnt; }
const BasicLookJump &BasicLookGetJump(int i) { return BasicLook.jumps[i]; }

// The numbers of a compiled text's lines never go down, so the first line
// of a number is found by halving.
int BasicLookLineFind(std::uint16_t number) {
  const BasicLookLine *lines = BasicLook.lines;
  const BasicLookLine *end = lines + BasicLook.lineCnt;
  const BasicLookLine *first = std::lower_bound(
      lines, end, number, [](const BasicLookLine &l, std::uint16_t n) { return l.number < n; });
  return first != end && first->number == number ? static_cast<int>(first - lines) : -1;
}

// The line table holds the first VSM_ADR_SIZE lines, and a jump reaches
// the first line of its number: the one the table finds.
int BasicLookGetReach(int i, int *k) {
  const BasicLookJump &jump = BasicLook.jumps[i];
  *k = -1;
  if (jump.len == 0) return BASIC_LOOK_COMPUTED;
  const int line = BasicLookLineFind(jump.line);
  if (line < 0) return BASIC_LOOK_NO_LINE;
  if (!VsmAdrIsPc(jump.line)) return BASIC_LOOK_PAST_TABLE;
  *k = line;
  return BASIC_LOOK_LINE;
}

int BasicLookReachText(int reach, int kind, std::uint16_t line, char *out, int size) {
  if (size <= 0) return 0;
  const std::size_t room = static_cast<std::size_t>(size);
  int len = 0;
  switch (reach) {
    case BASIC_LOOK_COMPUTED:
      len = std::snprintf(out, room, "the target of %s is computed", BASIC_LOOK_JUMP_NAMES[kind]);
      break;
    case BASIC_LOOK_NO_LINE:
      len = std::snprintf(out, room, "there is no line %d", line);
      break;
    case BASIC_LOOK_PAST_TABLE:
      len = std::snprintf(out, room, "line %d is past the %d lines that GOTO and GOSUB can reach",
                          line, VSM_ADR_SIZE);
      break;
    default:  // BASIC_LOOK_LINE: nothing wrong
      out[0] = '\0';
      break;
  }
  return len < size ? len : size - 1;
}
