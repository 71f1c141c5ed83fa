// Consistency checks: active in every build type. A failed check flushes
// what the program printed so far, names the source file, line and failed
// condition on standard error, and aborts. Every module may use them.
#pragma once

[[noreturn]] void BasicAssertFail(const char *cond, const char *file, int line);

// What a failed check runs before its report, when set: the console host
// sets its flush there, so that the printed output comes first.
extern int (*BasicAssertBefore)();

#define BASIC_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : BasicAssertFail(#cond, __FILE__, __LINE__))
