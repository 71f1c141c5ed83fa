// The frames of FOR and GOSUB on the machine's stack, written once: their
// layout, the tests that find one on top, their reads, pushes and pops.
// All three loops (the plain loop and the combined steps on a VsmCpu, the
// region runner on a bare stack top) use these, so that a frame's shape is
// changed here alone.
//
// The stack grows up in entries of two words, the value below its tag;
// `sp` is one past the top word. The frames, lowest word first:
//
//   open FOR frame     start NUM  var NUM                 (FORINIT leaves it)
//   running FOR frame  start NUM  var NUM  0 FOR          (the limit test marks it)
//   GOSUB frame        return NUM 0 GOSUB
//
// `start` is the code index of the loop's limit test, `var` the work
// address of the loop variable's value word, `return` the code index after
// the GOSUB. The plain loop pushes and pops a frame entry by entry through
// the typed stack (its pops would register a scalar or read an element,
// though compiled code only ever leaves numbers there); the combined steps
// and the regions read the frame in place, and test first that it is
// whole and of the kind they want.
//
// The failure exits, the same in the three loops: the plain loop stops
// at the failing instruction; a combined step stops there as that
// instruction alone would, or declines when it finds out before it has
// done anything; a region does not start the statement that would stop,
// and returns at its first instruction with `under` set, so that the fast
// loop's step there stops exactly.
//   A frame of the wrong kind, or none, on top: the plain loop's NEXT and
//     RETURN stop the run (VSM_STOP_NEXT, _NEXT_GOSUB, _RETURN,
//     _RETURN_FOR) through VsmExecPopMarker; a step declines and a region
//     fails on the tests below.
//   A division by zero: VSM_GO_DIV with pc just past the operator's opcode
//     and its two operands popped (VsmExecApply in the plain loop,
//     VsmStepDivExit in the steps, which derives from the row's pattern
//     what stays on the stack); a region's operator fails.
//   An element store outside the array: VSM_GO_ARRAY_SIZE after all the
//     store's pops, pc past ARRAY; the one bound test is VsmElemInside
//     (vsm_tables.h), with the loads and stores built on it.
//   A full stack: the guard (VsmCpuIsGuarded) before every instruction of
//     the plain loop and at the fast loop's check point after a step; a
//     step declines without room for its growth (VsmCpuHasRoom) and a
//     region is left after a push that reaches its bound (its `full`).
#pragma once

#include "vsm_record.h"

inline constexpr int VSM_FRAME_ENTRY = 2;  // words of an entry
inline constexpr int VSM_FRAME_OPEN = 4;   // words of an open FOR frame
inline constexpr int VSM_FRAME_FOR = 6;    // words of a running FOR frame
inline constexpr int VSM_FRAME_GOSUB = 4;  // words of a GOSUB frame

// ---------------------------------------------------------------------------
// Tests: whether the stack holds the frame on top, whole.

// An entry on top, its tag (a frame's marker), its value, and the stack
// without it.
[[gnu::always_inline]] inline bool VsmEntryHas(const Word *sp) {
  return sp >= Vsm.stackBuf + VSM_FRAME_ENTRY;
}
[[gnu::always_inline]] inline Word VsmEntryTag(const Word *sp) { return sp[-1]; }
[[gnu::always_inline]] inline Word VsmEntryValue(const Word *sp) { return sp[-2]; }
[[gnu::always_inline]] inline Word *VsmEntryDrop(Word *sp) { return sp - VSM_FRAME_ENTRY; }

[[gnu::always_inline]] inline bool VsmFrameIsOpen(const Word *sp) {
  return sp >= Vsm.stackBuf + VSM_FRAME_OPEN && sp[-1] == TYPE_NUM && sp[-3] == TYPE_NUM;
}
[[gnu::always_inline]] inline bool VsmFrameIsFor(const Word *sp) {
  return sp >= Vsm.stackBuf + VSM_FRAME_FOR && sp[-1] == TYPE_FOR && sp[-3] == TYPE_NUM &&
         sp[-5] == TYPE_NUM;
}
[[gnu::always_inline]] inline bool VsmFrameIsGosub(const Word *sp) {
  return sp >= Vsm.stackBuf + VSM_FRAME_GOSUB && sp[-1] == TYPE_GOSUB && sp[-3] == TYPE_NUM;
}

// ---------------------------------------------------------------------------
// Reads, of a frame that the test above found on top.

[[gnu::always_inline]] inline Word VsmFrameOpenVar(const Word *sp) { return sp[-2]; }
[[gnu::always_inline]] inline Word VsmFrameForVar(const Word *sp) { return sp[-4]; }
[[gnu::always_inline]] inline Word VsmFrameForStart(const Word *sp) { return sp[-6]; }
[[gnu::always_inline]] inline Word VsmFrameGosubReturn(const Word *sp) { return sp[-4]; }

// ---------------------------------------------------------------------------
// Pushes and pops in place: each returns the new stack top. The caller has
// tested the room (the regions' `full`, the steps' growth, the guard).

[[gnu::always_inline]] inline Word *VsmFramePushOpen(Word *sp, Word start, Word var) {
  sp[0] = start;
  sp[1] = TYPE_NUM;
  sp[2] = var;
  sp[3] = TYPE_NUM;
  return sp + VSM_FRAME_OPEN;
}
// The marker that turns the open frame on top into a running one.
[[gnu::always_inline]] inline Word *VsmFrameMarkFor(Word *sp) {
  sp[0] = 0;
  sp[1] = TYPE_FOR;
  return sp + VSM_FRAME_ENTRY;
}
[[gnu::always_inline]] inline Word *VsmFramePushGosub(Word *sp, Word back) {
  sp[0] = back;
  sp[1] = TYPE_NUM;
  sp[2] = 0;
  sp[3] = TYPE_GOSUB;
  return sp + VSM_FRAME_GOSUB;
}

// The frame on top taken off whole (NEXT takes only the marker, with
// VsmEntryDrop: the limit test reads the open frame).
[[gnu::always_inline]] inline Word *VsmFramePopOpen(Word *sp) { return sp - VSM_FRAME_OPEN; }
[[gnu::always_inline]] inline Word *VsmFramePopFor(Word *sp) { return sp - VSM_FRAME_FOR; }
[[gnu::always_inline]] inline Word *VsmFramePopGosub(Word *sp) { return sp - VSM_FRAME_GOSUB; }
