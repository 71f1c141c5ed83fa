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
const BisonWatchRecord *BisonWatch = nullptr;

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
  Bison.jmpLine[Bison.jmpCnt] = Bison.line;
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
  if (BisonWatch != nullptr && BisonWatch->error != nullptr) BisonWatch->error(message);
}

// ---------------------------------------------------------------------------
// Rule actions.

namespace {

// The code words emitted since the last call came from the token whose
// first byte is `at`.
void BisonCodeAtSet(const char *at) {
  const int cnt = VsmCodeGetCnt();
  for (int i = Bison.codeAtCnt; i < cnt; i++) Bison.codeAt[i] = at;
  Bison.codeAtCnt = static_cast<std::int16_t>(cnt);
}

// Pops the jump stack's top for the construct that closes: a NEXT, which
// is meant to close a FOR (`ifEnd` 0), or the end of an IF or its ELSE
// part, meant to close the IF (1); keeps track of a NEXT that takes an
// IF's entry instead (see BisonRecord). An entry is a FOR's when its
// placeholder follows OP_FOR.
std::uint16_t BisonCloseJmpBuf(int ifEnd) {
  const std::uint16_t line = Bison.jmpLine[Bison.jmpCnt - 1];
  const std::uint16_t index = BisonPopJmpBuf();
  const bool isFor = index > 0 && Vsm.codeBuf[index - 1] == OP_FOR;
  if (!ifEnd && !isFor) Bison.nextLine = Bison.line;
  if (ifEnd && isFor) {
    Bison.crossed = 1;
    Bison.crossedNext = Bison.nextLine;
    Bison.crossedFor = line;
  }
  return index;
}

// Reports through yyerror and ends the parse with result 1.
int BisonFail(const char *message) {
  yyerror(message);
  return 1;
}

// Fills the newest placeholder of the jump stack, which the caller tested
// for, by `patch`, the patcher of its kind, for the construct that closes
// (`ifEnd` as BisonCloseJmpBuf takes it).
void BisonPatch(void (*patch)(Word index), int ifEnd) {
  const std::uint16_t index = BisonCloseJmpBuf(ifEnd);
  patch(index);
  if (BisonWatch != nullptr && BisonWatch->patch != nullptr) BisonWatch->patch(index);
}

// Runs the action of `rule` while its right side is still on the stacks.
// A new opcode or rule: its action is a case here, named as the generated
// tables name the rule (README, The machine).
// `val` points at the value of the right side's last symbol, so val[0] is
// position 0, val[-1] the symbol before it, and so on; for a marker, whose
// right side is empty, val[0] is the symbol just before it. `at` is the
// same for the symbols' places, the first byte of each (of a nonterminal,
// that of its first token); every word an action emits gets the place of
// the token it comes from (BisonCodeAtSet). Returns 1 when the action
// reported an error, else 0.
int BisonAction(int rule, char *const *val, const char *const *at) {
  switch (rule) {
    case RULE_line_mark: {  // line_mark: (empty), after the line's TK_NUMBER
      const std::uint16_t line = BisonNumber(val[0]);
      if (line < Bison.line) return BisonFail("adrCnt Err!");
      if (VsmCodeIsFull()) return BisonFail("CodeBuf Full!");
      if (VsmWorkIsFull()) return BisonFail("WorkBuf Full!");
      Bison.line = line;
      VsmCodeAddAdr(line);
      BisonCodeAtSet(at[0]);
      return 0;
    }
    case RULE_program_line_number:  // program_line: TK_NUMBER line_mark stmt_list TK_LF
      Re2cBufClear();               // before the next line's first token is scanned
      return 0;
    case RULE_end_stmt:  // end_stmt: TK_END
      VsmCodeAddEnd();
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_next_stmt:  // next_stmt: TK_NEXT
      VsmCodeAddNext();
      BisonCodeAtSet(at[0]);
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      BisonPatch(VsmCodePatchFor, 0);
      return 0;
    case RULE_return_stmt:  // return_stmt: TK_RETURN
      VsmCodeAddReturn();
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_rem_stmt:  // rem_stmt: TK_REM
      Re2cSkipLF();      // before any token of the comment is scanned
      return 0;
    case RULE_cls_stmt:  // cls_stmt: TK_CLS expr
      VsmCodeAddCls();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_gosub_stmt:  // gosub_stmt: TK_GOSUB expr
      VsmCodeAddGosub();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_goto_stmt:  // goto_stmt: TK_GOTO expr
      VsmCodeAddGoto();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_if_stmt_if_head:  // if_stmt: if_head
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      BisonPatch(VsmCodePatchBeq, 1);
      return 0;
    case RULE_else_mark:  // else_mark: (empty), after TK_ELSE; the jump ends the THEN part
      VsmCodeAddJmp();
      BisonCodeAtSet(at[0]);
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      BisonPatch(VsmCodePatchBeq, 1);
      BisonPushJmpBuf();
      return 0;
    case RULE_if_stmt_else:  // if_stmt: if_head TK_ELSE else_mark stmt_list
      if (BisonIsJmpBufEmpty()) return BisonFail("JmpBuf Empty!");
      BisonPatch(VsmCodePatchJmp, 1);
      return 0;
    case RULE_then_mark:  // then_mark: (empty), after TK_THEN
      VsmCodeAddBeq();
      BisonCodeAtSet(at[0]);
      if (BisonIsJmpBufFull()) return BisonFail("Bison.JmpBuf Full!");
      BisonPushJmpBuf();
      return 0;
    case RULE_pset_stmt:  // pset_stmt: TK_PSET ( expr , expr ) , expr
      VsmCodeAddPset();
      BisonCodeAtSet(at[-7]);
      return 0;
    case RULE_line_stmt:  // line_stmt: TK_LINE ( expr , expr ) - ( expr , expr ) , expr
      VsmCodeAddLine();
      BisonCodeAtSet(at[-13]);
      return 0;
    case RULE_circle_stmt:  // circle_stmt: TK_CIRCLE ( expr , expr ) , expr , expr
      VsmCodeAddCircle();
      BisonCodeAtSet(at[-9]);
      return 0;
    case RULE_for_mark:  // for_mark: (empty), after TK_FOR TK_IDENT TK_EQ expr
      VsmCodeAddPushVar(val[-2]);
      BisonCodeAtSet(at[-2]);
      VsmCodeAddForInit();
      BisonCodeAtSet(at[-3]);
      return 0;
    case RULE_for_stmt:  // for_stmt: TK_FOR TK_IDENT TK_EQ expr for_mark TK_TO expr
      VsmCodeAddFor();
      BisonCodeAtSet(at[-6]);
      if (BisonIsJmpBufFull()) return BisonFail("Bison.JmpBuf Full!");
      BisonPushJmpBuf();
      return 0;
    case RULE_print_stmt:  // print_stmt: TK_PRINT print_list
      VsmCodeAddPrintLf();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_print_item_string:  // print_item: TK_STRING
      VsmCodeAddPushStr(val[0]);
      VsmCodeAddPrint();
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_print_item_expr:  // print_item: expr
      VsmCodeAddPrint();
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_dim_item:  // dim_item: TK_IDENT ( expr ), after TK_DIM or after dim_list TK_COMMA
      VsmCodeAddPushArray(val[-3]);
      BisonCodeAtSet(at[-3]);
      VsmCodeAddDim();
      BisonCodeAtSet(*at[-4] == ',' ? at[-6] : at[-4]);  // the DIM
      return 0;
    case RULE_assign_stmt_eq:  // assign_stmt: TK_IDENT TK_EQ expr
      VsmCodeAddPushVar(val[-2]);
      VsmCodeAddVar();
      BisonCodeAtSet(at[-2]);
      return 0;
    case RULE_assign_stmt_lparen:  // assign_stmt: TK_IDENT ( expr ) TK_EQ expr
      VsmCodeAddPushArray(val[-5]);
      VsmCodeAddArray();
      BisonCodeAtSet(at[-5]);
      return 0;
    case RULE_cond_gt:  // cond: expr TK_GT expr
      VsmCodeAddGt();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_cond_ge:  // cond: expr TK_GE expr
      VsmCodeAddGe();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_cond_lt:  // cond: expr TK_LT expr
      VsmCodeAddLt();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_cond_le:  // cond: expr TK_LE expr
      VsmCodeAddLe();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_cond_ne:  // cond: expr TK_NE expr
      VsmCodeAddNe();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_cond_eq:  // cond: expr TK_EQ expr
      VsmCodeAddEq();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_expr_plus:  // expr: expr TK_PLUS term
      VsmCodeAddPlus();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_expr_minus:  // expr: expr TK_MINUS term
      VsmCodeAddMinus();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_term_mult:  // term: term TK_MULT factor
      VsmCodeAddMult();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_term_div:  // term: term TK_DIV factor
      VsmCodeAddDiv();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_term_mod:  // term: term TK_MOD factor
      VsmCodeAddMod();
      BisonCodeAtSet(at[-1]);
      return 0;
    case RULE_factor_number:  // factor: TK_NUMBER
      VsmCodeAddPushNum(BisonNumber(val[0]));
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_factor_ident:  // factor: TK_IDENT, not followed by (
      VsmCodeAddPushVar(val[0]);
      BisonCodeAtSet(at[0]);
      return 0;
    case RULE_factor_ident_lparen:  // factor: TK_IDENT ( expr )
      VsmCodeAddPushArray(val[-3]);
      BisonCodeAtSet(at[-3]);
      return 0;
    case RULE_rnd_func:  // rnd_func: TK_RND ( expr )
      VsmCodeAddRnd();
      BisonCodeAtSet(at[-3]);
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

int BisonTokensFit(const int *tokens, int cnt) {
  std::int16_t stateBuf[BISON_STACK_SIZE];
  int top = 0;
  stateBuf[0] = 0;
  for (int i = 0; i < cnt;) {
    if (top + 1 >= BISON_STACK_SIZE) return 0;
    const BisonState &row = BisonStateTable[stateBuf[top]];
    const int target = row.shiftCnt > 0 ? BisonShiftGet(stateBuf[top], tokens[i]) : -1;
    if (target == BISON_STATE_ACCEPT) return 1;
    if (target >= 0) {
      stateBuf[++top] = static_cast<std::int16_t>(target);
      i++;
      continue;
    }
    if (row.rule == 0) return 0;
    const BisonRule &rule = BisonRuleTable[row.rule];
    top -= rule.len;
    top++;
    stateBuf[top] = static_cast<std::int16_t>(BisonGotoGet(stateBuf[top - 1], rule.lhs));
  }
  return 1;
}

// A line's statements begin in the state after its number and line_mark.
int BisonBeginsStmt(int token) {
  const int number = BisonShiftGet(0, TK_NUMBER);
  BASIC_ASSERT(number > 0 && BisonStateTable[number].rule == RULE_line_mark &&
               "a line number, then line_mark");
  return BisonShiftGet(BisonGotoGet(number, BisonRuleTable[RULE_line_mark].lhs), token) >= 0;
}

// ---------------------------------------------------------------------------
// The parsing loop.

int yyparse() {
  std::int16_t stateBuf[BISON_STACK_SIZE];
  char *valueBuf[BISON_STACK_SIZE];
  const char *placeBuf[BISON_STACK_SIZE];  // the first byte of each symbol
  int top = 0;  // index of the newest entry of both stacks
  int yychar = BISON_NO_TOKEN;
  stateBuf[0] = 0;
  valueBuf[0] = nullptr;
  placeBuf[0] = nullptr;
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
        if (BisonWatch != nullptr && BisonWatch->token != nullptr) BisonWatch->token(yychar);
      }
      const int target = BisonShiftGet(state, yychar);
      if (target == BISON_STATE_ACCEPT) {
        // A whole program was compiled; refuse it if the last line lost a
        // code word or a text, since no later line start reported that.
        if (VsmCodeIsLost()) return BisonFail("CodeBuf Full!");
        if (VsmWorkIsFull()) return BisonFail("WorkBuf Full!");
        if (BisonWatch != nullptr && BisonWatch->accept != nullptr) BisonWatch->accept();
        return 0;
      }
      if (target >= 0) {
        top++;
        stateBuf[top] = static_cast<std::int16_t>(target);
        valueBuf[top] = yylval;
        placeBuf[top] = yyold;  // the token just read
        if (BisonWatch != nullptr && BisonWatch->shift != nullptr) {
          BisonWatch->shift(yychar, stateBuf, top + 1);
        }
        // End of input is never dropped: once read it stays the look-ahead.
        if (yychar != TK_EOF) yychar = BISON_NO_TOKEN;
        continue;
      }
    }
    if (row.rule == 0) {
      Bison.errorColon = BisonShiftGet(state, TK_COLON) >= 0;
      return BisonFail("syntax error");
    }
    const BisonRule &rule = BisonRuleTable[row.rule];
    const int codeFrom = BisonWatch != nullptr ? VsmCodeGetCnt() : 0;
    if (BisonAction(row.rule, &valueBuf[top], &placeBuf[top]) != 0) return 1;
    BASIC_ASSERT(Bison.codeAtCnt == VsmCodeGetCnt() && "a code word without its place");
    top -= rule.len;
    char *const value = rule.len > 0 ? valueBuf[top + 1] : nullptr;
    const char *const place = rule.len > 0 ? placeBuf[top + 1] : nullptr;
    top++;
    stateBuf[top] = static_cast<std::int16_t>(BisonGotoGet(stateBuf[top - 1], rule.lhs));
    valueBuf[top] = value;
    placeBuf[top] = place;
    if (BisonWatch != nullptr && BisonWatch->reduce != nullptr) {
      BisonWatch->reduce(row.rule, stateBuf, top + 1, codeFrom);
    }
  }
}
