// The console host: prints to standard output and draws nothing. Its
// services are public so that another host can print exactly as it does.
#pragma once

#include <cstdint>

#include "host.h"

extern const BasicHostRecord BasicConsoleHost;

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
