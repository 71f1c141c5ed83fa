// The virtual stack machine: one global record holding the compiled word
// code, the interned texts and variable storage, the variable table, the
// line address table and the typed operand stack, plus the emitters the
// compiler fills the code buffer with and the slice-wise execution loops.
// This header gathers the machine's interface for its users (the facade,
// the compiler, the hosts and the tests); the machine's own files include
// only the parts they use, each part building on the ones above it:
//
//   vsm_record.h  the record, the sizes, modes and tags, the opcode table
//   vsm_tables.h  work buffer, variable table, line address table
//   vsm_code.h    code buffer and emitters
//   vsm_stack.h   the typed operand stack
//   vsm_decode.h  VsmReset and the decoder of the stream of steps
//   vsm_plain.h   the plain loop, the definition of a slice
//   vsm_region.h  the regions: blocks of micro-operations the fast loop enters
//   vsm_exec.h    the fast loop
//   vsm_dump.h    the dumps
//   vsm_list.h    the listing, instructions, stack and texts as a person reads them
#pragma once

#include "vsm_code.h"
#include "vsm_decode.h"
#include "vsm_dump.h"
#include "vsm_exec.h"
#include "vsm_list.h"
#include "vsm_plain.h"
#include "vsm_record.h"
#include "vsm_region.h"
#include "vsm_stack.h"
#include "vsm_tables.h"
