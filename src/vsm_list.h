// The machine as a person reads it: the listing of the compiled code with
// its source lines, one instruction decoded, the typed stack and the
// interned texts. The console's --code and --trace and the page's machine
// panel all print through these, so they agree word for word.
//
// Like the dumps of vsm.h, each writes into the caller's buffer of `size`
// bytes, truncating the text to size - 1 characters and always
// zero-terminating it (nothing is written when size is 0 or less), returns
// the number of characters stored, and never prints. They only read the
// record.
#pragma once

#include "vsm_record.h"

// The text of one numbered source line, from its line number to the end of
// the line (line feeds inside a string included, the line's own line feed
// and a carriage return before it not).
struct VsmListLine {
  const char *text;
  int len;
};

// The listing. Every instruction line, and no other line, begins with a
// code index:
//   "; 10 X = 5"            the source line whose code follows: the k-th
//                           OP_ADR of the code opens lines[k] (a source
//                           line of its own on every row it spans, a zero
//                           byte shown as "\x00"; only "; 10" when lineCnt
//                           has no text for it)
//   "2 PUSHNUM 5"           an instruction, as VsmListInstr writes it
//   "; end of code at 18"   where the run ends when pc gets there
//   "line table: 2 entries" then "line 10 -> 0" per line address entry
//   "texts: 6 words"        then "@0 X" or "@3 \"HI\"" per interned text
// With `steps` every instruction line also gets, after "=>", the step the
// fast loop runs at its index, as VsmDumpSteps names it ("ADR+PUSHNUM 2").
int VsmListCode(char *out, int size, const VsmListLine *lines, int lineCnt, int steps);

// The instruction at code index `index`: the index, the opcode's name
// without its prefix and the operand decoded: a number signed; a name or a
// string with "@" and its work address ("PUSHVAR X @0", "PUSHSTR \"HI\" @3");
// a jump's target index; ADR's line number. An opcode whose operand the end
// of the code cut off gets "(no operand)", a word that is no opcode
// "ILLEGAL" and the word. Returns 0 for an index outside the code.
int VsmListInstr(char *out, int size, int index);

// The number of code words taken by the instruction at `index`: 1 or 2
// (1 where the operand is cut off, and for a word that is no opcode).
int VsmListInstrSize(int index);

// The stack, bottom first, entries separated by ", ": "NUM 11", "VAR X",
// "ARRAY A", "STR \"HI\"", "FOR", "GOSUB"; the empty text for an empty
// stack.
int VsmListStack(char *out, int size);

// The name of a stack tag: "NONE", "NUM", "VAR", "ARRAY", "STR", "FOR",
// "GOSUB"; "?" for a word that is no tag.
const char *VsmListTypeName(Word type);

// One stack entry, `entry` counted from the bottom (0 .. stackCnt / 2 - 1).
int VsmListStackEntry(char *out, int size, int entry);

// The interned text at work address `adr`: a name as it is, a string with
// its quotes; line feeds, other control bytes and the backslash escaped as
// "\n", "\t", "\r", "\\" and "\xHH", so that the text stays on one line.
// "?" for an address that holds no interned text (ADR_ERR).
int VsmListText(char *out, int size, Word adr);
