// The code buffer and its emitters, one per opcode (the emitter column of
// VSM_OPCODES), which the compiler fills the buffer with.
#pragma once

#include "vsm_record.h"

// ---------------------------------------------------------------------------
// Code buffer.

void VsmCodeAdd(unsigned word);  // append the low 16 bits; dropped when full

#define VSM_DECLARE_NONE(fn) void fn();
#define VSM_DECLARE_JUMP(fn) void fn();
#define VSM_DECLARE_LINE(fn) void fn(Word line);
#define VSM_DECLARE_NUM(fn) void fn(unsigned value);
#define VSM_DECLARE_TEXT(fn) void fn(const char *text);
#define VSM_DECLARE_EMITTER(num, name, emit, shape, ...) \
  VSM_DECLARE_##shape(emit)
VSM_OPCODES(VSM_DECLARE_EMITTER)
#undef VSM_DECLARE_EMITTER
#undef VSM_DECLARE_NONE
#undef VSM_DECLARE_JUMP
#undef VSM_DECLARE_LINE
#undef VSM_DECLARE_NUM
#undef VSM_DECLARE_TEXT

// The placeholder operand at `index` of an opcode with a code index operand
// (a JUMP row above) gets the index of the next word to be emitted
// (VSM_CODE_SIZE once the buffer is full). The compiler patches through
// the three names of its jumps; they are the one function.
void VsmCodePatch(Word index);
inline void VsmCodePatchBeq(Word index) { VsmCodePatch(index); }
inline void VsmCodePatchJmp(Word index) { VsmCodePatch(index); }
inline void VsmCodePatchFor(Word index) { VsmCodePatch(index); }
Word VsmCodeGetCnt();
int VsmCodeIsFull();
int VsmCodeIsLost();  // 1 when a word was dropped since VsmInit
