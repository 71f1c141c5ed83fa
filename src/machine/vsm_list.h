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

#include <cstdint>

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
// `parts` adds to it:
// - VSM_LIST_STEPS: every instruction line also gets, after "=>", the step
//   the fast loop runs at its index, as VsmDumpSteps names it
//   ("ADR+PUSHNUM 2");
// - VSM_LIST_REGIONS: after the code of each source line, the blocks of
//   the regions (vsm_region.h) that begin in it, in the order of their
//   table: a line per block and under it an indented line per
//   micro-operation from its first up to the next block's, so that each is
//   listed once:
//     "B3 25..46 ends by NEXT -> B2"  the block, the code indices it runs
//                                  and what ends it: the micro-operation
//                                  that transfers control and where to, a
//                                  block or a code index where the region
//                                  is left ("runs on into B4" where the
//                                  next block begins)
//     "  PLUS N, 1 -> N"           a micro-operation: its operands A and B,
//                                  then "->" and D, the one it writes;
//                                  numbers signed, scalars and arrays by
//                                  name, the values of an expression as
//                                  v0, v1, ...
inline constexpr int VSM_LIST_STEPS = 1;
inline constexpr int VSM_LIST_REGIONS = 2;
int VsmListCode(char *out, int size, const VsmListLine *lines, int lineCnt, int parts);

// The part of the listing for the code from index `from` (an OP_ADR) up to
// `to`, as VsmListCode writes it without parts: the source line `line`
// (nullptr: "; 10", the OP_ADR's line number) and an instruction line for
// each instruction that begins before `to`. Empty for a `from` outside the
// code.
int VsmListPart(char *out, int size, const VsmListLine *line, int from, int to);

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

// The trace's view of one instruction. VsmListWatchBefore keeps the state
// before the instruction at pc; after it, VsmListWatchLine writes the line
// "INDEX NAME OPERAND | STACK ; NOTES":
// - the instruction as VsmListInstr writes it;
// - the stack after it, as VsmListStack writes it, with the value of each
//   scalar a reference names ("VAR N=2"; "VAR N" for a name not created
//   yet) and the words of the loop and subroutine frames named: the code
//   index a frame goes back to ("NUM 21 (code 21)") and the value word of
//   a loop's variable ("NUM 18 (N)"). The frames are found as compiled code
//   lays them out: under each FOR and GOSUB marker, and the two words that
//   FORINIT and NEXT leave above the topmost marker while pc is in a FOR's
//   limit expression;
// - after " ; ", the notes, joined by ", ": each scalar and element the
//   instruction read, with the value it read, in the order of its pops
//   ("N=2", "A(1)=5", "A(7)" for an element outside its array or of a name
//   without one), then the one it wrote with its value now; "flag F" after
//   a comparison and BEQ (the machine's flag) and after FOR (1 when the
//   variable was above the limit and the loop is left, 0 when the body
//   runs). No " ; " when there is no note.
struct VsmListWatch {
  int index;
  std::int16_t stackCnt;
  Word stackBuf[VSM_STACK_SIZE];
  Word workBuf[VSM_WORK_SIZE];
};
void VsmListWatchBefore(VsmListWatch *watch);
int VsmListWatchLine(char *out, int size, const VsmListWatch *watch);

// The stack as VsmListWatchLine shows it.
int VsmListStackShown(char *out, int size);

// The name of a stack tag: "NONE", "NUM", "VAR", "ARRAY", "STR", "FOR",
// "GOSUB"; "?" for a word that is no tag.
const char *VsmListTypeName(Word type);

// One stack entry, `entry` counted from the bottom (0 .. stackCnt / 2 - 1).
int VsmListStackEntry(char *out, int size, int entry);

// The interned text at work address `adr`: a name as it is, a string with
// its quotes, escaped as VsmListEscape does. "?" for an address that holds
// no interned text (ADR_ERR).
int VsmListText(char *out, int size, Word adr);

// The `len` bytes at `text` with line feeds, other control bytes (the zero
// byte included) and the backslash escaped as "\n", "\t", "\r", "\\" and
// "\xHH", so that the text stays on one line.
int VsmListEscape(char *out, int size, const char *text, int len);
