// The facade's view into the machine: the listing with its source lines,
// and the run instruction by instruction (see basic_list.h).
#include "basic_list.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "basic_look.h"
#include "basic_steps.h"
#include "basic_warn.h"
#include "bison.h"
#include "host.h"
#include "rand.h"
#include "re2c.h"
#include "vsm.h"
#include "vsm_list.h"
#include "vsm_plain.h"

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
  Word numbers[BASIC_LIST_LINES];
  // The place of a run instruction by instruction.
  int place;  // instructions run in the current slice, 0 .. VSM_SLICE - 1
  long slices;
  long long instructions;
  // The trace's window: its first slice (0 as 1), and the line numbers
  // whose instructions it shows (all while `traceLines` is 0); the line of each
  // code index, found once, when first asked for after BasicInit.
  long traceFrom;
  int traceLines;
  Word lineFirst;
  Word lineLast;
  int lineOfFound;
  Word lineOf[VSM_CODE_SIZE];
  VsmListWatch watch;  // the state before the instruction being traced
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
      BasicList.numbers[BasicList.lineCnt] = BisonNumber(yylval);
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
  BasicStepsInit();
}

int BasicListCode(char *out, int size, int parts) {
  BasicListFind();
  static_assert(BASIC_LIST_STEPS == VSM_LIST_STEPS && BASIC_LIST_REGIONS == VSM_LIST_REGIONS);
  return VsmListCode(out, size, BasicList.lines, BasicList.lineCnt, parts);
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

int BasicListGetLine(int k, int *offset, int *len) {
  BasicListFind();
  *offset = *len = 0;
  if (k < 0 || k >= BasicList.lineCnt) return -1;
  *offset = static_cast<int>(BasicList.lines[k].text - yystart);
  *len = BasicList.lines[k].len;
  return BasicList.numbers[k];
}

int BasicListGetLineCode(int k, char *out, int size) {
  BasicListFind();
  if (size <= 0) return 0;
  out[0] = '\0';
  const int from = BasicListGetLinePc(k);
  if (from < 0) return 0;
  const int next = BasicListGetLinePc(k + 1);
  return VsmListPart(out, size, k < BasicList.lineCnt ? &BasicList.lines[k] : nullptr, from,
                     next >= 0 ? next : Vsm.codeCnt);
}

int BasicListGetToken(int offset, int *start, int *len, int *keyword) {
  *start = *len = 0;
  *keyword = -1;
  const char *const text = yystart;
  if (offset < 0 || offset >= yyend - text) return 0;
  const char *const at = text + offset;
  // The tokens come in the order of the text: the first that ends past
  // `at` holds it, or none does.
  Re2cInit(text, static_cast<std::size_t>(yyend - text));
  for (int token; (token = yylex()) != TK_EOF;) {
    Re2cBufClear();
    if (at < yyold) return 0;
    if (at < yyin) {
      if (token == TK_LF) return 0;
      *start = static_cast<int>(yyold - text);
      *len = static_cast<int>(yyin - yyold);
      for (int k = 0; k < RE2C_KEYWORD_CNT; k++) {
        if (Re2cKeywords[k].code == token) *keyword = k;
      }
      return 1;
    }
    if (token == TK_REM) Re2cSkipLF();
  }
  return 0;
}

int BasicListGetTokenLen(int offset) {
  const char *const text = yystart;
  if (offset < 0 || offset >= yyend - text) return 0;
  Re2cInit(text, static_cast<std::size_t>(yyend - text));
  yyin = text + offset;
  const int token = yylex();
  Re2cBufClear();
  if (token == TK_EOF || token == TK_LF || yyold != text + offset) return 0;
  return static_cast<int>(yyin - yyold);
}

namespace {

// The jump of the second look (basic_look.h) that is the i-th with a
// constant target, or nullptr; the look is made first, by the warnings'
// run over the text, which keeps what fits of any text.
const BasicLookJump *BasicListConstJump(int i) {
  BasicWarnGetCnt();
  for (int j = 0, seen = 0; j < BasicLookGetJumpCnt(); j++) {
    const BasicLookJump &jump = BasicLookGetJump(j);
    if (jump.len > 0 && seen++ == i) return &jump;
  }
  return nullptr;
}

}  // namespace

int BasicListGetJumpCnt() {
  BasicWarnGetCnt();
  int cnt = 0;
  for (int j = 0; j < BasicLookGetJumpCnt(); j++) cnt += BasicLookGetJump(j).len > 0;
  return cnt;
}

int BasicListGetJump(int i, int *offset, int *len) {
  *offset = *len = 0;
  const BasicLookJump *jump = i >= 0 ? BasicListConstJump(i) : nullptr;
  if (jump == nullptr) return -1;
  *offset = static_cast<int>(jump->at - yystart);
  *len = jump->len;
  return jump->line;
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

namespace {

// The parts of a snapshot that are plain memory, in their order: the
// machine's record around its code buffer, the frame rule, the place.
struct BasicSnapPart {
  void *at;
  std::size_t size;
};
static_assert(std::is_standard_layout_v<VsmRecord>);
constexpr std::size_t BASIC_SNAP_CODE_END = offsetof(VsmRecord, codeBuf) + sizeof Vsm.codeBuf;
static_assert(offsetof(VsmRecord, workCnt) >= BASIC_SNAP_CODE_END);

const BasicSnapPart BasicSnapParts[] = {
    {&Vsm, offsetof(VsmRecord, codeBuf)},
    {reinterpret_cast<char *>(&Vsm) + BASIC_SNAP_CODE_END, sizeof Vsm - BASIC_SNAP_CODE_END},
    {&BasicFrame, sizeof BasicFrame},
    {&BasicList.place, sizeof BasicList.place},
    {&BasicList.slices, sizeof BasicList.slices},
    {&BasicList.instructions, sizeof BasicList.instructions},
};

}  // namespace

int BasicSnapshotGetSize() {
  std::size_t size = sizeof(unsigned long long) + static_cast<std::size_t>(BasicRandGetSize());
  for (const BasicSnapPart &part : BasicSnapParts) size += part.size;
  return static_cast<int>(size);
}

void BasicSnapshotSave(void *out) {
  auto *at = static_cast<unsigned char *>(out);
  for (const BasicSnapPart &part : BasicSnapParts) {
    std::memcpy(at, part.at, part.size);
    at += part.size;
  }
  const unsigned long long count = VsmGetCount();
  std::memcpy(at, &count, sizeof count);
  BasicRandSave(at + sizeof count);
}

void BasicSnapshotLoad(const void *in) {
  const auto *at = static_cast<const unsigned char *>(in);
  for (const BasicSnapPart &part : BasicSnapParts) {
    std::memcpy(part.at, at, part.size);
    at += part.size;
  }
  unsigned long long count = 0;
  std::memcpy(&count, at, sizeof count);
  VsmSetCount(count);
  BasicRandLoad(at + sizeof count);
}

long BasicStepGetSlices() { return BasicList.slices; }

long long BasicStepGetInstructions() { return BasicList.instructions; }

int BasicStepGetPlace() { return BasicList.place; }

void BasicTraceSet(int (*line)(const char *text)) { BasicTraceLine = line; }

void BasicTraceFrom(long from) { BasicList.traceFrom = from; }

void BasicTraceLines(int first, int last) {
  BasicList.traceLines = 1;
  BasicList.lineFirst = static_cast<Word>(first);
  BasicList.lineLast = static_cast<Word>(last);
}

namespace {

// Whether the slice about to begin comes before the trace's first.
bool BasicTraceIsBefore() {
  return BasicList.place == 0 && BasicList.slices + 1 < BasicList.traceFrom;
}

// Whether the instruction at `index` is in the code of a line the trace
// shows: the line of the OP_ADR that comes last before it.
bool BasicTraceIsShown(int index) {
  if (!BasicList.traceLines) return true;
  if (!BasicList.lineOfFound) {
    BasicList.lineOfFound = 1;
    Word line = 0;
    for (int i = 0; i < Vsm.codeCnt; i++) {
      if (Vsm.codeBuf[i] == OP_ADR && VsmListInstrSize(i) == 2) line = Vsm.codeBuf[i + 1];
      BasicList.lineOf[i] = line;
      if (VsmListInstrSize(i) == 2) BasicList.lineOf[++i] = line;
    }
  }
  if (index < 0 || index >= Vsm.codeCnt) return false;
  const Word line = BasicList.lineOf[index];
  return line >= BasicList.lineFirst && line <= BasicList.lineLast;
}

}  // namespace

void BasicTraceExec() {
  if (BasicTraceIsBefore()) {
    BasicList.slices++;
    VsmExec();
    return;
  }
  do {
    if (!BasicTraceIsShown(Vsm.pc)) {
      if (BasicStepPart(1) == 0) break;
      continue;
    }
    VsmListWatchBefore(&BasicList.watch);
    if (BasicStepPart(1) == 0) break;
    // The slice, then the instruction with the stack after it, each entry
    // of some 280 characters at the most, and its notes.
    static char text[VSM_STACK_SIZE * 600];
    const int len = std::snprintf(text, sizeof text, "%ld ", BasicList.slices);
    VsmListWatchLine(text + len, static_cast<int>(sizeof text) - len, &BasicList.watch);
    if (!BasicTraceLine(text)) {
      BasicTraceLine = nullptr;
      if (BasicList.place > 0) BasicStepRun(VSM_SLICE - BasicList.place);
      return;
    }
  } while (BasicList.place != 0 && !VsmIsExecEnd());
}

int BasicTraceExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  int n = 0;
  if (BasicTraceIsBefore()) {
    const long before = BasicList.traceFrom - 1 - BasicList.slices;
    n = VsmExecSlices(before < slices ? static_cast<int>(before) : slices, flag);
    BasicList.slices += n;
    if (n == slices || VsmIsExecEnd() || *flag != 0) return n;
  }
  while (BasicTraceLine != nullptr) {
    BasicTraceExec();
    n++;
    if (n == slices || VsmIsExecEnd() || *flag != 0) return n;
  }
  return n;
}
