// STUB: replaced by the real machine.
#include "vsm.h"
VsmRecord Vsm;
void VsmInit() {}
void VsmReset() {}
int VsmIsExecEnd() { return 1; }
void VsmDebugCodeBuf() {}
void VsmDebugWorkBuf() {}
void VsmDebugAdrBuf() {}
void VsmCodeAdd(unsigned) {}
#define VSM_DEFINE_NONE(fn) void VsmCodeAdd##fn() {}
#define VSM_DEFINE_JUMP(fn) void VsmCodeAdd##fn() {}
#define VSM_DEFINE_LINE(fn) void VsmCodeAdd##fn(Word) {}
#define VSM_DEFINE_NUM(fn) void VsmCodeAdd##fn(unsigned) {}
#define VSM_DEFINE_TEXT(fn) void VsmCodeAdd##fn(const char *) {}
#define VSM_DEFINE_EMITTER(num, name, fn, shape) VSM_DEFINE_##shape(fn)
VSM_OPCODES(VSM_DEFINE_EMITTER)
void VsmCodePatchBeq(Word) {}
void VsmCodePatchJmp(Word) {}
void VsmCodePatchFor(Word) {}
Word VsmCodeGetCnt() { return 0; }
int VsmCodeIsFull() { return 0; }
int VsmCodeIsLost() { return 0; }
Word VsmWorkAddStr(const char *) { return 0; }
Word VsmWorkAddVar(Word) { return 0; }
int VsmWorkIsReg(const char *) { return 0; }
Word VsmWrokGetAdr(const char *) { return 0; }
int VsmWorkIsFull() { return 0; }
Word VsmVarReg(Word, Word) { return 0; }
Word VsmVarAdd(Word) { return 0; }
Word VsmVarGetAdr(Word, Word) { return 0; }
Word VsmVarGetSize(Word, Word) { return 0; }
int VsmVarIsReg(Word, Word) { return 0; }
int VsmVarIsFull() { return 0; }
void VsmAdrAdd(Word, Word) {}
Word VsmAdrGetPc(Word) { return 0; }
int VsmAdrIsPc(Word) { return 0; }
int VsmAdrIsFull() { return 0; }
void VsmStackPush(Word, Word) {}
Word VsmStackPop() { return 0; }
Word VsmStackPopNum() { return 0; }
const char *VsmStackPopStr() { return ""; }
Word VsmStackPopAdr() { return 0; }
Word VsmStackGetTopType() { return TYPE_NONE; }
Word VsmStackGetTopNum() { return 1; }
int VsmStackIsFull() { return 0; }
void VsmExec() {}
int VsmDumpCode(char *, int) { return 0; }
int VsmDumpAdr(char *, int) { return 0; }
