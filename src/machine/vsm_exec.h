// The fast loop: slices of at most VSM_SLICE instructions, run from the
// decoded stream, combined steps included; MODE_EXEC only. It must agree
// with the plain loop (vsm_plain.h) in every field of the record but
// `steps` after every slice it ends with.
#pragma once

#include <csignal>

#include "vsm_record.h"

// The most slices one VsmExecSlices call runs.
inline constexpr int VSM_EXEC_SLICES_MAX = (1 << 30) / VSM_SLICE;

// One slice.
void VsmExec();

// Up to `slices` slices (1 to VSM_EXEC_SLICES_MAX), as that many VsmExec
// calls that stop once the machine leaves MODE_EXEC would; the run also
// ends with the first slice when `*flag` is set at the start, and else
// with the first slice in which an instruction that calls a host service
// finds it set (a flag set otherwise, by a signal, is left to the caller). Returns the slices run, the one the program stopped in
// included. Only the end is exact: the record, the output and the count
// are what the slices one by one leave behind, while inside the run the
// combined steps go across the slices' boundaries.
int VsmExecSlices(int slices, const volatile std::sig_atomic_t *flag);
