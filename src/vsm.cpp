// The virtual stack machine: record, code buffer and emitters, work buffer,
// variable and line address tables and the typed operand stack. The decoder
// and the execution loops are in vsm_exec.cpp, the dumps in vsm_dump.cpp.
#include "vsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "check.h"
#include "vsm_stack.h"
#include "vsm_steps.h"
#include "vsm_tables.h"

VsmRecord Vsm;

// The largest index an allocation may end at: interned entries may take word
// 1998 (their last word is at most this), storage blocks may not (the word
// after a block is at most this). Neither ever takes ADR_ERR.
static constexpr int VSM_WORK_LAST = ADR_ERR - 1;

static_assert(ADR_ERR == VSM_WORK_SIZE - 1);
static_assert(VSM_CODE_SIZE <= INT16_MAX && VSM_WORK_SIZE <= INT16_MAX);
static_assert(VSM_STACK_SIZE % 2 == 0, "stack entries are two words");
static_assert(sizeof(VsmVar) == 4 * sizeof(Word) && sizeof(VsmAdr) == 2 * sizeof(Word));

// ---------------------------------------------------------------------------
// Lifecycle and mode.

void VsmInit() { std::memset(&Vsm, 0, sizeof Vsm); }

void VsmReset() {
  VsmDebugCodeBuf();
  VsmDebugWorkBuf();
  VsmDebugAdrBuf();
  VsmStepDecode();
  Vsm.mode = MODE_EXEC;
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

// ---------------------------------------------------------------------------
// Code buffer.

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
#define VSM_DEFINE_NUM(op, fn)          \
  void fn(unsigned value) {             \
    VsmCodeAdd(op);                     \
    VsmCodeAdd(value);                  \
  }
#define VSM_DEFINE_TEXT(op, fn)           \
  void fn(const char *text) {             \
    const Word adr = VsmWorkAddStr(text); \
    VsmCodeAdd(op);                       \
    VsmCodeAdd(adr);                      \
  }
#define VSM_DEFINE_EMITTER(num, name, emit, shape, pops, pushes, jumps, kind) \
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

// ---------------------------------------------------------------------------
// Work buffer.

// An allocation that does not fit leaves the buffer full for good.
static Word VsmWorkFail() {
  Vsm.workCnt = VSM_WORK_SIZE;
  return ADR_ERR;
}

// Address of the interned entry equal to `text`, or -1. An entry is a length
// word n and n payload words whose bytes hold the text and at least two zero
// bytes, so comparing at most 2n bytes stops inside the payload and matches
// only the identical text.
static int VsmWorkFind(const char *text) {
  for (int adr = 0; adr < Vsm.workStrCnt; adr += Vsm.workBuf[adr] + 1) {
    const char *payload = reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]);
    if (std::strncmp(text, payload, 2 * std::size_t{Vsm.workBuf[adr]}) == 0) return adr;
  }
  return -1;
}

Word VsmWorkAddStr(const char *text) {
  const std::size_t len = std::strlen(text);
  const std::size_t n = (len + 1) / 2 + 1;  // payload words
  const int found = VsmWorkFind(text);
  if (found >= 0) return static_cast<Word>(found);
  if (static_cast<std::size_t>(Vsm.workCnt) + n > std::size_t{VSM_WORK_LAST}) return VsmWorkFail();
  BASIC_ASSERT(Vsm.workStrCnt == Vsm.workCnt);  // no storage below the new entry
  const Word adr = static_cast<Word>(Vsm.workCnt);
  Vsm.workBuf[adr] = static_cast<Word>(n);
  std::memcpy(&Vsm.workBuf[adr + 1], text, len);  // the rest of the payload is zero
  Vsm.workCnt = static_cast<std::int16_t>(adr + n + 1);
  Vsm.workStrCnt = Vsm.workCnt;
  return adr;
}

Word VsmWorkAddVar(Word count) {
  if (Vsm.workCnt + count > VSM_WORK_LAST) return VsmWorkFail();
  const Word adr = static_cast<Word>(Vsm.workCnt);
  Vsm.workCnt = static_cast<std::int16_t>(adr + count);
  return adr;
}

int VsmWorkIsReg(const char *text) { return VsmWorkFind(text) >= 0; }

Word VsmWrokGetAdr(const char *text) {
  const int adr = VsmWorkFind(text);
  if (adr >= 0) return static_cast<Word>(adr);
  BASIC_ASSERT(0 && "VsmWrokGetAdr Err!");
  return ADR_ERR;
}

int VsmWorkIsFull() { return Vsm.workCnt >= VSM_WORK_SIZE; }

// ---------------------------------------------------------------------------
// Variable table.

Word VsmVarReg(Word name, Word size) {
  if (VsmVarIsFull()) return ADR_ERR;
  const int index = Vsm.varCnt++;
  VsmVar &var = Vsm.varBuf[index];
  var.kind = size == 1 ? VAR_SCALAR : VAR_ARRAY;
  var.size = size;
  var.name = name;
  var.adr = VsmWorkAddVar(size);
  Word *slot = VsmVarSlot(name, var.kind);
  if (slot != nullptr && *slot == 0) *slot = static_cast<Word>(index + 1);
  return var.adr;
}

Word VsmVarAdd(Word name) {
  const VsmVar *var = VsmVarFind(name, VAR_SCALAR);
  return var != nullptr ? var->adr : VsmVarReg(name, 1);
}

Word VsmVarGetAdr(Word name, Word kind) {
  const VsmVar *var = VsmVarFind(name, kind);
  if (var != nullptr) return var->adr;
  BASIC_ASSERT(0 && "VsmVarGetAdr Err!");
  return ADR_ERR;
}

Word VsmVarGetSize(Word name, Word kind) {
  const VsmVar *var = VsmVarFind(name, kind);
  if (var != nullptr) return var->size;
  BASIC_ASSERT(0 && "VsmVarGetSize Err!");
  return ADR_ERR;
}

int VsmVarIsReg(Word name, Word kind) { return VsmVarFind(name, kind) != nullptr; }

int VsmVarIsFull() { return Vsm.varCnt >= VSM_VAR_SIZE; }

// ---------------------------------------------------------------------------
// Line address table.

void VsmAdrAdd(Word line, Word pc) {
  if (VsmAdrIsFull()) return;
  const int index = Vsm.adrCnt++;
  Vsm.adrBuf[index] = VsmAdr{line, pc};
  // The table holds at most half as many entries as there are slots, so the
  // probe always meets an empty slot.
  for (unsigned slot = VsmAdrSlot(line);; slot = (slot + 1) & (VSM_ADR_HASH - 1)) {
    Word &entry = Vsm.adrHash[slot];
    if (entry == 0) {
      entry = static_cast<Word>(index + 1);
      return;
    }
    if (Vsm.adrBuf[entry - 1].line == line) return;  // an earlier entry wins
  }
}

Word VsmAdrGetPc(Word line) {
  const VsmAdr *adr = VsmAdrFind(line);
  if (adr != nullptr) return adr->pc;
  BASIC_ASSERT(0 && "VsmAdrGetPc Err!");
  return 0;
}

int VsmAdrIsPc(Word line) { return VsmAdrFind(line) != nullptr; }

int VsmAdrIsFull() { return Vsm.adrCnt >= VSM_ADR_SIZE; }

// ---------------------------------------------------------------------------
// Operand stack: entries of a value word with its tag word on top. The
// record's functions run the loops' own stack (vsm_stack.h) on the top kept
// in the record, with the consistency checks a caller outside the loops
// needs.

[[gnu::noinline]] VsmPop VsmCpuPopElem(Word *sp, Word name) {
  sp -= 2;
  Word index = sp[0];
  switch (sp[1]) {
    case TYPE_NUM:
      break;
    case TYPE_VAR:
      index = Vsm.workBuf[VsmVarAdd(index)];
      break;
    case TYPE_ARRAY: {
      const VsmPop inner = VsmCpuPopElem(sp, index);
      index = inner.value;
      sp = inner.sp;
      break;
    }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
  }
  return VsmPop{VsmVarReadElem(name, index), sp};
}

// The whole entry of a number on top (for an element, its index entries
// too) lies inside the stack.
static void VsmStackNeedNum() {
  int need = 2;
  BASIC_ASSERT(Vsm.stackCnt > 0);
  while (Vsm.stackCnt >= need && Vsm.stackBuf[Vsm.stackCnt - need + 1] == TYPE_ARRAY) need += 2;
  BASIC_ASSERT(Vsm.stackCnt >= need);
}

void VsmStackPush(Word type, Word value) {
  if (VsmStackIsFull()) return;
  VsmCpu cpu = VsmCpuOfRecord();
  VsmCpuPush(cpu, type, value);
  VsmCpuToRecord(cpu);
}

Word VsmStackPop() {
  BASIC_ASSERT(Vsm.stackCnt > 0);
  return Vsm.stackBuf[--Vsm.stackCnt];
}

Word VsmStackPopNum() {
  VsmStackNeedNum();
  VsmCpu cpu = VsmCpuOfRecord();
  const Word value = VsmCpuPopNum(cpu);
  VsmCpuToRecord(cpu);
  return value;
}

const char *VsmStackPopStr() {
  BASIC_ASSERT(Vsm.stackCnt >= 2);
  VsmCpu cpu = VsmCpuOfRecord();
  const char *text = VsmCpuPopStr(cpu);
  VsmCpuToRecord(cpu);
  return text;
}

Word VsmStackPopAdr() {
  BASIC_ASSERT(Vsm.stackCnt >= 2);
  VsmCpu cpu = VsmCpuOfRecord();
  const Word adr = VsmCpuPopAdr(cpu);
  VsmCpuToRecord(cpu);
  return adr;
}

Word VsmStackGetTopType() { return VsmCpuTopType(VsmCpuOfRecord()); }

Word VsmStackGetTopNum() { return Vsm.stackCnt > 1 ? Vsm.stackBuf[Vsm.stackCnt - 2] : 1; }

// Room for one more entry. The last two words stay unused, so at most 49
// entries fit; the execution loop stops before an instruction that starts
// with 49, and as no instruction adds more than one entry (a static_assert
// on the opcode table's pops and pushes), no push made by an instruction
// is ever refused.
int VsmStackIsFull() { return Vsm.stackCnt >= VSM_STACK_GUARD; }
