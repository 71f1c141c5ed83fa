// The host services: the few functions through which the parser and the
// machine reach the outside world. A host fills in the record `BasicHost`
// before BasicInit; until one does, the console host is in place. The
// functions keep the services' names and cost one indirect call each.
//
// Random numbers are no host service: every host shares one generator
// (rand.h), so that a program draws the same numbers everywhere.
//
// Frames, the rule every host shares: a frame begins when the run begins
// and again each time a frame ends. A CLS ends the current frame when a
// PSET, LINE or CIRCLE has run since the frame began (also one that drew
// nothing because it lay off the canvas); the frame is the canvas just
// before that CLS. A CLS with nothing drawn since the frame began only
// clears. The end of the run, however it ends, ends a last frame: the
// final canvas (BasicRunEnd in the facade). So CLS : PSET : CLS gives two
// frames, the pixel and then the cleared canvas.
#pragma once

#include <cstdint>

// Fifteen-bit colour words, three five-bit fields each: red in bits 10 to
// 14, green in 5 to 9, blue in 0 to 4. Entries 5 and 6 are the same yellow.
// A drawing statement's colour c selects BasicColor[c & 7].
inline constexpr std::uint16_t BasicColor[8] = {0x0000, 0x7C00, 0x001F, 0x340D,
                                                0x01A0, 0x7FE0, 0x7FE0, 0x7FFF};

// A new host service: a function here and its wrapper below, filled in by
// every host and called from its opcode's case in VsmBaseRun, whose row has
// 1 in the host column (README, The machine, lists every place).
struct BasicHostRecord {
  // Called by BasicInit: everything the host keeps for a run (a canvas)
  // goes back to the state of a new process.
  void (*reset)();
  // Output, in the only three print forms: "\n", "%s " and "%d ".
  void (*drawLf)();
  void (*drawStr)(const char *text);
  void (*drawNum)(int value);  // low 16 bits, printed as signed
  // The error report: message, "in", line number, each followed by a blank.
  void (*drawErrStr)(const char *message, std::int16_t line);
  // Drawing, with the statements' values in source order.
  void (*drawCls)(std::uint16_t c);
  void (*drawPset)(std::uint16_t x, std::uint16_t y, std::uint16_t c);
  void (*drawLine)(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                   std::uint16_t c);
  void (*drawCircle)(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c);
  // A frame has ended, and the canvas is that frame: called before the CLS
  // that ends it clears, and once at the end of the run. BasicFrame.cnt
  // already counts it. Null: the host ignores frames.
  void (*drawFrame)() = nullptr;
};

// The host in use.
extern BasicHostRecord BasicHost;

// The state of the frame rule for the run, reset by BasicInit.
struct BasicFrameRecord {
  std::int64_t cnt;  // the frames that ended since the run began
  int drawn;         // a PSET, LINE or CIRCLE ran since the current frame began
  int over;          // the run's last frame has ended: no frame ends after it
};

extern BasicFrameRecord BasicFrame;

// Ends the current frame: counts it and tells the host; the next begins.
// Nothing once the run's last frame has ended.
void BasicFrameEnd();

inline void BasicHostReset() { BasicHost.reset(); }
inline void BasicDrawLf() { BasicHost.drawLf(); }
inline void BasicDrawStr(const char *text) { BasicHost.drawStr(text); }
inline void BasicDrawNum(int value) { BasicHost.drawNum(value); }
inline void BasicDrawErrStr(const char *message, std::int16_t line) {
  BasicHost.drawErrStr(message, line);
}
inline void BasicDrawCls(std::uint16_t c) {
  if (BasicFrame.drawn) BasicFrameEnd();
  BasicHost.drawCls(c);
}
inline void BasicDrawPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) {
  BasicFrame.drawn = 1;
  BasicHost.drawPset(x, y, c);
}
inline void BasicDrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                          std::uint16_t c) {
  BasicFrame.drawn = 1;
  BasicHost.drawLine(x1, y1, x2, y2, c);
}
inline void BasicDrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
  BasicFrame.drawn = 1;
  BasicHost.drawCircle(x, y, r, c);
}
