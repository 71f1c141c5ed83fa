// A host for tests and fuzz targets: everything a run prints and draws goes
// into one text, the drawing calls written as "[pset x y c]" and so on, so
// that two runs can be compared after every slice.
#pragma once

#include <cstdint>
#include <string>

#include "host.h"

inline std::string TextHostOut;  // what the run printed and drew so far

inline void TextHostReset() {}
inline void TextHostLf() { TextHostOut += '\n'; }
inline void TextHostStr(const char *text) {
  TextHostOut += text;
  TextHostOut += ' ';
}
inline void TextHostNum(int value) {
  TextHostOut += std::to_string(static_cast<std::int16_t>(value)) + ' ';
}
inline void TextHostErr(const char *message, std::int16_t line) {
  TextHostOut += std::string(message) + " in " + std::to_string(line) + ' ';
}
inline void TextHostCls(std::uint16_t c) { TextHostOut += "[cls " + std::to_string(c) + ']'; }
inline void TextHostPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) {
  TextHostOut +=
      "[pset " + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(c) + ']';
}
inline void TextHostLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                         std::uint16_t c) {
  TextHostOut += "[line " + std::to_string(x1) + ' ' + std::to_string(y1) + ' ' +
                 std::to_string(x2) + ' ' + std::to_string(y2) + ' ' + std::to_string(c) + ']';
}
inline void TextHostCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
  TextHostOut += "[circle " + std::to_string(x) + ' ' + std::to_string(y) + ' ' +
                 std::to_string(r) + ' ' + std::to_string(c) + ']';
}

// A new host service: filled in here too (README, The machine).
inline constexpr BasicHostRecord TextHost = {
    TextHostReset, TextHostLf,   TextHostStr,  TextHostNum,    TextHostErr,
    TextHostCls,   TextHostPset, TextHostLine, TextHostCircle,
};
