// The machine's typed operand stack, the one implementation: both loops run
// it on the stack top they keep in a local, and the record's functions
// (VsmStackPush, VsmStackPopNum, ...) are thin names that run it on the top
// kept in the record.
#pragma once

#include <cstdint>

#include "check.h"
#include "vsm_record.h"
#include "vsm_tables.h"

// ---------------------------------------------------------------------------
// Operand stack.

void VsmStackPush(Word type, Word value);
Word VsmStackPop();
Word VsmStackPopNum();
const char *VsmStackPopStr();
Word VsmStackPopAdr();
Word VsmStackGetTopType();
Word VsmStackGetTopNum();
int VsmStackIsFull();

// The number of words below which the stack may start an instruction: at 98
// words no room for one more entry would remain.
inline constexpr int VSM_STACK_GUARD = VSM_STACK_SIZE - 2;

// The hot state of a slice. It is only ever handed to functions that are
// inlined into the loops, so that it lives in registers.
struct VsmCpu {
  Word *sp;     // one past the top word of the stack
  int pc;       // next code word
  Word *guard;  // the three table guards in one: an instruction may start
                // only while sp is below it
};

// The guard for the current tables: the stack's own limit, or the bottom of
// the stack, so that any sp trips it, once the work buffer or the variable
// table is full. Only registering a variable can fill either while the
// program runs, so it is recomputed after each registration.
[[gnu::always_inline]] inline Word *VsmCpuGuard() {
  const bool full = Vsm.workCnt >= VSM_WORK_SIZE || Vsm.varCnt >= VSM_VAR_SIZE;
  return Vsm.stackBuf + (full ? 0 : VSM_STACK_GUARD);
}

// The state of the record's own stack, and back.
inline VsmCpu VsmCpuOfRecord() {
  return VsmCpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmCpuGuard()};
}
inline void VsmCpuToRecord(const VsmCpu &cpu) {
  Vsm.stackCnt = static_cast<std::int16_t>(cpu.sp - Vsm.stackBuf);
}

// The value word of a scalar, created on first use.
[[gnu::always_inline]] inline Word &VsmCpuScalar(VsmCpu &cpu, Word name) {
  const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[0][name] : 0;
  if (index != 0) return Vsm.workBuf[Vsm.varBuf[index - 1].adr];
  const Word adr = VsmVarAdd(name);
  cpu.guard = VsmCpuGuard();
  return Vsm.workBuf[adr];
}

// A number popped from the stack whose top is `sp`, and the new top.
struct VsmPop {
  Word value;
  Word *sp;
};

// The pop of an array element, out of line (vsm.cpp): its index entry lies
// below the reference and may itself be an element, to any depth. Scalars
// it creates on the way are caught by the caller's guard update.
VsmPop VsmCpuPopElem(Word *sp, Word name);

// Pops a number: a number, the value of a scalar, or an array element whose
// index entry lies below the reference, with the common cases inline. A
// missing array or an index outside it reads the scratch word; a scalar
// read for the first time is created.
[[gnu::always_inline]] inline Word VsmCpuPopNum(VsmCpu &cpu) {
  cpu.sp -= 2;
  const Word value = cpu.sp[0];
  switch (cpu.sp[1]) {
    case TYPE_NUM:
      return value;
    case TYPE_VAR:
      return VsmCpuScalar(cpu, value);
    case TYPE_ARRAY:
      // A number or scalar index inline, a nested element out of line.
      switch (cpu.sp[-1]) {
        case TYPE_NUM:
          cpu.sp -= 2;
          return VsmVarReadElem(value, cpu.sp[0]);
        case TYPE_VAR:
          cpu.sp -= 2;
          return VsmVarReadElem(value, VsmCpuScalar(cpu, cpu.sp[0]));
        default: {
          const VsmPop elem = VsmCpuPopElem(cpu.sp, value);
          cpu.sp = elem.sp;
          cpu.guard = VsmCpuGuard();
          return elem.value;
        }
      }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
      return 0;
  }
}

[[gnu::always_inline]] inline void VsmCpuPush(VsmCpu &cpu, Word type, Word value) {
  cpu.sp[0] = value;
  cpu.sp[1] = type;
  cpu.sp += 2;
}

// Pops the address of a scalar's value word, created on first use: compiled
// code presents only TYPE_VAR entries here.
[[gnu::always_inline]] inline Word VsmCpuPopAdr(VsmCpu &cpu) {
  cpu.sp -= 2;
  if (cpu.sp[1] != TYPE_VAR) {
    BASIC_ASSERT(0 && "VsmStackPopAdr Err!");
    return ADR_ERR;
  }
  return static_cast<Word>(&VsmCpuScalar(cpu, cpu.sp[0]) - Vsm.workBuf);
}

// Pops the reference of an array, its name, for the instructions that take
// the array itself (ARRAY, DIM), not an element.
[[gnu::always_inline]] inline Word VsmCpuPopRef(VsmCpu &cpu) {
  cpu.sp -= 2;
  return cpu.sp[0];
}

// Pops a string: the characters of an interned text.
[[gnu::always_inline]] inline const char *VsmCpuPopStr(VsmCpu &cpu) {
  cpu.sp -= 2;
  if (cpu.sp[1] != TYPE_STR) {
    BASIC_ASSERT(0 && "VsmStackPopStr Err!");
    return "";
  }
  return VsmWorkGetStr(cpu.sp[0]);
}

// The top entry's tag, TYPE_NONE for an empty stack.
[[gnu::always_inline]] inline Word VsmCpuTopType(const VsmCpu &cpu) {
  return cpu.sp > Vsm.stackBuf ? cpu.sp[-1] : Word{TYPE_NONE};
}

// Whether an instruction may start: the room test of the stack, by height,
// and the full tests of the work buffer and the variable table.
[[gnu::always_inline]] inline bool VsmCpuIsGuarded(const VsmCpu &cpu) {
  return cpu.sp >= cpu.guard;
}

// Whether the stack has room for `entries` more entries before the guard:
// the heights compared as addresses, as integers, since sp + 2 * entries as
// a pointer may lie past the buffer. (The difference of the two pointers,
// which would be the heights in words, costs a shift per step.)
[[gnu::always_inline]] inline bool VsmCpuHasRoom(const VsmCpu &cpu, int entries) {
  return reinterpret_cast<std::uintptr_t>(cpu.sp) +
             2 * sizeof(Word) * static_cast<unsigned>(entries) <
         reinterpret_cast<std::uintptr_t>(cpu.guard);
}
