// Standard output captured for a test, with the console host's buffer:
// what the console held before the capture is written out first, and what
// it holds at the end is part of the capture.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console.h"

inline void ConsoleCaptureBegin() {
  BasicConsoleFlush();
  testing::internal::CaptureStdout();
}

inline std::string ConsoleCaptureEnd() {
  BasicConsoleFlush();
  return testing::internal::GetCapturedStdout();
}
