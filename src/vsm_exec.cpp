// The machine's execution: the base instructions, written once and run by
// both loops; the plain loop, which runs them one at a time straight from
// the code buffer and is the definition of a slice; the decoder of the
// stream that the fast loop runs; the bodies of the combined steps; and the
// fast loop.
//
// A slice keeps the program counter and the stack top in locals and stores
// them back into the record whenever it returns. Nothing it calls reads
// either: variable registration, the host services and the error report work
// on the tables, the output and `line` only.
#include <cstdio>

#include "check.h"
#include "host.h"
#include "rand.h"
#include "vsm.h"
#include "vsm_steps.h"

#ifndef VSM_COUNT
#define VSM_COUNT 0
#endif

namespace {

// The number of words below which the stack may start an instruction: at 98
// words no room for one more entry would remain.
constexpr int VSM_STACK_GUARD = VSM_STACK_SIZE - 2;

#if VSM_COUNT
unsigned long long VsmCount;  // base instructions run by both loops
struct VsmCountReport {
  ~VsmCountReport() { std::fprintf(stderr, "vsm base instructions: %llu\n", VsmCount); }
} VsmCountReportAtExit;
#endif

inline void VsmCountAdd(int n) {
#if VSM_COUNT
  VsmCount += static_cast<unsigned>(n);
#else
  static_cast<void>(n);
#endif
}

// The hot state of one slice. It is only ever handed to functions that are
// inlined into the loops, so that it lives in registers.
struct VsmCpu {
  Word *sp;     // one past the top word of the stack
  int pc;       // next code word
  Word *guard;  // the three table guards in one: an instruction may start
                // only while sp is below it
};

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
constexpr const char *VsmGoText[] = {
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

// The guard for the current tables: the stack's own limit, or the bottom of
// the stack, so that any sp trips it, once the work buffer or the variable
// table is full. Only registering a variable can fill either while the
// program runs, so it is recomputed after each registration.
inline Word *VsmExecGuard() {
  const bool full = Vsm.workCnt >= VSM_WORK_SIZE || Vsm.varCnt >= VSM_VAR_SIZE;
  return Vsm.stackBuf + (full ? 0 : VSM_STACK_GUARD);
}

// The value word of a scalar, created on first use.
[[gnu::always_inline]] inline Word &VsmExecScalar(VsmCpu &cpu, Word name) {
  const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[0][name] : 0;
  if (index != 0) return Vsm.workBuf[Vsm.varBuf[index - 1].adr];
  const Word adr = VsmVarAdd(name);
  cpu.guard = VsmExecGuard();
  return Vsm.workBuf[adr];
}

// A number popped from the stack whose top is `sp`, and the new top.
struct VsmPop {
  Word value;
  Word *sp;
};

// The pop of an array element, out of line: its index entry lies below the
// reference and may itself be an element, to any depth. Scalars it creates
// on the way are caught by the caller's guard update.
[[gnu::noinline]] VsmPop VsmExecElem(Word *sp, Word name) {
  sp -= 2;
  Word index = sp[0];
  switch (sp[1]) {
    case TYPE_NUM:
      break;
    case TYPE_VAR:
      index = Vsm.workBuf[VsmVarAdd(index)];
      break;
    case TYPE_ARRAY: {
      const VsmPop inner = VsmExecElem(sp, index);
      index = inner.value;
      sp = inner.sp;
      break;
    }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
  }
  return VsmPop{VsmVarReadElem(name, index), sp};
}

// Pops a number: the typed pop of the stack, with the common cases inline.
[[gnu::always_inline]] inline Word VsmExecNum(VsmCpu &cpu) {
  cpu.sp -= 2;
  const Word value = cpu.sp[0];
  switch (cpu.sp[1]) {
    case TYPE_NUM:
      return value;
    case TYPE_VAR:
      return VsmExecScalar(cpu, value);
    case TYPE_ARRAY:
      // A number or scalar index inline, a nested element out of line.
      switch (cpu.sp[-1]) {
        case TYPE_NUM:
          cpu.sp -= 2;
          return VsmVarReadElem(value, cpu.sp[0]);
        case TYPE_VAR:
          cpu.sp -= 2;
          return VsmVarReadElem(value, VsmExecScalar(cpu, cpu.sp[0]));
        default: {
          const VsmPop elem = VsmExecElem(cpu.sp, value);
          cpu.sp = elem.sp;
          cpu.guard = VsmExecGuard();
          return elem.value;
        }
      }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
      return 0;
  }
}

[[gnu::always_inline]] inline void VsmExecPush(VsmCpu &cpu, Word type, Word value) {
  cpu.sp[0] = value;
  cpu.sp[1] = type;
  cpu.sp += 2;
}

// Pops the address of a scalar's value word: compiled code presents only
// TYPE_VAR entries here.
[[gnu::always_inline]] inline Word VsmExecAdr(VsmCpu &cpu) {
  cpu.sp -= 2;
  if (cpu.sp[1] != TYPE_VAR) {
    BASIC_ASSERT(0 && "VsmStackPopAdr Err!");
    return ADR_ERR;
  }
  return static_cast<Word>(&VsmExecScalar(cpu, cpu.sp[0]) - Vsm.workBuf);
}

// A loop frame's variable address came from an address pop and so lies
// inside the buffer.
inline Word &VsmExecFrameVar(Word adr) {
  BASIC_ASSERT(adr < VSM_WORK_SIZE);
  return Vsm.workBuf[adr];
}

// The arithmetic operators on L and R: sums, differences and products wrap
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
// not hold, so that OP_BEQ skips the THEN part.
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

constexpr bool VsmOpIsCompare(Word op) { return op >= OP_GT && op <= OP_EQ; }

// The instructions that may set pc to any value.
constexpr bool VsmOpJumps(Word op) {
  return op == OP_NEXT || op == OP_RETURN || op == OP_GOSUB || op == OP_GOTO || op == OP_BEQ ||
         op == OP_JMP || op == OP_FOR;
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
  VsmExecPush(cpu, TYPE_NUM, result);
  return true;
}

// The FOR limit test, with the limit popped by the caller and pc at the
// operand: leaves the loop through the exit target when the variable
// exceeds the limit (unsigned), so that the loop's entries are gone, or
// keeps the frame and steps over the operand. The limit is read anew before
// every pass.
[[gnu::always_inline]] inline void VsmExecFor(VsmCpu &cpu, const Word *code, Word limit) {
  const Word adr = VsmExecNum(cpu);
  const Word start = VsmExecNum(cpu);
  if (VsmExecFrameVar(adr) > limit) {
    cpu.pc = code[cpu.pc];
    return;
  }
  VsmExecPush(cpu, TYPE_NUM, start);
  VsmExecPush(cpu, TYPE_NUM, adr);
  VsmExecPush(cpu, TYPE_FOR, 0);
  cpu.pc++;
}

// The element store of OP_ARRAY, the array's name popped by the caller:
// all pops come before the tests.
[[gnu::always_inline]] inline VsmGo VsmExecArrayStore(VsmCpu &cpu, Word name) {
  const Word value = VsmExecNum(cpu);
  const Word index = VsmExecNum(cpu);
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  if (array == nullptr) return VSM_GO_ARRAY_REG;
  if (index >= array->size) return VSM_GO_ARRAY_SIZE;
  Vsm.workBuf[VsmWorkGetElem(array->adr, index)] = value;
  return VSM_GO_ON;
}

inline VsmGo VsmExecHalt(Word why) {
  Vsm.stop = why;
  return VSM_GO_HALT;
}

// ---------------------------------------------------------------------------
// The base instructions, the definition of each: pc is at the opcode. An
// opcode with an operand finds pc at its operand word and either steps over
// it or jumps. Inlined with a constant opcode into the fast loop and with
// the fetched one into the plain loop.

[[gnu::always_inline]] inline VsmGo VsmBaseRun(VsmCpu &cpu, const Word *code, Word op) {
  cpu.pc++;
  switch (op) {
    case OP_END:
      return VSM_GO_END;

    // The frame tests pop the marker first; on an empty stack they stop
    // the run just as on a frame of the wrong kind.
    case OP_NEXT: {
      if (cpu.sp < Vsm.stackBuf + 2) return VsmExecHalt(VSM_STOP_NEXT);
      cpu.sp -= 2;
      if (cpu.sp[1] != TYPE_FOR) return VsmExecHalt(VSM_STOP_NEXT_GOSUB);
      const Word adr = VsmExecNum(cpu);
      const Word start = VsmExecNum(cpu);
      VsmExecFrameVar(adr)++;
      cpu.pc = start;
      VsmExecPush(cpu, TYPE_NUM, start);
      VsmExecPush(cpu, TYPE_NUM, adr);
      return VSM_GO_ON;
    }

    case OP_RETURN:
      if (cpu.sp < Vsm.stackBuf + 2) return VsmExecHalt(VSM_STOP_RETURN);
      cpu.sp -= 2;
      if (cpu.sp[1] != TYPE_GOSUB) return VsmExecHalt(VSM_STOP_RETURN_FOR);
      cpu.pc = VsmExecNum(cpu);
      return VSM_GO_ON;

    case OP_CLS:
      BasicDrawCls(VsmExecNum(cpu));
      return VSM_GO_ON;

    case OP_GOSUB: {
      const Word line = VsmExecNum(cpu);
      const VsmAdr *target = VsmAdrFind(line);
      if (target == nullptr) {
        Vsm.stopLine = line;
        return VsmExecHalt(VSM_STOP_GOSUB);
      }
      VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(cpu.pc));
      VsmExecPush(cpu, TYPE_GOSUB, 0);
      cpu.pc = target->pc;
      return VSM_GO_ON;
    }

    case OP_GOTO: {
      const Word line = VsmExecNum(cpu);
      const VsmAdr *target = VsmAdrFind(line);
      if (target == nullptr) {
        Vsm.stopLine = line;
        return VsmExecHalt(VSM_STOP_GOTO);
      }
      cpu.pc = target->pc;
      return VSM_GO_ON;
    }

    case OP_RND:
      VsmExecPush(cpu, TYPE_NUM, BasicGetRand(VsmExecNum(cpu)));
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
      const Word c = VsmExecNum(cpu);
      const Word b = VsmExecNum(cpu);
      const Word a = VsmExecNum(cpu);
      BasicDrawPset(a, b, c);
      return VSM_GO_ON;
    }

    case OP_LINE: {
      const Word e = VsmExecNum(cpu);
      const Word d = VsmExecNum(cpu);
      const Word c = VsmExecNum(cpu);
      const Word b = VsmExecNum(cpu);
      const Word a = VsmExecNum(cpu);
      BasicDrawLine(a, b, c, d, e);
      return VSM_GO_ON;
    }

    case OP_CIRCLE: {
      const Word d = VsmExecNum(cpu);
      const Word c = VsmExecNum(cpu);
      const Word b = VsmExecNum(cpu);
      const Word a = VsmExecNum(cpu);
      BasicDrawCircle(a, b, c, d);
      return VSM_GO_ON;
    }

    // The loop frame keeps the index of the limit expression, which follows
    // here, and the variable's address; OP_FOR adds the marker on top.
    case OP_FORINIT: {
      const Word adr = VsmExecAdr(cpu);
      Vsm.workBuf[adr] = VsmExecNum(cpu);
      VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(cpu.pc));
      VsmExecPush(cpu, TYPE_NUM, adr);
      return VSM_GO_ON;
    }

    case OP_FOR:
      VsmExecFor(cpu, code, VsmExecNum(cpu));
      return VSM_GO_ON;

    case OP_PRINT:
      switch (cpu.sp > Vsm.stackBuf ? cpu.sp[-1] : Word{TYPE_NONE}) {
        case TYPE_NUM:
        case TYPE_VAR:
        case TYPE_ARRAY:
          BasicDrawNum(VsmExecNum(cpu));
          return VSM_GO_ON;
        case TYPE_STR: {
          cpu.sp -= 2;
          const Word adr = cpu.sp[0];
          // A string that could not be interned (ADR_ERR) is the empty text.
          BasicDrawStr(adr < ADR_ERR ? reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]) : "");
          return VSM_GO_ON;
        }
        default:
          return VsmExecHalt(VSM_STOP_PRINT);
      }

    case OP_PRINTLF:
      BasicDrawLf();
      return VSM_GO_ON;

    case OP_VAR: {
      const Word adr = VsmExecAdr(cpu);
      Vsm.workBuf[adr] = VsmExecNum(cpu);
      return VSM_GO_ON;
    }

    case OP_ARRAY:
      cpu.sp -= 2;
      return VsmExecArrayStore(cpu, cpu.sp[0]);

    // A size of 1 registers a scalar, not an array (the kind follows the
    // size); a failed allocation is caught by the guard before the next
    // instruction.
    case OP_DIM: {
      cpu.sp -= 2;
      const Word name = cpu.sp[0];
      const Word size = VsmExecNum(cpu);
      if (VsmVarIsReg(name, VAR_ARRAY)) return VSM_GO_DIM;
      VsmVarReg(name, size);
      cpu.guard = VsmExecGuard();
      return VSM_GO_ON;
    }

    case OP_ADR:
      Vsm.line = static_cast<std::int16_t>(code[cpu.pc++]);
      return VSM_GO_ON;

    case OP_GT:
    case OP_GE:
    case OP_LT:
    case OP_LE:
    case OP_NE:
    case OP_EQ:
    case OP_PLUS:
    case OP_MINUS:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD: {
      const Word r = VsmExecNum(cpu);
      return VsmExecApply(cpu, op, VsmExecNum(cpu), r) ? VSM_GO_ON : VSM_GO_DIV;
    }

    case OP_PUSHNUM:
      VsmExecPush(cpu, TYPE_NUM, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHVAR:
      VsmExecPush(cpu, TYPE_VAR, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHSTR:
      VsmExecPush(cpu, TYPE_STR, code[cpu.pc++]);
      return VSM_GO_ON;
    case OP_PUSHARRAY:
      VsmExecPush(cpu, TYPE_ARRAY, code[cpu.pc++]);
      return VSM_GO_ON;

    default:  // an opcode that is no instruction
      return VSM_GO_ILLEGAL;
  }
}

// The end of a slice, shared by both loops: stores pc and the stack top,
// ends the run where `go` says so, and reports an error.
[[gnu::noinline]] void VsmExecStop(const VsmCpu &cpu, VsmGo go, int slice) {
  VsmCountAdd(slice);
  int pc = cpu.pc;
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
      error = Vsm.workCnt >= VSM_WORK_SIZE               ? "WorkBuf Full!"
              : cpu.sp >= Vsm.stackBuf + VSM_STACK_GUARD ? "StackBuf Full!"
                                                         : "VarBuf Full!";
      break;
    default:
      break;
  }
  Vsm.pc = static_cast<std::int16_t>(pc);
  Vsm.stackCnt = static_cast<std::int16_t>(cpu.sp - Vsm.stackBuf);
  if (error != nullptr) {
    BasicDrawErrStr(error, Vsm.line);
    Vsm.stop = VSM_STOP_REPORT;
    mode = MODE_ERR;
  }
  Vsm.mode = mode;
}

}  // namespace

// ---------------------------------------------------------------------------
// The plain loop. Before each instruction: the three table guards, then the
// end of the code (only an opcode fetched from the last code word can lack
// its operand, when that word is one of the opcodes with an operand); pc is
// compared unsigned, so a stray jump target never reads outside the code.

void VsmExecPlain() { VsmExecPlainPart(0, VSM_SLICE); }

int VsmExecPlainPart(int done, int count) {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  BASIC_ASSERT(done >= 0 && done < VSM_SLICE && count >= 0);
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmExecGuard()};
  const Word *const code = Vsm.codeBuf;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  const bool lastCut = codeCnt > 0 && VsmOpOperandCnt(code[codeCnt - 1]);
  const unsigned fastEnd = codeCnt - lastCut;
  const int stop = count < VSM_SLICE - done ? done + count : VSM_SLICE;
  VsmGo go = VSM_GO_ON;
  int slice = done;
  for (; slice < stop; slice++) {
    if (cpu.sp >= cpu.guard) {
      go = VSM_GO_GUARD;
      break;
    }
    if (static_cast<unsigned>(cpu.pc) >= fastEnd) {
      go = VSM_GO_CODE_END;
      break;
    }
    go = VsmBaseRun(cpu, code, code[cpu.pc]);
    if (go != VSM_GO_ON) break;
  }
  VsmExecStop(cpu, go, slice - done);
  // The instruction that stopped the run ran too.
  return slice - done + (go != VSM_GO_ON && go != VSM_GO_GUARD && go != VSM_GO_CODE_END);
}

unsigned long long VsmGetCount() {
#if VSM_COUNT
  return VsmCount;
#else
  return 0;
#endif
}

// ---------------------------------------------------------------------------
// The decoder.

namespace {

// Whether combined step k matches the code at index i, every instruction
// and operand inside the code; if so and `step` is given, fills in its
// operands. The line of a GOTO or GOSUB after a pushed number becomes its
// target's code index, and the step does not match when the line has none.
bool VsmStepMatch(int k, int i, VsmStep *step) {
  const VsmStepInfo &info = VsmStepTable[k];
  const int cnt = Vsm.codeCnt;
  const Word *code = Vsm.codeBuf;
  Word arg[VSM_STEP_ARGS] = {};
  unsigned pending = 0;
  unsigned arrays = 0;
  int n = 0;
  int j = i;
  for (int t = 0; t < info.count; t++) {
    const Word op = info.seq[t];
    if (j >= cnt) return false;
    const Word word = code[j];
    if (op == VSM_PUSH ? word != OP_PUSHNUM && word != OP_PUSHVAR : word != op) return false;
    if (word == OP_GOTO || word == OP_GOSUB) {
      const VsmAdr *target =
          n > 0 && info.seq[t - 1] == OP_PUSHNUM ? VsmAdrFind(arg[n - 1]) : nullptr;
      if (target == nullptr) return false;
      arg[n - 1] = target->pc;
    }
    if (VsmOpOperandCnt(word)) {
      if (j + 1 >= cnt) return false;
      // Jump targets inside the code (a stray one is left to the base
      // instruction, which ends the run there).
      if ((word == OP_BEQ || word == OP_FOR || word == OP_JMP) && code[j + 1] > cnt) return false;
      if (word == OP_PUSHVAR || word == OP_PUSHARRAY) pending |= 1u << n;
      if (word == OP_PUSHARRAY) arrays |= 1u << n;
      arg[n++] = code[j + 1];
      j += 2;
    } else {
      j += 1;
    }
  }
  if (step != nullptr) {
    step->pending = static_cast<std::uint8_t>(pending);
    step->arrays = static_cast<std::uint8_t>(arrays);
    for (int a = 0; a < VSM_STEP_ARGS; a++) {
      step->arg[a] = arg[a];
      step->src[a] = pending >> a & 1 ? nullptr : &step->arg[a];
    }
  }
  return true;
}

}  // namespace

void VsmStepDecode() {
  const int cnt = Vsm.codeCnt;
  const Word *code = Vsm.codeBuf;
  for (int i = 0; i < cnt; i++) {
    VsmStep &step = Vsm.steps[i];
    step = VsmStep{};
    const Word op = code[i];
    if (op < 1 || op > VSM_OP_COUNT) {
      step.single = VSM_STEP_ILLEGAL;
    } else if (VsmOpOperandCnt(op) && i + 1 >= cnt) {
      step.single = VSM_STEP_END_OF_CODE;
    } else {
      step.single = static_cast<std::uint8_t>(op);
    }
    step.handler = step.single;
    step.count = step.single != VSM_STEP_END_OF_CODE;
    if (step.single == VSM_STEP_ILLEGAL || step.single == VSM_STEP_END_OF_CODE) continue;
    // A quick look at the second opcode first: most candidates differ there.
    const int next = i + 1 + VsmOpOperandCnt(op);
    const Word second = next < cnt ? code[next] : Word{0};
    const bool secondPush = second == OP_PUSHNUM || second == OP_PUSHVAR;
    int best = -1;
    for (int c = 0; c < VsmStepByFirst.cnt[op] && best < 0; c++) {
      const int k = VsmStepByFirst.step[op][c];
      const Word want = VsmStepTable[k].seq[1];
      if (VsmStepTable[k].count > 1 && want != second && !(want == VSM_PUSH && secondPush))
        continue;
      if (VsmStepMatch(k, i, nullptr)) best = k;
    }
    if (best < 0) continue;
    VsmStepMatch(best, i, &step);
    step.combined = static_cast<std::uint8_t>(VSM_STEP_FIRST + best);
    step.handler = step.pending != 0 ? std::uint8_t{VSM_STEP_RESOLVE} : step.combined;
    step.count = static_cast<std::uint8_t>(VsmStepTable[best].count);
    step.growth = static_cast<std::uint8_t>(VsmStepGrowth(best));
  }
  Vsm.steps[cnt] = VsmStep{VSM_STEP_END_OF_CODE, VSM_STEP_END_OF_CODE, 0, 0, 0, 0, 0, {}, {}};
}

// ---------------------------------------------------------------------------
// The combined steps.

namespace {

// Fills in where the scalars and arrays a step names are, for those that
// exist by now; true once all of them do. Registration stays with the base
// instructions.
[[gnu::noinline]] bool VsmStepResolve(VsmStep &step) {
  for (int k = 0; k < VSM_STEP_ARGS; k++) {
    if ((step.pending >> k & 1) == 0) continue;
    const Word name = step.arg[k];
    const int kind = step.arrays >> k & 1;
    const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[kind][name] : 0;
    if (index == 0) continue;
    VsmVar &var = Vsm.varBuf[index - 1];
    step.src[k] = kind ? reinterpret_cast<Word *>(&var) : &Vsm.workBuf[var.adr];
    step.pending = static_cast<std::uint8_t>(step.pending & ~(1u << k));
  }
  return step.pending == 0;
}

// The one prologue of every combined step: it may run as one only when the
// slice has room for all of its instructions and the stack for its growth
// before each of them starts (every scalar and array it names exists, or
// VSM_STEP_RESOLVE would run in its place).
template <int COUNT, int GROWTH>
[[gnu::always_inline]] inline bool VsmStepMayRun(const VsmCpu &cpu, int slice) {
  if (slice + COUNT > VSM_SLICE) return false;
  return GROWTH == 0 || cpu.sp + 2 * GROWTH < cpu.guard;
}

// Operand k's value, and the array entry of an array operand.
[[gnu::always_inline]] inline Word VsmArg(const VsmStep &step, int k) { return *step.src[k]; }
[[gnu::always_inline]] inline const VsmVar &VsmArgArray(const VsmStep &step, int k) {
  return *reinterpret_cast<const VsmVar *>(step.src[k]);
}

// Element `index` of a registered array, as VsmVarReadElem reads it.
[[gnu::always_inline]] inline Word VsmStepElem(const VsmVar &array, Word index) {
  return Vsm.workBuf[index < array.size ? VsmWorkGetElem(array.adr, index) : ADR_ERR];
}

// The bodies. Each finds pc at the step's first word, does exactly what its
// instructions do one after another, and leaves pc where they would, a
// failing instruction's own pc included. Operators read their right operand
// first, as they pop it first. With LINE the step starts with OP_ADR, whose
// line is operand 0 and whose two words come first.

template <bool LINE>
[[gnu::always_inline]] inline void VsmStepLine(const VsmStep &step) {
  if constexpr (LINE) Vsm.line = static_cast<std::int16_t>(step.arg[0]);
}

// X = a op b
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunSet3(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  constexpr int w = LINE ? 2 : 0;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 1);
  const Word l = VsmArg(step, a);
  Word result;
  if (!VsmExecCalc(OP, l, r, result)) {
    cpu.pc += w + 5;
    return VSM_GO_DIV;
  }
  *step.src[a + 2] = result;
  cpu.pc += w + 8;
  return VSM_GO_ON;
}

// X = <the number on the stack> op b. The entry must be a number: popping
// a scalar could register it, and the guard would have to be tested before
// the push that follows.
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunSet2(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  constexpr int w = LINE ? 2 : 0;
  if (cpu.sp[-1] != TYPE_NUM) return VSM_GO_DECLINE;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a);
  cpu.sp -= 2;
  const Word l = cpu.sp[0];
  Word result;
  if (!VsmExecCalc(OP, l, r, result)) {
    cpu.pc += w + 3;
    return VSM_GO_DIV;
  }
  *step.src[a + 1] = result;
  cpu.pc += w + 6;
  return VSM_GO_ON;
}

// X = a
template <bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunSet1(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  VsmStepLine<LINE>(step);
  *step.src[a + 1] = VsmArg(step, a);
  cpu.pc += (LINE ? 2 : 0) + 5;
  return VSM_GO_ON;
}

// IF a cmp b THEN
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunIf(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 1);
  const Word l = VsmArg(step, a);
  const int flag = VsmExecCompare(OP, l, r);
  Vsm.flag = flag;
  cpu.pc = flag == 1 ? step.arg[a + 2] : cpu.pc + (LINE ? 2 : 0) + 7;
  return VSM_GO_ON;
}

// IF A(i) cmp b THEN
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunIfElem(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 2);
  const Word l = VsmStepElem(VsmArgArray(step, a + 1), VsmArg(step, a));
  const int flag = VsmExecCompare(OP, l, r);
  Vsm.flag = flag;
  cpu.pc = flag == 1 ? step.arg[a + 3] : cpu.pc + (LINE ? 2 : 0) + 9;
  return VSM_GO_ON;
}

// A(i) = b: all pops come before the test of the index.
template <bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunElemSet(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  VsmStepLine<LINE>(step);
  const Word value = VsmArg(step, a + 1);
  const Word index = VsmArg(step, a);
  const VsmVar &array = VsmArgArray(step, a + 2);
  cpu.pc += (LINE ? 2 : 0) + 7;
  if (index >= array.size) return VSM_GO_ARRAY_SIZE;
  Vsm.workBuf[VsmWorkGetElem(array.adr, index)] = value;
  return VSM_GO_ON;
}

// GOTO and GOSUB of a line that is in the table.
template <bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunGoto(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<LINE>(step);
  cpu.pc = step.arg[LINE];
  return VSM_GO_ON;
}

template <bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunGosub(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  VsmStepLine<LINE>(step);
  VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(cpu.pc + (LINE ? 2 : 0) + 3));
  VsmExecPush(cpu, TYPE_GOSUB, 0);
  cpu.pc = step.arg[LINE];
  return VSM_GO_ON;
}

// NEXT on a frame of two numbers under the marker: the frame stays as NEXT
// would leave it after its pops and pushes. When the loop's limit test is a
// FOR step that may run as one and the slice has room for it, the push of
// the limit and OP_FOR run here too, two more instructions.
template <bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunNext(VsmCpu &cpu, const Word *code, VsmStep &step,
                                               int &slice) {
  constexpr int COUNT = LINE ? 2 : 1;
  Word *sp = cpu.sp;
  if (sp < Vsm.stackBuf + 6 || sp[-1] != TYPE_FOR || sp[-3] != TYPE_NUM || sp[-5] != TYPE_NUM) {
    return VSM_GO_DECLINE;
  }
  const Word adr = sp[-4];
  const Word start = sp[-6];
  if (adr >= VSM_WORK_SIZE || start >= static_cast<Word>(Vsm.codeCnt)) return VSM_GO_DECLINE;
  VsmStepLine<LINE>(step);
  Word &var = Vsm.workBuf[adr];
  var++;
  const VsmStep &test = Vsm.steps[start];
  if (test.handler == VSM_STEP_FOR && slice + COUNT + 2 <= VSM_SLICE) {
    slice += 2;
    if (var > VsmArg(test, 0)) {
      cpu.sp -= 6;
      cpu.pc = code[start + 3];
    } else {
      cpu.pc = start + 4;
    }
    return VSM_GO_ON;
  }
  cpu.sp -= 2;
  cpu.pc = start;
  return VSM_GO_ON;
}

// a op2 (b op1 c), a pushed before op1 runs: a division by zero there
// leaves it on the stack.
template <Word OP1, Word OP2, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunQuad(VsmCpu &cpu, const Word *code, VsmStep &step,
                                               int &) {
  constexpr int a = LINE;
  constexpr int w = LINE ? 2 : 0;
  VsmStepLine<LINE>(step);
  const Word c = VsmArg(step, a + 2);
  const Word b = VsmArg(step, a + 1);
  Word inner;
  if (!VsmExecCalc(OP1, b, c, inner)) {
    VsmExecPush(cpu, code[cpu.pc + w] == OP_PUSHNUM ? TYPE_NUM : TYPE_VAR, code[cpu.pc + w + 1]);
    cpu.pc += w + 7;
    return VSM_GO_DIV;
  }
  const Word l = VsmArg(step, a);
  Word result;
  cpu.pc += w + 8;
  if (!VsmExecCalc(OP2, l, inner, result)) return VSM_GO_DIV;
  VsmExecPush(cpu, TYPE_NUM, result);
  return VSM_GO_ON;
}

// a op b
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunTriple(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  constexpr int a = LINE;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 1);
  const Word l = VsmArg(step, a);
  cpu.pc += (LINE ? 2 : 0) + 5;
  return VsmExecApply(cpu, OP, l, r) ? VSM_GO_ON : VSM_GO_DIV;
}

// A(a op b) = c
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunElemSet3(VsmCpu &cpu, const Word *, VsmStep &step,
                                                   int &) {
  constexpr int a = LINE;
  constexpr int w = LINE ? 2 : 0;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 1);
  const Word l = VsmArg(step, a);
  Word index;
  if (!VsmExecCalc(OP, l, r, index)) {
    cpu.pc += w + 5;
    return VSM_GO_DIV;
  }
  const Word value = VsmArg(step, a + 2);
  const VsmVar &array = VsmArgArray(step, a + 3);
  cpu.pc += w + 10;
  if (index >= array.size) return VSM_GO_ARRAY_SIZE;
  Vsm.workBuf[VsmWorkGetElem(array.adr, index)] = value;
  return VSM_GO_ON;
}

// A(a) = b op c, a pushed before op runs.
template <Word OP, bool LINE>
[[gnu::always_inline]] inline VsmGo VsmRunElemSetX(VsmCpu &cpu, const Word *code, VsmStep &step,
                                                   int &) {
  constexpr int a = LINE;
  constexpr int w = LINE ? 2 : 0;
  VsmStepLine<LINE>(step);
  const Word r = VsmArg(step, a + 2);
  const Word l = VsmArg(step, a + 1);
  Word value;
  if (!VsmExecCalc(OP, l, r, value)) {
    VsmExecPush(cpu, code[cpu.pc + w] == OP_PUSHNUM ? TYPE_NUM : TYPE_VAR, code[cpu.pc + w + 1]);
    cpu.pc += w + 7;
    return VSM_GO_DIV;
  }
  const Word index = VsmArg(step, a);
  const VsmVar &array = VsmArgArray(step, a + 3);
  cpu.pc += w + 10;
  if (index >= array.size) return VSM_GO_ARRAY_SIZE;
  Vsm.workBuf[VsmWorkGetElem(array.adr, index)] = value;
  return VSM_GO_ON;
}

// A line of RETURN, on a frame whose return point lies inside the code.
[[gnu::always_inline]] inline VsmGo VsmRunReturn(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  Word *sp = cpu.sp;
  if (sp < Vsm.stackBuf + 4 || sp[-1] != TYPE_GOSUB || sp[-3] != TYPE_NUM ||
      sp[-4] > static_cast<Word>(Vsm.codeCnt)) {
    return VSM_GO_DECLINE;
  }
  VsmStepLine<true>(step);
  cpu.pc = sp[-4];
  cpu.sp -= 4;
  return VSM_GO_ON;
}

// <the stack> op A(i)
template <Word OP>
[[gnu::always_inline]] inline VsmGo VsmRunElemPair(VsmCpu &cpu, const Word *, VsmStep &step,
                                                   int &) {
  const Word r = VsmStepElem(VsmArgArray(step, 1), VsmArg(step, 0));
  cpu.pc += 5;
  return VsmExecApply(cpu, OP, VsmExecNum(cpu), r) ? VSM_GO_ON : VSM_GO_DIV;
}

// <the stack> op A(<the stack>): the index entry below the reference, a
// number, a scalar or an element itself, then the left operand.
template <Word OP>
[[gnu::always_inline]] inline VsmGo VsmRunElemTop(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  cpu.pc += 3;
  const Word r = VsmStepElem(VsmArgArray(step, 0), VsmExecNum(cpu));
  return VsmExecApply(cpu, OP, VsmExecNum(cpu), r) ? VSM_GO_ON : VSM_GO_DIV;
}

// <the stack> op b
template <Word OP>
[[gnu::always_inline]] inline VsmGo VsmRunPair(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  const Word r = VsmArg(step, 0);
  cpu.pc += 3;
  return VsmExecApply(cpu, OP, VsmExecNum(cpu), r) ? VSM_GO_ON : VSM_GO_DIV;
}

// The FOR limit.
[[gnu::always_inline]] inline VsmGo VsmRunFor(VsmCpu &cpu, const Word *code, VsmStep &step, int &) {
  const Word limit = VsmArg(step, 0);
  cpu.pc += 3;
  VsmExecFor(cpu, code, limit);
  return VSM_GO_ON;
}

// PRINT items.
[[gnu::always_inline]] inline VsmGo VsmRunPrint(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  cpu.pc += 3;
  BasicDrawNum(VsmArg(step, 0));
  return VSM_GO_ON;
}

[[gnu::always_inline]] inline VsmGo VsmRunPrintStr(VsmCpu &cpu, const Word *, VsmStep &step,
                                                   int &) {
  cpu.pc += 3;
  const Word adr = step.arg[0];
  BasicDrawStr(adr < ADR_ERR ? reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]) : "");
  return VSM_GO_ON;
}

// The target of an assignment, the value on the stack.
[[gnu::always_inline]] inline VsmGo VsmRunStore(VsmCpu &cpu, const Word *, VsmStep &step, int &) {
  Word &var = *step.src[0];
  cpu.pc += 3;
  var = VsmExecNum(cpu);
  return VSM_GO_ON;
}

// The reference of an element store, index and value on the stack.
[[gnu::always_inline]] inline VsmGo VsmRunArrayStore(VsmCpu &cpu, const Word *, VsmStep &step,
                                                     int &) {
  cpu.pc += 3;
  return VsmExecArrayStore(cpu, step.arg[0]);
}

// The position of combined step NAME in VsmStepTable.
#define VSM_STEP_INDEX(name) (VSM_STEP_##name - VSM_STEP_FIRST)

}  // namespace

// ---------------------------------------------------------------------------
// The fast loop: with GNU C++, each step ends by fetching the next and
// jumping through a table of labels (one indirect jump per step site, which
// branch predictors follow far better than the single jump of a switch);
// otherwise a plain switch. -DVSM_THREADED=0 selects the switch on any
// compiler. Before each step: the three table guards; a pc outside the code
// ends the run, and the end of the code is a step of its own.
#ifndef VSM_THREADED
#ifdef __GNUC__
#define VSM_THREADED 1
#else
#define VSM_THREADED 0
#endif
#endif
#if VSM_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

void VsmExec() {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmExecGuard()};
  const Word *const code = Vsm.codeBuf;
  VsmStep *const steps = Vsm.steps;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  VsmGo go = VSM_GO_ON;
  int slice = 0;  // instructions run in this slice
  VsmStep *step;  // the step at pc

#if VSM_THREADED
  // clang-format off
  static const void *const jump[VSM_STEP_HANDLERS] = {
      &&op_ILLEGAL,
#define VSM_OPCODE_LABEL(num, name, fn, shape, effect) &&op_##name,
      VSM_OPCODES(VSM_OPCODE_LABEL)
#undef VSM_OPCODE_LABEL
      &&op_END_OF_CODE,
      &&op_RESOLVE,
#define VSM_STEP_LABEL(name, body, ...) &&step_##name,
      VSM_STEPS(VSM_STEP_LABEL)
#undef VSM_STEP_LABEL
  };
  // clang-format on
#define VSM_DISPATCH(h) goto *jump[(h)]
#define VSM_BASE_LABEL(name) op_##name:
#define VSM_STEP_CASE_LABEL(name) step_##name:
#define VSM_OTHER_LABEL(name) op_##name:
#else
  int handler;
#define VSM_DISPATCH(h) \
  do {                  \
    handler = (h);      \
    goto dispatch;      \
  } while (0)
#define VSM_BASE_LABEL(name) case OP_##name:
#define VSM_STEP_CASE_LABEL(name) case VSM_STEP_##name:
#define VSM_OTHER_LABEL(name) case VSM_STEP_##name:
#endif

  // After `n` instructions: the guards (only when the step may have moved
  // the stack top up or the guard down), a pc outside the code (only after
  // a base instruction that jumps: the decoder checks the targets of the
  // combined steps), then the next step. The end of the slice is tested by
  // the step that comes next: a base instruction before it starts, a
  // combined step when it has no room. Like the plain loop, which tests the
  // guards and the code end before an instruction, a guard tripped or a pc
  // past the code at the very end of a slice is left to the next slice.
#define VSM_NEXT(n, guarded, bounded)                           \
  do {                                                          \
    slice += (n);                                               \
    if ((guarded) && cpu.sp >= cpu.guard) {                     \
      go = slice < VSM_SLICE ? VSM_GO_GUARD : VSM_GO_ON;        \
      goto stop;                                                \
    }                                                           \
    if ((bounded) && static_cast<unsigned>(cpu.pc) > codeCnt) { \
      go = slice < VSM_SLICE ? VSM_GO_CODE_END : VSM_GO_ON;     \
      goto stop;                                                \
    }                                                           \
    step = steps + cpu.pc;                                      \
    VSM_DISPATCH(step->handler);                                \
  } while (0)

  if (cpu.sp >= cpu.guard) {
    go = VSM_GO_GUARD;
    goto stop;
  }
  if (static_cast<unsigned>(cpu.pc) > codeCnt) {
    go = VSM_GO_CODE_END;
    goto stop;
  }
  step = steps + cpu.pc;
  VSM_DISPATCH(step->handler);

#if !VSM_THREADED
dispatch:
  switch (handler) {
    case VSM_STEP_ILLEGAL:
#else
  {
  op_ILLEGAL:
#endif
      if (slice >= VSM_SLICE) goto stop;
      go = VsmBaseRun(cpu, code, code[cpu.pc]);
      goto stop;

      VSM_OTHER_LABEL(END_OF_CODE)
      if (slice >= VSM_SLICE) goto stop;
      go = VSM_GO_CODE_END;
      goto stop;

      // Looks for the scalars and arrays of a combined step that were not
      // registered when it last ran; once all are, the step runs as one from
      // now on.
      VSM_OTHER_LABEL(RESOLVE)
      if (VsmStepResolve(*step)) step->handler = step->combined;
      VSM_DISPATCH(step->handler == VSM_STEP_RESOLVE ? step->single : step->handler);

#define VSM_BASE_CASE(num, name, fn, shape, effect)          \
  VSM_BASE_LABEL(name) {                                     \
    if (slice >= VSM_SLICE) goto stop;                       \
    go = VsmBaseRun(cpu, code, OP_##name);                   \
    if (go != VSM_GO_ON) goto stop;                          \
    VSM_NEXT(1, OP_##name != OP_ADR, VsmOpJumps(OP_##name)); \
  }
      VSM_OPCODES(VSM_BASE_CASE)
#undef VSM_BASE_CASE

#define VSM_STEP_CASE(name, body, ...)                                         \
  VSM_STEP_CASE_LABEL(name) {                                                  \
    constexpr int k = VSM_STEP_INDEX(name);                                    \
    if (!VsmStepMayRun<VsmStepTable[k].count, VsmStepGrowth(k)>(cpu, slice)) { \
      if (slice >= VSM_SLICE) goto stop;                                       \
      VSM_DISPATCH(step->single);                                              \
    }                                                                          \
    go = body(cpu, code, *step, slice);                                        \
    if (go != VSM_GO_ON) {                                                     \
      if (go == VSM_GO_DECLINE) VSM_DISPATCH(step->single);                    \
      goto stop;                                                               \
    }                                                                          \
    VSM_NEXT(VsmStepTable[k].count, VsmStepNeedsGuard(k), false);              \
  }
      VSM_STEPS(VSM_STEP_CASE)
#undef VSM_STEP_CASE
#if !VSM_THREADED
    default:
      BASIC_ASSERT(0 && "no such handler");
      goto stop;
#endif
  }

stop:
  if (go == VSM_GO_DECLINE) go = VSM_GO_ON;
  if (go == VSM_GO_ON) {  // the slice is over, the run goes on
    VsmCountAdd(slice);
    Vsm.pc = static_cast<std::int16_t>(cpu.pc);
    Vsm.stackCnt = static_cast<std::int16_t>(cpu.sp - Vsm.stackBuf);
    return;
  }
  VsmExecStop(cpu, go, slice);
}

#undef VSM_DISPATCH
#undef VSM_BASE_LABEL
#undef VSM_STEP_CASE_LABEL
#undef VSM_OTHER_LABEL
#undef VSM_NEXT
#undef VSM_STEP_INDEX
#if VSM_THREADED
#pragma GCC diagnostic pop
#endif
