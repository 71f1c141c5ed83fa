// The machine's record and its lifecycle.
#include "vsm_record.h"

#include <cstdint>
#include <cstring>

VsmRecord Vsm;

static_assert(ADR_ERR == VSM_WORK_SIZE - 1);
static_assert(VSM_CODE_SIZE <= INT16_MAX && VSM_WORK_SIZE <= INT16_MAX);
static_assert(VSM_STACK_SIZE % 2 == 0, "stack entries are two words");
static_assert(sizeof(VsmVar) == 4 * sizeof(Word) && sizeof(VsmAdr) == 2 * sizeof(Word));

// ---------------------------------------------------------------------------
// Lifecycle and mode.

#if VSM_WRITES
VsmWriteRecord VsmWrites;
long long VsmWriteNow;
#endif

void VsmInit() {
  std::memset(&Vsm, 0, sizeof Vsm);
#if VSM_WRITES
  std::memset(&VsmWrites, 0, sizeof VsmWrites);
#endif
}

int VsmIsExecEnd() { return Vsm.mode != MODE_EXEC; }

// Diagnostic hooks: each walks its table up to the count in use and leaves
// no trace, neither output nor a change of state.
void VsmDebugCodeBuf() {
  for (int i = 0; i < Vsm.codeCnt; i++) static_cast<void>(Vsm.codeBuf[i]);
}

void VsmDebugWorkBuf() {
  for (int i = 0; i < Vsm.workCnt; i++) static_cast<void>(Vsm.workBuf[i]);
}

void VsmDebugAdrBuf() {
  for (int i = 0; i < Vsm.adrCnt; i++) static_cast<void>(Vsm.adrBuf[i]);
}
