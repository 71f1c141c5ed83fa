// The facade. It keeps no state of its own.
#include "basic.h"

#include <cstdint>
#include <cstdio>

#include "bison.h"
#include "host.h"
#include "rand.h"
#include "re2c.h"
#include "vsm.h"

void BasicInit(const char *text, std::size_t size) {
  Re2cInit(text, size);
  BisonInit();
  VsmInit();
  BasicRandInit();
  BasicHostReset();
}

int BasicParse() {
  if (yyparse() != 0) return 0;
  VsmReset();
  return 1;
}

void BasicExec() { VsmExec(); }

int BasicIsEnd() { return VsmIsExecEnd(); }

int BasicGetStatus() {
  switch (Vsm.mode) {
    case MODE_INIT:
      return 2;
    case MODE_EXEC:
      return -1;
    case MODE_ERR:
      return 3;
    default:
      return 0;
  }
}

int BasicGetLine() { return Vsm.line; }

int BasicGetStop(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (Vsm.mode != MODE_ERR || Vsm.stop <= VSM_STOP_REPORT) return 0;
  char what[96];
  std::snprintf(what, sizeof what, VsmStopText[Vsm.stop], static_cast<std::int16_t>(Vsm.stopLine));
  const int len = std::snprintf(out, static_cast<std::size_t>(size), "line %d: %s", Vsm.line, what);
  return len < size ? len : size - 1;
}
