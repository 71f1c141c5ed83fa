// The parser: the table-driven LALR(1) loop, the rule actions that emit the
// machine code of each construct as soon as it is recognised, and the jump
// stack through which IF, ELSE and FOR patch their forward jumps.
#include "bison.h"

#include <cstring>

#include "bison_grammar.h"
#include "bison_tables.h"
#include "check.h"
#include "host.h"
#include "re2c.h"
#include "vsm.h"

BisonRecord Bison;

static_assert(BISON_STATE_CNT <= INT16_MAX, "state numbers are stacked as 16-bit words");

// ---------------------------------------------------------------------------
// Jump stack.

void BisonInit() { std::memset(&Bison, 0, sizeof Bison); }

int BisonIsJmpBufFull() { return Bison.jmpCnt >= BISON_JMP_SIZE; }

int BisonIsJmpBufEmpty() { return Bison.jmpCnt == 0; }

// The placeholder is the operand word just emitted. When the code buffer
// was already full this names word 999, and the parse is refused at the
// next line start or at its end (see yyparse), so it never runs.
void BisonPushJmpBuf() {
  Bison.jmpBuf[Bison.jmpCnt] = static_cast<std::uint16_t>(VsmCodeGetCnt() - 1);
  Bison.jmpCnt++;
}

std::uint16_t BisonPopJmpBuf() {
  BASIC_ASSERT(Bison.jmpCnt > 0);
  Bison.jmpCnt--;
  return Bison.jmpBuf[Bison.jmpCnt];
}

std::uint16_t BisonNumber(const char *text) {
  std::uint16_t value = 0;
  for (; *text != 0; text++) value = static_cast<std::uint16_t>(value * 10u + (*text - '0'));
  return value;
}

void yyerror(const char *message) {
  Bison.errorMessage = message;
  Bison.errorAt = yyold;
  Bison.errorEnd = yyin;
  BasicDrawErrStr(message, static_cast<std::int16_t>(Bison.line));
}

// ---------------------------------------------------------------------------
// Rule actions.

namespace {

// Reports through yyerror and ends the parse with result 1.
int BisonFail(const char *message) {
  yyerror(message);
  return 1;
}

// Runs the action of `rule` while its right side is still on the stacks.
// `val` points at the value of the right side's last symbol, so val[0] is
// position 0, val[-1] the symbol before it, and so on; for a marker, whose
// right side is empty, val[0] is the symbol just before it. Returns 1 when
// the action reported an error, else 0.
int BisonAction(int rule, char *const *val) {
  switch (rule) {
    case 4: {  // line_mark: (empty), after the line's TK_NUMBER
      const std::uint16_t line = BisonNumber(val[0]);
      if (line < Bison.line) return BisonFail("adrCnt Err!");
      if (VsmCodeIsFull()) return BisonFail("CodeBuf Full!");
      if (VsmWorkIsFull()) return BisonFail("WorkBuf Full!");
      Bison.line = line;
      VsmCodeAddAdr(line);
      return 0;
    }
    case 5:            // program_line: TK_NUMBER line_mark stmt_list TK_LF
      Re2cBufClear();  // before the next line's first token is scanned
      return 0;
    case 24:  // end_stmt: TK_END
      VsmCodeAddEnd();
      return 0;
    case 25:  // next_stmt: TK_NEXT
      VsmCodeAddNext();
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      VsmCodePatchFor(BisonPopJmpBuf());
      return 0;
    case 26:  // return_stmt: TK_RETURN
      VsmCodeAddReturn();
      return 0;
    case 27:         // rem_stmt: TK_REM
      Re2cSkipLF();  // before any token of the comment is scanned
      return 0;
    case 28:  // cls_stmt: TK_CLS expr
      VsmCodeAddCls();
      return 0;
    case 29:  // gosub_stmt: TK_GOSUB expr
      VsmCodeAddGosub();
      return 0;
    case 30:  // goto_stmt: TK_GOTO expr
      VsmCodeAddGoto();
      return 0;
    case 31:  // if_stmt: if_head
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      VsmCodePatchBeq(BisonPopJmpBuf());
      return 0;
    case 32:  // else_mark: (empty), after TK_ELSE; the jump ends the THEN part
      VsmCodeAddJmp();
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      VsmCodePatchBeq(BisonPopJmpBuf());
      BisonPushJmpBuf();
      return 0;
    case 33:  // if_stmt: if_head TK_ELSE else_mark stmt_list
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      VsmCodePatchJmp(BisonPopJmpBuf());
      return 0;
    case 34:  // then_mark: (empty), after TK_THEN
      VsmCodeAddBeq();
      if (BisonIsJmpBufFull()) return BisonFail("Bison.JmpBuf Full!");
      BisonPushJmpBuf();
      return 0;
    case 36:  // pset_stmt: TK_PSET ( expr , expr ) , expr
      VsmCodeAddPset();
      return 0;
    case 37:  // line_stmt: TK_LINE ( expr , expr ) - ( expr , expr ) , expr
      VsmCodeAddLine();
      return 0;
    case 38:  // circle_stmt: TK_CIRCLE ( expr , expr ) , expr , expr
      VsmCodeAddCircle();
      return 0;
    case 39:  // for_mark: (empty), after TK_FOR TK_IDENT TK_EQ expr
      VsmCodeAddPushVar(val[-2]);
      VsmCodeAddForInit();
      return 0;
    case 40:  // for_stmt: TK_FOR TK_IDENT TK_EQ expr for_mark TK_TO expr
      VsmCodeAddFor();
      if (BisonIsJmpBufFull()) return BisonFail("Bison.JmpBuf Full!");
      BisonPushJmpBuf();
      return 0;
    case 41:  // print_stmt: TK_PRINT print_list
      VsmCodeAddPrintLf();
      return 0;
    case 44:  // print_item: TK_STRING
      VsmCodeAddPushStr(val[0]);
      VsmCodeAddPrint();
      return 0;
    case 45:  // print_item: expr
      VsmCodeAddPrint();
      return 0;
    case 49:  // dim_item: TK_IDENT ( expr )
      VsmCodeAddPushArray(val[-3]);
      VsmCodeAddDim();
      return 0;
    case 50:  // assign_stmt: TK_IDENT TK_EQ expr
      VsmCodeAddPushVar(val[-2]);
      VsmCodeAddVar();
      return 0;
    case 51:  // assign_stmt: TK_IDENT ( expr ) TK_EQ expr
      VsmCodeAddPushArray(val[-5]);
      VsmCodeAddArray();
      return 0;
    case 52:  // cond: expr TK_GT expr
      VsmCodeAddGt();
      return 0;
    case 53:  // cond: expr TK_GE expr
      VsmCodeAddGe();
      return 0;
    case 54:  // cond: expr TK_LT expr
      VsmCodeAddLt();
      return 0;
    case 55:  // cond: expr TK_LE expr
      VsmCodeAddLe();
      return 0;
    case 56:  // cond: expr TK_NE expr
      VsmCodeAddNe();
      return 0;
    case 57:  // cond: expr TK_EQ expr
      VsmCodeAddEq();
      return 0;
    case 58:  // expr: expr TK_PLUS term
      VsmCodeAddPlus();
      return 0;
    case 59:  // expr: expr TK_MINUS term
      VsmCodeAddMinus();
      return 0;
    case 61:  // term: term TK_MULT factor
      VsmCodeAddMult();
      return 0;
    case 62:  // term: term TK_DIV factor
      VsmCodeAddDiv();
      return 0;
    case 63:  // term: term TK_MOD factor
      VsmCodeAddMod();
      return 0;
    case 65:  // factor: TK_NUMBER
      VsmCodeAddPushNum(BisonNumber(val[0]));
      return 0;
    case 66:  // factor: TK_IDENT, not followed by (
      VsmCodeAddPushVar(val[0]);
      return 0;
    case 67:  // factor: TK_IDENT ( expr )
      VsmCodeAddPushArray(val[-3]);
      return 0;
    case 70:  // rnd_func: TK_RND ( expr )
      VsmCodeAddRnd();
      return 0;
    default:  // rules that only group their right side
      return 0;
  }
}

// The shift target of `token` in `state`, or -1 when the state does not
// shift it (every undefined token code included).
int BisonShiftGet(int state, int token) {
  const BisonState &row = BisonStateTable[state];
  for (int i = row.shiftFirst; i < row.shiftFirst + row.shiftCnt; i++) {
    if (BisonShiftTable[i].symbol == token) return BisonShiftTable[i].state;
  }
  return -1;
}

// The goto target of nonterminal `nt` in `state`; the tables hold one for
// every state that a reduction to `nt` can expose.
int BisonGotoGet(int state, int nt) {
  const BisonState &row = BisonStateTable[state];
  for (int i = row.gotoFirst; i < row.gotoFirst + row.gotoCnt; i++) {
    if (BisonGotoTable[i].symbol == nt) return BisonGotoTable[i].state;
  }
  BASIC_ASSERT(0 && "BisonGotoGet Err!");
  return 0;
}

constexpr int BISON_NO_TOKEN = -1;  // yychar when no look-ahead is held

}  // namespace

// ---------------------------------------------------------------------------
// The parsing loop.

int yyparse() {
  std::int16_t stateBuf[BISON_STACK_SIZE];
  char *valueBuf[BISON_STACK_SIZE];
  int top = 0;  // index of the newest entry of both stacks
  int yychar = BISON_NO_TOKEN;
  stateBuf[0] = 0;
  valueBuf[0] = nullptr;
  for (;;) {
    // A push that fills the stacks ends the parse: at most
    // BISON_STACK_SIZE - 1 entries are ever in use.
    if (top + 1 >= BISON_STACK_SIZE) {
      yyerror("memory exhausted");
      return 2;
    }
    const int state = stateBuf[top];
    const BisonState &row = BisonStateTable[state];
    if (row.shiftCnt > 0) {
      if (yychar == BISON_NO_TOKEN) {
        yychar = yylex();
        if (yychar < 0) yychar = TK_EOF;
        Bison.token = yychar;
      }
      const int target = BisonShiftGet(state, yychar);
      if (target == BISON_STATE_ACCEPT) {
        // A whole program was compiled; refuse it if the last line lost a
        // code word or a text, since no later line start reported that.
        if (VsmCodeIsLost()) return BisonFail("CodeBuf Full!");
        if (VsmWorkIsFull()) return BisonFail("WorkBuf Full!");
        return 0;
      }
      if (target >= 0) {
        top++;
        stateBuf[top] = static_cast<std::int16_t>(target);
        valueBuf[top] = yylval;
        // End of input is never dropped: once read it stays the look-ahead.
        if (yychar != TK_EOF) yychar = BISON_NO_TOKEN;
        continue;
      }
    }
    if (row.rule == 0) return BisonFail("syntax error");
    const BisonRule &rule = BisonRuleTable[row.rule];
    if (BisonAction(row.rule, &valueBuf[top]) != 0) return 1;
    top -= rule.len;
    char *const value = rule.len > 0 ? valueBuf[top + 1] : nullptr;
    top++;
    stateBuf[top] = static_cast<std::int16_t>(BisonGotoGet(stateBuf[top - 1], rule.lhs));
    valueBuf[top] = value;
  }
}
