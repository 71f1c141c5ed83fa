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

void VsmExecStop(Word *sp, int pc, VsmGo go, int slice) {
  VsmCountAdd(slice);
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
    mode = MODE_ERR;
  }
  Vsm.mode = mode;
}
