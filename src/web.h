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
// The end of the run ends its last frame here too, the final canvas.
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
}
