// The plain loop: one slice of at most VSM_SLICE instructions, the base
// instructions one at a time straight from the code buffer; MODE_EXEC only.
// It is the definition of a slice that the fast loop (vsm_exec.h) must
// agree with.
#pragma once

#include "vsm_record.h"

void VsmExecPlain();

// The plain loop for a part of a slice, for hosts that run a program
// instruction by instruction: the slice has run `done` instructions so far
// (0 to VSM_SLICE - 1), and this call runs at most `count` more of it,
// stopping earlier where the slice or the run ends. Returns the number of
// instructions run, the one that stopped the run included (a guard that
// trips and the end of the code run none). VsmExecPlain is
// VsmExecPlainPart(0, VSM_SLICE).
int VsmExecPlainPart(int done, int count);

// With the build option BASIC_VSM_COUNT (VSM_COUNT=1), the number of base
// instructions both loops have run since the process started, each that
// stopped a run among them (as VsmExecPlainPart counts); the counting
// build prints it to standard error at exit. Always 0 otherwise.
unsigned long long VsmGetCount();
// Sets that count, for a host that puts an earlier state of a run back.
void VsmSetCount(unsigned long long count);
