// The console host services.
#include "console.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "check.h"

// A new host service: filled in here too (README, The machine).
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

namespace {

// The printed bytes not yet handed to the stream: BasicConsoleBuf[0] to
// BasicConsoleBuf[len - 1].
struct BasicConsoleRecord {
  int len;
  // The print forms store straight away while the bytes fit below `end`:
  // BASIC_CONSOLE_SIZE, or 0 while line feeds flush, so that a text or a
  // line end then takes the way that looks for them.
  int end;
  int line;  // line feeds flush
  int err;   // the errno of the first failed write, 0 while none failed
  // Standard error shares standard output's terminal, and the last byte
  // handed to standard output was not a line feed (the line is open).
  int share;
  int open;
};

BasicConsoleRecord BasicConsole = {0, BASIC_CONSOLE_SIZE, 0, 0, 0, 0};
char BasicConsoleBuf[BASIC_CONSOLE_SIZE];

// Hands the buffer to the stream and empties it; after a failed write it
// only empties it. Out of line, so that the print forms stay small.
[[gnu::noinline]] void BasicConsoleSpill() {
  const std::size_t len = static_cast<std::size_t>(BasicConsole.len);
  BasicConsole.len = 0;  // first: the failed check's report flushes again
  BASIC_ASSERT(len <= BASIC_CONSOLE_SIZE && "a print form wrote past the buffer");
  if (len == 0 || BasicConsole.err != 0) return;
  errno = 0;
  if (std::fwrite(BasicConsoleBuf, 1, len, stdout) != len) {
    BasicConsole.err = errno != 0 ? errno : EIO;
  }
  BasicConsole.open = BasicConsoleBuf[len - 1] != '\n';
}

// The two digits of every number below 100.
constexpr struct BasicConsolePairs {
  char at[200];
  constexpr BasicConsolePairs() : at() {
    for (int i = 0; i < 100; i++) {
      at[2 * i] = static_cast<char>('0' + i / 10);
      at[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} BASIC_CONSOLE_PAIRS;

// "%d " of a signed 16-bit number at `p`, which has room for
// BASIC_CONSOLE_NUM_MAX bytes; returns the end of what it wrote. The
// digits are written from the last, two at a time.
char *BasicConsoleNumPut(char *p, int num) {
  unsigned u = static_cast<unsigned>(num);
  if (num < 0) {
    *p++ = '-';
    u = 0u - u;
  }
  const int n = u < 10 ? 1 : u < 100 ? 2 : u < 1000 ? 3 : u < 10000 ? 4 : 5;
  char *end = p + n;
  *end = ' ';
  while (u >= 100) {
    const unsigned rest = u % 100;
    u /= 100;
    end -= 2;
    std::memcpy(end, BASIC_CONSOLE_PAIRS.at + 2 * rest, 2);
  }
  if (u >= 10) {
    std::memcpy(end - 2, BASIC_CONSOLE_PAIRS.at + 2 * u, 2);
  } else {
    end[-1] = static_cast<char>('0' + u);
  }
  return p + n + 1;
}

// Appends `len` bytes of `text`, handing over full buffers on the way.
[[gnu::noinline]] void BasicConsoleAdd(const char *text, std::size_t len) {
  for (;;) {
    const std::size_t room = static_cast<std::size_t>(BASIC_CONSOLE_SIZE - BasicConsole.len);
    const std::size_t part = len < room ? len : room;
    std::memcpy(BasicConsoleBuf + BasicConsole.len, text, part);
    BasicConsole.len += static_cast<int>(part);
    if (part == len) return;
    BasicConsoleSpill();
    text += part;
    len -= part;
  }
}

}  // namespace

int BasicConsoleFlush() {
  BasicConsoleSpill();
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && BasicConsole.err == 0) {
    BasicConsole.err = errno != 0 ? errno : EIO;
  }
  return BasicConsole.err;
}

// A failed check writes what the console holds before its report.
[[maybe_unused]] static const bool BasicConsoleBeforeSet =
    (BasicAssertBefore = BasicConsoleFlush, true);

void BasicConsoleLineSet(int on) {
  BasicConsole.line = on;
  BasicConsole.end = on ? 0 : BASIC_CONSOLE_SIZE;
}

void BasicConsoleReset() {}

namespace {

// The ways of a line end and a text that don't fit, or that flush.
[[gnu::noinline]] void BasicConsoleLfAdd() {
  if (BasicConsole.len == BASIC_CONSOLE_SIZE) BasicConsoleSpill();
  BasicConsoleBuf[BasicConsole.len++] = '\n';
  if (BasicConsole.line) BasicConsoleFlush();
}

[[gnu::noinline]] void BasicConsoleStrAdd(const char *text, std::size_t len) {
  BasicConsoleAdd(text, len);
  BasicConsoleAdd(" ", 1);
  if (BasicConsole.line && std::memchr(text, '\n', len) != nullptr) BasicConsoleFlush();
}

}  // namespace

// The print forms "%s ", "%d " and "\n", stored straight into the buffer.
void BasicConsoleDrawLf() {
  if (BasicConsole.len < BasicConsole.end) {
    BasicConsoleBuf[BasicConsole.len++] = '\n';
  } else {
    BasicConsoleLfAdd();
  }
}

void BasicConsoleDrawStr(const char *text) {
  const std::size_t len = std::strlen(text);
  if (static_cast<std::ptrdiff_t>(len) < BasicConsole.end - BasicConsole.len) {
    char *p = BasicConsoleBuf + BasicConsole.len;
    std::memcpy(p, text, len);
    p[len] = ' ';
    BasicConsole.len += static_cast<int>(len) + 1;
  } else {
    BasicConsoleStrAdd(text, len);
  }
}

void BasicConsoleDrawNum(int value) {
  if (BasicConsole.len > BASIC_CONSOLE_SIZE - BASIC_CONSOLE_NUM_MAX) BasicConsoleSpill();
  char *p = BasicConsoleBuf + BasicConsole.len;
  BasicConsole.len = static_cast<int>(
      BasicConsoleNumPut(p, static_cast<std::int16_t>(value)) - BasicConsoleBuf);
}

void BasicConsoleDrawErrStr(const char *message, std::int16_t line) {
  BasicConsoleDrawStr(message);
  BasicConsoleDrawStr("in");
  BasicConsoleDrawNum(line);
}

void BasicConsoleDrawCls(std::uint16_t) {}

void BasicConsoleDrawPset(std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicConsoleDrawLine(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                          std::uint16_t) {}

void BasicConsoleDrawCircle(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}

void BasicConsoleDrawFrame() {}

void BasicConsoleWrite(const char *text, int len) {
  BasicConsoleAdd(text, static_cast<std::size_t>(len));
}

void BasicConsoleShareSet(int on) { BasicConsole.share = on; }

void BasicConsoleLineEnd() {
  if (!BasicConsole.share) return;
  std::fflush(stdout);  // what was handed to the stream reaches the terminal first
  if (!BasicConsole.open) return;
  BasicConsole.open = 0;
  std::fputc('\n', stderr);
}
