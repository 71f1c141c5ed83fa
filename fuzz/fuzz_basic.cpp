// Fuzz target: feeds arbitrary bytes through the whole pipeline as the
// program entry does (a zero-terminated text of size + 1 bytes, compile,
// then run slice after slice). The run is bounded to a fixed number of
// slices so that endless BASIC loops end. Output goes to /dev/null; a
// consistency check that fires aborts and is reported as a crash.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "basic.h"

// 2000 slices of 50 instructions: far more than any loop-free program needs.
static constexpr int FUZZ_SLICES = 2000;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  BasicInit(text.data(), size);
  if (BasicParse()) {
    for (int i = 0; i < FUZZ_SLICES && !BasicIsEnd(); i++) BasicExec();
  }
  return 0;
}
