// The one table of the combined steps, which the decoder (vsm_decode.cpp),
// the fast loop (vsm_exec.cpp, with the bodies of vsm_bodies.h) and the
// dump all read, and the facts derived from it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "vsm_record.h"

// ---------------------------------------------------------------------------
// The combined steps: every sequence of base instructions that the fast
// loop runs as one step, with the body that runs it (vsm_exec.cpp).
//
// A family is one pattern of instructions and one body, crossed with the
// operators it takes and, for the families that start a statement, with
// the line start (OP_ADR) in front or not:
//
//   F(X, FAMILY, lines, operators, body, pattern...)
//
// A new family: a line here and its body in vsm_bodies.h, a form in
// tests/vsm_snippets.h and its rows' names in tests/vsm_rows_test.cpp
// (README, The machine).
//
// lines: BOTH (a row with the line start, named L_..., and one without),
// BARE (without only), LINE (with only). operators: NONE, CALC (the five
// arithmetic opcodes), CMP (the six comparisons), ANY (all eleven), CALC2
// (two arithmetic opcodes, 25 pairs). In the pattern, VSM_PUSH stands for
// OP_PUSHNUM or OP_PUSHVAR: the step reads the number or the scalar where
// the instructions would push it and pop it again; VSM_OP1 and VSM_OP2
// stand for the row's operators. Each row is named FAMILY_OP1_OP2 (L_ in
// front with the line start), and the body reads its operators, the
// position of its operands and its pc offsets from the row's own pattern
// (VsmStepOp, VsmStepArg, VsmStepAt), so a row cannot run another operator
// than the one its pattern names.
//
// The decoder matches, at every code index, the longest row whose
// instructions and operands all lie inside the code (the first of equal
// length). A step runs as one only when the slice has room for all of its
// instructions, the stack for its growth, and every scalar and array it
// names exists; otherwise its first instruction runs alone.
//
// Statements:
//   SET3    X = a op b             SET2    X = <the number on the stack> op b
//   SET1    X = a                  IF      IF a cmp b THEN
//   IFELEM  IF A(i) cmp b THEN     ASET    A(i) = b
//   ASET3   A(a op b) = c          ASETX   A(a) = b op c
//   GOTO    GOTO n                 GOSUB   GOSUB n
//   NEXT    NEXT, run together with the FOR test it returns to when that
//           is a FOR step
//   RETURN  a line of RETURN
// and inside expressions: QUAD (a op2 (b op1 c)), TRIPLE (a op b), ELEM
// (<stack> op A(i)), ELEMX (<stack> op A(<stack>)), PAIR (<stack> op b),
// then FOR (the limit), PRINT and PRINTSTR (an item), STORE (an
// assignment's target) and ARRAY (an element store's reference).
//
// Left out, as compiled code never holds them: a comparison in TRIPLE
// (OP_BEQ always follows, so IF is longer), and SET2 after a line start
// (after OP_ADR the stack holds frames only, so no operator follows a
// single push).
inline constexpr Word VSM_PUSH = 0x100;
inline constexpr Word VSM_OP1 = 0x101;
inline constexpr Word VSM_OP2 = 0x102;

// clang-format off
#define VSM_FAMILIES(F, X) \
  F(X, ASET3, BOTH, CALC, VsmRunElemSet3, VSM_PUSH, VSM_PUSH, VSM_OP1, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  F(X, ASETX, BOTH, CALC, VsmRunElemSetX, VSM_PUSH, VSM_PUSH, VSM_PUSH, VSM_OP1, OP_PUSHARRAY, OP_ARRAY) \
  F(X, RETURN, LINE, NONE, VsmRunReturn, OP_RETURN) \
  F(X, SET3, BOTH, CALC, VsmRunSet3, VSM_PUSH, VSM_PUSH, VSM_OP1, OP_PUSHVAR, OP_VAR) \
  F(X, SET2, BARE, CALC, VsmRunSet2, VSM_PUSH, VSM_OP1, OP_PUSHVAR, OP_VAR) \
  F(X, SET1, BOTH, NONE, VsmRunSet1, VSM_PUSH, OP_PUSHVAR, OP_VAR) \
  F(X, IF, BOTH, CMP, VsmRunIf, VSM_PUSH, VSM_PUSH, VSM_OP1, OP_BEQ) \
  F(X, IFELEM, BOTH, CMP, VsmRunIfElem, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, VSM_OP1, OP_BEQ) \
  F(X, ASET, BOTH, NONE, VsmRunElemSet, VSM_PUSH, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  F(X, GOTO, BOTH, NONE, VsmRunGoto, OP_PUSHNUM, OP_GOTO) \
  F(X, GOSUB, BOTH, NONE, VsmRunGosub, OP_PUSHNUM, OP_GOSUB) \
  F(X, NEXT, BOTH, NONE, VsmRunNext, OP_NEXT) \
  F(X, QUAD, BOTH, CALC2, VsmRunQuad, VSM_PUSH, VSM_PUSH, VSM_PUSH, VSM_OP1, VSM_OP2) \
  F(X, TRIPLE, BOTH, CALC, VsmRunTriple, VSM_PUSH, VSM_PUSH, VSM_OP1) \
  F(X, ELEM, BARE, ANY, VsmRunElemPair, VSM_PUSH, OP_PUSHARRAY, VSM_OP1) \
  F(X, ELEMX, BARE, ANY, VsmRunElemTop, OP_PUSHARRAY, VSM_OP1) \
  F(X, PAIR, BARE, ANY, VsmRunPair, VSM_PUSH, VSM_OP1) \
  F(X, FOR, BARE, NONE, VsmRunFor, VSM_PUSH, OP_FOR) \
  F(X, PRINT, BARE, NONE, VsmRunPrint, VSM_PUSH, OP_PRINT) \
  F(X, PRINTSTR, BARE, NONE, VsmRunPrintStr, OP_PUSHSTR, OP_PRINT) \
  F(X, STORE, BARE, NONE, VsmRunStore, OP_PUSHVAR, OP_VAR) \
  F(X, ARRAY, BARE, NONE, VsmRunArrayStore, OP_PUSHARRAY, OP_ARRAY)

// The rows: X(line, FAMILY, op1, op2, body), line being L_ or empty and the
// operators _PLUS and so on or empty, so that line##FAMILY##op1##op2 is the
// row's name. A new operator: its name in VSM_OPS_CALC or VSM_OPS_CMP (the
// preprocessor cannot draw these lists from the kind column; the count of
// rows below checks them against it).
#define VSM_STEP_ROWS(X) VSM_FAMILIES(VSM_FAMILY_ROWS, X)
#define VSM_FAMILY_ROWS(X, fam, lines, ops, body, ...) VSM_LINES_##lines(X, fam, ops, body)
#define VSM_LINES_BOTH(X, fam, ops, body) VSM_OPS_##ops(X, L_, fam, body) VSM_OPS_##ops(X, , fam, body)
#define VSM_LINES_BARE(X, fam, ops, body) VSM_OPS_##ops(X, , fam, body)
#define VSM_LINES_LINE(X, fam, ops, body) VSM_OPS_##ops(X, L_, fam, body)
#define VSM_OPS_NONE(X, l, fam, body) X(l, fam, , , body)
#define VSM_OPS_CALC(X, l, fam, body) \
  X(l, fam, _PLUS, , body) X(l, fam, _MINUS, , body) X(l, fam, _MULT, , body) \
  X(l, fam, _DIV, , body) X(l, fam, _MOD, , body)
#define VSM_OPS_CMP(X, l, fam, body) \
  X(l, fam, _GT, , body) X(l, fam, _GE, , body) X(l, fam, _LT, , body) \
  X(l, fam, _LE, , body) X(l, fam, _NE, , body) X(l, fam, _EQ, , body)
#define VSM_OPS_ANY(X, l, fam, body) VSM_OPS_CMP(X, l, fam, body) VSM_OPS_CALC(X, l, fam, body)
#define VSM_OPS_CALC2(X, l, fam, body) \
  VSM_OPS_THEN(X, l, fam, body, _PLUS) VSM_OPS_THEN(X, l, fam, body, _MINUS) \
  VSM_OPS_THEN(X, l, fam, body, _MULT) VSM_OPS_THEN(X, l, fam, body, _DIV) \
  VSM_OPS_THEN(X, l, fam, body, _MOD)
#define VSM_OPS_THEN(X, l, fam, body, o1) \
  X(l, fam, o1, _PLUS, body) X(l, fam, o1, _MINUS, body) X(l, fam, o1, _MULT, body) \
  X(l, fam, o1, _DIV, body) X(l, fam, o1, _MOD, body)
// clang-format on

enum VsmFamily : int {
#define VSM_FAMILY_ENUM(X, fam, ...) VSM_FAMILY_##fam,
  VSM_FAMILIES(VSM_FAMILY_ENUM, )
#undef VSM_FAMILY_ENUM
      VSM_FAMILY_COUNT
};

// The handlers of the decoded stream: 0 for a word that is no opcode, the
// opcodes themselves, the end of the code, then the combined steps.
enum : std::uint8_t {
  VSM_STEP_ILLEGAL = 0,
  VSM_STEP_END_OF_CODE = VSM_OP_COUNT + 1,
  VSM_STEP_RESOLVE,  // a combined step that names a scalar or array not yet found
  VSM_STEP_REGION,   // the first instruction of a block of a region (vsm_region.h)
  VSM_STEP_UNDER,    // never stored: runs the step that a region entry stands for
#define VSM_STEP_ENUM(l, fam, o1, o2, body) VSM_STEP_##l##fam##o1##o2,
  VSM_STEP_ROWS(VSM_STEP_ENUM)
#undef VSM_STEP_ENUM
      VSM_STEP_HANDLERS  // one past the last handler
};
static_assert(VSM_STEP_HANDLERS <= 256, "handlers are bytes");

inline constexpr int VSM_STEP_LONGEST = 7;  // instructions in the longest combined step
inline constexpr int VSM_STEP_NAME = 24;    // bytes of a row's name

// What the table says about one family: its pattern and its operators.
enum VsmOpSet { VSM_OPSET_NONE, VSM_OPSET_CALC, VSM_OPSET_CMP, VSM_OPSET_ANY, VSM_OPSET_CALC2 };
struct VsmFamilyInfo {
  const char *name;
  VsmOpSet ops;
  int count;                   // instructions of the pattern, the line start aside
  Word seq[VSM_STEP_LONGEST];  // the pattern
};

// clang-format off
inline constexpr VsmFamilyInfo VsmFamilyTable[VSM_FAMILY_COUNT] = {
#define VSM_FAMILY_INFO(X, fam, lines, ops, body, ...) \
  {#fam, VSM_OPSET_##ops, static_cast<int>(std::initializer_list<Word>{__VA_ARGS__}.size()), {__VA_ARGS__}},
    VSM_FAMILIES(VSM_FAMILY_INFO, )
#undef VSM_FAMILY_INFO
};
// clang-format on

// What the table says about one row.
struct VsmStepInfo {
  char name[VSM_STEP_NAME];  // "L_SET3_PLUS"
  int family;
  bool line;                   // starts with the line start OP_ADR
  Word op[2];                  // the operators put in for VSM_OP1 and VSM_OP2, 0 for none
  int count;                   // instructions covered
  Word seq[VSM_STEP_LONGEST];  // their opcodes, VSM_PUSH where a push of either kind
};

// The opcode named OP_<text without its leading '_'>, 0 for an empty text.
constexpr Word VsmOpNamed(const char *text) {
  if (text[0] == '\0') return 0;
  for (Word op = 1; op <= VSM_OP_COUNT; op++) {
    const char *name = VsmOpTable[op].name + 2;  // "_PLUS"
    int i = 0;
    while (name[i] != '\0' && name[i] == text[i]) i++;
    if (name[i] == '\0' && text[i] == '\0') return op;
  }
  return 0xFFFF;
}

constexpr VsmStepInfo VsmStepRowMake(int family, const char *line, const char *op1,
                                     const char *op2) {
  VsmStepInfo row{};
  const VsmFamilyInfo &f = VsmFamilyTable[family];
  row.family = family;
  row.line = line[0] != '\0';
  row.op[0] = VsmOpNamed(op1);
  row.op[1] = VsmOpNamed(op2);
  int n = 0;
  for (const char *p : {line, f.name, op1, op2}) {
    for (int i = 0; p[i] != '\0' && n < VSM_STEP_NAME - 1; i++) row.name[n++] = p[i];
  }
  row.name[n] = '\0';
  if (row.line) row.seq[row.count++] = OP_ADR;
  for (int t = 0; t < f.count && row.count < VSM_STEP_LONGEST; t++) {
    const Word w = f.seq[t];
    row.seq[row.count++] = w == VSM_OP1 ? row.op[0] : w == VSM_OP2 ? row.op[1] : w;
  }
  return row;
}

// clang-format off
inline constexpr VsmStepInfo VsmStepTable[] = {
#define VSM_STEP_INFO(l, fam, o1, o2, body) VsmStepRowMake(VSM_FAMILY_##fam, #l, #o1, #o2),
    VSM_STEP_ROWS(VSM_STEP_INFO)
#undef VSM_STEP_INFO
};
// clang-format on
inline constexpr int VSM_STEP_COUNT = sizeof VsmStepTable / sizeof VsmStepTable[0];
inline constexpr int VSM_STEP_FIRST = VSM_STEP_UNDER + 1;  // the first combined step
static_assert(VSM_STEP_FIRST + VSM_STEP_COUNT == VSM_STEP_HANDLERS);
// The handler byte's room for more rows (static_assert above: never
// below 0).
inline constexpr int VSM_STEP_ROOM = 256 - VSM_STEP_HANDLERS;

// The rows each family should have: one per line start (two for BOTH)
// times one per operator of its set, the operators counted in the kind
// column of the opcode table. The rows come from the operator lists
// VSM_OPS_CALC and VSM_OPS_CMP above; VsmStepRowsFit below checks that
// each of their operators is of its kind, and this that none is missing
// or written twice.
constexpr int VsmOpKindCount(VsmKind kind) {
  int n = 0;
  for (int op = 1; op <= VSM_OP_COUNT; op++) n += VsmOpTable[op].kind == kind;
  return n;
}
constexpr int VsmOpSetRows(VsmOpSet set) {
  const int calc = VsmOpKindCount(VSM_KIND_CALC);
  const int cmp = VsmOpKindCount(VSM_KIND_CMP);
  switch (set) {
    case VSM_OPSET_NONE:
      return 1;
    case VSM_OPSET_CALC:
      return calc;
    case VSM_OPSET_CMP:
      return cmp;
    case VSM_OPSET_ANY:
      return calc + cmp;
    case VSM_OPSET_CALC2:
      return calc * calc;
  }
  return 0;
}
#define VSM_LINES_ROWS_BOTH 2
#define VSM_LINES_ROWS_BARE 1
#define VSM_LINES_ROWS_LINE 1
#define VSM_FAMILY_ROWS_COUNT(X, fam, lines, ops, ...) \
  +(VSM_LINES_ROWS_##lines * VsmOpSetRows(VSM_OPSET_##ops))
inline constexpr int VSM_STEP_ROWS_DUE = 0 VSM_FAMILIES(VSM_FAMILY_ROWS_COUNT, );
#undef VSM_FAMILY_ROWS_COUNT
#undef VSM_LINES_ROWS_BOTH
#undef VSM_LINES_ROWS_BARE
#undef VSM_LINES_ROWS_LINE
static_assert(VSM_STEP_COUNT == VSM_STEP_ROWS_DUE,
              "a family's rows are its line starts times its operators");

// Where family instruction t of row k starts (t counted without the line
// start; t == the family's count: the word after the step), its operand's
// index among the step's operands, and the row's n-th operator (1 or 2) as
// its pattern holds it.
constexpr int VsmStepAt(int k, int t) {
  int at = 0;
  for (int i = 0; i < t + VsmStepTable[k].line; i++) {
    const Word op = VsmStepTable[k].seq[i];
    at += 1 + (op == VSM_PUSH ? 1 : VsmOpOperandCnt(op));
  }
  return at;
}
constexpr int VsmStepArg(int k, int t) {
  int n = 0;
  for (int i = 0; i < t + VsmStepTable[k].line; i++) {
    const Word op = VsmStepTable[k].seq[i];
    n += op == VSM_PUSH ? 1 : VsmOpOperandCnt(op);
  }
  return n;
}
// The family instruction t where the row's n-th operator stands, -1 for
// none, and that operator.
constexpr int VsmStepOpIndex(int k, int n) {
  const VsmFamilyInfo &f = VsmFamilyTable[VsmStepTable[k].family];
  for (int t = 0; t < f.count; t++) {
    if (f.seq[t] == (n == 1 ? VSM_OP1 : VSM_OP2)) return t;
  }
  return -1;
}
constexpr Word VsmStepOp(int k, int n) {
  const int t = VsmStepOpIndex(k, n);
  return t < 0 ? Word{0} : VsmStepTable[k].seq[t + VsmStepTable[k].line];
}

// The same as constants of the row K that a body runs.
template <int K, int T>
inline constexpr int VsmAt = VsmStepAt(K, T);
template <int K, int T>
inline constexpr int VsmArgAt = VsmStepArg(K, T);

// The index of the row of that name, -1 for none.
constexpr int VsmStepFind(const char *name) {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    int i = 0;
    while (name[i] != '\0' && name[i] == VsmStepTable[k].name[i]) i++;
    if (name[i] == '\0' && VsmStepTable[k].name[i] == '\0') return k;
  }
  return -1;
}

// Every row's operators are known opcodes of the kind its family takes, in
// the places the pattern leaves for them, and its name fits.
constexpr bool VsmStepOpFits(VsmOpSet set, Word op1, Word op2) {
  switch (set) {
    case VSM_OPSET_NONE:
      return op1 == 0 && op2 == 0;
    case VSM_OPSET_CALC:
      return VsmOpIsCalc(op1) && op2 == 0;
    case VSM_OPSET_CMP:
      return VsmOpIsCompare(op1) && op2 == 0;
    case VSM_OPSET_ANY:
      return (VsmOpIsCalc(op1) || VsmOpIsCompare(op1)) && op2 == 0;
    case VSM_OPSET_CALC2:
      return VsmOpIsCalc(op1) && VsmOpIsCalc(op2);
  }
  return false;
}
constexpr bool VsmStepRowsFit() {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    const VsmStepInfo &row = VsmStepTable[k];
    const VsmFamilyInfo &f = VsmFamilyTable[row.family];
    if (!VsmStepOpFits(f.ops, row.op[0], row.op[1])) return false;
    if (row.count != f.count + row.line) return false;
    if (VsmStepFind(row.name) != k) return false;  // the name is whole and only once
    if (row.op[0] != VsmStepOp(k, 1) || row.op[1] != VsmStepOp(k, 2)) return false;
  }
  return true;
}
static_assert(VsmStepRowsFit(), "a row's operators do not fit its family");
static_assert(VsmStepOp(VsmStepFind("QUAD_DIV_MULT"), 1) == OP_DIV &&
              VsmStepOp(VsmStepFind("QUAD_DIV_MULT"), 2) == OP_MULT);
static_assert(VsmStepOp(VsmStepFind("L_IFELEM_GT"), 1) == OP_GT);
static_assert(VsmStepAt(VsmStepFind("L_SET3_PLUS"), 3) == 7 &&
              VsmStepAt(VsmStepFind("SET3_PLUS"), 5) == 8);
static_assert(VsmStepArg(VsmStepFind("L_IF_EQ"), 3) == 3 && VsmStepFind("TRIPLE_GT") < 0 &&
              VsmStepFind("L_SET2_PLUS") < 0);

// Operand words the covered instructions of combined step k carry, and the
// growth of the stack before its last instruction starts at the most: the
// highest sum of the stack effects of the instructions before it.
constexpr int VsmStepOpOperands(Word op) { return op == VSM_PUSH ? 1 : VsmOpOperandCnt(op); }
constexpr int VsmStepOpEffect(Word op) { return op == VSM_PUSH ? 1 : VsmOpEffect(op); }
constexpr int VsmStepOperands(int k) {
  int n = 0;
  for (int i = 0; i < VsmStepTable[k].count; i++) n += VsmStepOpOperands(VsmStepTable[k].seq[i]);
  return n;
}
constexpr int VsmStepWords(int k) { return VsmStepTable[k].count + VsmStepOperands(k); }
constexpr int VsmStepGrowth(int k) {
  int height = 0;
  int most = 0;
  for (int i = 0; i + 1 < VsmStepTable[k].count; i++) {
    height += VsmStepOpEffect(VsmStepTable[k].seq[i]);
    if (height > most) most = height;
  }
  return most;
}
// Entries an instruction of a pattern pops (an element: its reference).
constexpr int VsmStepOpPops(Word op) { return op == VSM_PUSH ? 0 : VsmOpPops(op); }
// Whether the guards must be tested after step k: when it leaves the stack
// higher than it found it, or pops entries it did not push, whose typed
// pop may register a scalar. Otherwise the stack top is no higher than
// where the guard was tested last and the guard has not moved.
constexpr bool VsmStepNeedsGuard(int k) {
  int height = 0;
  for (int i = 0; i < VsmStepTable[k].count; i++) {
    const Word op = VsmStepTable[k].seq[i];
    if (height - VsmStepOpPops(op) < 0) return true;
    height += VsmStepOpEffect(op);
  }
  return height > 0;
}

constexpr bool VsmStepTableIsValid() {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    if (VsmStepTable[k].count < 1 || VsmStepTable[k].count > VSM_STEP_LONGEST) return false;
    if (VsmStepOperands(k) > VSM_STEP_ARGS) return false;
    for (int i = 0; i < VsmStepTable[k].count; i++) {
      const Word op = VsmStepTable[k].seq[i];
      if ((op < 1 || op > VSM_OP_COUNT) && op != VSM_PUSH) return false;
    }
  }
  return true;
}
static_assert(VsmStepTableIsValid(), "a combined step of 1 to 7 opcodes, at most 5 operands");

// The combined steps that may start with each opcode, the longest first and
// those of equal length in table order, so that the first that matches is
// the decoder's choice.
struct VsmStepIndex {
  int cnt[VSM_OP_COUNT + 1];
  std::uint8_t step[VSM_OP_COUNT + 1][VSM_STEP_COUNT];
};
constexpr VsmStepIndex VsmStepIndexMake() {
  VsmStepIndex index{};
  for (int op = 1; op <= VSM_OP_COUNT; op++) {
    for (int len = VSM_STEP_LONGEST; len >= 1; len--) {
      for (int k = 0; k < VSM_STEP_COUNT; k++) {
        const Word first = VsmStepTable[k].seq[0];
        if (VsmStepTable[k].count == len &&
            (first == op || (first == VSM_PUSH && (op == OP_PUSHNUM || op == OP_PUSHVAR)))) {
          index.step[op][index.cnt[op]++] = static_cast<std::uint8_t>(k);
        }
      }
    }
  }
  return index;
}
inline constexpr VsmStepIndex VsmStepByFirst = VsmStepIndexMake();
static_assert(VSM_STEP_COUNT <= 256);
