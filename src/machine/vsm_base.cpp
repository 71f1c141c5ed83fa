// The end of a slice, shared by both loops, and the count of the base
// instructions they run.
#include "vsm_base.h"

#include <cstdio>

#include "host.h"
#include "vsm_record.h"
#include "vsm_stack.h"

#if VSM_COUNT
unsigned long long VsmCount;
namespace {
struct VsmCountReport {
  ~VsmCountReport() { std::fprintf(stderr, "vsm base instructions: %llu\n", VsmCount); }
} VsmCountReportAtExit;
}  // namespace
#endif

static_assert(!VsmOpOperandCnt(OP_NEXT) && !VsmOpOperandCnt(OP_RETURN) &&
                  !VsmOpOperandCnt(OP_GOSUB) && !VsmOpOperandCnt(OP_GOTO) &&
                  !VsmOpOperandCnt(OP_PRINT) && !VsmOpOperandCnt(OP_ARRAY) &&
                  !VsmOpOperandCnt(OP_DIM) && !VsmOpOperandCnt(OP_DIV) && !VsmOpOperandCnt(OP_MOD),
              "the instructions that fail are one word long");

void VsmExecStop(Word *sp, int pc, VsmGo go, int slice) {
  VsmCountAdd(slice + VsmGoRan(go));  // the instruction that stopped the slice, if it ran
  Word mode = MODE_EXEC;
  const char *error = VsmGoText[go];
  switch (go) {
    case VSM_GO_END:
      mode = MODE_END;
      break;
    case VSM_GO_CODE_END:
      // The opcode whose operand was cut off was fetched; a pc past the
      // code stays where it is.
      if (static_cast<unsigned>(pc) < static_cast<Word>(Vsm.codeCnt)) pc++;
      mode = MODE_END;
      break;
    case VSM_GO_HALT:
      mode = MODE_ERR;
      break;
    case VSM_GO_GUARD:  // the three guards, told apart only once one trips
      error = Vsm.workCnt >= VSM_WORK_SIZE           ? "WorkBuf Full!"
              : sp >= Vsm.stackBuf + VSM_STACK_GUARD ? "StackBuf Full!"
                                                     : "VarBuf Full!";
      break;
    default:
      break;
  }
  Vsm.pc = static_cast<std::int16_t>(pc);
  Vsm.stackCnt = static_cast<std::int16_t>(sp - Vsm.stackBuf);
  if (error != nullptr) {
    BasicDrawErrStr(error, Vsm.line);
    Vsm.stop = VSM_STOP_REPORT;
    Vsm.stopReport = error;
    mode = MODE_ERR;
  }
  // Every instruction that fails has no operand, and both loops leave pc
  // just past its opcode; a guard leaves it on the instruction not run.
  if (mode == MODE_ERR) Vsm.stopPc = static_cast<Word>(go == VSM_GO_GUARD ? pc : pc - 1);
  Vsm.mode = mode;
}
