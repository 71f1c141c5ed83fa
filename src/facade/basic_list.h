// The facade's view into the machine, for hosts that show it: the listing
// of the compiled program with its source lines, where each numbered line
// is in the text, and a run instruction by instruction with the plain loop,
// traced or stepped, that keeps its place within the slice so that the run
// goes on exactly as an uninterrupted one.
//
// All of it is for a program that compiled (BasicParse returned 1) and
// keeps to the order of basic.h, but for the numbered lines, their code and
// the text as the scanner reads it, which are also there after a compile
// error (for an editor, whose text rarely compiles while it is typed);
// BasicInit forgets everything here.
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
// OP_ADR. Out-of-range k gives 0 and -1. After a compile error the lines
// are those of the whole text, as the scanner reads it, at most
// VSM_CODE_SIZE / 2 (as many as a compiled program can hold); those from
// the one with the error on may have no OP_ADR.
int BasicListGetLineCnt();
int BasicListGetLineRow(int k);
int BasicListGetLinePc(int k);

// The k-th numbered line: its number as GOTO and GOSUB name it (modulo
// 65536), in `*offset` its number's first byte, counted from the start of
// the text as loaded (as BasicErrorPlace counts offsets), and in `*len`
// the bytes of the line from there up to its line feed, which it does not
// count, nor a carriage return before it. -1 and two zeros for an
// out-of-range k.
int BasicListGetLine(int k, int *offset, int *len);

// The part of the listing that the k-th numbered line opens, as
// BasicListCode writes it without parts: its source rows, then an
// instruction line for each instruction of its code, up to the next line's
// OP_ADR (after a compile error: up to the error). Empty when the line has
// no code. Writes at most size - 1 characters and a zero byte into `out`
// (nothing when size is 0) and returns the number of characters written.
int BasicListGetLineCode(int k, char *out, int size);

// The token that holds the byte `offset` of the text, as the scanner reads
// the text for the parser (the rest of a line after REM is skipped, and
// blanks and line ends are no token): 1 with its first byte and its bytes
// in `*start` and `*len`, and in `*keyword` the keyword it is (numbered
// as BasicKeywordGetName numbers them), -1 for a number, a name, a string
// or an operator; 0 when no token holds that byte, also past the
// character that ends the program text. Reads the text from its start.
int BasicListGetToken(int offset, int *start, int *len, int *keyword);
// The bytes of the token that the scanner reads from the byte `offset` on,
// for a place that is a token's first byte (those of the compile error and
// the warnings are); 0 where no token begins there: a blank, a line end, a
// character that begins no word, a string that is never closed, the end of
// the text. Reads only the token.
int BasicListGetTokenLen(int offset);

// The jumps to constant lines, the same that the warnings check ("there is
// no line 50"): GOTO and GOSUB (after THEN or ELSE too) to one number
// alone or in parentheses, in the order of the text; after a compile error
// those of the whole text, at most VSM_CODE_SIZE / 3 (as many as a
// compiled program can hold). Jump i (0 .. BasicListGetJumpCnt() - 1):
// the line number it names (modulo 65536), in `*offset` the number's
// first byte and in `*len` its bytes; -1 and two zeros for an out-of-range
// i.
int BasicListGetJumpCnt();
int BasicListGetJump(int i, int *offset, int *len);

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

// The state of a run that changes while it runs, for a host that goes
// back to an earlier point: the machine's record but its code (which a run
// never writes), the random numbers, the frame rule, the place and counts
// below and the machine's count of instructions; BasicSnapshotGetSize()
// bytes. BasicSnapshotLoad puts back what BasicSnapshotSave copied from the
// same compiled program (no BasicInit between), and BasicStepRun goes on
// from there exactly as it went on from there the first time. What the
// host keeps (its canvas, its output) is the host's to copy.
int BasicSnapshotGetSize();
void BasicSnapshotSave(void *out);
void BasicSnapshotLoad(const void *in);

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
