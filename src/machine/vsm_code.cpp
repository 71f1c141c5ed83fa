// The code buffer and its emitters.
#include "vsm_code.h"

#include "check.h"
#include "vsm_record.h"
#include "vsm_tables.h"

void VsmCodeAdd(unsigned word) {
  if (VsmCodeIsFull()) {
    Vsm.codeLost = 1;
    return;
  }
  Vsm.codeBuf[Vsm.codeCnt++] = static_cast<Word>(word);
}

// One emitter per opcode, shaped by its operand: none, a jump placeholder, the
// line number (recorded first, so the pair names the OP_ADR word itself), a
// number, or the work address of a text interned even when no code word fits.
#define VSM_DEFINE_NONE(op, fn) \
  void fn() { VsmCodeAdd(op); }
#define VSM_DEFINE_JUMP(op, fn) \
  void fn() {                   \
    VsmCodeAdd(op);             \
    VsmCodeAdd(0);              \
  }
#define VSM_DEFINE_LINE(op, fn)       \
  void fn(Word line) {                \
    VsmAdrAdd(line, VsmCodeGetCnt()); \
    VsmCodeAdd(op);                   \
    VsmCodeAdd(line);                 \
  }
#define VSM_DEFINE_NUM(op, fn) \
  void fn(unsigned value) {    \
    VsmCodeAdd(op);            \
    VsmCodeAdd(value);         \
  }
#define VSM_DEFINE_TEXT(op, fn)           \
  void fn(const char *text) {             \
    const Word adr = VsmWorkAddStr(text); \
    VsmCodeAdd(op);                       \
    VsmCodeAdd(adr);                      \
  }
#define VSM_DEFINE_EMITTER(num, name, emit, shape, ...) \
  VSM_DEFINE_##shape(OP_##name, emit)
VSM_OPCODES(VSM_DEFINE_EMITTER)
#undef VSM_DEFINE_EMITTER
#undef VSM_DEFINE_NONE
#undef VSM_DEFINE_JUMP
#undef VSM_DEFINE_LINE
#undef VSM_DEFINE_NUM
#undef VSM_DEFINE_TEXT

void VsmCodePatch(Word index) {
  BASIC_ASSERT(index < VSM_CODE_SIZE);
  Vsm.codeBuf[index] = static_cast<Word>(Vsm.codeCnt);
}

Word VsmCodeGetCnt() { return static_cast<Word>(Vsm.codeCnt); }

int VsmCodeIsFull() { return Vsm.codeCnt >= VSM_CODE_SIZE; }

int VsmCodeIsLost() { return Vsm.codeLost; }
