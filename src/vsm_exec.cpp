// The fast loop: the decoded stream, one step per code index, each a base
// instruction (vsm_base.h) or a combined step (vsm_bodies.h).
#include "vsm_exec.h"

#include "check.h"
#include "vsm_base.h"
#include "vsm_bodies.h"
#include "vsm_record.h"
#include "vsm_stack.h"
#include "vsm_steps.h"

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
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmCpuGuard()};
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
#define VSM_OPCODE_LABEL(num, name, ...) &&op_##name,
      VSM_OPCODES(VSM_OPCODE_LABEL)
#undef VSM_OPCODE_LABEL
      &&op_END_OF_CODE,
      &&op_RESOLVE,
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
      go = VsmBaseStepFetched(cpu, code);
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

#define VSM_BASE_CASE(num, name, ...)                        \
  VSM_BASE_LABEL(name) {                                     \
    if (slice >= VSM_SLICE) goto stop;                       \
    go = VsmBaseStep<OP_##name>(cpu, code);                  \
    if (go != VSM_GO_ON) goto stop;                          \
    VSM_NEXT(1, OP_##name != OP_ADR, VsmOpJumps(OP_##name)); \
  }
      VSM_OPCODES(VSM_BASE_CASE)
#undef VSM_BASE_CASE

#define VSM_STEP_CASE(l, fam, o1, o2, body)                                    \
  VSM_STEP_CASE_LABEL(l##fam##o1##o2) {                                        \
    constexpr int k = VSM_STEP_##l##fam##o1##o2 - VSM_STEP_FIRST;              \
    if (!VsmStepMayRun<VsmStepTable[k].count, VsmStepGrowth(k)>(cpu, slice)) { \
      if (slice >= VSM_SLICE) goto stop;                                       \
      VSM_DISPATCH(step->single);                                              \
    }                                                                          \
    go = body<k>(cpu, code, *step, slice);                                     \
    if (go != VSM_GO_ON) {                                                     \
      if (go == VSM_GO_DECLINE) VSM_DISPATCH(step->single);                    \
      goto stop;                                                               \
    }                                                                          \
    VSM_NEXT(VsmStepTable[k].count, VsmStepNeedsGuard(k), false);              \
  }
      VSM_STEP_ROWS(VSM_STEP_CASE)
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
  VsmExecStop(cpu.sp, cpu.pc, go, slice);
}

#undef VSM_DISPATCH
#undef VSM_BASE_LABEL
#undef VSM_STEP_CASE_LABEL
#undef VSM_OTHER_LABEL
#undef VSM_NEXT
#if VSM_THREADED
#pragma GCC diagnostic pop
#endif
