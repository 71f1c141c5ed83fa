// The facade through which a host compiles and runs a program. Nothing
// below it (scanner, parser, machine, host services) includes this header.
#pragma once

#include <csignal>
#include <cstddef>

// Reset scanner, parser record, machine, random numbers and the host's
// state, as in a new process, for the zero-terminated source text of `size`
// bytes (text[size] is the terminating zero).
void BasicInit(const char *text, std::size_t size);
int BasicParse();  // 1 when the whole text compiled (machine in MODE_EXEC)
void BasicExec();  // one slice of at most 50 instructions
int BasicIsEnd();  // 1 once the machine has left MODE_EXEC

// Up to `slices` slices (1 to 2^30 / 50), as that many BasicExec calls with
// BasicIsEnd tested between them would run, and also stopping after the
// first slice in which a host service (a frame that ends, output) finds
// `*flag` set. Returns the number of slices run, the one in which the
// program stopped included. What is exact is the end: the machine, the
// output and the slice the program stopped in are those of the slices one
// by one. A flag set from outside (a signal) takes effect at the end of
// the call at the latest, so that a host looks at it between calls.
int BasicExecSlices(int slices, const volatile std::sig_atomic_t *flag);

// The loop that runs the slices of BasicExec and BasicExecSlices:
// BASIC_ENGINE_REGIONS the fast loop with its regions (the default),
// BASIC_ENGINE_STEPS the fast loop with its combined steps alone (no
// region is built), BASIC_ENGINE_PLAIN the plain loop, one instruction at a
// time from the code, which defines what a slice does. Each runs a program
// to the same output, frames and end, slice for slice; only the time it
// takes differs. The regions are built when the program compiles, so it is
// set before BasicParse; BasicInit keeps it, as it keeps the host. A trace
// (basic_list.h) runs the plain loop whatever the engine; the slices before
// its first run as BasicExecSlices says there.
enum BasicEngine : int { BASIC_ENGINE_REGIONS, BASIC_ENGINE_STEPS, BASIC_ENGINE_PLAIN };
inline constexpr int BASIC_ENGINE_COUNT = 3;
void BasicEngineSet(int engine);
int BasicEngineGet();

// The run is over: it ended, did not compile, or the host stops it here.
// Ends the run's last frame, the canvas as it is now (the frame rule of
// host.h); calls after the first do nothing until the next BasicInit.
void BasicRunEnd();

// The frames that ended since BasicInit (host.h). A frame ended in a slice
// when the count grew while BasicExec ran.
long long BasicGetFrameCnt();

// How the program ended, as the command line's exit status: 0 it ran to
// END or off its last line, 2 it did not compile, 3 a run-time error
// stopped it, with or without a report; -1 while it is still running.
int BasicGetStatus();

// The line being run: the number set by the last line start, signed as the
// reports print it.
int BasicGetLine();

// For a run that stopped without a report, the explanation with the line,
// printed signed as the reports print it ("line 30: RETURN without GOSUB");
// the empty text for every other end. Writes at most size - 1 characters
// and a zero byte into `out` (nothing when size is 0) and returns the
// number of characters written.
int BasicGetStop(char *out, int size);

struct BasicErrorPlace;

// For a run that stopped on a run-time error, with a report or without
// one: the first byte of the token whose instruction stopped it, counted
// as BasicGetErrorAt counts. That is the operator of a division by zero,
// the array's name of an element store, the DIM of "Dim err!", the NEXT,
// RETURN, GOTO or GOSUB of a stop without a report; for a table that
// filled ("StackBuf Full!", "VarBuf Full!", "WorkBuf Full!"), the token of
// the instruction that it kept from running (of the program's last one at
// the end of the code). 1 and the place; 0 (all zero) for every other end.
int BasicGetStopAt(BasicErrorPlace *place);

// The stop as one line for a location report, without its place: the
// report without its blanks and line feed ("Division by zero! in 20",
// "Dim err! in 20"), or the explanation of a stop without a report and
// the line ("RETURN without GOSUB in 20"); the line is signed, as the
// reports print it. Empty for every other end. Writes at most size - 1
// characters and a zero byte (nothing when size is 0) and returns the
// number of characters written.
int BasicGetStopText(char *out, int size);

// Where the compile error that BasicParse reported is: the first byte of the
// last token the scanner delivered before the report, or the end of the
// text when that token was the end of the input (a string never closed
// ends it at its opening quote, a character that begins no word at that
// character); after a name that begins a statement and is followed by
// neither "=" nor "(", that name, which the hint is about. `offset` counts bytes from the start of the text as loaded;
// `row` counts text lines from 1; `col` counts bytes from 1 within the row,
// a tab as one, a byte order mark that opens the text not at all.
struct BasicErrorPlace {
  int offset;
  int row;
  int col;
};

// 1 and the place in `place` after a compile error; 0 (and the place all
// zero) while none was reported.
int BasicGetErrorAt(BasicErrorPlace *place);

// The compile error as one line for a location report, without its place:
// the report without its trailing blank ("syntax error in 10"), ": ", what
// the scanner found at the place ("unexpected '-'"; "at 'NEXT'" for the
// report of a rule's action) and, where the usual mistake behind it is
// known, a hint in parentheses ("(there is no unary minus: write (0 - 5))").
// Empty while none was reported. Writes at most size - 1 characters and a zero byte (nothing
// when size is 0) and returns the number of characters written.
int BasicGetErrorText(char *out, int size);

// ---------------------------------------------------------------------------
// Help on the machine and the language, for hosts that explain them (the
// table of `basic --opcodes`, hover texts in an editor): fixed tables, read
// by number. The texts are one line each, without a tab or a line feed.

// The machine's instructions, numbered 1 to BasicOpcodeGetCnt(). For
// another number the texts are nullptr and the counts -1.
int BasicOpcodeGetCnt();
const char *BasicOpcodeGetName(int op);     // as the listing writes it: "PUSHNUM"
const char *BasicOpcodeGetOperand(int op);  // its operand word: NONE, JUMP, LINE, NUM or TEXT
int BasicOpcodeGetPops(int op);             // the stack entries it takes, at the most
int BasicOpcodeGetPushes(int op);           // the stack entries it leaves, at the most
const char *BasicOpcodeGetSentence(int op);  // what it does, for someone learning the machine

// The dialect's keywords, numbered 0 to BasicKeywordGetCnt() - 1. For
// another number the texts are nullptr.
int BasicKeywordGetCnt();
const char *BasicKeywordGetName(int k);      // in upper case: "PRINT"
const char *BasicKeywordGetSentence(int k);  // what it does, for someone learning the language
// The number of the keyword that the `len` bytes at `text` are, in any
// mix of upper and lower case, as the scanner reads them; -1 for none.
int BasicKeywordFind(const char *text, int len);

// The warnings of the program that BasicParse compiled: the mistakes that
// compile and run without a word (a character that ends the text early, an
// array that no DIM creates, a variable never given a value, a jump to a
// line that isn't there, a FOR without NEXT, ...), in the order of the
// text. They change nothing of what compiled or how it runs. 0 while no
// program compiled.
int BasicWarningCount();

// Warning i (0 .. BasicWarningCount() - 1): its place, as BasicGetErrorAt
// gives a compile error's (the first byte of the token it is about), and
// its text ("there is no line 50"), of which at most size - 1 characters
// and a zero byte are written into `out` (nothing when size is 0). Returns
// the number of characters written; for an i out of range 0, with the
// place all zero and the text empty.
int BasicGetWarning(int i, BasicErrorPlace *place, char *out, int size);

// ---------------------------------------------------------------------------
// Renumbering.

// Renumbers the program text (`size` bytes, text[size] == 0, as BasicInit
// takes it): its lines from `start` in steps of `step`, each constant
// target of GOTO, GOSUB, THEN GOTO and ELSE GOTO rewritten to the new
// number of the line the run would reach, every other byte kept. Returns
// 1 with the new text in `out` (at most outSize bytes, a zero byte after
// it) and its length in *outLen; 0 when it refuses, with the reason that
// BasicGetRenumberError gives. Compiles the text (and its result) as
// BasicInit and BasicParse do, so the facade's state is that of a new
// compile afterwards.
int BasicRenumber(const char *text, std::size_t size, int start, int step, char *out,
                  std::size_t outSize, std::size_t *outLen);
// After a refusal: 1 with its place (as BasicGetErrorAt gives one) and
// its text ("can't renumber: there is no line 50", or the compile error's
// location text), at most size - 1 characters and a zero byte into `out`;
// 0 when the last BasicRenumber succeeded.
int BasicGetRenumberError(BasicErrorPlace *place, char *out, int size);
// In detail: the zero byte counts in outSize, so the new text fits when
// *outLen < outSize; a `start` outside 0 to 65535 or a `step` outside 1 to
// 65535 is refused. A refusal's place is always in `text`, also for the
// new text's compile error ("the renumbered line 20 would not compile:
// syntax error in 20: ..."), placed at the byte of `text` it comes from;
// of several reasons, the first in the text is given.
