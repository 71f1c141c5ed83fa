// The report of a failed consistency check.
#include "check.h"

#include <cstdio>
#include <cstdlib>

int (*BasicAssertBefore)() = nullptr;

void BasicAssertFail(const char *cond, const char *file, int line) {
  if (BasicAssertBefore != nullptr) BasicAssertBefore();
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, cond);
  std::abort();
}
