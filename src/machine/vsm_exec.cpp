// The fast loop: the decoded stream, one step per code index, each a base
// instruction (vsm_base.h) or a combined step (vsm_bodies.h).
#include "vsm_exec.h"

#include <csignal>

#include "check.h"
#include "vsm_base.h"
#include "vsm_bodies.h"
#include "vsm_native.h"
#include "vsm_record.h"
#include "vsm_region.h"
#include "vsm_stack.h"
#include "vsm_steps.h"

// ---------------------------------------------------------------------------
// The fast loop: with GNU C++, each step ends by fetching the next and
// jumping through a table of labels (one indirect jump per step site, which
// branch predictors follow far better than the single jump of a switch);
// otherwise a plain switch (VSM_THREADED, vsm_base.h). Before each step:
// the three table guards; a pc outside the code ends the run, and the end
// of the code is a step of its own.
#if VSM_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// A region's block whose names are not all known needs more instructions
// than any run has.
static_assert(VSM_EXEC_SLICES_MAX * VSM_SLICE < VSM_REGION_PENDING);

namespace {

// Whether combined step k calls a host service, which may set the flag that
// ends the run at the end of its slice (the host column of VSM_OPCODES).
constexpr bool VsmStepCallsHost(int k) {
  for (int i = 0; i < VsmStepTable[k].count; i++) {
    if (VsmOpCallsHost(VsmStepTable[k].seq[i])) return true;
  }
  return false;
}

// The instructions that a combined step starting at code index `from` ran
// before one of them stopped it and left pc at `to`: a failing instruction
// leaves pc after its opcode, so it is the last that starts before `to`.
[[gnu::noinline]] int VsmExecCountTo(const Word *code, int from, int to) {
  int n = 0;
  for (int pc = from; pc < to; pc += 1 + VsmOpOperandCnt(code[pc])) n++;
  BASIC_ASSERT(n >= 1 && n <= VSM_STEP_LONGEST && "a step stops inside its own instructions");
  return n - 1;
}

const volatile std::sig_atomic_t VsmExecNoFlag = 0;

}  // namespace

void VsmExec() { VsmExecSlices(1, &VsmExecNoFlag); }

int VsmExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  BASIC_ASSERT(slices >= 1 && slices <= VSM_EXEC_SLICES_MAX);
  if (*flag != 0) slices = 1;  // set already: set at the end of the first slice
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmCpuGuard()};
  const Word *const code = Vsm.codeBuf;
  VsmStep *const steps = Vsm.steps;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  VsmGo go = VSM_GO_ON;
  // The instructions the run may take, and how many of them are left. The
  // slices' boundaries inside it are not looked at: a combined step runs
  // across them, since no instruction behaves differently there. Only the
  // end of the run is exact, and where it stopped tells in which slice.
  int total = slices * VSM_SLICE;
  int left = total;
  VsmStep *step;  // the step at pc

#if VSM_THREADED
  // clang-format off
  static const void *const jump[VSM_STEP_HANDLERS] = {
      &&op_ILLEGAL,
#define VSM_OPCODE_LABEL(num, name, ...) &&op_##name,
      VSM_OPCODES(VSM_OPCODE_LABEL)
#undef VSM_OPCODE_LABEL
      &&op_END_OF_CODE,
      &&op_RESOLVE,
      &&op_REGION,
      &&op_UNDER,
#define VSM_STEP_LABEL(l, fam, o1, o2, body) &&step_##l##fam##o1##o2,
      VSM_STEP_ROWS(VSM_STEP_LABEL)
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

  // The check point after a step, shared by the base instructions, the
  // combined steps and the regions: the guards (only when the step may
  // have moved the stack top up or the guard down), a pc outside the code
  // (only after a step that may jump where the decoder did not check),
  // then `step` is the one at pc. The end of the run is tested by the step
  // that comes next: a base instruction before it starts, a combined step
  // when it has no room. Like the plain loop, which tests the guards and
  // the code end before an instruction, a guard tripped or a pc past the
  // code at the very end of the run is left to the next run (inside it, a
  // slice that begins with the report is the one that stopped).
#define VSM_CHECK(guarded, bounded)                             \
  do {                                                          \
    if ((guarded) && VsmCpuIsGuarded(cpu)) {                    \
      go = left > 0 ? VSM_GO_GUARD : VSM_GO_ON;                 \
      goto stop;                                                \
    }                                                           \
    if ((bounded) && static_cast<unsigned>(cpu.pc) > codeCnt) { \
      go = left > 0 ? VSM_GO_CODE_END : VSM_GO_ON;              \
      goto stop;                                                \
    }                                                           \
    step = steps + cpu.pc;                                      \
  } while (0)

  // After a step of `n` instructions: when they called the host and the
  // flag is set, the run ends with the slice it is in (`left` is then what
  // is left of that slice: `total` is a whole number of slices); then the
  // check point, and the next step.
#define VSM_NEXT(n, hosted, guarded, bounded) \
  do {                                        \
    left -= (n);                              \
    if ((hosted) && *flag != 0) {             \
      total -= left - left % VSM_SLICE;       \
      left %= VSM_SLICE;                      \
    }                                         \
    VSM_CHECK(guarded, bounded);              \
    VSM_DISPATCH(step->handler);              \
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
      if (left == 0) goto stop;
      go = VsmBaseStepFetched(cpu, code);
      goto stop;

      VSM_OTHER_LABEL(END_OF_CODE)
      if (left == 0) goto stop;
      go = VSM_GO_CODE_END;
      goto stop;

      // Looks for the scalars and arrays of a combined step that were not
      // registered when it last ran; once all are, the step runs as one from
      // now on.
      VSM_OTHER_LABEL(RESOLVE)
      if (VsmStepResolve(*step)) step->handler = step->combined;
      VSM_DISPATCH(step->handler == VSM_STEP_RESOLVE ? step->single : step->handler);

      // A block of a region: the region runs from it as far as it can, and
      // the fast loop goes on where it left, with the step there when the
      // region declined to run it. The regions call no host service.
      VSM_OTHER_LABEL(REGION) {
        const bool native = VSM_NATIVE_RUNS && VsmNative.slot != 0;
        const VsmRegionOut out = native ? VsmNativeRun(cpu.sp, cpu.pc, left, cpu.guard)
                                        : VsmRegionRun(cpu.sp, cpu.pc, left, cpu.guard);
        cpu.sp = out.sp;
        cpu.pc = out.pc;
        left = out.left;
        VSM_CHECK(true, true);
        if (out.under) VSM_DISPATCH(VSM_STEP_UNDER);
        VSM_DISPATCH(step->handler);
      }

      // The step at a region's entry: its combined step, resolved here as
      // VSM_STEP_RESOLVE would, or its base instruction.
      VSM_OTHER_LABEL(UNDER)
      if (step->combined != 0 && (step->pending == 0 || VsmStepResolve(*step))) {
        VSM_DISPATCH(step->combined);
      }
      VSM_DISPATCH(step->single);

#define VSM_BASE_CASE(num, name, ...)                                                   \
  VSM_BASE_LABEL(name) {                                                                \
    if (left == 0) goto stop;                                                           \
    go = VsmBaseStep<OP_##name>(cpu, code);                                             \
    if (go != VSM_GO_ON) goto stop;                                                     \
    VSM_NEXT(1, VsmOpCallsHost(OP_##name), OP_##name != OP_ADR, VsmOpJumps(OP_##name)); \
  }
      VSM_OPCODES(VSM_BASE_CASE)
#undef VSM_BASE_CASE

#define VSM_STEP_CASE(l, fam, o1, o2, body)                                              \
  VSM_STEP_CASE_LABEL(l##fam##o1##o2) {                                                  \
    constexpr int k = VSM_STEP_##l##fam##o1##o2 - VSM_STEP_FIRST;                        \
    if (!VsmStepMayRun<VsmStepTable[k].count, VsmStepGrowth(k)>(cpu, left)) {            \
      if (left == 0) goto stop;                                                          \
      VSM_DISPATCH(step->single);                                                        \
    }                                                                                    \
    go = body<k>(cpu, code, *step, left);                                                \
    if (go != VSM_GO_ON) {                                                               \
      if (go == VSM_GO_DECLINE) VSM_DISPATCH(step->single);                              \
      goto stepStop;                                                                     \
    }                                                                                    \
    VSM_NEXT(VsmStepTable[k].count, VsmStepCallsHost(k), VsmStepNeedsGuard(k), false); \
  }
      VSM_STEP_ROWS(VSM_STEP_CASE)
#undef VSM_STEP_CASE
#if !VSM_THREADED
    default:
      BASIC_ASSERT(0 && "no such handler");
      goto stop;
#endif
  }

  // A combined step stopped at the instruction at pc: those of its
  // instructions before it ran.
stepStop:
  left -= VsmExecCountTo(code, static_cast<int>(step - steps), cpu.pc);
stop:
  if (go == VSM_GO_DECLINE) go = VSM_GO_ON;
  const int done = total - left;  // the instructions run, a stopping one not counted
  if (go == VSM_GO_ON) {  // the run is over, the program goes on
    VsmCountAdd(done);
    Vsm.pc = static_cast<std::int16_t>(cpu.pc);
    Vsm.stackCnt = static_cast<std::int16_t>(cpu.sp - Vsm.stackBuf);
    return done / VSM_SLICE;
  }
  // The program stopped in the slice that the next instruction would have
  // begun or belonged to.
  VsmExecStop(cpu.sp, cpu.pc, go, done);
  return done / VSM_SLICE + 1;
}

#undef VSM_DISPATCH
#undef VSM_BASE_LABEL
#undef VSM_STEP_CASE_LABEL
#undef VSM_OTHER_LABEL
#undef VSM_NEXT
#undef VSM_CHECK
#if VSM_THREADED
#pragma GCC diagnostic pop
#endif
