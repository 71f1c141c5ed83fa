// The decoder: the stream of steps that the fast loop runs, made from the
// code and the table of combined steps when the run starts.
#include "vsm_decode.h"

#include <cstdint>

#include "vsm_record.h"
#include "vsm_region.h"
#include "vsm_steps.h"
#include "vsm_tables.h"

void VsmReset() {
  VsmDebugCodeBuf();
  VsmDebugWorkBuf();
  VsmDebugAdrBuf();
  VsmStepDecode();
  Vsm.mode = MODE_EXEC;
}

namespace {

// Whether combined step k matches the code at index i, every instruction
// and operand inside the code; if so and `step` is given, fills in its
// operands. The line of a GOTO or GOSUB after a pushed number becomes its
// target's code index, and the step does not match when the line has none.
bool VsmStepMatch(int k, int i, VsmStep *step) {
  const VsmStepInfo &info = VsmStepTable[k];
  const int cnt = Vsm.codeCnt;
  const Word *code = Vsm.codeBuf;
  Word arg[VSM_STEP_ARGS] = {};
  unsigned pending = 0;
  unsigned arrays = 0;
  int n = 0;
  int j = i;
  for (int t = 0; t < info.count; t++) {
    const Word op = info.seq[t];
    if (j >= cnt) return false;
    const Word word = code[j];
    if (op == VSM_PUSH ? word != OP_PUSHNUM && word != OP_PUSHVAR : word != op) return false;
    if (word == OP_GOTO || word == OP_GOSUB) {
      const VsmAdr *target =
          n > 0 && info.seq[t - 1] == OP_PUSHNUM ? VsmAdrFind(arg[n - 1]) : nullptr;
      if (target == nullptr) return false;
      arg[n - 1] = target->pc;
    }
    if (VsmOpOperandCnt(word)) {
      if (j + 1 >= cnt) return false;
      // Jump targets inside the code (a stray one is left to the base
      // instruction, which ends the run there).
      if (VsmOpHasTarget(word) && code[j + 1] > cnt) return false;
      if (word == OP_PUSHVAR || word == OP_PUSHARRAY) pending |= 1u << n;
      if (word == OP_PUSHARRAY) arrays |= 1u << n;
      arg[n++] = code[j + 1];
      j += 2;
    } else {
      j += 1;
    }
  }
  if (step != nullptr) {
    step->pending = static_cast<std::uint8_t>(pending);
    step->arrays = static_cast<std::uint8_t>(arrays);
    for (int a = 0; a < VSM_STEP_ARGS; a++) {
      step->arg[a] = arg[a];
      step->src[a] = pending >> a & 1 ? nullptr : &step->arg[a];
    }
  }
  return true;
}

}  // namespace

void VsmStepDecode() {
  const int cnt = Vsm.codeCnt;
  const Word *code = Vsm.codeBuf;
  for (int i = 0; i < cnt; i++) {
    VsmStep &step = Vsm.steps[i];
    step = VsmStep{};
    const Word op = code[i];
    if (op < 1 || op > VSM_OP_COUNT) {
      step.single = VSM_STEP_ILLEGAL;
    } else if (VsmOpOperandCnt(op) && i + 1 >= cnt) {
      step.single = VSM_STEP_END_OF_CODE;
    } else {
      step.single = static_cast<std::uint8_t>(op);
    }
    step.handler = step.single;
    step.count = step.single != VSM_STEP_END_OF_CODE;
    if (step.single == VSM_STEP_ILLEGAL || step.single == VSM_STEP_END_OF_CODE) continue;
    // A quick look at the second opcode first: most candidates differ there.
    const int next = i + 1 + VsmOpOperandCnt(op);
    const Word second = next < cnt ? code[next] : Word{0};
    const bool secondPush = second == OP_PUSHNUM || second == OP_PUSHVAR;
    int best = -1;
    for (int c = 0; c < VsmStepByFirst.cnt[op] && best < 0; c++) {
      const int k = VsmStepByFirst.step[op][c];
      const Word want = VsmStepTable[k].seq[1];
      if (VsmStepTable[k].count > 1 && want != second && !(want == VSM_PUSH && secondPush))
        continue;
      if (VsmStepMatch(k, i, nullptr)) best = k;
    }
    if (best < 0) continue;
    VsmStepMatch(best, i, &step);
    step.combined = static_cast<std::uint8_t>(VSM_STEP_FIRST + best);
    step.handler = step.pending != 0 ? std::uint8_t{VSM_STEP_RESOLVE} : step.combined;
    step.count = static_cast<std::uint8_t>(VsmStepTable[best].count);
    step.growth = static_cast<std::uint8_t>(VsmStepGrowth(best));
  }
  Vsm.steps[cnt] = VsmStep{VSM_STEP_END_OF_CODE, VSM_STEP_END_OF_CODE, 0, 0, 0, 0, 0, {}, {}};
  VsmRegionBuild();
}
