// The bodies of the combined steps, one per family of the table in
// vsm_steps.h, each instantiated by the fast loop for every row of it; and
// what every combined step does before its body runs.
#pragma once

#include <cstdint>

#include "host.h"
#include "vsm_base.h"
#include "vsm_frames.h"
#include "vsm_record.h"
#include "vsm_stack.h"
#include "vsm_steps.h"
#include "vsm_tables.h"

// Fills in where the scalars and arrays a step names are, for those that
// exist by now; true once all of them do. Registration stays with the base
// instructions.
[[gnu::noinline]] inline bool VsmStepResolve(VsmStep &step) {
  for (int k = 0; k < VSM_STEP_ARGS; k++) {
    if ((step.pending >> k & 1) == 0) continue;
    const Word name = step.arg[k];
    const int kind = step.arrays >> k & 1;
    const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[kind][name] : 0;
    if (index == 0) continue;
    VsmVar &var = Vsm.varBuf[index - 1];
    step.src[k] = kind ? reinterpret_cast<Word *>(&var) : &Vsm.workBuf[var.adr];
    step.pending = static_cast<std::uint8_t>(step.pending & ~(1u << k));
  }
  return step.pending == 0;
}

// The one prologue of every combined step: it may run as one only when the
// run has room for all of its instructions (`left` of them may still run
// before the host looks) and the stack for its growth
// before each of them starts (every scalar and array it names exists, or
// VSM_STEP_RESOLVE would run in its place).
template <int COUNT, int GROWTH>
[[gnu::always_inline]] inline bool VsmStepMayRun(const VsmCpu &cpu, int left) {
  if (left < COUNT) return false;
  return GROWTH == 0 || VsmCpuHasRoom(cpu, GROWTH);
}

// Operand k's value, and the array entry of an array operand.
[[gnu::always_inline]] inline Word VsmArg(const VsmStep &step, int k) { return *step.src[k]; }
[[gnu::always_inline]] inline const VsmVar &VsmArgArray(const VsmStep &step, int k) {
  return *reinterpret_cast<const VsmVar *>(step.src[k]);
}

// The entries of a step's own pushes that are still on the stack when
// family instruction t stops it: those pushed before t that t does not pop
// (an element counts as its reference, as in the opcode table).
constexpr int VsmStepKept(int k, int t) {
  const VsmStepInfo &row = VsmStepTable[k];
  int height = 0;
  for (int i = 0; i < t + row.line; i++) height += VsmStepOpEffect(row.seq[i]);
  const int kept = height - VsmStepOpPops(row.seq[t + row.line]);
  return kept > 0 ? kept : 0;
}

// The one exit of a division by zero, for the step's operator N (1 or 2),
// with pc still at the step's first word: the step stops as that operator
// alone would, pc just past its opcode and its two operands popped. What
// the step's instructions before it pushed and it does not pop is pushed
// here, from the code: at most the first instruction's operand (a
// VSM_PUSH), as the static_assert holds for every row that divides.
template <int K, int N>
[[gnu::always_inline]] inline VsmGo VsmStepDivExit(VsmCpu &cpu, const Word *code) {
  constexpr int T = VsmStepOpIndex(K, N);
  constexpr int KEPT = VsmStepKept(K, T);
  static_assert(T >= 0 && (KEPT == 0 || (KEPT == 1 && VsmStepTable[K].seq[VsmStepTable[K].line] ==
                                                            VSM_PUSH)));
  if constexpr (KEPT == 1) {
    const int at = cpu.pc + VsmAt<K, 0>;
    VsmCpuPush(cpu, code[at] == OP_PUSHNUM ? TYPE_NUM : TYPE_VAR, code[at + 1]);
  }
  cpu.pc += VsmAt<K, T> + 1;
  return VSM_GO_DIV;
}

// The bodies, one per family, each instantiated for every row K of it. Each
// finds pc at the step's first word, does exactly what its instructions do
// one after another, and leaves pc where they would, a failing
// instruction's own pc included. Its operators, the operands it reads and
// its pc offsets all come from row K's pattern: VsmStepOp(K, n) is the n-th
// operator, VsmStepArg(K, t) the operand of family instruction t and
// VsmStepAt(K, t) where that instruction starts (t counted without the line
// start). Operators read their right operand first, as they pop it first.

// The line start of the rows that have one.
template <int K>
[[gnu::always_inline]] inline void VsmStepLine(const VsmStep &step) {
  if constexpr (VsmStepTable[K].line) Vsm.line = static_cast<std::int16_t>(step.arg[0]);
}

// X = a op b: PUSH a, PUSH b, op, PUSHVAR X, VAR
template <int K>
VSM_BODY VsmGo VsmRunSet3(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 1>);
  const Word l = VsmArg(step, VsmArgAt<K, 0>);
  Word result;
  if (!VsmExecCalc(OP, l, r, result)) return VsmStepDivExit<K, 1>(cpu, code);
  *step.src[VsmArgAt<K, 3>] = result;
  cpu.pc += VsmAt<K, 5>;
  return VSM_GO_ON;
}

// X = <the number on the stack> op b: PUSH b, op, PUSHVAR X, VAR. The entry
// must be a number: popping a scalar could register it, and the guard would
// have to be tested before the push that follows.
template <int K>
VSM_BODY VsmGo VsmRunSet2(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  if (VsmEntryTag(cpu.sp) != TYPE_NUM) return VSM_GO_DECLINE;
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 0>);
  const Word l = VsmEntryValue(cpu.sp);
  cpu.sp = VsmEntryDrop(cpu.sp);
  Word result;
  if (!VsmExecCalc(OP, l, r, result)) return VsmStepDivExit<K, 1>(cpu, code);
  *step.src[VsmArgAt<K, 2>] = result;
  cpu.pc += VsmAt<K, 4>;
  return VSM_GO_ON;
}

// X = a: PUSH a, PUSHVAR X, VAR
template <int K>
VSM_BODY VsmGo VsmRunSet1(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<K>(step);
  *step.src[VsmArgAt<K, 1>] = VsmArg(step, VsmArgAt<K, 0>);
  cpu.pc += VsmAt<K, 3>;
  return VSM_GO_ON;
}

// IF a cmp b THEN: PUSH a, PUSH b, cmp, BEQ
template <int K>
VSM_BODY VsmGo VsmRunIf(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 1>);
  const Word l = VsmArg(step, VsmArgAt<K, 0>);
  const int flag = VsmExecCompare(OP, l, r);
  Vsm.flag = flag;
  cpu.pc = flag == 1 ? step.arg[VsmArgAt<K, 3>] : cpu.pc + VsmAt<K, 4>;
  return VSM_GO_ON;
}

// IF A(i) cmp b THEN: PUSH i, PUSHARRAY A, PUSH b, cmp, BEQ
template <int K>
VSM_BODY VsmGo VsmRunIfElem(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 2>);
  const Word l = VsmVarLoadElem(VsmArgArray(step, VsmArgAt<K, 1>), VsmArg(step, VsmArgAt<K, 0>));
  const int flag = VsmExecCompare(OP, l, r);
  Vsm.flag = flag;
  cpu.pc = flag == 1 ? step.arg[VsmArgAt<K, 4>] : cpu.pc + VsmAt<K, 5>;
  return VSM_GO_ON;
}

// A(i) = b: PUSH i, PUSH b, PUSHARRAY A, ARRAY. All pops come before the
// test of the index.
template <int K>
VSM_BODY VsmGo VsmRunElemSet(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<K>(step);
  const Word value = VsmArg(step, VsmArgAt<K, 1>);
  const Word index = VsmArg(step, VsmArgAt<K, 0>);
  const VsmVar &array = VsmArgArray(step, VsmArgAt<K, 2>);
  cpu.pc += VsmAt<K, 4>;
  return VsmVarStoreElem(array, index, value) ? VSM_GO_ON : VSM_GO_ARRAY_SIZE;
}

// GOTO and GOSUB of a line that is in the table: PUSHNUM n, GOTO or GOSUB.
// The decoder has put the line's code index in place of its number.
template <int K>
VSM_BODY VsmGo VsmRunGoto(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<K>(step);
  cpu.pc = step.arg[VsmArgAt<K, 0>];
  return VSM_GO_ON;
}

template <int K>
VSM_BODY VsmGo VsmRunGosub(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<K>(step);
  cpu.sp = VsmFramePushGosub(cpu.sp, static_cast<Word>(cpu.pc + VsmAt<K, 2>));
  cpu.pc = step.arg[VsmArgAt<K, 0>];
  return VSM_GO_ON;
}

// NEXT on a frame of two numbers under the marker: the frame stays as NEXT
// would leave it after its pops and pushes. When the loop's limit test is a
// FOR step and the run has room for it, that step runs here too.
template <int K>
VSM_BODY VsmGo VsmRunNext(VsmCpu &cpu, const Word *code, VsmStep &step, int &left) {
  constexpr int F = VSM_STEP_FOR - VSM_STEP_FIRST;  // the FOR step: PUSH limit, FOR
  if (!VsmFrameIsFor(cpu.sp)) return VSM_GO_DECLINE;
  const Word adr = VsmFrameForVar(cpu.sp);
  const Word start = VsmFrameForStart(cpu.sp);
  if (adr >= VSM_WORK_SIZE || start >= static_cast<Word>(Vsm.codeCnt)) return VSM_GO_DECLINE;
  VsmStepLine<K>(step);
  Word &var = Vsm.workBuf[adr];
  var++;
  const VsmStep &test = Vsm.steps[start];
  if (test.handler == VSM_STEP_FOR &&
      left >= VsmStepTable[K].count + VsmStepTable[F].count) {
    left -= VsmStepTable[F].count;
    if (var > VsmArg(test, VsmArgAt<F, 0>)) {
      cpu.sp = VsmFramePopFor(cpu.sp);
      cpu.pc = code[start + VsmAt<F, 1> + 1];  // the loop's exit target
    } else {
      cpu.pc = start + VsmAt<F, 2>;
    }
    return VSM_GO_ON;
  }
  cpu.sp = VsmEntryDrop(cpu.sp);  // the marker: the limit test reads the open frame
  cpu.pc = start;
  return VSM_GO_ON;
}

// a op2 (b op1 c): PUSH a, PUSH b, PUSH c, op1, op2. A division by zero in
// op1 leaves a on the stack.
template <int K>
VSM_BODY VsmGo VsmRunQuad(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP1 = VsmStepOp(K, 1);
  constexpr Word OP2 = VsmStepOp(K, 2);
  VsmStepLine<K>(step);
  const Word c = VsmArg(step, VsmArgAt<K, 2>);
  const Word b = VsmArg(step, VsmArgAt<K, 1>);
  Word inner;
  if (!VsmExecCalc(OP1, b, c, inner)) return VsmStepDivExit<K, 1>(cpu, code);
  const Word l = VsmArg(step, VsmArgAt<K, 0>);
  Word result;
  if (!VsmExecCalc(OP2, l, inner, result)) return VsmStepDivExit<K, 2>(cpu, code);
  cpu.pc += VsmAt<K, 5>;
  VsmCpuPush(cpu, TYPE_NUM, result);
  return VSM_GO_ON;
}

// a op b: PUSH a, PUSH b, op
template <int K>
VSM_BODY VsmGo VsmRunTriple(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 1>);
  const Word l = VsmArg(step, VsmArgAt<K, 0>);
  if (!VsmExecApply(cpu, OP, l, r)) return VsmStepDivExit<K, 1>(cpu, code);
  cpu.pc += VsmAt<K, 3>;
  return VSM_GO_ON;
}

// A(a op b) = c: PUSH a, PUSH b, op, PUSH c, PUSHARRAY A, ARRAY
template <int K>
VSM_BODY VsmGo VsmRunElemSet3(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 1>);
  const Word l = VsmArg(step, VsmArgAt<K, 0>);
  Word index;
  if (!VsmExecCalc(OP, l, r, index)) return VsmStepDivExit<K, 1>(cpu, code);
  const Word value = VsmArg(step, VsmArgAt<K, 3>);
  const VsmVar &array = VsmArgArray(step, VsmArgAt<K, 4>);
  cpu.pc += VsmAt<K, 6>;
  return VsmVarStoreElem(array, index, value) ? VSM_GO_ON : VSM_GO_ARRAY_SIZE;
}

// A(a) = b op c: PUSH a, PUSH b, PUSH c, op, PUSHARRAY A, ARRAY. A division
// by zero leaves a on the stack.
template <int K>
VSM_BODY VsmGo VsmRunElemSetX(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  VsmStepLine<K>(step);
  const Word r = VsmArg(step, VsmArgAt<K, 2>);
  const Word l = VsmArg(step, VsmArgAt<K, 1>);
  Word value;
  if (!VsmExecCalc(OP, l, r, value)) return VsmStepDivExit<K, 1>(cpu, code);
  const Word index = VsmArg(step, VsmArgAt<K, 0>);
  const VsmVar &array = VsmArgArray(step, VsmArgAt<K, 4>);
  cpu.pc += VsmAt<K, 6>;
  return VsmVarStoreElem(array, index, value) ? VSM_GO_ON : VSM_GO_ARRAY_SIZE;
}

// A line of RETURN, on a frame whose return point lies inside the code.
template <int K>
VSM_BODY VsmGo VsmRunReturn(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  if (!VsmFrameIsGosub(cpu.sp) || VsmFrameGosubReturn(cpu.sp) > static_cast<Word>(Vsm.codeCnt)) {
    return VSM_GO_DECLINE;
  }
  VsmStepLine<K>(step);
  cpu.pc = VsmFrameGosubReturn(cpu.sp);
  cpu.sp = VsmFramePopGosub(cpu.sp);
  return VSM_GO_ON;
}

// <the stack> op A(i): PUSH i, PUSHARRAY A, op
template <int K>
VSM_BODY VsmGo VsmRunElemPair(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  const Word r = VsmVarLoadElem(VsmArgArray(step, VsmArgAt<K, 1>), VsmArg(step, VsmArgAt<K, 0>));
  if (!VsmExecApply(cpu, OP, VsmCpuPopNum(cpu), r)) return VsmStepDivExit<K, 1>(cpu, code);
  cpu.pc += VsmAt<K, 3>;
  return VSM_GO_ON;
}

// <the stack> op A(<the stack>): PUSHARRAY A, op. The index entry below the
// reference, a number, a scalar or an element itself, then the left operand.
template <int K>
VSM_BODY VsmGo VsmRunElemTop(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  const Word r = VsmVarLoadElem(VsmArgArray(step, VsmArgAt<K, 0>), VsmCpuPopNum(cpu));
  if (!VsmExecApply(cpu, OP, VsmCpuPopNum(cpu), r)) return VsmStepDivExit<K, 1>(cpu, code);
  cpu.pc += VsmAt<K, 2>;
  return VSM_GO_ON;
}

// <the stack> op b: PUSH b, op
template <int K>
VSM_BODY VsmGo VsmRunPair(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  constexpr Word OP = VsmStepOp(K, 1);
  const Word r = VsmArg(step, VsmArgAt<K, 0>);
  if (!VsmExecApply(cpu, OP, VsmCpuPopNum(cpu), r)) return VsmStepDivExit<K, 1>(cpu, code);
  cpu.pc += VsmAt<K, 2>;
  return VSM_GO_ON;
}

// The FOR limit: PUSH limit, FOR
template <int K>
VSM_BODY VsmGo VsmRunFor(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  const Word limit = VsmArg(step, VsmArgAt<K, 0>);
  cpu.pc += VsmAt<K, 1> + 1;  // at OP_FOR's operand
  VsmExecFor(cpu, code, limit);
  return VSM_GO_ON;
}

// PRINT items: PUSH a, PRINT and PUSHSTR s, PRINT
template <int K>
VSM_BODY VsmGo VsmRunPrint(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  cpu.pc += VsmAt<K, 2>;
  BasicDrawNum(VsmArg(step, VsmArgAt<K, 0>));
  return VSM_GO_ON;
}

template <int K>
VSM_BODY VsmGo VsmRunPrintStr(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  cpu.pc += VsmAt<K, 2>;
  BasicDrawStr(VsmWorkGetStr(step.arg[VsmArgAt<K, 0>]));
  return VSM_GO_ON;
}

// The target of an assignment, the value on the stack: PUSHVAR X, VAR
template <int K>
VSM_BODY VsmGo VsmRunStore(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  Word &var = *step.src[VsmArgAt<K, 0>];
  cpu.pc += VsmAt<K, 2>;
  var = VsmCpuPopNum(cpu);
  return VSM_GO_ON;
}

// The reference of an element store, index and value on the stack:
// PUSHARRAY A, ARRAY
template <int K>
VSM_BODY VsmGo VsmRunArrayStore(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  cpu.pc += VsmAt<K, 2>;
  return VsmExecArrayStore(cpu, step.arg[VsmArgAt<K, 0>]);
}
