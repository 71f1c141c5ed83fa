// The facade's view into the machine, for hosts that show it: the listing
// of the compiled program with its source lines, where each numbered line
// is in the text, and a run instruction by instruction with the plain loop,
// traced or stepped, that keeps its place within the slice so that the run
// goes on exactly as an uninterrupted one.
//
// All of it is for a program that compiled (BasicParse returned 1) and
// keeps to the order of basic.h; BasicInit forgets everything here.
#pragma once

#include <csignal>

// The listing (vsm_list.h: VsmListCode) with the program's source lines,
// and the parts that `parts` names: BASIC_LIST_STEPS the fast loop's step
// at every instruction, BASIC_LIST_REGIONS the regions of each line. Writes
// at most size - 1 characters and a zero byte into `out` (nothing when size
// is 0) and returns the number of characters written.
inline constexpr int BASIC_LIST_STEPS = 1;
inline constexpr int BASIC_LIST_REGIONS = 2;
int BasicListCode(char *out, int size, int parts);

// The numbered lines of the text, in order: the k-th opens with the k-th
// OP_ADR of the code. For each, the row of the text it starts on (counted
// from 1, as the location line counts them) and the code index of its
// OP_ADR. Out-of-range k gives 0 and -1.
int BasicListGetLineCnt();
int BasicListGetLineRow(int k);
int BasicListGetLinePc(int k);

// Runs up to `count` instructions with the plain loop, across slices,
// each slice of VSM_SLICE instructions as in an uninterrupted run; stops
// earlier when the run ends. Returns the number run (the one that stopped
// the run included).
long BasicStepRun(long count);

// Runs the rest of the slice that BasicStepRun began, with the plain loop,
// or else one slice as BasicExec does. A host that steps calls this in
// place of BasicExec, so that every slice keeps its VSM_SLICE instructions.
void BasicStepExec();

// Up to `slices` slices (1 to 2^30 / 50), as that many BasicStepExec calls
// with BasicIsEnd tested between them would run: the rest of a stepped
// slice, and then the fast loop's slices back to back (VsmExecSlices),
// stopping also after the first slice in which a host service finds
// `*flag` set. Returns the number of slices run, the one in which the
// program stopped included; the end is exact as BasicExecSlices's is.
int BasicStepExecSlices(int slices, const volatile std::sig_atomic_t *flag);

// The place of the run: the slices begun (counted from 1 once the first
// instruction runs), the instructions run by BasicStepRun and by the plain
// part of BasicStepExec, and those run so far in the current slice.
long BasicStepGetSlices();
long long BasicStepGetInstructions();
int BasicStepGetPlace();

// The trace: while a function is set, BasicExec runs each slice with the
// plain loop and hands it one line per instruction, after the instruction:
// "SLICE " and the line of vsm_list.h's VsmListWatchLine, "INDEX NAME
// OPERAND | STACK ; NOTES": the instruction, the stack after it with the
// values of its scalars and its frames' words named, and what it read and
// wrote. When the function returns 0 the trace ends: the rest of the slice
// runs untraced with the plain loop, and later slices with the fast loop.
// BasicInit clears it.
void BasicTraceSet(int (*line)(const char *text));

// Which instructions the trace hands over, all of them after BasicInit:
// those of slice `from` on (from 1), the slices before it run with the fast
// loop; and of those, the instructions in the code of the BASIC lines
// numbered `first` to `last` (0 to 65535; every line of those numbers),
// the others run untraced with the plain loop.
void BasicTraceFrom(long from);
void BasicTraceLines(int first, int last);

// For the facade: BasicInit's reset of all of the above, the function set
// (nullptr while there is no trace), the traced slice that BasicExec runs
// in place of the fast loop's, and up to `slices` of them as
// BasicExecSlices runs them: the slices before the trace's first back to
// back, then traced ones one by one as long as the trace goes on; returns
// the number run (the rest is BasicExecSlices's).
void BasicListInit();
extern int (*BasicTraceLine)(const char *text);
void BasicTraceExec();
int BasicTraceExecSlices(int slices, const volatile std::sig_atomic_t *flag);
