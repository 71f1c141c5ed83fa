// The machine's internals shared by its files (vsm.cpp, vsm_exec.cpp,
// vsm_dump.cpp): the lookups the loops inline, and the one table of the
// combined steps that the decoder, the loop and the dump all read.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "vsm.h"

// ---------------------------------------------------------------------------
// Lookups.

// Address of element `index` of a block at `adr`; the scratch word when it
// would lie outside the buffer (only for an array whose storage failed).
inline Word VsmWorkGetElem(Word adr, Word index) {
  const int elem = adr + index;
  return elem < VSM_WORK_SIZE ? static_cast<Word>(elem) : ADR_ERR;
}

// The index slot of a name and kind, or nullptr for a pair that no compiled
// program produces (a kind other than the two, a name outside the buffer).
inline Word *VsmVarSlot(Word name, Word kind) {
  const unsigned k = kind - VAR_SCALAR;
  if (k > 1 || name >= VSM_WORK_SIZE) return nullptr;
  return &Vsm.varIndex[k][name];
}

// The first entry of that name and kind, or nullptr.
inline const VsmVar *VsmVarFind(Word name, Word kind) {
  if (const Word *slot = VsmVarSlot(name, kind)) {
    return *slot != 0 ? &Vsm.varBuf[*slot - 1] : nullptr;
  }
  for (int i = 0; i < Vsm.varCnt; i++) {
    const VsmVar &var = Vsm.varBuf[i];
    if (var.name == name && var.kind == kind) return &var;
  }
  return nullptr;
}

// Element `index` of the array `name`: the scratch word for a name without
// an array or an index outside it.
inline Word VsmVarReadElem(Word name, Word index) {
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  if (array == nullptr || index >= array->size) return Vsm.workBuf[ADR_ERR];
  return Vsm.workBuf[VsmWorkGetElem(array->adr, index)];
}

// First slot of a line number's probe sequence in adrHash.
inline unsigned VsmAdrSlot(Word line) {
  return (line * 2654435761u) >> (32 - 9) & (VSM_ADR_HASH - 1);
}
static_assert(VSM_ADR_HASH == 1 << 9);

// The first entry of that line, or nullptr: a repeated line resolves to its
// earliest occurrence, the one the index keeps.
inline const VsmAdr *VsmAdrFind(Word line) {
  for (unsigned slot = VsmAdrSlot(line);; slot = (slot + 1) & (VSM_ADR_HASH - 1)) {
    const Word index = Vsm.adrHash[slot];
    if (index == 0) return nullptr;
    if (Vsm.adrBuf[index - 1].line == line) return &Vsm.adrBuf[index - 1];
  }
}

// ---------------------------------------------------------------------------
// The combined steps: every sequence of base instructions that the loop runs
// as one step, with the body that runs it (vsm_exec.cpp).
//
//   X(NAME, body, opcode, opcode, ...)
//
// VSM_PUSH in a sequence stands for OP_PUSHNUM or OP_PUSHVAR: the step
// reads the number or the scalar where the instructions would push it and
// pop it again. The decoder matches, at every code index, the longest
// sequence whose instructions and operands all lie inside the code (the
// first of equal length). A step runs as one only when the slice has room
// for all of its instructions, the stack for its growth, and every scalar
// and array it names exists; otherwise its first instruction runs alone.
//
// Families, each with and without the line start (L_, OP_ADR) in front:
//   SET3_op   X = a op b            SET2_op  X = <the number on the stack> op b
//   SET1      X = a                 IF_cmp   IF a cmp b THEN
//   IFELEM    IF A(i) cmp b THEN    ASET     A(i) = b
//   GOTO      GOTO n                GOSUB    GOSUB n
//   ASET3     A(a op b) = c         ASETX    A(a) = b op c
//   NEXT      NEXT, run together with the FOR test it returns to when that
//             is a push and OP_FOR
//   L_RETURN  a line of RETURN
// and inside expressions: QUAD_op1_op2 (a op2 (b op1 c)) and TRIPLE_op
// (a op b), these two also with a line start; ELEM_op (<stack> op A(i)),
// PAIR_op (<stack> op b), then FOR (the limit),
// PRINT and PRINTSTR (an item), STORE (an assignment's target) and ARRAY
// (an element store's reference).
inline constexpr Word VSM_PUSH = 0x100;

// clang-format off
#define VSM_STEPS(X) \
  X(L_ASET3_PLUS, (VsmRunElemSet3<OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_PLUS, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASET3_MINUS, (VsmRunElemSet3<OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MINUS, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASET3_MULT, (VsmRunElemSet3<OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MULT, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASET3_DIV, (VsmRunElemSet3<OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_DIV, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASET3_MOD, (VsmRunElemSet3<OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MOD, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASETX_PLUS, (VsmRunElemSetX<OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASETX_MINUS, (VsmRunElemSetX<OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASETX_MULT, (VsmRunElemSetX<OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASETX_DIV, (VsmRunElemSetX<OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_PUSHARRAY, OP_ARRAY) \
  X(L_ASETX_MOD, (VsmRunElemSetX<OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_PUSHARRAY, OP_ARRAY) \
  X(ASET3_PLUS, (VsmRunElemSet3<OP_PLUS, false>), VSM_PUSH, VSM_PUSH, OP_PLUS, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(ASET3_MINUS, (VsmRunElemSet3<OP_MINUS, false>), VSM_PUSH, VSM_PUSH, OP_MINUS, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(ASET3_MULT, (VsmRunElemSet3<OP_MULT, false>), VSM_PUSH, VSM_PUSH, OP_MULT, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(ASET3_DIV, (VsmRunElemSet3<OP_DIV, false>), VSM_PUSH, VSM_PUSH, OP_DIV, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(ASET3_MOD, (VsmRunElemSet3<OP_MOD, false>), VSM_PUSH, VSM_PUSH, OP_MOD, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(ASETX_PLUS, (VsmRunElemSetX<OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PUSHARRAY, OP_ARRAY) \
  X(ASETX_MINUS, (VsmRunElemSetX<OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PUSHARRAY, OP_ARRAY) \
  X(ASETX_MULT, (VsmRunElemSetX<OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_PUSHARRAY, OP_ARRAY) \
  X(ASETX_DIV, (VsmRunElemSetX<OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_PUSHARRAY, OP_ARRAY) \
  X(ASETX_MOD, (VsmRunElemSetX<OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_PUSHARRAY, OP_ARRAY) \
  X(L_RETURN, (VsmRunReturn), OP_ADR, OP_RETURN) \
  X(L_QUAD_PLUS_PLUS, (VsmRunQuad<OP_PLUS, OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PLUS) \
  X(L_QUAD_MINUS_PLUS, (VsmRunQuad<OP_MINUS, OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PLUS) \
  X(L_QUAD_MULT_PLUS, (VsmRunQuad<OP_MULT, OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_PLUS) \
  X(L_QUAD_DIV_PLUS, (VsmRunQuad<OP_DIV, OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_PLUS) \
  X(L_QUAD_MOD_PLUS, (VsmRunQuad<OP_MOD, OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_PLUS) \
  X(L_QUAD_PLUS_MINUS, (VsmRunQuad<OP_PLUS, OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MINUS) \
  X(L_QUAD_MINUS_MINUS, (VsmRunQuad<OP_MINUS, OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MINUS) \
  X(L_QUAD_MULT_MINUS, (VsmRunQuad<OP_MULT, OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MINUS) \
  X(L_QUAD_DIV_MINUS, (VsmRunQuad<OP_DIV, OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MINUS) \
  X(L_QUAD_MOD_MINUS, (VsmRunQuad<OP_MOD, OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MINUS) \
  X(L_QUAD_PLUS_MULT, (VsmRunQuad<OP_PLUS, OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MULT) \
  X(L_QUAD_MINUS_MULT, (VsmRunQuad<OP_MINUS, OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MULT) \
  X(L_QUAD_MULT_MULT, (VsmRunQuad<OP_MULT, OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MULT) \
  X(L_QUAD_DIV_MULT, (VsmRunQuad<OP_DIV, OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MULT) \
  X(L_QUAD_MOD_MULT, (VsmRunQuad<OP_MOD, OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MULT) \
  X(L_QUAD_PLUS_DIV, (VsmRunQuad<OP_PLUS, OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_DIV) \
  X(L_QUAD_MINUS_DIV, (VsmRunQuad<OP_MINUS, OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_DIV) \
  X(L_QUAD_MULT_DIV, (VsmRunQuad<OP_MULT, OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_DIV) \
  X(L_QUAD_DIV_DIV, (VsmRunQuad<OP_DIV, OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_DIV) \
  X(L_QUAD_MOD_DIV, (VsmRunQuad<OP_MOD, OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_DIV) \
  X(L_QUAD_PLUS_MOD, (VsmRunQuad<OP_PLUS, OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MOD) \
  X(L_QUAD_MINUS_MOD, (VsmRunQuad<OP_MINUS, OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MOD) \
  X(L_QUAD_MULT_MOD, (VsmRunQuad<OP_MULT, OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MOD) \
  X(L_QUAD_DIV_MOD, (VsmRunQuad<OP_DIV, OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MOD) \
  X(L_QUAD_MOD_MOD, (VsmRunQuad<OP_MOD, OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MOD) \
  X(L_TRIPLE_GT, (VsmRunTriple<OP_GT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_GT) \
  X(L_TRIPLE_GE, (VsmRunTriple<OP_GE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_GE) \
  X(L_TRIPLE_LT, (VsmRunTriple<OP_LT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_LT) \
  X(L_TRIPLE_LE, (VsmRunTriple<OP_LE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_LE) \
  X(L_TRIPLE_NE, (VsmRunTriple<OP_NE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_NE) \
  X(L_TRIPLE_EQ, (VsmRunTriple<OP_EQ, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_EQ) \
  X(L_TRIPLE_PLUS, (VsmRunTriple<OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_PLUS) \
  X(L_TRIPLE_MINUS, (VsmRunTriple<OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MINUS) \
  X(L_TRIPLE_MULT, (VsmRunTriple<OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MULT) \
  X(L_TRIPLE_DIV, (VsmRunTriple<OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_DIV) \
  X(L_TRIPLE_MOD, (VsmRunTriple<OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MOD) \
  X(L_SET3_PLUS, (VsmRunSet3<OP_PLUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(L_SET3_MINUS, (VsmRunSet3<OP_MINUS, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(L_SET3_MULT, (VsmRunSet3<OP_MULT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(L_SET3_DIV, (VsmRunSet3<OP_DIV, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(L_SET3_MOD, (VsmRunSet3<OP_MOD, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(L_SET2_PLUS, (VsmRunSet2<OP_PLUS, true>), OP_ADR, VSM_PUSH, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(L_SET2_MINUS, (VsmRunSet2<OP_MINUS, true>), OP_ADR, VSM_PUSH, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(L_SET2_MULT, (VsmRunSet2<OP_MULT, true>), OP_ADR, VSM_PUSH, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(L_SET2_DIV, (VsmRunSet2<OP_DIV, true>), OP_ADR, VSM_PUSH, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(L_SET2_MOD, (VsmRunSet2<OP_MOD, true>), OP_ADR, VSM_PUSH, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(L_SET1, (VsmRunSet1<true>), OP_ADR, VSM_PUSH, OP_PUSHVAR, OP_VAR) \
  X(L_IF_GT, (VsmRunIf<OP_GT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_GT, OP_BEQ) \
  X(L_IF_GE, (VsmRunIf<OP_GE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_GE, OP_BEQ) \
  X(L_IF_LT, (VsmRunIf<OP_LT, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_LT, OP_BEQ) \
  X(L_IF_LE, (VsmRunIf<OP_LE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_LE, OP_BEQ) \
  X(L_IF_NE, (VsmRunIf<OP_NE, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_NE, OP_BEQ) \
  X(L_IF_EQ, (VsmRunIf<OP_EQ, true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_EQ, OP_BEQ) \
  X(L_IFELEM_GT, (VsmRunIfElem<OP_GT, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_GT, OP_BEQ) \
  X(L_IFELEM_GE, (VsmRunIfElem<OP_GE, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_GE, OP_BEQ) \
  X(L_IFELEM_LT, (VsmRunIfElem<OP_LT, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_LT, OP_BEQ) \
  X(L_IFELEM_LE, (VsmRunIfElem<OP_LE, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_LE, OP_BEQ) \
  X(L_IFELEM_NE, (VsmRunIfElem<OP_NE, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_NE, OP_BEQ) \
  X(L_IFELEM_EQ, (VsmRunIfElem<OP_EQ, true>), OP_ADR, VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_EQ, OP_BEQ) \
  X(L_ASET, (VsmRunElemSet<true>), OP_ADR, VSM_PUSH, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(L_GOTO, (VsmRunGoto<true>), OP_ADR, OP_PUSHNUM, OP_GOTO) \
  X(L_GOSUB, (VsmRunGosub<true>), OP_ADR, OP_PUSHNUM, OP_GOSUB) \
  X(L_NEXT, (VsmRunNext<true>), OP_ADR, OP_NEXT) \
  X(SET3_PLUS, (VsmRunSet3<OP_PLUS, false>), VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET3_MINUS, (VsmRunSet3<OP_MINUS, false>), VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET3_MULT, (VsmRunSet3<OP_MULT, false>), VSM_PUSH, VSM_PUSH, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET3_DIV, (VsmRunSet3<OP_DIV, false>), VSM_PUSH, VSM_PUSH, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET3_MOD, (VsmRunSet3<OP_MOD, false>), VSM_PUSH, VSM_PUSH, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET2_PLUS, (VsmRunSet2<OP_PLUS, false>), VSM_PUSH, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET2_MINUS, (VsmRunSet2<OP_MINUS, false>), VSM_PUSH, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET2_MULT, (VsmRunSet2<OP_MULT, false>), VSM_PUSH, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET2_DIV, (VsmRunSet2<OP_DIV, false>), VSM_PUSH, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET2_MOD, (VsmRunSet2<OP_MOD, false>), VSM_PUSH, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET1, (VsmRunSet1<false>), VSM_PUSH, OP_PUSHVAR, OP_VAR) \
  X(IF_GT, (VsmRunIf<OP_GT, false>), VSM_PUSH, VSM_PUSH, OP_GT, OP_BEQ) \
  X(IF_GE, (VsmRunIf<OP_GE, false>), VSM_PUSH, VSM_PUSH, OP_GE, OP_BEQ) \
  X(IF_LT, (VsmRunIf<OP_LT, false>), VSM_PUSH, VSM_PUSH, OP_LT, OP_BEQ) \
  X(IF_LE, (VsmRunIf<OP_LE, false>), VSM_PUSH, VSM_PUSH, OP_LE, OP_BEQ) \
  X(IF_NE, (VsmRunIf<OP_NE, false>), VSM_PUSH, VSM_PUSH, OP_NE, OP_BEQ) \
  X(IF_EQ, (VsmRunIf<OP_EQ, false>), VSM_PUSH, VSM_PUSH, OP_EQ, OP_BEQ) \
  X(IFELEM_GT, (VsmRunIfElem<OP_GT, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_GT, OP_BEQ) \
  X(IFELEM_GE, (VsmRunIfElem<OP_GE, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_GE, OP_BEQ) \
  X(IFELEM_LT, (VsmRunIfElem<OP_LT, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_LT, OP_BEQ) \
  X(IFELEM_LE, (VsmRunIfElem<OP_LE, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_LE, OP_BEQ) \
  X(IFELEM_NE, (VsmRunIfElem<OP_NE, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_NE, OP_BEQ) \
  X(IFELEM_EQ, (VsmRunIfElem<OP_EQ, false>), VSM_PUSH, OP_PUSHARRAY, VSM_PUSH, OP_EQ, OP_BEQ) \
  X(ASET, (VsmRunElemSet<false>), VSM_PUSH, VSM_PUSH, OP_PUSHARRAY, OP_ARRAY) \
  X(GOTO, (VsmRunGoto<false>), OP_PUSHNUM, OP_GOTO) \
  X(GOSUB, (VsmRunGosub<false>), OP_PUSHNUM, OP_GOSUB) \
  X(NEXT, (VsmRunNext<false>), OP_NEXT) \
  X(QUAD_PLUS_PLUS, (VsmRunQuad<OP_PLUS, OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_PLUS) \
  X(QUAD_MINUS_PLUS, (VsmRunQuad<OP_MINUS, OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_PLUS) \
  X(QUAD_MULT_PLUS, (VsmRunQuad<OP_MULT, OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_PLUS) \
  X(QUAD_DIV_PLUS, (VsmRunQuad<OP_DIV, OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_PLUS) \
  X(QUAD_MOD_PLUS, (VsmRunQuad<OP_MOD, OP_PLUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_PLUS) \
  X(QUAD_PLUS_MINUS, (VsmRunQuad<OP_PLUS, OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MINUS) \
  X(QUAD_MINUS_MINUS, (VsmRunQuad<OP_MINUS, OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MINUS) \
  X(QUAD_MULT_MINUS, (VsmRunQuad<OP_MULT, OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MINUS) \
  X(QUAD_DIV_MINUS, (VsmRunQuad<OP_DIV, OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MINUS) \
  X(QUAD_MOD_MINUS, (VsmRunQuad<OP_MOD, OP_MINUS, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MINUS) \
  X(QUAD_PLUS_MULT, (VsmRunQuad<OP_PLUS, OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MULT) \
  X(QUAD_MINUS_MULT, (VsmRunQuad<OP_MINUS, OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MULT) \
  X(QUAD_MULT_MULT, (VsmRunQuad<OP_MULT, OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MULT) \
  X(QUAD_DIV_MULT, (VsmRunQuad<OP_DIV, OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MULT) \
  X(QUAD_MOD_MULT, (VsmRunQuad<OP_MOD, OP_MULT, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MULT) \
  X(QUAD_PLUS_DIV, (VsmRunQuad<OP_PLUS, OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_DIV) \
  X(QUAD_MINUS_DIV, (VsmRunQuad<OP_MINUS, OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_DIV) \
  X(QUAD_MULT_DIV, (VsmRunQuad<OP_MULT, OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_DIV) \
  X(QUAD_DIV_DIV, (VsmRunQuad<OP_DIV, OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_DIV) \
  X(QUAD_MOD_DIV, (VsmRunQuad<OP_MOD, OP_DIV, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_DIV) \
  X(QUAD_PLUS_MOD, (VsmRunQuad<OP_PLUS, OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_PLUS, OP_MOD) \
  X(QUAD_MINUS_MOD, (VsmRunQuad<OP_MINUS, OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MINUS, OP_MOD) \
  X(QUAD_MULT_MOD, (VsmRunQuad<OP_MULT, OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MULT, OP_MOD) \
  X(QUAD_DIV_MOD, (VsmRunQuad<OP_DIV, OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_DIV, OP_MOD) \
  X(QUAD_MOD_MOD, (VsmRunQuad<OP_MOD, OP_MOD, false>), VSM_PUSH, VSM_PUSH, VSM_PUSH, OP_MOD, OP_MOD) \
  X(TRIPLE_GT, (VsmRunTriple<OP_GT, false>), VSM_PUSH, VSM_PUSH, OP_GT) \
  X(TRIPLE_GE, (VsmRunTriple<OP_GE, false>), VSM_PUSH, VSM_PUSH, OP_GE) \
  X(TRIPLE_LT, (VsmRunTriple<OP_LT, false>), VSM_PUSH, VSM_PUSH, OP_LT) \
  X(TRIPLE_LE, (VsmRunTriple<OP_LE, false>), VSM_PUSH, VSM_PUSH, OP_LE) \
  X(TRIPLE_NE, (VsmRunTriple<OP_NE, false>), VSM_PUSH, VSM_PUSH, OP_NE) \
  X(TRIPLE_EQ, (VsmRunTriple<OP_EQ, false>), VSM_PUSH, VSM_PUSH, OP_EQ) \
  X(TRIPLE_PLUS, (VsmRunTriple<OP_PLUS, false>), VSM_PUSH, VSM_PUSH, OP_PLUS) \
  X(TRIPLE_MINUS, (VsmRunTriple<OP_MINUS, false>), VSM_PUSH, VSM_PUSH, OP_MINUS) \
  X(TRIPLE_MULT, (VsmRunTriple<OP_MULT, false>), VSM_PUSH, VSM_PUSH, OP_MULT) \
  X(TRIPLE_DIV, (VsmRunTriple<OP_DIV, false>), VSM_PUSH, VSM_PUSH, OP_DIV) \
  X(TRIPLE_MOD, (VsmRunTriple<OP_MOD, false>), VSM_PUSH, VSM_PUSH, OP_MOD) \
  X(ELEM_GT, (VsmRunElemPair<OP_GT>), VSM_PUSH, OP_PUSHARRAY, OP_GT) \
  X(ELEM_GE, (VsmRunElemPair<OP_GE>), VSM_PUSH, OP_PUSHARRAY, OP_GE) \
  X(ELEM_LT, (VsmRunElemPair<OP_LT>), VSM_PUSH, OP_PUSHARRAY, OP_LT) \
  X(ELEM_LE, (VsmRunElemPair<OP_LE>), VSM_PUSH, OP_PUSHARRAY, OP_LE) \
  X(ELEM_NE, (VsmRunElemPair<OP_NE>), VSM_PUSH, OP_PUSHARRAY, OP_NE) \
  X(ELEM_EQ, (VsmRunElemPair<OP_EQ>), VSM_PUSH, OP_PUSHARRAY, OP_EQ) \
  X(ELEM_PLUS, (VsmRunElemPair<OP_PLUS>), VSM_PUSH, OP_PUSHARRAY, OP_PLUS) \
  X(ELEM_MINUS, (VsmRunElemPair<OP_MINUS>), VSM_PUSH, OP_PUSHARRAY, OP_MINUS) \
  X(ELEM_MULT, (VsmRunElemPair<OP_MULT>), VSM_PUSH, OP_PUSHARRAY, OP_MULT) \
  X(ELEM_DIV, (VsmRunElemPair<OP_DIV>), VSM_PUSH, OP_PUSHARRAY, OP_DIV) \
  X(ELEM_MOD, (VsmRunElemPair<OP_MOD>), VSM_PUSH, OP_PUSHARRAY, OP_MOD) \
  X(ELEMX_GT, (VsmRunElemTop<OP_GT>), OP_PUSHARRAY, OP_GT) \
  X(ELEMX_GE, (VsmRunElemTop<OP_GE>), OP_PUSHARRAY, OP_GE) \
  X(ELEMX_LT, (VsmRunElemTop<OP_LT>), OP_PUSHARRAY, OP_LT) \
  X(ELEMX_LE, (VsmRunElemTop<OP_LE>), OP_PUSHARRAY, OP_LE) \
  X(ELEMX_NE, (VsmRunElemTop<OP_NE>), OP_PUSHARRAY, OP_NE) \
  X(ELEMX_EQ, (VsmRunElemTop<OP_EQ>), OP_PUSHARRAY, OP_EQ) \
  X(ELEMX_PLUS, (VsmRunElemTop<OP_PLUS>), OP_PUSHARRAY, OP_PLUS) \
  X(ELEMX_MINUS, (VsmRunElemTop<OP_MINUS>), OP_PUSHARRAY, OP_MINUS) \
  X(ELEMX_MULT, (VsmRunElemTop<OP_MULT>), OP_PUSHARRAY, OP_MULT) \
  X(ELEMX_DIV, (VsmRunElemTop<OP_DIV>), OP_PUSHARRAY, OP_DIV) \
  X(ELEMX_MOD, (VsmRunElemTop<OP_MOD>), OP_PUSHARRAY, OP_MOD) \
  X(PAIR_GT, (VsmRunPair<OP_GT>), VSM_PUSH, OP_GT) \
  X(PAIR_GE, (VsmRunPair<OP_GE>), VSM_PUSH, OP_GE) \
  X(PAIR_LT, (VsmRunPair<OP_LT>), VSM_PUSH, OP_LT) \
  X(PAIR_LE, (VsmRunPair<OP_LE>), VSM_PUSH, OP_LE) \
  X(PAIR_NE, (VsmRunPair<OP_NE>), VSM_PUSH, OP_NE) \
  X(PAIR_EQ, (VsmRunPair<OP_EQ>), VSM_PUSH, OP_EQ) \
  X(PAIR_PLUS, (VsmRunPair<OP_PLUS>), VSM_PUSH, OP_PLUS) \
  X(PAIR_MINUS, (VsmRunPair<OP_MINUS>), VSM_PUSH, OP_MINUS) \
  X(PAIR_MULT, (VsmRunPair<OP_MULT>), VSM_PUSH, OP_MULT) \
  X(PAIR_DIV, (VsmRunPair<OP_DIV>), VSM_PUSH, OP_DIV) \
  X(PAIR_MOD, (VsmRunPair<OP_MOD>), VSM_PUSH, OP_MOD) \
  X(FOR, (VsmRunFor), VSM_PUSH, OP_FOR) \
  X(PRINT, (VsmRunPrint), VSM_PUSH, OP_PRINT) \
  X(PRINTSTR, (VsmRunPrintStr), OP_PUSHSTR, OP_PRINT) \
  X(STORE, (VsmRunStore), OP_PUSHVAR, OP_VAR) \
  X(ARRAY, (VsmRunArrayStore), OP_PUSHARRAY, OP_ARRAY)
// clang-format on

// The handlers of the decoded stream: 0 for a word that is no opcode, the
// opcodes themselves, the end of the code, then the combined steps.
enum : std::uint8_t {
  VSM_STEP_ILLEGAL = 0,
  VSM_STEP_END_OF_CODE = VSM_OP_COUNT + 1,
  VSM_STEP_RESOLVE,  // a combined step that names a scalar or array not yet found
#define VSM_STEP_ENUM(name, body, ...) VSM_STEP_##name,
  VSM_STEPS(VSM_STEP_ENUM)
#undef VSM_STEP_ENUM
      VSM_STEP_HANDLERS  // one past the last handler
};
static_assert(VSM_STEP_HANDLERS <= 256, "handlers are bytes");

inline constexpr int VSM_STEP_LONGEST = 7;  // instructions in the longest combined step

// What the table says about one combined step.
struct VsmStepInfo {
  const char *name;
  int count;                   // instructions covered
  Word seq[VSM_STEP_LONGEST];  // their opcodes
};

// clang-format off
inline constexpr VsmStepInfo VsmStepTable[] = {
#define VSM_STEP_INFO(name, body, ...) \
  {#name, static_cast<int>(std::initializer_list<Word>{__VA_ARGS__}.size()), {__VA_ARGS__}},
    VSM_STEPS(VSM_STEP_INFO)
#undef VSM_STEP_INFO
};
// clang-format on
inline constexpr int VSM_STEP_COUNT = sizeof VsmStepTable / sizeof VsmStepTable[0];
inline constexpr int VSM_STEP_FIRST = VSM_STEP_RESOLVE + 1;  // the first combined step
static_assert(VSM_STEP_FIRST + VSM_STEP_COUNT == VSM_STEP_HANDLERS);

// Operand words the covered instructions of combined step k carry, and the
// growth of the stack before its last instruction starts at the most: the
// highest sum of the stack effects of the instructions before it.
constexpr int VsmStepOpOperands(Word op) { return op == VSM_PUSH ? 1 : VsmOpOperandCnt(op); }
constexpr int VsmStepOpEffect(Word op) { return op == VSM_PUSH ? 1 : VsmOpTable[op].effect; }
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
// Whether the guards must be tested after step k: when it leaves the stack
// higher than it found it, or pops entries it did not push, whose typed
// pop may register a scalar. Otherwise the stack top is no higher than
// where the guard was tested last and the guard has not moved.
constexpr int VsmStepOpPops(Word op) {  // entries an instruction pops (an element: its reference)
  switch (op) {
    case OP_GOTO:
    case OP_GOSUB:
    case OP_CLS:
    case OP_PRINT:
    case OP_RND:
      return 1;
    case OP_ARRAY:
    case OP_FOR:
    case OP_NEXT:
    case OP_PSET:
      return 3;
    case OP_CIRCLE:
      return 4;
    case OP_LINE:
      return 5;
    default:
      return op >= OP_VAR && op <= OP_MOD && op != OP_ADR ? 2
             : op == OP_RETURN || op == OP_FORINIT        ? 2
                                                          : 0;
  }
}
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

// Fills Vsm.steps for the code as it stands; called by VsmReset.
void VsmStepDecode();
