// The facade's view into the machine: the listing with its source lines,
// and the run instruction by instruction (see basic_list.h).
#include "basic_list.h"

#include <cstdio>
#include <cstring>

#include "re2c.h"
#include "vsm.h"
#include "vsm_list.h"

namespace {

// Every numbered line emits its OP_ADR and line number, so the code holds
// at most this many.
constexpr int BASIC_LIST_LINES = VSM_CODE_SIZE / 2;

struct BasicListRecord {
  // The numbered lines, found once, when first asked for after BasicInit.
  int found;
  int lineCnt;
  VsmListLine lines[BASIC_LIST_LINES];
  int rows[BASIC_LIST_LINES];
  // The place of a run instruction by instruction.
  int place;  // instructions run in the current slice, 0 .. VSM_SLICE - 1
  long slices;
  long long instructions;
};

BasicListRecord BasicList;

// Finds the numbered lines as the parser met them: the scanner runs over
// the text once more, and a number that opens a line opens a numbered
// line, which ends at its line feed; the text of a comment is skipped as
// the parser has it skipped. The scanner's state is not needed after the
// parse: the place of a compile error is kept by the parser.
void BasicListFind() {
  if (BasicList.found) return;
  BasicList.found = 1;
  const char *const text = yystart;
  Re2cInit(text, static_cast<std::size_t>(yyend - text));
  bool lineStart = true;
  VsmListLine *open = nullptr;
  int row = 1;
  const char *rowAt = text;
  for (int token; (token = yylex()) != TK_EOF;) {
    if (token == TK_LF) {
      if (open != nullptr) {
        const char *end = yyold;
        if (end > open->text && end[-1] == '\r') end--;
        open->len = static_cast<int>(end - open->text);
        open = nullptr;
      }
      Re2cBufClear();
      lineStart = true;
      continue;
    }
    if (lineStart && token == TK_NUMBER && BasicList.lineCnt < BASIC_LIST_LINES) {
      for (; rowAt < yyold; rowAt++) row += *rowAt == '\n';
      BasicList.rows[BasicList.lineCnt] = row;
      open = &BasicList.lines[BasicList.lineCnt++];
      open->text = yyold;
      open->len = static_cast<int>(yyend - yyold);
    }
    lineStart = false;
    if (token == TK_REM) Re2cSkipLF();
  }
}

// Runs up to `count` instructions of the current slice; returns how many.
int BasicStepPart(int count) {
  if (BasicList.place == 0) BasicList.slices++;
  const int n = VsmExecPlainPart(BasicList.place, count);
  BasicList.instructions += n;
  BasicList.place += n;
  if (BasicList.place >= VSM_SLICE) BasicList.place = 0;
  return n;
}

}  // namespace

int (*BasicTraceLine)(const char *text);

void BasicListInit() {
  std::memset(&BasicList, 0, sizeof BasicList);
  BasicTraceLine = nullptr;
}

int BasicListCode(char *out, int size, int steps) {
  BasicListFind();
  return VsmListCode(out, size, BasicList.lines, BasicList.lineCnt, steps);
}

int BasicListGetLineCnt() {
  BasicListFind();
  return BasicList.lineCnt;
}

int BasicListGetLineRow(int k) {
  BasicListFind();
  return k >= 0 && k < BasicList.lineCnt ? BasicList.rows[k] : 0;
}

int BasicListGetLinePc(int k) {
  if (k < 0) return -1;
  for (int i = 0; i < Vsm.codeCnt; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_ADR && k-- == 0) return i;
  }
  return -1;
}

long BasicStepRun(long count) {
  long ran = 0;
  while (ran < count && !VsmIsExecEnd()) {
    const long rest = count - ran;
    ran += BasicStepPart(rest < VSM_SLICE ? static_cast<int>(rest) : VSM_SLICE);
  }
  return ran;
}

void BasicStepExec() {
  if (VsmIsExecEnd()) return;
  if (BasicList.place > 0) {
    BasicStepRun(VSM_SLICE - BasicList.place);
    return;
  }
  BasicList.slices++;
  VsmExec();
}

int BasicStepExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  if (VsmIsExecEnd()) return 0;
  int n = 0;
  if (BasicList.place > 0) {
    BasicStepRun(VSM_SLICE - BasicList.place);
    n = 1;
    if (n == slices || VsmIsExecEnd() || *flag != 0) return n;
  }
  const int ran = VsmExecSlices(slices - n, flag);
  BasicList.slices += ran;
  return n + ran;
}

long BasicStepGetSlices() { return BasicList.slices; }

long long BasicStepGetInstructions() { return BasicList.instructions; }

int BasicStepGetPlace() { return BasicList.place; }

void BasicTraceSet(int (*line)(const char *text)) { BasicTraceLine = line; }

void BasicTraceExec() {
  do {
    const int index = Vsm.pc;
    if (BasicStepPart(1) == 0) break;
    char instr[300];
    char stack[VSM_STACK_SIZE / 2 * 280];
    char text[sizeof instr + sizeof stack + 32];
    VsmListInstr(instr, sizeof instr, index);
    VsmListStack(stack, sizeof stack);
    std::snprintf(text, sizeof text, "%ld %s |%s%s", BasicList.slices, instr,
                  stack[0] != '\0' ? " " : "", stack);
    if (!BasicTraceLine(text)) {
      BasicTraceLine = nullptr;
      if (BasicList.place > 0) BasicStepRun(VSM_SLICE - BasicList.place);
      return;
    }
  } while (BasicList.place != 0 && !VsmIsExecEnd());
}
