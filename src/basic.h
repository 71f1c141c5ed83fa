// The facade through which the entry compiles and runs a program, and the
// console host services through which the parser and the machine print,
// draw and draw random numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Facade.

// Reset scanner, parser record and machine for the zero-terminated source
// text of `size` bytes (text[size] is the terminating zero).
void BasicInit(const char *text, std::size_t size);
int BasicParse();  // 1 when the whole text compiled (machine in MODE_EXEC)
void BasicExec();  // one slice of at most 50 instructions
int BasicIsEnd();  // 1 once the machine has left MODE_EXEC

// ---------------------------------------------------------------------------
// Console host services. Only three print forms reach standard output:
// "%s ", "%d " and "\n".

extern const std::uint16_t BasicColor[8];

void BasicDrawLf();
void BasicDrawStr(const char *text);
void BasicDrawNum(int value);  // low 16 bits, printed as signed
void BasicDrawErrStr(const char *message, std::int16_t line);
void BasicDrawPset(std::uint16_t x, std::uint16_t y, std::uint16_t c);
void BasicDrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                   std::uint16_t c);
void BasicDrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c);
std::uint16_t BasicGetRand(std::uint16_t n);  // 0 .. n-1; 0 for n == 0

// ---------------------------------------------------------------------------
// Consistency checks: active in every build type. A failed check flushes
// what the program printed so far, names the source file, line and failed
// condition on standard error, and aborts.

[[noreturn]] void BasicAssertFail(const char *cond, const char *file, int line);

#define BASIC_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : BasicAssertFail(#cond, __FILE__, __LINE__))
