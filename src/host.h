// The host services: the few functions through which the parser and the
// machine reach the outside world. A host fills in the record `BasicHost`
// before BasicInit; until one does, the console host is in place. The
// functions keep the services' names and cost one indirect call each.
//
// Random numbers are no host service: every host shares one generator
// (rand.h), so that a program draws the same numbers everywhere.
#pragma once

#include <cstdint>

// Fifteen-bit colour words, three five-bit fields each: red in bits 10 to
// 14, green in 5 to 9, blue in 0 to 4. Entries 5 and 6 are the same yellow.
// A drawing statement's colour c selects BasicColor[c & 7].
inline constexpr std::uint16_t BasicColor[8] = {0x0000, 0x7C00, 0x001F, 0x340D,
                                                0x01A0, 0x7FE0, 0x7FE0, 0x7FFF};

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
};

// The host in use.
extern BasicHostRecord BasicHost;

inline void BasicHostReset() { BasicHost.reset(); }
inline void BasicDrawLf() { BasicHost.drawLf(); }
inline void BasicDrawStr(const char *text) { BasicHost.drawStr(text); }
inline void BasicDrawNum(int value) { BasicHost.drawNum(value); }
inline void BasicDrawErrStr(const char *message, std::int16_t line) {
  BasicHost.drawErrStr(message, line);
}
inline void BasicDrawCls(std::uint16_t c) { BasicHost.drawCls(c); }
inline void BasicDrawPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) {
  BasicHost.drawPset(x, y, c);
}
inline void BasicDrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                          std::uint16_t c) {
  BasicHost.drawLine(x1, y1, x2, y2, c);
}
inline void BasicDrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
  BasicHost.drawCircle(x, y, r, c);
}
