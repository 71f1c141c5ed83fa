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

// The print forms "%s ", "%d " and "\n", written without the cost of
// parsing a format on every item.
void BasicDrawLf() { std::putc('\n', stdout); }

void BasicDrawStr(const char *text) {
  std::fputs(text, stdout);
  std::putc(' ', stdout);
}

void BasicDrawNum(int value) {
  const int num = static_cast<std::int16_t>(value);
  char buf[8];  // "-32768 " at the longest
  char *p = buf + sizeof buf;
  *--p = ' ';
  unsigned digits = num < 0 ? -static_cast<unsigned>(num) : static_cast<unsigned>(num);
  do {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  if (num < 0) *--p = '-';
  std::fwrite(p, 1, static_cast<std::size_t>(buf + sizeof buf - p), stdout);
}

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
