// The machine's base instructions, written once and run by both loops: the
// definition of each opcode (VsmBaseRun), the operators and the helpers the
// combined steps share with it, and the end of a slice.
//
// A slice keeps the program counter and the stack top in locals (VsmCpu)
// and stores them back into the record whenever it returns. Nothing it
// calls reads either: variable registration, the host services and the
// error report work on the tables, the output and `line` only.
#pragma once

#include "check.h"
#include "host.h"
#include "rand.h"
#include "vsm_frames.h"
#include "vsm_record.h"
#include "vsm_stack.h"
#include "vsm_tables.h"

// What the fast loop runs at each step, a base instruction or the body of
// a combined step, is inlined into it, where the slice's state stays in
// registers. Under the sanitizers, whose instrumentation makes the compile
// time of one function grow far faster than its size, each is a function
// of its own instead: the same code, called.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define VSM_BODY_APART 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VSM_BODY_APART 1
#endif
#endif
#ifdef VSM_BODY_APART
#define VSM_BODY [[gnu::noinline]] inline
#else
#define VSM_BODY [[gnu::always_inline]] inline
#endif

// How the fast loop and the region runner dispatch: with GNU C++ through
// tables of labels (threaded), otherwise by a plain switch. -DVSM_THREADED=0
// (the build's option BASIC_VSM_THREADED=OFF) selects the switch on any
// compiler.
#ifndef VSM_THREADED
#ifdef __GNUC__
#define VSM_THREADED 1
#else
#define VSM_THREADED 0
#endif
#endif

#ifndef VSM_COUNT
#define VSM_COUNT 0
#endif

#if VSM_COUNT
extern unsigned long long VsmCount;  // base instructions run by both loops
#endif

[[gnu::always_inline]] inline void VsmCountAdd(int n) {
#if VSM_COUNT
  VsmCount += static_cast<unsigned>(n);
#else
  static_cast<void>(n);
#endif
}

// Notes a store for the table of the last stores (vsm_record.h: VsmWrites).
// `pc` is the code index of the storing instruction.
[[gnu::always_inline]] inline void VsmWriteNote(Word adr, int pc) {
#if VSM_WRITES
  if (VsmWriteNow != 0 && adr < VSM_WORK_SIZE) {
    VsmWrites.stamp[adr] = VsmWriteNow;
    VsmWrites.index[adr] = static_cast<Word>(pc);
    VsmWrites.line[adr] = Vsm.line;
  }
#else
  static_cast<void>(adr);
  static_cast<void>(pc);
#endif
}

// How an instruction or a step ends: it goes on, or the slice stops for one
// of the reasons after VSM_GO_ON, the reports among them with their text.
enum VsmGo : int {
  VSM_GO_ON,
  VSM_GO_DECLINE,   // a combined step that may not run as one; nothing done
  VSM_GO_END,       // OP_END
  VSM_GO_CODE_END,  // the end of the code, or an operand cut off by it
  VSM_GO_HALT,      // a stop without report, Vsm.stop set
  VSM_GO_GUARD,     // one of the three table guards
  VSM_GO_ILLEGAL,
  VSM_GO_ARRAY_REG,
  VSM_GO_ARRAY_SIZE,
  VSM_GO_DIM,
  VSM_GO_DIV,
};
inline constexpr const char *VsmGoText[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Illigal opCode!",
    "Array Reg err!",
    "Array Size err!",
    "Dim err!\n",
    "Division by zero!",
};
static_assert(sizeof VsmGoText / sizeof VsmGoText[0] == VSM_GO_DIV + 1);

// Whether the instruction at which a slice stopped for `go` ran: it did
// unless the slice went on, a guard tripped before it, or the code ended.
constexpr bool VsmGoRan(VsmGo go) {
  return go != VSM_GO_ON && go != VSM_GO_DECLINE && go != VSM_GO_GUARD && go != VSM_GO_CODE_END;
}

// A loop frame's variable address came from an address pop and so lies
// inside the buffer.
inline Word &VsmExecFrameVar(Word adr) {
  BASIC_ASSERT(adr < VSM_WORK_SIZE);
  return Vsm.workBuf[adr];
}

// The arithmetic operators on L and R (a new one: its computation here,
// its case label following from its kind): sums, differences and products wrap
// to 16 bits (the product taken unsigned, as two words multiplied as int can
// overflow); division and remainder are signed, rounded toward zero,
// computed in int so that -32768 / -1 gives 32768, whose low 16 bits are
// -32768 again. Returns false for a division by zero.
[[gnu::always_inline]] inline bool VsmExecCalc(Word op, Word l, Word r, Word &result) {
  switch (op) {
    case OP_PLUS:
      result = static_cast<Word>(l + r);
      return true;
    case OP_MINUS:
      result = static_cast<Word>(l - r);
      return true;
    case OP_MULT:
      result = static_cast<Word>(std::uint32_t{l} * r);
      return true;
    default: {
      const int sr = static_cast<std::int16_t>(r);
      const int sl = static_cast<std::int16_t>(l);
      if (sr == 0) return false;
      result = static_cast<Word>(op == OP_DIV ? sl / sr : sl % sr);
      return true;
    }
  }
}

// The comparisons, unsigned: the flag they leave, 1 when the relation does
// not hold, so that OP_BEQ skips the THEN part. A new one: its relation
// here.
[[gnu::always_inline]] inline int VsmExecCompare(Word op, Word l, Word r) {
  switch (op) {
    case OP_GT:
      return !(l > r);
    case OP_GE:
      return !(l >= r);
    case OP_LT:
      return !(l < r);
    case OP_LE:
      return !(l <= r);
    case OP_NE:
      return !(l != r);
    default:
      return !(l == r);
  }
}

// Applies operator `op` to L and R, R having been popped before L: a
// comparison sets the flag, arithmetic pushes its result. False for a
// division by zero.
[[gnu::always_inline]] inline bool VsmExecApply(VsmCpu &cpu, Word op, Word l, Word r) {
  if (VsmOpIsCompare(op)) {
    Vsm.flag = VsmExecCompare(op, l, r);
    return true;
  }
  Word result;
  if (!VsmExecCalc(op, l, r, result)) return false;
  VsmCpuPush(cpu, TYPE_NUM, result);
  return true;
}

// The FOR limit test, with the limit popped by the caller and pc at the
// operand: leaves the loop through the exit target when the variable
// exceeds the limit (unsigned), so that the loop's entries are gone, or
// keeps the frame and steps over the operand. The limit is read anew before
// every pass.
[[gnu::always_inline]] inline void VsmExecFor(VsmCpu &cpu, const Word *code, Word limit) {
  const Word adr = VsmCpuPopNum(cpu);
  const Word start = VsmCpuPopNum(cpu);
  if (VsmExecFrameVar(adr) > limit) {
    cpu.pc = code[cpu.pc];
    return;
  }
  cpu.sp = VsmFrameMarkFor(VsmFramePushOpen(cpu.sp, start, adr));
  cpu.pc++;
}

// The element store of OP_ARRAY, the array's name popped by the caller:
// all pops come before the tests.
[[gnu::always_inline]] inline VsmGo VsmExecArrayStore(VsmCpu &cpu, Word name) {
  const Word value = VsmCpuPopNum(cpu);
  const Word index = VsmCpuPopNum(cpu);
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  if (array == nullptr) return VSM_GO_ARRAY_REG;
  if (!VsmVarStoreElem(*array, index, value)) return VSM_GO_ARRAY_SIZE;
  VsmWriteNote(VsmWorkGetElem(array->adr, index), cpu.pc - 1);
  return VSM_GO_ON;
}

inline VsmGo VsmExecHalt(Word why) {
  Vsm.stop = why;
  return VSM_GO_HALT;
}

// The marker of NEXT and RETURN, popped: the tag of the entry on top, or
// TYPE_NONE for an empty stack.
[[gnu::always_inline]] inline Word VsmExecPopMarker(VsmCpu &cpu) {
  if (!VsmEntryHas(cpu.sp)) return TYPE_NONE;
  const Word marker = VsmEntryTag(cpu.sp);
  cpu.sp = VsmEntryDrop(cpu.sp);
  return marker;
}

// ---------------------------------------------------------------------------
// The base instructions, the definition of each: pc is at the opcode. An
// opcode with an operand finds pc at its operand word and either steps over
// it or jumps. Inlined with a constant opcode into the fast loop and with
// the fetched one into the plain loop. A new opcode: its case here (an
// operator's label comes from the kind column); README, The machine, lists
// the other places.

[[gnu::always_inline]] inline VsmGo VsmBaseRun(VsmCpu &cpu, const Word *code, Word op) {
  cpu.pc++;
  switch (op) {
    case OP_END:
      return VSM_GO_END;

    // The frame tests pop the marker first; on an empty stack they stop
    // the run just as on a frame of the wrong kind. NEXT leaves the open
    // frame for the limit test it goes back to.
    case OP_NEXT: {
      const Word marker = VsmExecPopMarker(cpu);
      if (marker == TYPE_NONE) return VsmExecHalt(VSM_STOP_NEXT);
      if (marker != TYPE_FOR) return VsmExecHalt(VSM_STOP_NEXT_GOSUB);
      const Word adr = VsmCpuPopNum(cpu);
      const Word start = VsmCpuPopNum(cpu);
      VsmExecFrameVar(adr)++;
      VsmWriteNote(adr, cpu.pc - 1);
      cpu.pc = start;
      cpu.sp = VsmFramePushOpen(cpu.sp, start, adr);
      return VSM_GO_ON;
    }

    case OP_RETURN: {
      const Word marker = VsmExecPopMarker(cpu);
      if (marker == TYPE_NONE) return VsmExecHalt(VSM_STOP_RETURN);
      if (marker != TYPE_GOSUB) return VsmExecHalt(VSM_STOP_RETURN_FOR);
      cpu.pc = VsmCpuPopNum(cpu);
      return VSM_GO_ON;
    }

    case OP_CLS:
      BasicDrawCls(VsmCpuPopNum(cpu));
      return VSM_GO_ON;

    case OP_GOSUB: {
      const Word line = VsmCpuPopNum(cpu);
      const VsmAdr *target = VsmAdrFind(line);
      if (target == nullptr) {
        Vsm.stopLine = line;
        return VsmExecHalt(VSM_STOP_GOSUB);
      }
      cpu.sp = VsmFramePushGosub(cpu.sp, static_cast<Word>(cpu.pc));
      cpu.pc = target->pc;
      return VSM_GO_ON;
    }

    case OP_GOTO: {
      const Word line = VsmCpuPopNum(cpu);
      const VsmAdr *target = VsmAdrFind(line);
      if (target == nullptr) {
        Vsm.stopLine = line;
        return VsmExecHalt(VSM_STOP_GOTO);
      }
      cpu.pc = target->pc;
      return VSM_GO_ON;
    }

    case OP_RND:
      VsmCpuPush(cpu, TYPE_NUM, BasicGetRand(VsmCpuPopNum(cpu)));
      return VSM_GO_ON;

    case OP_BEQ:
      cpu.pc = Vsm.flag == 1 ? code[cpu.pc] : cpu.pc + 1;
      return VSM_GO_ON;

    case OP_JMP:
      cpu.pc = code[cpu.pc];
      return VSM_GO_ON;

    // The drawing calls take their arguments in source order, the last
    // popped first.
    case OP_PSET: {
      const Word c = VsmCpuPopNum(cpu);
      const Word b = VsmCpuPopNum(cpu);
      const Word a = VsmCpuPopNum(cpu);
      BasicDrawPset(a, b, c);
      return VSM_GO_ON;
    }

    case OP_LINE: {
      const Word e = VsmCpuPopNum(cpu);
      const Word d = VsmCpuPopNum(cpu);
      const Word c = VsmCpuPopNum(cpu);
      const Word b = VsmCpuPopNum(cpu);
      const Word a = VsmCpuPopNum(cpu);
      BasicDrawLine(a, b, c, d, e);
      return VSM_GO_ON;
    }

    case OP_CIRCLE: {
      const Word d = VsmCpuPopNum(cpu);
      const Word c = VsmCpuPopNum(cpu);
      const Word b = VsmCpuPopNum(cpu);
      const Word a = VsmCpuPopNum(cpu);
      BasicDrawCircle(a, b, c, d);
      return VSM_GO_ON;
    }

    // The loop frame keeps the index of the limit expression, which follows
    // here, and the variable's address; OP_FOR adds the marker on top.
    case OP_FORINIT: {
      const Word adr = VsmCpuPopAdr(cpu);
      Vsm.workBuf[adr] = VsmCpuPopNum(cpu);
      VsmWriteNote(adr, cpu.pc - 1);
      cpu.sp = VsmFramePushOpen(cpu.sp, static_cast<Word>(cpu.pc), adr);
      return VSM_GO_ON;
    }

    case OP_FOR:
      VsmExecFor(cpu, code, VsmCpuPopNum(cpu));
      return VSM_GO_ON;

    case OP_PRINT:
      switch (VsmCpuTopType(cpu)) {
        case TYPE_NUM:
        case TYPE_VAR:
        case TYPE_ARRAY:
          BasicDrawNum(VsmCpuPopNum(cpu));
          return VSM_GO_ON;
        case TYPE_STR:
          BasicDrawStr(VsmCpuPopStr(cpu));
          return VSM_GO_ON;
        default:
          return VsmExecHalt(VSM_STOP_PRINT);
      }

    case OP_PRINTLF:
      BasicDrawLf();
      return VSM_GO_ON;

    case OP_VAR: {
      const Word adr = VsmCpuPopAdr(cpu);
      Vsm.workBuf[adr] = VsmCpuPopNum(cpu);
      VsmWriteNote(adr, cpu.pc - 1);
      return VSM_GO_ON;
    }

    case OP_ARRAY:
      return VsmExecArrayStore(cpu, VsmCpuPopRef(cpu));

    // A size of 1 registers a scalar, not an array (the kind follows the
    // size); a failed allocation is caught by the guard before the next
    // instruction.
    case OP_DIM: {
      const Word name = VsmCpuPopRef(cpu);
      const Word size = VsmCpuPopNum(cpu);
      if (VsmVarIsReg(name, VAR_ARRAY)) return VSM_GO_DIM;
      VsmVarReg(name, size);
      cpu.guard = VsmCpuGuard();
      return VSM_GO_ON;
    }

    case OP_ADR:
      Vsm.line = static_cast<std::int16_t>(code[cpu.pc++]);
      return VSM_GO_ON;

    VSM_OP_CASES(CMP)
    VSM_OP_CASES(CALC) {
      const Word r = VsmCpuPopNum(cpu);
      return VsmExecApply(cpu, op, VsmCpuPopNum(cpu), r) ? VSM_GO_ON : VSM_GO_DIV;
    }

    case OP_PUSHNUM:
      VsmCpuPush(cpu, TYPE_NUM, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHVAR:
      VsmCpuPush(cpu, TYPE_VAR, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHSTR:
      VsmCpuPush(cpu, TYPE_STR, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHARRAY:
      VsmCpuPush(cpu, TYPE_ARRAY, code[cpu.pc++]);
      return VSM_GO_ON;

    default:  // an opcode that is no instruction
      return VSM_GO_ILLEGAL;
  }
}

// A base instruction as the fast loop runs it: with its opcode known, or
// fetched (for a word that is no opcode).
template <Word OP>
VSM_BODY VsmGo VsmBaseStep(VsmCpu &cpu, const Word *code) {
  return VsmBaseRun(cpu, code, OP);
}
VSM_BODY VsmGo VsmBaseStepFetched(VsmCpu &cpu, const Word *code) {
  return VsmBaseRun(cpu, code, code[cpu.pc]);
}

// The end of a slice, shared by both loops (vsm_base.cpp): stores pc and the
// stack top, ends the run where `go` says so, and reports an error. It takes
// the two by value, so that the loops' state never has its address taken
// and stays in registers.
[[gnu::noinline]] void VsmExecStop(Word *sp, int pc, VsmGo go, int slice);
