// The plain loop, the definition of a slice.
#include "vsm_plain.h"

#include "check.h"
#include "vsm_base.h"
#include "vsm_record.h"
#include "vsm_stack.h"

// The plain loop. Before each instruction: the three table guards, then the
// end of the code (only an opcode fetched from the last code word can lack
// its operand, when that word is one of the opcodes with an operand); pc is
// compared unsigned, so a stray jump target never reads outside the code.

void VsmExecPlain() { VsmExecPlainPart(0, VSM_SLICE); }

int VsmExecPlainPart(int done, int count) {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  BASIC_ASSERT(done >= 0 && done < VSM_SLICE && count >= 0);
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmCpuGuard()};
  const Word *const code = Vsm.codeBuf;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  const bool lastCut = codeCnt > 0 && VsmOpOperandCnt(code[codeCnt - 1]);
  const unsigned fastEnd = codeCnt - lastCut;
  const int stop = count < VSM_SLICE - done ? done + count : VSM_SLICE;
  VsmGo go = VSM_GO_ON;
  int slice = done;
  for (; slice < stop; slice++) {
    if (cpu.sp >= cpu.guard) {
      go = VSM_GO_GUARD;
      break;
    }
    if (static_cast<unsigned>(cpu.pc) >= fastEnd) {
      go = VSM_GO_CODE_END;
      break;
    }
    go = VsmBaseRun(cpu, code, code[cpu.pc]);
    if (go != VSM_GO_ON) break;
  }
  VsmExecStop(cpu.sp, cpu.pc, go, slice - done);
  // The instruction that stopped the run ran too.
  return slice - done + VsmGoRan(go);
}

unsigned long long VsmGetCount() {
#if VSM_COUNT
  return VsmCount;
#else
  return 0;
#endif
}

void VsmSetCount(unsigned long long count) {
#if VSM_COUNT
  VsmCount = count;
#else
  static_cast<void>(count);
#endif
}
