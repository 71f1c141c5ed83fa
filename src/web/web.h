// The web host: the exports of the WebAssembly module through which a page
// (or node) loads, compiles and runs a program slice by slice, and reads
// what it printed and drew. Text output is collected in a buffer that the
// caller takes; drawing goes into the rasteriser's canvas (raster.h), so
// the page shows exactly the pixels of basic-draw's picture.
//
// A run, as the page does it:
//
//   copy at most WebGetTextMax() bytes of program text to WebGetText()
//   WebLoad(size);                     // full reset, as for a new process
//   if (WebCompile())                  // else its report is the output
//     while (WebGetStatus() < 0) {
//       WebRun(64);                    // up to 64 slices, or to a frame's end
//       n = WebTakeOutput();           // n new bytes at WebGetOutput()
//       once per display frame: show the output, and present
//       WebGetFramePixels() when WebGetFrameCnt() grew, or WebGetPixels()
//     }
//   WebTakeOutput(), WebGetStatus(), WebGetStop()
//
// Every function keeps to the order above; nothing is reentrant.
#pragma once

#include <cstdint>

extern "C" {

// The buffer for the program text, WebGetTextMax() bytes and one more for
// the terminating zero that WebLoad writes.
char *WebGetText();
int WebGetTextMax();

// Resets the scanner, parser, machine, random numbers, output and canvas
// (an opaque black canvas of the default size) for the first `size` bytes
// of the text buffer. Returns 1, or 0 when size is not 0 .. WebGetTextMax().
int WebLoad(int size);

// Compiles the loaded text: 1 when it compiled and is ready to run, 0 when
// it did not (its report is in the output).
int WebCompile();

// Runs up to `slices` slices of at most 50 instructions each and returns
// how many ran: fewer when the program ended, when a frame ended (host.h:
// the run returns at the end of the slice in which it ended, so that the
// caller can show it before the program draws on), or when the output not
// yet taken leaves less room than one slice may print (take it and go on).
// The end of the run ends its last frame here too, the final canvas. The
// slices run back to back, as many in one go as the room left allows; all
// that the functions here show afterwards is what the slices one by one
// would leave.
int WebRun(int slices);

// The exit status of the run, as the command line reports it: 0 it ran to
// END or off its last line, 2 it did not compile, 3 a run-time error
// stopped it; -1 while it is still running.
int WebGetStatus();

// Why it ended, as one line of text: the report for a compile or run-time
// error ("Division by zero! in 30"), the explanation of a stop without a
// report ("line 30: RETURN without GOSUB"), or the empty text.
const char *WebGetStop();

// Where the compile error is, when WebCompile returned 0 (all 0 before):
// the byte offset into the text, the row counted from 1 and the byte column
// counted from 1, as the command line's location line gives them. Columns
// count bytes of the UTF-8 text, not characters.
int WebGetErrorOffset();
int WebGetErrorRow();
int WebGetErrorCol();
// The compile error as the location line words it after its place
// ("syntax error in 10: ..."), or the empty text.
const char *WebGetErrorText();

// Where the run stopped, once a run-time error ended it (all 0 for every
// other end): the byte offset, row and column of the token whose
// instruction stopped it, as the command line's location line gives them;
// and that line's text ("Division by zero! in 20", "RETURN without GOSUB
// in 20"), or the empty text.
int WebGetStopOffset();
int WebGetStopRow();
int WebGetStopCol();
const char *WebGetStopText();

// The warnings of the program that WebCompile compiled, in the order of the
// text (0 when it did not compile): for warning i (0 .. WebGetWarningCnt()
// - 1) its place as WebGetError... give a compile error's, and its text as
// the command line's location line words it after "warning: " ("there is
// no line 50"). Out-of-range i gives 0 and the empty text.
int WebGetWarningCnt();
int WebGetWarningOffset(int warning);
int WebGetWarningRow(int warning);
int WebGetWarningCol(int warning);
const char *WebGetWarningText(int warning);

// The bytes printed since the last call, at WebGetOutput(); they stay there
// until the next WebLoad, WebCompile or WebRun.
int WebTakeOutput();
const char *WebGetOutput();

// The canvas: WebGetHeight() rows of WebGetWidth() pixels, R G B A, with A
// always 255, as an ImageData takes them.
const std::uint8_t *WebGetPixels();
int WebGetWidth();
int WebGetHeight();

// The frames that ended since WebLoad, the run's last one included once it
// is over, as a signed 32-bit count that wraps around: a caller compares it
// with the count it saw before, to learn that a frame ended.
int WebGetFrameCnt();
// The last frame that ended, a copy kept apart from the canvas, laid out as
// WebGetPixels() (the same size): the program draws the next frame on the
// canvas while the caller shows this one whole. Undefined before the run's
// first frame ends.
const std::uint8_t *WebGetFramePixels();

// ---------------------------------------------------------------------------
// Help and renumbering, for the page's editor.

// The dialect's keywords, numbered 0 to WebGetKeywordCnt() - 1, and the
// machine's instructions, numbered 1 to WebGetOpcodeCnt(): the name ("PRINT",
// "PUSHNUM") and the sentence that says what it does, one line each (the
// tables of basic.h). Another number gives the empty text.
int WebGetKeywordCnt();
const char *WebGetKeywordName(int keyword);
const char *WebGetKeywordSentence(int keyword);
int WebGetOpcodeCnt();
const char *WebGetOpcodeName(int op);
const char *WebGetOpcodeSentence(int op);

// Renumbers the first `size` bytes of the text buffer as `basic
// --renumber` does (basic.h: BasicRenumber), its lines from `start` in
// steps of `step`: 1 with the new text at WebGetRenumbered(),
// WebGetRenumberedLen() bytes and a zero byte, valid until the next call;
// 0 when it refuses (also when size is not 0 .. WebGetTextMax(), or when
// the new text would be longer than that), with the reason's place (row and
// byte column from 1, as WebGetError... give a compile error's) and its text
// ("can't renumber: there is no line 50"). It compiles the text as WebLoad
// and WebCompile would: a run goes on only after a new WebLoad.
int WebRenumber(int size, int start, int step);
const char *WebGetRenumbered();
int WebGetRenumberedLen();
int WebGetRenumberErrorRow();
int WebGetRenumberErrorCol();
const char *WebGetRenumberErrorText();

// ---------------------------------------------------------------------------
// The machine, for a page that shows it while the program runs. A compiled
// program may be run instruction by instruction in place of WebRun, and
// read between any two calls:
//
//   WebLoad(size); WebCompile();
//   WebStep(1);                        // one instruction, by the plain loop
//   WebGetPc(), WebGetStack...(), WebGetVar...()
//   WebStep(WebGetSliceMax() - WebGetPlace());  // the rest of the slice
//   WebRun(64);                        // on at full speed, as if never stepped
//
// Stepping never changes what the program does: the plain loop is the
// definition of the fast one, and WebRun first ends the slice that steps
// began, so that every slice keeps its 50 instructions.

// Runs up to `count` instructions by the plain loop, across slices, noting
// each store for WebGetWrite... below, and returns how many ran (the one
// that stopped the run included): fewer when the program ended, or when
// the output not yet taken leaves less room than one slice may print. 0
// when the program is not running.
int WebStep(int count);

// The place: the index of the next code word, the BASIC line of the last
// line start run, the instructions run in the current slice so far
// (0 .. WebGetSliceMax() - 1) and the slice's size (50).
int WebGetPc();
int WebGetLine();
int WebGetPlace();
int WebGetSliceMax();

// The counts since WebCompile: slices begun (WebRun's included) and
// instructions run by WebStep and by WebRun's end of a stepped slice (the
// fast loop's slices count no instructions: a page that shows the count
// steps). As doubles, since they pass 2^31 in a long run.
double WebGetSlices();
double WebGetInstructions();
// The instructions run since WebLoad by either loop, WebRun's and WebStep's
// alike, the one that stopped the run among them: at the end of a run the
// same count whether it was stepped, run or both (the web build counts the
// machine's instructions, VSM_COUNT).
double WebGetRunInstructions();

// The stack: WebGetStackCnt() entries, counted from the bottom; each with
// its tag (vsm.h: TYPE_NUM 2, TYPE_VAR 3, TYPE_ARRAY 4, TYPE_STR 5,
// TYPE_FOR 6, TYPE_GOSUB 7), its value word as a signed number, and its
// text as the trace writes it ("NUM 11", "VAR X", "STR \"HI\"", "FOR").
// WebGetStackTagName gives a tag's name ("NUM"). The words in use and the
// most an instruction may start with (98).
int WebGetStackCnt();
int WebGetStackTag(int entry);
int WebGetStackValue(int entry);
const char *WebGetStackText(int entry);
const char *WebGetStackTagName(int tag);
int WebGetStackWords();
int WebGetStackMax();

// The variables, in the order they came into being: the name, the kind
// (2 scalar, 3 array), the size in words and element i's value, signed
// (for a scalar i is 0). The table's entries in use and its size.
int WebGetVarCnt();
const char *WebGetVarName(int var);
int WebGetVarKind(int var);
int WebGetVarSize(int var);
int WebGetVarValue(int var, int element);
int WebGetVarMax();

// The work buffer's words in use and its size.
int WebGetWorkCnt();
int WebGetWorkMax();

// The line address table: WebGetAdrCnt() entries of a line number and the
// code index of its OP_ADR.
int WebGetAdrCnt();
int WebGetAdrLine(int entry);
int WebGetAdrPc(int entry);

// The numbered lines of the text, in order, whether the table holds them
// or not: the row each starts on (counted from 1) and the code index of its
// OP_ADR, so that a page can tie an instruction to the editor's row.
int WebGetLineCnt();
int WebGetLineRow(int line);
int WebGetLinePc(int line);

// The listing as `basic --code` prints it (with the fast loop's steps when
// `steps` is 1), a zero-terminated text valid until the next call.
const char *WebGetListing(int steps);

// ---------------------------------------------------------------------------
// The compiler, for a page that shows it: its moves replayed one by one,
// and the code of each numbered line as the text is typed.
//
//   WebLoad(size); WebCompileMoves();  // compiles as WebCompile, recording
//   for m in 0 .. WebGetMoveCnt() - 1: WebGetMove...(m)
//
// The moves are those `basic --parse-trace` writes, in its order: shifts,
// reductions, the words each reduction emitted, the patches, the accept.
// They are kept in fixed buffers; a compile with more moves than they hold
// (WEB_MOVE_MAX, or its lines or stacks more than their pools) keeps the
// first ones and WebGetMoveCut() is 1; the compile itself goes on to its
// end either way.

// Compiles the loaded text as WebCompile does (the same result, report and
// errors), recording its moves.
int WebCompileMoves();
// The moves recorded, and 1 when some were left out at the end.
int WebGetMoveCnt();
int WebGetMoveCut();
// Move m (0 .. WebGetMoveCnt() - 1; another m gives 0 and empty texts):
// its kind (basic_steps.h: BASIC_STEP_SHIFT 1, REDUCE 2, EMIT 3, PATCH 4,
// ACCEPT 5), its line as --parse-trace writes it, and the token being read
// then (the last one the parser pulled from the scanner): its byte offset,
// row and byte column as WebGetError... give them, and its bytes.
int WebGetMoveKind(int move);
const char *WebGetMoveLine(int move);
int WebGetMoveTokenOffset(int move);
int WebGetMoveTokenRow(int move);
int WebGetMoveTokenCol(int move);
int WebGetMoveTokenLen(int move);
// The parse stack after the move, bottom first: its entries, and entry
// e's state and the symbol it was entered by ("TK_NUMBER", "expr"; the
// empty text for the bottom).
int WebGetMoveStackCnt(int move);
int WebGetMoveState(int move, int entry);
const char *WebGetMoveSymbol(int move, int entry);
// An emit's or a patch's instruction: its code index (for a patch the
// instruction that holds the placeholder), its size in words, and its
// line as the listing writes it after the move; -1, 0 and the empty text
// for other moves.
int WebGetMoveInstr(int move);
int WebGetMoveInstrSize(int move);
const char *WebGetMoveInstrText(int move);

// The part of the listing that the k-th numbered line opens (WebGetLineCnt,
// WebGetLineRow), as `basic --code` writes it: its source rows, then its
// instructions; after a compile error those of the lines up to the error.
// A zero-terminated text valid until the next call; empty for another k.
const char *WebGetLineCode(int line);

// Going back, for a page that moves through a stepped run's history.
//
//   WebSnapshotSave();                 // the state now, at WebGetSnapshot()
//   copy WebSnapshotSize() bytes out, and the canvas (WebGetPixels()) and
//   the last frame (WebGetFramePixels()) with them
//   ... WebStep on ...
//   copy them back in; WebSnapshotLoad();  // the state as it was saved
//   WebStep on: the run goes on as it went on from there the first time
//
// The snapshot holds all that a run changes but the canvas, the last frame
// and the output: the machine's record but its code, the random numbers,
// the frame rule and the size of its last frame, the place and the counts,
// the stop's report and the last stores noted (below). It fits the program
// compiled since the last WebLoad only, and a run put back goes on by
// WebStep (the fast loop's decoded views are not in it). Output printed
// after the saved point is the caller's to cut.
int WebSnapshotSize();
std::uint8_t *WebGetSnapshot();
void WebSnapshotSave();
void WebSnapshotLoad();

// Who wrote a value: for element i of variable `var` (as WebGetVarValue
// numbers them), the last store into it that WebStep ran: the count of
// instructions since WebLoad once it had run (as WebGetRunInstructions
// counts; 0 when no stepped instruction stored into it, as for a value
// that the fast loop stored or that is still the 0 it came into being
// with), the storing instruction's code index and its BASIC line (-1 and
// 0 when none). Stores are VAR, ARRAY, FORINIT and NEXT.
double WebGetWriteCount(int var, int element);
int WebGetWriteIndex(int var, int element);
int WebGetWriteLine(int var, int element);

// ---------------------------------------------------------------------------
// Native code for the regions (the machine's vsm_native.h), for a run that
// WebCompile readied: WebNativeBuild writes the WebAssembly module of the
// run's regions and gives its size (0: none, the run goes on without), at
// WebNativeModule(), for build WebNativeBuildId(). The caller instantiates
// it with the module's memory and table as env.memory and env.table, puts
// its export "f" (no params, no results) in a table slot, and hands the
// slot to WebNativeInstall with the build: 1 when it is in use from the
// next slice on, 0 when the program was loaded or compiled anew since
// (nothing is installed). Whether and when it is installed changes nothing
// a run shows.
int WebNativeBuild();
const unsigned char *WebNativeModule();
unsigned WebNativeBuildId();
int WebNativeInstall(unsigned build, int slot);
// The engine of the runs loaded from now on: 0 the regions (with native
// code where it is installed), 1 the combined steps, 2 the plain loop
// (the facade's BasicEngine). Set before WebLoad.
void WebNativeEngineSet(int engine);

}
