// The decoder: the stream of steps that the fast loop runs, one per code
// index, made from the code and the table of combined steps (vsm_steps.h)
// when the run starts.
#pragma once

#include "vsm_record.h"

// After a successful parse: decode the code and switch to MODE_EXEC.
void VsmReset();

// Fills Vsm.steps for the code as it stands; called by VsmReset.
void VsmStepDecode();
