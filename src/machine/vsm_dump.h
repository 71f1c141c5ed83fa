// Human-readable dumps of the machine for tests and debugging.
#pragma once

#include "vsm_record.h"

// ---------------------------------------------------------------------------
// Human-readable dumps for tests and debugging. They write into the caller's
// buffer of `size` bytes, truncating the text to size - 1 characters and
// always zero-terminating it (nothing is written when size is 0 or less),
// return the number of characters stored, and never print.
//
// VsmDumpCode: one line per instruction, from index 0 to codeCnt, all numbers
// in unsigned decimal:
//   "<index> <NAME>\n"            an opcode without operand, e.g. "4 OP_PLUS"
//   "<index> <NAME> <operand>\n"  an opcode with its operand, e.g. "0 OP_ADR 10"
//   "<index> <NAME>\n"            also an operand opcode whose operand was lost
//                                 at the end of the code
//   "<index> ILLEGAL <word>\n"    a word that is no opcode, e.g. "7 ILLEGAL 0"
// VsmDumpAdr: "<line> <pc>\n" per line address entry, in table order.

//
// VsmDumpSteps: one line per code index from 0 to codeCnt, the step that runs
// there: "<index> <step> <count>\n", where the step is the opcode name
// without its prefix for a base instruction ("4 PLUS 1"), the names of the
// covered instructions joined by '+' for a combined step
// ("2 PUSHNUM+PUSHVAR+VAR 3"), "ILLEGAL" for a word that is no opcode and
// "END-OF-CODE" where the run ends (count 0).

// VsmDumpRegions: one line per entry of a region (vsm_region.h), in table
// order: "<pc> <count> <growth> <micro-operations>\n", the micro-operations
// from the entry to the end of its block by name ("12 5 2 PLUS TO").

int VsmDumpCode(char *out, int size);
int VsmDumpRegions(char *out, int size);
int VsmDumpSteps(char *out, int size);
int VsmDumpAdr(char *out, int size);
