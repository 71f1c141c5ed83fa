// Fuzz target: feeds arbitrary bytes through the whole pipeline as the
// program entry does (a zero-terminated text of size + 1 bytes, compile,
// then run slice after slice). The run is bounded to a fixed number of
// slices so that endless BASIC loops end. The host is the picture host on
// a canvas of the default size, so every drawing statement runs through the
// real rasteriser; its output goes to /dev/null. A consistency check that
// fires aborts and is reported as a crash.
//
// The host also runs the frame rule: it keeps a copy of every frame as it
// ends and counts them, and the target checks that the count is the
// facade's, that the run's end ends exactly one last frame (the final
// canvas), and that nothing was drawn past the canvas in its buffer.
//
// The warnings of a program that compiled stand at bytes of the text, one
// after the other in its order, each with its text, and finding them
// changes no word of the compiled code.
//
// A program that compiled is also listed as `basic --code --steps` lists it,
// and the listing must have found one numbered line of the text for every
// line start of the code. The first slices run traced, as --trace runs them.
//
// What an editor asks of any text, compiled or not, is asked too: each
// numbered line lies in the text and has its code listed, each jump's
// number lies in the text, and the token that holds a byte holds it and
// is the token read from its first byte.
// Last, the text is renumbered, from a start and in steps that its size
// picks: refused with a place in it, or renumbered into a text that
// compiled and that, renumbered again the same way, comes back as it is.
//
// Between the steps the target also checks the counts of every fixed table
// against its size. The sanitizers see a stray index into the global
// records only when it leaves the record; a count that runs past its own
// table, into the next field of the same record, is caught here.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "basic.h"
#include "basic_list.h"
#include "bison.h"
#include "check.h"
#include "host.h"
#include "picture.h"
#include "raster.h"
#include "re2c.h"
#include "vsm.h"

// 2000 slices of 50 instructions: far more than any loop-free program needs.
static constexpr int FUZZ_SLICES = 2000;
static constexpr int FUZZ_TRACE_LINES = 500;  // of trace, then the run goes on untraced

static char FuzzListing[1 << 20];
static int FuzzTraceCnt;

static int FuzzTraceLine(const char *text) {
  BASIC_ASSERT(text[0] >= '1' && text[0] <= '9');
  return ++FuzzTraceCnt < FUZZ_TRACE_LINES;
}

// The bytes of the canvas's buffer past the canvas in use that must stay
// untouched (zero): a stray row or column lands there first.
static constexpr std::size_t FUZZ_CANVAS = std::size_t{RASTER_WIDTH} * RASTER_HEIGHT * 4;
static constexpr std::size_t FUZZ_PAST = FUZZ_CANVAS;
static_assert(FUZZ_CANVAS + FUZZ_PAST <= sizeof Raster.pixels, "room past the canvas");

static long long FuzzFrames;  // what the host was told

static void FuzzFrameKeep() {
  FuzzFrames++;
  BASIC_ASSERT(FuzzFrames == BasicGetFrameCnt());
  BASIC_ASSERT(!BasicFrame.drawn);
  RasterFrameKeep();
}

static void FuzzCheckPast() {
  static const std::uint8_t zero[4096] = {};
  for (std::size_t at = FUZZ_CANVAS; at < FUZZ_CANVAS + FUZZ_PAST; at += sizeof zero) {
    BASIC_ASSERT(std::memcmp(Raster.pixels + at, zero, sizeof zero) == 0);
  }
}

static void FuzzCheckTables(const char *text) {
  BASIC_ASSERT(yyin >= text && yyin <= yyend);
  BASIC_ASSERT(Re2c.bufCnt <= RE2C_BUF_SIZE - 1);
  BASIC_ASSERT(Bison.jmpCnt <= BISON_JMP_SIZE);
  BASIC_ASSERT(Vsm.mode <= MODE_END);
  BASIC_ASSERT(Vsm.stackCnt >= 0 && Vsm.stackCnt <= VSM_STACK_SIZE && Vsm.stackCnt % 2 == 0);
  BASIC_ASSERT(Vsm.codeCnt >= 0 && Vsm.codeCnt <= VSM_CODE_SIZE);
  BASIC_ASSERT(Vsm.workCnt >= 0 && Vsm.workCnt <= VSM_WORK_SIZE);
  BASIC_ASSERT(Vsm.varCnt >= 0 && Vsm.varCnt <= VSM_VAR_SIZE);
  BASIC_ASSERT(Vsm.adrCnt >= 0 && Vsm.adrCnt <= VSM_ADR_SIZE);
  BASIC_ASSERT(Vsm.pc >= 0 && Vsm.pc <= VSM_CODE_SIZE);
  BASIC_ASSERT(Raster.width == RASTER_WIDTH && Raster.height == RASTER_HEIGHT);
}

static void FuzzCheckWarnings(std::size_t size) {
  const std::vector<Word> code(Vsm.codeBuf, Vsm.codeBuf + Vsm.codeCnt);
  int last = -1;
  for (int i = 0; i < BasicWarningCount(); i++) {
    BasicErrorPlace place;
    char text[256];
    BASIC_ASSERT(BasicGetWarning(i, &place, text, sizeof text) > 0);
    BASIC_ASSERT(place.offset > last && static_cast<std::size_t>(place.offset) < size);
    BASIC_ASSERT(place.row >= 1 && place.col >= 1 && place.col <= place.offset + 1);
    last = place.offset;
  }
  BASIC_ASSERT(std::equal(code.begin(), code.end(), Vsm.codeBuf) && Vsm.codeCnt == code.size());
}

static void FuzzCheckEditor(std::size_t size) {
  const auto inText = [size](int offset, int len) {
    return offset >= 0 && len >= 0 && static_cast<std::size_t>(offset) + len <= size;
  };
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    int offset = 0;
    int len = 0;
    const int number = BasicListGetLine(k, &offset, &len);
    BASIC_ASSERT(number >= 0 && number <= 65535 && inText(offset, len));
    BasicListGetLineCode(k, FuzzListing, sizeof FuzzListing);
  }
  for (int i = 0; i < BasicListGetJumpCnt(); i++) {
    int offset = 0;
    int len = 0;
    const int number = BasicListGetJump(i, &offset, &len);
    BASIC_ASSERT(number >= 0 && number <= 65535 && len > 0 && inText(offset, len));
  }
  for (std::size_t at = 0; at < size; at += size / 16 + 1) {
    int start = 0;
    int len = 0;
    int keyword = -1;
    if (BasicListGetToken(static_cast<int>(at), &start, &len, &keyword)) {
      BASIC_ASSERT(static_cast<std::size_t>(start) <= at &&
                   at < static_cast<std::size_t>(start + len));
      BASIC_ASSERT(keyword >= -1 && keyword < BasicKeywordGetCnt());
      BASIC_ASSERT(BasicListGetTokenLen(start) == len);
    }
  }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  RasterInit(RASTER_WIDTH, RASTER_HEIGHT);
  BasicHost = BasicPictureHost;
  BasicHost.drawFrame = FuzzFrameKeep;
  return 0;
}

static std::vector<char> FuzzRenumbered;
static std::vector<char> FuzzAgain;

static void FuzzCheckRenumber(const char *text, std::size_t size) {
  const int start = static_cast<int>(size % 3) * 500;
  const int step = 1 + static_cast<int>(size % 7) * 3;
  FuzzRenumbered.assign(3 * size + 64, '\x55');
  std::size_t len = 0;
  BasicErrorPlace place;
  char why[640];
  if (!BasicRenumber(text, size, start, step, FuzzRenumbered.data(), FuzzRenumbered.size(), &len)) {
    BASIC_ASSERT(BasicGetRenumberError(&place, why, sizeof why));
    BASIC_ASSERT(place.offset >= 0 && static_cast<std::size_t>(place.offset) <= size);
    BASIC_ASSERT(place.row >= 1 && place.col >= 1 && why[0] != '\0');
    return;
  }
  BASIC_ASSERT(!BasicGetRenumberError(&place, why, sizeof why));
  BASIC_ASSERT(len < FuzzRenumbered.size() && FuzzRenumbered[len] == '\0');
  BASIC_ASSERT(BasicGetStatus() == -1);  // the new text compiled
  FuzzRenumbered.resize(len + 1);
  FuzzAgain.assign(3 * len + 64, '\x55');
  std::size_t again = 0;
  BASIC_ASSERT(BasicRenumber(FuzzRenumbered.data(), len, start, step, FuzzAgain.data(),
                             FuzzAgain.size(), &again));
  BASIC_ASSERT(again == len && std::memcmp(FuzzAgain.data(), FuzzRenumbered.data(), len) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  BasicInit(text.data(), size);
  FuzzFrames = 0;
  const int compiled = BasicParse();
  FuzzCheckTables(text.data());
  // A compile error's place lies in the text, and its text (with the hints,
  // which read the text around the place) is made whole.
  char message[256];
  BasicErrorPlace place;
  if (!compiled) {
    BASIC_ASSERT(BasicGetErrorAt(&place));
    BASIC_ASSERT(place.offset >= 0 && static_cast<std::size_t>(place.offset) <= size);
    BASIC_ASSERT(place.row >= 1 && place.col >= 1);
    BasicGetErrorText(message, sizeof message);
  }
  if (compiled) {
    // Every code word has the place of a token of the text.
    BASIC_ASSERT(Bison.codeAtCnt == Vsm.codeCnt);
    for (int i = 0; i < Bison.codeAtCnt; i++) {
      BASIC_ASSERT(Bison.codeAt[i] >= text.data() && Bison.codeAt[i] < text.data() + size);
    }
    BASIC_ASSERT(!BasicIsEnd());
    FuzzCheckWarnings(size);
    BasicListCode(FuzzListing, sizeof FuzzListing, 1);
    int starts = 0;
    while (BasicListGetLinePc(starts) >= 0) starts++;
    BASIC_ASSERT(BasicListGetLineCnt() == starts);
    FuzzTraceCnt = 0;
    BasicTraceSet(FuzzTraceLine);
    for (int i = 0; i < FUZZ_SLICES && !BasicIsEnd(); i++) {
      BasicExec();
      FuzzCheckTables(text.data());
    }
  }
  // A run that stopped on an error has its place in the text.
  if (BasicGetStatus() == 3) {
    BASIC_ASSERT(BasicGetStopAt(&place));
    BASIC_ASSERT(place.offset >= 0 && static_cast<std::size_t>(place.offset) < size);
    BASIC_ASSERT(BasicGetStopText(message, sizeof message) > 0);
  } else {
    BASIC_ASSERT(!BasicGetStopAt(&place));
  }
  FuzzCheckEditor(size);
  // The end of the run ends one last frame, the canvas as it is; a second
  // end ends nothing.
  const long long before = BasicGetFrameCnt();
  BasicRunEnd();
  BasicRunEnd();
  BASIC_ASSERT(BasicGetFrameCnt() == before + 1 && FuzzFrames == before + 1);
  BASIC_ASSERT(RasterFrame.width == Raster.width && RasterFrame.height == Raster.height);
  BASIC_ASSERT(std::memcmp(RasterFrame.pixels, Raster.pixels, FUZZ_CANVAS) == 0);
  FuzzCheckPast();
  FuzzCheckRenumber(text.data(), size);
  return 0;
}
