// Runs a program as a host does, for the tests of the host seam: on
// `host`, its output captured and dropped, for at most `slices` slices (all
// when negative), then the run's end, which ends its last frame. The
// console host is in place again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "basic.h"
#include "console.h"
#include "console_capture.h"
#include "host.h"

inline void HostRun(const BasicHostRecord &host, const std::string &source, long slices = -1) {
  BasicHost = host;
  ConsoleCaptureBegin();
  BasicInit(source.c_str(), source.size());
  if (BasicParse()) {
    for (long n = 0; n != slices && !BasicIsEnd(); n++) BasicExec();
  }
  BasicRunEnd();
  ConsoleCaptureEnd();
  BasicHost = BasicConsoleHost;
}
