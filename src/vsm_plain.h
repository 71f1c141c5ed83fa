// The plain loop: one slice of at most VSM_SLICE instructions, the base
// instructions one at a time straight from the code buffer; MODE_EXEC only.
// It is the definition of a slice that the fast loop (vsm_exec.h) must
// agree with.
#pragma once

#include "vsm_record.h"

void VsmExecPlain();

// With the build option BASIC_VSM_COUNT (VSM_COUNT=1), the number of base
// instructions both loops have run since the process started; the counting
// build prints it to standard error at exit. Always 0 otherwise.
unsigned long long VsmGetCount();
