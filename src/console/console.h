// The console host: prints to standard output and draws nothing. Its
// services are public so that another host can print exactly as it does.
//
// What the program prints is gathered in the console's own buffer and
// handed to the standard output stream (stdio) in whole buffers, so that a
// print item costs a few stores instead of a library call. The buffer is
// handed over when the next item would not fit, and at BasicConsoleFlush,
// which also flushes the stream; while line ends flush (a terminal:
// BasicConsoleLineSet), after every line feed printed. Everything else
// that writes to standard output goes through stdio after a
// BasicConsoleFlush, so the order of the bytes is the order of the prints.
#pragma once

#include <cstdint>

#include "host.h"

extern const BasicHostRecord BasicConsoleHost;

// The buffer's size, and the longest number item ("-32768 ").
inline constexpr int BASIC_CONSOLE_SIZE = 1 << 16;
inline constexpr int BASIC_CONSOLE_NUM_MAX = 7;
static_assert(BASIC_CONSOLE_SIZE >= 2 * BASIC_CONSOLE_NUM_MAX);

// Writes what the buffer holds to standard output and flushes the stream.
// Returns 0, or the errno of the first write to standard output that
// failed since the process began (EIO when the library gave none); once
// one failed, what is printed later is dropped.
int BasicConsoleFlush();

// With `on` set, every print that holds a line feed flushes: a line end,
// or a text with a line feed in it (for standard output on a terminal, as
// the stream itself does there).
void BasicConsoleLineSet(int on);

void BasicConsoleReset();
void BasicConsoleDrawLf();
void BasicConsoleDrawStr(const char *text);
void BasicConsoleDrawNum(int value);
void BasicConsoleDrawErrStr(const char *message, std::int16_t line);
void BasicConsoleDrawCls(std::uint16_t c);
void BasicConsoleDrawPset(std::uint16_t x, std::uint16_t y, std::uint16_t c);
void BasicConsoleDrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                          std::uint16_t c);
void BasicConsoleDrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c);
void BasicConsoleDrawFrame();  // frames are ignored

// ---------------------------------------------------------------------------
// Standard error on the terminal of standard output: a message must not
// run on in the line that the program's output left open there.

// Raw bytes for standard output that are no print of the program (the
// command line's "err argc"), in order with the prints: appended to the
// buffer as they are.
void BasicConsoleWrite(const char *text, int len);

// With `on` set, standard error is the same terminal as standard output
// (the entry tests that once).
void BasicConsoleShareSet(int on);

// Before a message on standard error and at exit: when standard error
// shares the terminal of standard output and the last byte written to
// standard output was not a line feed, writes a line feed to standard
// error, which ends that line, so that nothing more is written for it.
// What the buffer still holds is not written: it is no part of the line.
void BasicConsoleLineEnd();
