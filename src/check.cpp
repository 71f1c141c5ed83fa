// The report of a failed consistency check.
#include "check.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"

void BasicAssertFail(const char *cond, const char *file, int line) {
  BasicConsoleFlush();
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, cond);
  std::abort();
}
