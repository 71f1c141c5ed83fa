// The facade. It keeps no state of its own.
#include "basic.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basic_list.h"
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
  BasicListInit();
}

int BasicParse() {
  if (yyparse() != 0) return 0;
  VsmReset();
  return 1;
}

void BasicExec() {
  if (BasicTraceLine != nullptr) {
    BasicTraceExec();
  } else {
    VsmExec();
  }
}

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

int BasicGetErrorAt(BasicErrorPlace *place) {
  *place = BasicErrorPlace{};
  const char *at = Bison.errorAt;
  if (Bison.errorMessage == nullptr || at == nullptr) return 0;
  const char *rowStart = yystart;
  if (yyend - yystart >= 3 && std::memcmp(yystart, "\xEF\xBB\xBF", 3) == 0) rowStart += 3;
  int row = 1;
  for (const char *p = rowStart; p < at; p++) {
    if (*p == '\n') {
      row++;
      rowStart = p + 1;
    }
  }
  place->offset = static_cast<int>(at - yystart);
  place->row = row;
  place->col = static_cast<int>(at - rowStart) + 1;
  return 1;
}

int BasicGetErrorText(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (Bison.errorMessage == nullptr) return 0;
  // One line: a message's own line feed ("Dim err!\n") is left out.
  char message[64];
  int n = 0;
  for (const char *p = Bison.errorMessage; *p != '\0' && n < static_cast<int>(sizeof message) - 1; p++) {
    if (*p != '\n') message[n++] = *p;
  }
  message[n] = '\0';
  const int len = std::snprintf(out, static_cast<std::size_t>(size), "%s in %d", message,
                                static_cast<std::int16_t>(Bison.line));
  return len < size ? len : size - 1;
}
