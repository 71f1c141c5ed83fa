// Facade and console host services.
#include "basic.h"

#include <cstdio>
#include <cstdlib>

#include "bison.h"
#include "re2c.h"
#include "vsm.h"

// ---------------------------------------------------------------------------
// Facade. It keeps no state of its own.

void BasicInit(const char *text, std::size_t size) {
  Re2cInit(text, size);
  BisonInit();
  VsmInit();
}

int BasicParse() {
  if (yyparse() != 0) return 0;
  VsmReset();
  return 1;
}

void BasicExec() { VsmExec(); }

int BasicIsEnd() { return VsmIsExecEnd(); }

// ---------------------------------------------------------------------------
// Console host services.

// Fifteen-bit colour words, three five-bit fields each. The console host
// draws nothing and reads none of them.
const std::uint16_t BasicColor[8] = {0x0000, 0x7C00, 0x001F, 0x340D,
                                     0x01A0, 0x7FE0, 0x7FE0, 0x7FFF};

void BasicDrawLf() { std::fputs("\n", stdout); }

void BasicDrawStr(const char *text) { std::printf("%s ", text); }

void BasicDrawNum(int value) { std::printf("%d ", static_cast<std::int16_t>(value)); }

void BasicDrawErrStr(const char *message, std::int16_t line) {
  std::printf("%s ", message);
  std::printf("%s ", "in");
  std::printf("%d ", line);
}

void BasicDrawPset(std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicDrawLine(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicDrawCircle(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}

// The generator is never seeded, so every run draws the same sequence. A
// bound of 0 has no number below it: the result is 0 and nothing is drawn.
std::uint16_t BasicGetRand(std::uint16_t n) {
  if (n == 0) return 0;
  return static_cast<std::uint16_t>(std::rand() % n);
}

// ---------------------------------------------------------------------------
// Consistency checks.

void BasicAssertFail(const char *cond, const char *file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, cond);
  std::abort();
}
