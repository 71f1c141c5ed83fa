// The fast loop: one slice of at most VSM_SLICE instructions, run from the
// decoded stream, combined steps included; MODE_EXEC only. It must agree
// with the plain loop (vsm_plain.h) in every field of the record but
// `steps` after every slice.
#pragma once

#include "vsm_record.h"

void VsmExec();
