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
// The decoder matches, at every code index, the longest sequence whose
// instructions and operands all lie inside the code (the first of equal
// length). A step runs as one only when the slice has room for all of its
// instructions, the stack for its growth, and every scalar it names exists;
// otherwise its first instruction runs alone. The bodies read a pushed
// number (VSM_SRC_NUM) or a scalar (VSM_SRC_VAR) where the base
// instructions would push it and pop it again.
//
// Families: SET_ an assignment of the value of a triple, a pair or a push
// (`X = Y op Z`, `X = <value> op Z`, `X = Y`); IF_ a comparison of two
// pushes and the branch of its THEN; two pushes and their operator; a push
// and the instruction that pops it first (an operator's right operand, the
// FOR limit, a PRINT item, an assignment's target, an array store's
// reference, the line of GOTO and GOSUB).
// clang-format off
#define VSM_STEPS(X) \
  X(SET_NN_PLUS, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_PLUS>), OP_PUSHNUM, OP_PUSHNUM, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_NN_MINUS, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MINUS>), OP_PUSHNUM, OP_PUSHNUM, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_NN_MULT, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MULT>), OP_PUSHNUM, OP_PUSHNUM, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_NN_DIV, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_DIV>), OP_PUSHNUM, OP_PUSHNUM, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_NN_MOD, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MOD>), OP_PUSHNUM, OP_PUSHNUM, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET_NV_PLUS, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_PLUS>), OP_PUSHNUM, OP_PUSHVAR, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_NV_MINUS, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MINUS>), OP_PUSHNUM, OP_PUSHVAR, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_NV_MULT, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MULT>), OP_PUSHNUM, OP_PUSHVAR, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_NV_DIV, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_DIV>), OP_PUSHNUM, OP_PUSHVAR, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_NV_MOD, (VsmRunSetTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MOD>), OP_PUSHNUM, OP_PUSHVAR, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET_VN_PLUS, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_PLUS>), OP_PUSHVAR, OP_PUSHNUM, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_VN_MINUS, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MINUS>), OP_PUSHVAR, OP_PUSHNUM, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_VN_MULT, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MULT>), OP_PUSHVAR, OP_PUSHNUM, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_VN_DIV, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_DIV>), OP_PUSHVAR, OP_PUSHNUM, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_VN_MOD, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MOD>), OP_PUSHVAR, OP_PUSHNUM, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET_VV_PLUS, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_PLUS>), OP_PUSHVAR, OP_PUSHVAR, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_VV_MINUS, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MINUS>), OP_PUSHVAR, OP_PUSHVAR, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_VV_MULT, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MULT>), OP_PUSHVAR, OP_PUSHVAR, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_VV_DIV, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_DIV>), OP_PUSHVAR, OP_PUSHVAR, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_VV_MOD, (VsmRunSetTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MOD>), OP_PUSHVAR, OP_PUSHVAR, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(IF_NN_GT, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_GT>), OP_PUSHNUM, OP_PUSHNUM, OP_GT, OP_BEQ) \
  X(IF_NN_GE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_GE>), OP_PUSHNUM, OP_PUSHNUM, OP_GE, OP_BEQ) \
  X(IF_NN_LT, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_LT>), OP_PUSHNUM, OP_PUSHNUM, OP_LT, OP_BEQ) \
  X(IF_NN_LE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_LE>), OP_PUSHNUM, OP_PUSHNUM, OP_LE, OP_BEQ) \
  X(IF_NN_NE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_NE>), OP_PUSHNUM, OP_PUSHNUM, OP_NE, OP_BEQ) \
  X(IF_NN_EQ, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_NUM, OP_EQ>), OP_PUSHNUM, OP_PUSHNUM, OP_EQ, OP_BEQ) \
  X(IF_NV_GT, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_GT>), OP_PUSHNUM, OP_PUSHVAR, OP_GT, OP_BEQ) \
  X(IF_NV_GE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_GE>), OP_PUSHNUM, OP_PUSHVAR, OP_GE, OP_BEQ) \
  X(IF_NV_LT, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_LT>), OP_PUSHNUM, OP_PUSHVAR, OP_LT, OP_BEQ) \
  X(IF_NV_LE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_LE>), OP_PUSHNUM, OP_PUSHVAR, OP_LE, OP_BEQ) \
  X(IF_NV_NE, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_NE>), OP_PUSHNUM, OP_PUSHVAR, OP_NE, OP_BEQ) \
  X(IF_NV_EQ, (VsmRunIf<VSM_SRC_NUM, VSM_SRC_VAR, OP_EQ>), OP_PUSHNUM, OP_PUSHVAR, OP_EQ, OP_BEQ) \
  X(IF_VN_GT, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_GT>), OP_PUSHVAR, OP_PUSHNUM, OP_GT, OP_BEQ) \
  X(IF_VN_GE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_GE>), OP_PUSHVAR, OP_PUSHNUM, OP_GE, OP_BEQ) \
  X(IF_VN_LT, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_LT>), OP_PUSHVAR, OP_PUSHNUM, OP_LT, OP_BEQ) \
  X(IF_VN_LE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_LE>), OP_PUSHVAR, OP_PUSHNUM, OP_LE, OP_BEQ) \
  X(IF_VN_NE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_NE>), OP_PUSHVAR, OP_PUSHNUM, OP_NE, OP_BEQ) \
  X(IF_VN_EQ, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_NUM, OP_EQ>), OP_PUSHVAR, OP_PUSHNUM, OP_EQ, OP_BEQ) \
  X(IF_VV_GT, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_GT>), OP_PUSHVAR, OP_PUSHVAR, OP_GT, OP_BEQ) \
  X(IF_VV_GE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_GE>), OP_PUSHVAR, OP_PUSHVAR, OP_GE, OP_BEQ) \
  X(IF_VV_LT, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_LT>), OP_PUSHVAR, OP_PUSHVAR, OP_LT, OP_BEQ) \
  X(IF_VV_LE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_LE>), OP_PUSHVAR, OP_PUSHVAR, OP_LE, OP_BEQ) \
  X(IF_VV_NE, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_NE>), OP_PUSHVAR, OP_PUSHVAR, OP_NE, OP_BEQ) \
  X(IF_VV_EQ, (VsmRunIf<VSM_SRC_VAR, VSM_SRC_VAR, OP_EQ>), OP_PUSHVAR, OP_PUSHVAR, OP_EQ, OP_BEQ) \
  X(SET_N_PLUS, (VsmRunSetPair<VSM_SRC_NUM, OP_PLUS>), OP_PUSHNUM, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_N_MINUS, (VsmRunSetPair<VSM_SRC_NUM, OP_MINUS>), OP_PUSHNUM, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_N_MULT, (VsmRunSetPair<VSM_SRC_NUM, OP_MULT>), OP_PUSHNUM, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_N_DIV, (VsmRunSetPair<VSM_SRC_NUM, OP_DIV>), OP_PUSHNUM, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_N_MOD, (VsmRunSetPair<VSM_SRC_NUM, OP_MOD>), OP_PUSHNUM, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(SET_V_PLUS, (VsmRunSetPair<VSM_SRC_VAR, OP_PLUS>), OP_PUSHVAR, OP_PLUS, OP_PUSHVAR, OP_VAR) \
  X(SET_V_MINUS, (VsmRunSetPair<VSM_SRC_VAR, OP_MINUS>), OP_PUSHVAR, OP_MINUS, OP_PUSHVAR, OP_VAR) \
  X(SET_V_MULT, (VsmRunSetPair<VSM_SRC_VAR, OP_MULT>), OP_PUSHVAR, OP_MULT, OP_PUSHVAR, OP_VAR) \
  X(SET_V_DIV, (VsmRunSetPair<VSM_SRC_VAR, OP_DIV>), OP_PUSHVAR, OP_DIV, OP_PUSHVAR, OP_VAR) \
  X(SET_V_MOD, (VsmRunSetPair<VSM_SRC_VAR, OP_MOD>), OP_PUSHVAR, OP_MOD, OP_PUSHVAR, OP_VAR) \
  X(NN_GT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_GT>), OP_PUSHNUM, OP_PUSHNUM, OP_GT) \
  X(NN_GE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_GE>), OP_PUSHNUM, OP_PUSHNUM, OP_GE) \
  X(NN_LT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_LT>), OP_PUSHNUM, OP_PUSHNUM, OP_LT) \
  X(NN_LE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_LE>), OP_PUSHNUM, OP_PUSHNUM, OP_LE) \
  X(NN_NE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_NE>), OP_PUSHNUM, OP_PUSHNUM, OP_NE) \
  X(NN_EQ, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_EQ>), OP_PUSHNUM, OP_PUSHNUM, OP_EQ) \
  X(NN_PLUS, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_PLUS>), OP_PUSHNUM, OP_PUSHNUM, OP_PLUS) \
  X(NN_MINUS, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MINUS>), OP_PUSHNUM, OP_PUSHNUM, OP_MINUS) \
  X(NN_MULT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MULT>), OP_PUSHNUM, OP_PUSHNUM, OP_MULT) \
  X(NN_DIV, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_DIV>), OP_PUSHNUM, OP_PUSHNUM, OP_DIV) \
  X(NN_MOD, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_NUM, OP_MOD>), OP_PUSHNUM, OP_PUSHNUM, OP_MOD) \
  X(NV_GT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_GT>), OP_PUSHNUM, OP_PUSHVAR, OP_GT) \
  X(NV_GE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_GE>), OP_PUSHNUM, OP_PUSHVAR, OP_GE) \
  X(NV_LT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_LT>), OP_PUSHNUM, OP_PUSHVAR, OP_LT) \
  X(NV_LE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_LE>), OP_PUSHNUM, OP_PUSHVAR, OP_LE) \
  X(NV_NE, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_NE>), OP_PUSHNUM, OP_PUSHVAR, OP_NE) \
  X(NV_EQ, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_EQ>), OP_PUSHNUM, OP_PUSHVAR, OP_EQ) \
  X(NV_PLUS, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_PLUS>), OP_PUSHNUM, OP_PUSHVAR, OP_PLUS) \
  X(NV_MINUS, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MINUS>), OP_PUSHNUM, OP_PUSHVAR, OP_MINUS) \
  X(NV_MULT, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MULT>), OP_PUSHNUM, OP_PUSHVAR, OP_MULT) \
  X(NV_DIV, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_DIV>), OP_PUSHNUM, OP_PUSHVAR, OP_DIV) \
  X(NV_MOD, (VsmRunTriple<VSM_SRC_NUM, VSM_SRC_VAR, OP_MOD>), OP_PUSHNUM, OP_PUSHVAR, OP_MOD) \
  X(VN_GT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_GT>), OP_PUSHVAR, OP_PUSHNUM, OP_GT) \
  X(VN_GE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_GE>), OP_PUSHVAR, OP_PUSHNUM, OP_GE) \
  X(VN_LT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_LT>), OP_PUSHVAR, OP_PUSHNUM, OP_LT) \
  X(VN_LE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_LE>), OP_PUSHVAR, OP_PUSHNUM, OP_LE) \
  X(VN_NE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_NE>), OP_PUSHVAR, OP_PUSHNUM, OP_NE) \
  X(VN_EQ, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_EQ>), OP_PUSHVAR, OP_PUSHNUM, OP_EQ) \
  X(VN_PLUS, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_PLUS>), OP_PUSHVAR, OP_PUSHNUM, OP_PLUS) \
  X(VN_MINUS, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MINUS>), OP_PUSHVAR, OP_PUSHNUM, OP_MINUS) \
  X(VN_MULT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MULT>), OP_PUSHVAR, OP_PUSHNUM, OP_MULT) \
  X(VN_DIV, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_DIV>), OP_PUSHVAR, OP_PUSHNUM, OP_DIV) \
  X(VN_MOD, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_NUM, OP_MOD>), OP_PUSHVAR, OP_PUSHNUM, OP_MOD) \
  X(VV_GT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_GT>), OP_PUSHVAR, OP_PUSHVAR, OP_GT) \
  X(VV_GE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_GE>), OP_PUSHVAR, OP_PUSHVAR, OP_GE) \
  X(VV_LT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_LT>), OP_PUSHVAR, OP_PUSHVAR, OP_LT) \
  X(VV_LE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_LE>), OP_PUSHVAR, OP_PUSHVAR, OP_LE) \
  X(VV_NE, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_NE>), OP_PUSHVAR, OP_PUSHVAR, OP_NE) \
  X(VV_EQ, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_EQ>), OP_PUSHVAR, OP_PUSHVAR, OP_EQ) \
  X(VV_PLUS, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_PLUS>), OP_PUSHVAR, OP_PUSHVAR, OP_PLUS) \
  X(VV_MINUS, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MINUS>), OP_PUSHVAR, OP_PUSHVAR, OP_MINUS) \
  X(VV_MULT, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MULT>), OP_PUSHVAR, OP_PUSHVAR, OP_MULT) \
  X(VV_DIV, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_DIV>), OP_PUSHVAR, OP_PUSHVAR, OP_DIV) \
  X(VV_MOD, (VsmRunTriple<VSM_SRC_VAR, VSM_SRC_VAR, OP_MOD>), OP_PUSHVAR, OP_PUSHVAR, OP_MOD) \
  X(SET_N, (VsmRunSet<VSM_SRC_NUM>), OP_PUSHNUM, OP_PUSHVAR, OP_VAR) \
  X(SET_V, (VsmRunSet<VSM_SRC_VAR>), OP_PUSHVAR, OP_PUSHVAR, OP_VAR) \
  X(N_GT, (VsmRunPair<VSM_SRC_NUM, OP_GT>), OP_PUSHNUM, OP_GT) \
  X(N_GE, (VsmRunPair<VSM_SRC_NUM, OP_GE>), OP_PUSHNUM, OP_GE) \
  X(N_LT, (VsmRunPair<VSM_SRC_NUM, OP_LT>), OP_PUSHNUM, OP_LT) \
  X(N_LE, (VsmRunPair<VSM_SRC_NUM, OP_LE>), OP_PUSHNUM, OP_LE) \
  X(N_NE, (VsmRunPair<VSM_SRC_NUM, OP_NE>), OP_PUSHNUM, OP_NE) \
  X(N_EQ, (VsmRunPair<VSM_SRC_NUM, OP_EQ>), OP_PUSHNUM, OP_EQ) \
  X(N_PLUS, (VsmRunPair<VSM_SRC_NUM, OP_PLUS>), OP_PUSHNUM, OP_PLUS) \
  X(N_MINUS, (VsmRunPair<VSM_SRC_NUM, OP_MINUS>), OP_PUSHNUM, OP_MINUS) \
  X(N_MULT, (VsmRunPair<VSM_SRC_NUM, OP_MULT>), OP_PUSHNUM, OP_MULT) \
  X(N_DIV, (VsmRunPair<VSM_SRC_NUM, OP_DIV>), OP_PUSHNUM, OP_DIV) \
  X(N_MOD, (VsmRunPair<VSM_SRC_NUM, OP_MOD>), OP_PUSHNUM, OP_MOD) \
  X(N_FOR, (VsmRunFor<VSM_SRC_NUM>), OP_PUSHNUM, OP_FOR) \
  X(N_PRINT, (VsmRunPrint<VSM_SRC_NUM>), OP_PUSHNUM, OP_PRINT) \
  X(V_GT, (VsmRunPair<VSM_SRC_VAR, OP_GT>), OP_PUSHVAR, OP_GT) \
  X(V_GE, (VsmRunPair<VSM_SRC_VAR, OP_GE>), OP_PUSHVAR, OP_GE) \
  X(V_LT, (VsmRunPair<VSM_SRC_VAR, OP_LT>), OP_PUSHVAR, OP_LT) \
  X(V_LE, (VsmRunPair<VSM_SRC_VAR, OP_LE>), OP_PUSHVAR, OP_LE) \
  X(V_NE, (VsmRunPair<VSM_SRC_VAR, OP_NE>), OP_PUSHVAR, OP_NE) \
  X(V_EQ, (VsmRunPair<VSM_SRC_VAR, OP_EQ>), OP_PUSHVAR, OP_EQ) \
  X(V_PLUS, (VsmRunPair<VSM_SRC_VAR, OP_PLUS>), OP_PUSHVAR, OP_PLUS) \
  X(V_MINUS, (VsmRunPair<VSM_SRC_VAR, OP_MINUS>), OP_PUSHVAR, OP_MINUS) \
  X(V_MULT, (VsmRunPair<VSM_SRC_VAR, OP_MULT>), OP_PUSHVAR, OP_MULT) \
  X(V_DIV, (VsmRunPair<VSM_SRC_VAR, OP_DIV>), OP_PUSHVAR, OP_DIV) \
  X(V_MOD, (VsmRunPair<VSM_SRC_VAR, OP_MOD>), OP_PUSHVAR, OP_MOD) \
  X(V_FOR, (VsmRunFor<VSM_SRC_VAR>), OP_PUSHVAR, OP_FOR) \
  X(V_PRINT, (VsmRunPrint<VSM_SRC_VAR>), OP_PUSHVAR, OP_PRINT) \
  X(V_VAR, (VsmRunStore), OP_PUSHVAR, OP_VAR) \
  X(A_ARRAY, (VsmRunArrayStore), OP_PUSHARRAY, OP_ARRAY) \
  X(N_GOTO, (VsmRunGoto), OP_PUSHNUM, OP_GOTO) \
  X(N_GOSUB, (VsmRunGosub), OP_PUSHNUM, OP_GOSUB)
// clang-format on

// The handlers of the decoded stream: 0 for a word that is no opcode, the
// opcodes themselves, the end of the code, then the combined steps.
enum : std::uint8_t {
  VSM_STEP_ILLEGAL = 0,
  VSM_STEP_END_OF_CODE = VSM_OP_COUNT + 1,
#define VSM_STEP_ENUM(name, body, ...) VSM_STEP_##name,
  VSM_STEPS(VSM_STEP_ENUM)
#undef VSM_STEP_ENUM
      VSM_STEP_HANDLERS  // one past the last handler
};
static_assert(VSM_STEP_HANDLERS <= 256, "handlers are bytes");

inline constexpr int VSM_STEP_LONGEST = 5;  // instructions in the longest combined step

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
static_assert(VSM_STEP_END_OF_CODE + 1 + VSM_STEP_COUNT == VSM_STEP_HANDLERS);

// Operand words the covered instructions of combined step k carry, and the
// growth of the stack before its last instruction starts at the most: the
// highest sum of the stack effects of the instructions before it.
constexpr int VsmStepOperands(int k) {
  int n = 0;
  for (int i = 0; i < VsmStepTable[k].count; i++) n += VsmOpOperandCnt(VsmStepTable[k].seq[i]);
  return n;
}
constexpr int VsmStepWords(int k) { return VsmStepTable[k].count + VsmStepOperands(k); }
constexpr int VsmStepGrowth(int k) {
  int height = 0;
  int most = 0;
  for (int i = 0; i + 1 < VsmStepTable[k].count; i++) {
    height += VsmOpTable[VsmStepTable[k].seq[i]].effect;
    if (height > most) most = height;
  }
  return most;
}
constexpr bool VsmStepTableIsValid() {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    if (VsmStepTable[k].count < 2 || VsmStepTable[k].count > VSM_STEP_LONGEST) return false;
    if (VsmStepOperands(k) > VSM_STEP_ARGS) return false;
    for (int i = 0; i < VsmStepTable[k].count; i++) {
      const Word op = VsmStepTable[k].seq[i];
      if (op < 1 || op > VSM_OP_COUNT) return false;
    }
  }
  return true;
}
static_assert(VsmStepTableIsValid(), "a combined step of 2 to 5 opcodes, at most 4 operands");

// Fills Vsm.steps for the code as it stands; called by VsmReset.
void VsmStepDecode();
