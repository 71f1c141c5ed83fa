// The record's typed operand stack: thin names for the loops' own stack.
#include "vsm_stack.h"

#include "check.h"
#include "vsm_record.h"
#include "vsm_tables.h"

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
