// The console host services.
#include "console.h"

#include <cstdio>

static constexpr BasicHostRecord BASIC_CONSOLE_HOST = {
    BasicConsoleReset,    BasicConsoleDrawLf,     BasicConsoleDrawStr,
    BasicConsoleDrawNum,  BasicConsoleDrawErrStr, BasicConsoleDrawCls,
    BasicConsoleDrawPset, BasicConsoleDrawLine,   BasicConsoleDrawCircle,
    BasicConsoleDrawFrame,
};

const BasicHostRecord BasicConsoleHost = BASIC_CONSOLE_HOST;

// The console host until a host sets another. Constant-initialised, so it
// is in place before any constructor runs.
BasicHostRecord BasicHost = BASIC_CONSOLE_HOST;

void BasicConsoleReset() {}

// The print forms "%s ", "%d " and "\n", written without the cost of
// parsing a format on every item.
void BasicConsoleDrawLf() { std::putc('\n', stdout); }

void BasicConsoleDrawStr(const char *text) {
  std::fputs(text, stdout);
  std::putc(' ', stdout);
}

void BasicConsoleDrawNum(int value) {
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

void BasicConsoleDrawErrStr(const char *message, std::int16_t line) {
  std::printf("%s ", message);
  std::printf("%s ", "in");
  std::printf("%d ", line);
}

void BasicConsoleDrawCls(std::uint16_t) {}

void BasicConsoleDrawPset(std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicConsoleDrawLine(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                          std::uint16_t) {}

void BasicConsoleDrawCircle(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicConsoleDrawFrame() {}
