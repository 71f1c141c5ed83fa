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

// Where the compile error that BasicParse reported is: the first byte of the
// last token the scanner delivered before the report, or the end of the
// text when that token was the end of the input (a string never closed
// ends it at its opening quote, a character that begins no word at that
// character). `offset` counts bytes from the start of the text as loaded;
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
// known, a hint in parentheses ("(there is no unary minus: write 0 - 5)").
// Empty while none was reported. Writes at most size - 1 characters and a zero byte (nothing
// when size is 0) and returns the number of characters written.
int BasicGetErrorText(char *out, int size);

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
