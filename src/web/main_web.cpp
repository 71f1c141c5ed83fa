// The web host: the services of the seam for a page (output collected in a
// buffer that the page takes, drawing into the rasteriser's canvas) and the
// exports of web.h.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <emscripten.h>

#include "basic.h"
#include "basic_list.h"
#include "basic_steps.h"
#include "check.h"
#include "host.h"
#include "raster.h"
#include "re2c.h"
#include "vsm.h"
#include "vsm_base.h"
#include "vsm_list.h"
#include "vsm_native.h"
#include "vsm_wasm.h"
#include "vsm_plain.h"
#include "web.h"

inline constexpr int WEB_TEXT_MAX = 1 << 20;   // bytes of program text
inline constexpr int WEB_OUT_SIZE = 1 << 16;   // bytes of output between takes
inline constexpr int WEB_OUT_SLICE = 1 << 12;  // room WebRun keeps for one slice
inline constexpr int WEB_REPORT_MAX = 64;      // one error report, printed
inline constexpr int WEB_STOP_SIZE = 128;      // the stop reason, as text
inline constexpr int WEB_ERROR_SIZE = 256;     // a compile error's location text
inline constexpr int WEB_REFUSAL_SIZE = 512;   // why a renumbering was refused
inline constexpr int WEB_LIST_SIZE = 1 << 19;  // the listing
inline constexpr int WEB_ITEM_SIZE = 300;      // a stack entry or a name, as text
// A snapshot: the facade's part (the machine's record less its code, and
// a few hundred bytes more), the stores noted, the size of the last frame
// and the stop's report; WebSnapshotSize checks that it fits.
inline constexpr int WEB_SNAPSHOT_SIZE =
    static_cast<int>(sizeof(VsmRecord)) + 4096 + static_cast<int>(sizeof(VsmWriteRecord)) + 2 * 128;

// The most one slice prints, WEB_OUT_PRINT: an instruction prints at most
// one item, which is a string of at most RE2C_TEXT_MAX characters with its
// quotes (the scanner stores none longer, and the machine prints only the
// strings it stored) and a blank, a number of at most 7 bytes ("-32768 ")
// or a line feed, and a slice is VSM_SLICE instructions. The run's one
// report comes on top of that, once: it ends the run.
inline constexpr int WEB_OUT_PRINT = VSM_SLICE * (RE2C_TEXT_MAX + 1);
static_assert(RE2C_TEXT_MAX + 1 >= 7);
static_assert(WEB_OUT_PRINT + WEB_REPORT_MAX <= WEB_OUT_SLICE);
static_assert(WEB_OUT_SLICE < WEB_OUT_SIZE);

struct WebRecord {
  char text[WEB_TEXT_MAX + 1];
  char out[WEB_OUT_SIZE];
  int outCnt;
  int outTaken;  // outCnt bytes were taken: the next call starts afresh
  // The text of the last error report, without its line feed and the blank
  // at its end ("Dim err! in 30"); empty while none was printed.
  char report[WEB_STOP_SIZE];
  char stop[WEB_STOP_SIZE];
  char stopAt[WEB_STOP_SIZE];  // the stop's location text
  char error[WEB_ERROR_SIZE];
  char listing[WEB_LIST_SIZE];
  char renumbered[WEB_TEXT_MAX + 1];
  int renumberedLen;
  char refusal[WEB_REFUSAL_SIZE];
  char item[WEB_ITEM_SIZE];
  // Set by the end of a frame, so that WebRun's slices stop with the slice
  // in which it ended; WebRun clears it.
  volatile std::sig_atomic_t frameEnded;
  unsigned long long countAtLoad;  // the machine's count of instructions at WebLoad
  // A snapshot, as WebSnapshotSave makes it: WebSnapParts, then the facade's.
  std::uint8_t snapshot[WEB_SNAPSHOT_SIZE];
};
static_assert(VSM_COUNT, "the web build counts the instructions it runs (BASIC_VSM_COUNT)");

static WebRecord Web;

static void WebOutDrop() {
  if (Web.outTaken) {
    Web.outCnt = 0;
    Web.outTaken = 0;
  }
}

static void WebOutAdd(const char *bytes, int count) {
  BASIC_ASSERT(count >= 0 && Web.outCnt <= WEB_OUT_SIZE - count);
  std::memcpy(Web.out + Web.outCnt, bytes, static_cast<std::size_t>(count));
  Web.outCnt += count;
}

// ---------------------------------------------------------------------------
// The host services: the bytes of the console host's print forms.

static void WebReset() {
  Web.outCnt = 0;
  Web.outTaken = 0;
  Web.report[0] = '\0';
  Web.stop[0] = '\0';
  RasterInit(RASTER_WIDTH, RASTER_HEIGHT);
}

static void WebDrawLf() { WebOutAdd("\n", 1); }

static void WebDrawStr(const char *text) {
  WebOutAdd(text, static_cast<int>(std::strlen(text)));
  WebOutAdd(" ", 1);
}

static void WebDrawNum(int value) {
  char buf[8];  // "-32768 " at the longest
  const int len = std::snprintf(buf, sizeof buf, "%d ", static_cast<std::int16_t>(value));
  WebOutAdd(buf, len);
}

static void WebDrawErrStr(const char *message, std::int16_t line) {
  char buf[WEB_REPORT_MAX];
  const int len = std::snprintf(buf, sizeof buf, "%s in %d ", message, line);
  BASIC_ASSERT(len > 0 && len < WEB_REPORT_MAX);
  WebOutAdd(buf, len);
  // For the status line: one line, without the message's own line feed.
  int n = 0;
  for (int i = 0; i < len - 1 && n < WEB_STOP_SIZE - 1; i++) {
    if (buf[i] != '\n') Web.report[n++] = buf[i];
  }
  Web.report[n] = '\0';
}

static void WebDrawCls(std::uint16_t c) { RasterCls(c); }

static void WebDrawPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) { RasterPset(x, y, c); }

static void WebDrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                        std::uint16_t c) {
  RasterLine(x1, y1, x2, y2, c);
}

static void WebDrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
  RasterCircle(x, y, r, c);
}

// A frame ended: the rasteriser keeps its copy, which the page shows while
// the program draws the next one.
static void WebDrawFrame() {
  RasterFrameKeep();
  Web.frameEnded = 1;
}

// A new host service: filled in here too (README, The machine).
static constexpr BasicHostRecord WEB_HOST = {
    WebReset,   WebDrawLf,   WebDrawStr,  WebDrawNum,    WebDrawErrStr,
    WebDrawCls, WebDrawPset, WebDrawLine, WebDrawCircle, WebDrawFrame,
};

// ---------------------------------------------------------------------------
// The exports.

char *WebGetText() { return Web.text; }

int WebGetTextMax() { return WEB_TEXT_MAX; }

int WebLoad(int size) {
  if (size < 0 || size > WEB_TEXT_MAX) return 0;
  Web.text[size] = '\0';
  BasicHost = WEB_HOST;
  BasicInit(Web.text, static_cast<std::size_t>(size));
  Web.countAtLoad = VsmGetCount();
  return 1;
}

int WebCompile() {
  WebOutDrop();
  return BasicParse();
}

// The slices that may run back to back from here, given the output not yet
// taken. One by one, a slice begins only while WEB_OUT_SLICE bytes are
// free. No slice prints more than WEB_OUT_PRINT, so the k-th slice from
// here (counted from 0) begins with at least room - k * WEB_OUT_PRINT bytes
// free, and every k up to (room - WEB_OUT_SLICE) / WEB_OUT_PRINT would
// begin one by one too. 0 when the room is too small for one slice.
static int WebOutSlices() {
  const int room = WEB_OUT_SIZE - Web.outCnt;
  return room < WEB_OUT_SLICE ? 0 : (room - WEB_OUT_SLICE) / WEB_OUT_PRINT + 1;
}

// As the slices one by one, with the end, the room and a frame's end tested
// before each, in runs of as many slices as the room allows: such a run
// ends with the slice in which a frame ended, and the next run's size is
// computed from the room then left.
int WebRun(int slices) {
  WebOutDrop();
  Web.frameEnded = 0;
  int n = 0;
  while (n < slices && !BasicIsEnd() && Web.frameEnded == 0) {
    const int chunk = WebOutSlices();
    if (chunk == 0) break;
    n += BasicStepExecSlices(chunk < slices - n ? chunk : slices - n, &Web.frameEnded);
    if (BasicIsEnd()) BasicRunEnd();
  }
  return n;
}

int WebGetStatus() { return BasicGetStatus(); }

const char *WebGetStop() {
  if (Web.report[0] != '\0') return Web.report;
  BasicGetStop(Web.stop, WEB_STOP_SIZE);
  return Web.stop;
}

int WebGetErrorOffset() {
  BasicErrorPlace place;
  BasicGetErrorAt(&place);
  return place.offset;
}

int WebGetErrorRow() {
  BasicErrorPlace place;
  BasicGetErrorAt(&place);
  return place.row;
}

int WebGetErrorCol() {
  BasicErrorPlace place;
  BasicGetErrorAt(&place);
  return place.col;
}

const char *WebGetErrorText() {
  BasicGetErrorText(Web.error, WEB_ERROR_SIZE);
  return Web.error;
}

int WebGetStopOffset() {
  BasicErrorPlace place;
  BasicGetStopAt(&place);
  return place.offset;
}

int WebGetStopRow() {
  BasicErrorPlace place;
  BasicGetStopAt(&place);
  return place.row;
}

int WebGetStopCol() {
  BasicErrorPlace place;
  BasicGetStopAt(&place);
  return place.col;
}

const char *WebGetStopText() {
  BasicGetStopText(Web.stopAt, WEB_STOP_SIZE);
  return Web.stopAt;
}

int WebTakeOutput() {
  WebOutDrop();
  Web.outTaken = 1;
  return Web.outCnt;
}

const char *WebGetOutput() { return Web.out; }

const std::uint8_t *WebGetPixels() { return Raster.pixels; }

int WebGetWidth() { return Raster.width; }

int WebGetHeight() { return Raster.height; }

int WebGetFrameCnt() { return static_cast<int>(BasicGetFrameCnt()); }

const std::uint8_t *WebGetFramePixels() { return RasterFrame.pixels; }

// ---------------------------------------------------------------------------
// Help and renumbering.

// A text of the help tables, the empty text for a number they don't have.
static const char *WebHelpText(const char *text) { return text != nullptr ? text : ""; }

int WebGetKeywordCnt() { return BasicKeywordGetCnt(); }

const char *WebGetKeywordName(int keyword) { return WebHelpText(BasicKeywordGetName(keyword)); }

const char *WebGetKeywordSentence(int keyword) {
  return WebHelpText(BasicKeywordGetSentence(keyword));
}

int WebGetOpcodeCnt() { return BasicOpcodeGetCnt(); }

const char *WebGetOpcodeName(int op) { return WebHelpText(BasicOpcodeGetName(op)); }

const char *WebGetOpcodeSentence(int op) { return WebHelpText(BasicOpcodeGetSentence(op)); }

int WebRenumber(int size, int start, int step) {
  Web.renumberedLen = 0;
  Web.renumbered[0] = '\0';
  if (size < 0 || size > WEB_TEXT_MAX) return 0;
  Web.text[size] = '\0';
  BasicHost = WEB_HOST;
  std::size_t len = 0;
  if (!BasicRenumber(Web.text, static_cast<std::size_t>(size), start, step, Web.renumbered,
                     sizeof Web.renumbered, &len)) {
    return 0;
  }
  Web.renumberedLen = static_cast<int>(len);
  return 1;
}

const char *WebGetRenumbered() { return Web.renumbered; }

int WebGetRenumberedLen() { return Web.renumberedLen; }

int WebGetRenumberErrorRow() {
  BasicErrorPlace place;
  BasicGetRenumberError(&place, Web.refusal, WEB_REFUSAL_SIZE);
  return place.row;
}

int WebGetRenumberErrorCol() {
  BasicErrorPlace place;
  BasicGetRenumberError(&place, Web.refusal, WEB_REFUSAL_SIZE);
  return place.col;
}

const char *WebGetRenumberErrorText() {
  BasicErrorPlace place;
  BasicGetRenumberError(&place, Web.refusal, WEB_REFUSAL_SIZE);
  return Web.refusal;
}

// ---------------------------------------------------------------------------
// The machine.

// One instruction at a time, each store noted with the count the
// instruction brings the run to (VsmWriteNote).
int WebStep(int count) {
  WebOutDrop();
  int n = 0;
  // At most one slice's worth at a time, so that the output never overflows.
  while (n < count && !BasicIsEnd() && Web.outCnt <= WEB_OUT_SIZE - WEB_OUT_SLICE) {
    const int rest = count - n;
    for (int k = rest < VSM_SLICE ? rest : VSM_SLICE; k > 0 && !BasicIsEnd(); k--) {
      VsmWriteNow = static_cast<long long>(VsmGetCount() - Web.countAtLoad) + 1;
      n += static_cast<int>(BasicStepRun(1));
    }
  }
  VsmWriteNow = 0;
  if (BasicIsEnd()) BasicRunEnd();  // a stepped run's end ends its last frame too
  return n;
}

int WebGetPc() { return Vsm.pc; }

int WebGetLine() { return BasicGetLine(); }

int WebGetPlace() { return BasicStepGetPlace(); }

int WebGetSliceMax() { return VSM_SLICE; }

double WebGetSlices() { return static_cast<double>(BasicStepGetSlices()); }

double WebGetInstructions() { return static_cast<double>(BasicStepGetInstructions()); }

double WebGetRunInstructions() { return static_cast<double>(VsmGetCount() - Web.countAtLoad); }

int WebGetStackCnt() { return Vsm.stackCnt / 2; }

static bool WebIsEntry(int entry) { return entry >= 0 && entry < Vsm.stackCnt / 2; }

int WebGetStackTag(int entry) { return WebIsEntry(entry) ? Vsm.stackBuf[2 * entry + 1] : 0; }

int WebGetStackValue(int entry) {
  return WebIsEntry(entry) ? static_cast<std::int16_t>(Vsm.stackBuf[2 * entry]) : 0;
}

const char *WebGetStackText(int entry) {
  VsmListStackEntry(Web.item, WEB_ITEM_SIZE, entry);
  return Web.item;
}

const char *WebGetStackTagName(int tag) { return VsmListTypeName(static_cast<Word>(tag)); }

int WebGetStackWords() { return Vsm.stackCnt; }

int WebGetStackMax() { return VSM_STACK_SIZE - 2; }

int WebGetVarCnt() { return Vsm.varCnt; }

static const VsmVar *WebGetVar(int var) {
  return var >= 0 && var < Vsm.varCnt ? &Vsm.varBuf[var] : nullptr;
}

const char *WebGetVarName(int var) {
  const VsmVar *v = WebGetVar(var);
  Web.item[0] = '\0';
  if (v != nullptr) VsmListText(Web.item, WEB_ITEM_SIZE, v->name);
  return Web.item;
}

int WebGetVarKind(int var) {
  const VsmVar *v = WebGetVar(var);
  return v != nullptr ? v->kind : 0;
}

int WebGetVarSize(int var) {
  const VsmVar *v = WebGetVar(var);
  return v != nullptr ? v->size : 0;
}

// The work word of element i of variable `var`, or -1: a variable without
// room of its own has the scratch word.
static int WebGetVarWord(int var, int element) {
  const VsmVar *v = WebGetVar(var);
  if (v == nullptr || element < 0 || element >= v->size) return -1;
  const int adr = v->adr == ADR_ERR ? ADR_ERR : v->adr + element;
  return adr < VSM_WORK_SIZE ? adr : ADR_ERR;
}

int WebGetVarValue(int var, int element) {
  const int adr = WebGetVarWord(var, element);
  return adr < 0 ? 0 : static_cast<std::int16_t>(Vsm.workBuf[adr]);
}

int WebGetVarMax() { return VSM_VAR_SIZE; }

int WebGetWorkCnt() { return Vsm.workCnt; }

int WebGetWorkMax() { return VSM_WORK_SIZE; }

int WebGetAdrCnt() { return Vsm.adrCnt; }

int WebGetAdrLine(int entry) {
  return entry >= 0 && entry < Vsm.adrCnt ? Vsm.adrBuf[entry].line : 0;
}

int WebGetAdrPc(int entry) { return entry >= 0 && entry < Vsm.adrCnt ? Vsm.adrBuf[entry].pc : 0; }

int WebGetLineCnt() { return BasicListGetLineCnt(); }

int WebGetLineRow(int line) { return BasicListGetLineRow(line); }

int WebGetLinePc(int line) { return BasicListGetLinePc(line); }

const char *WebGetListing(int steps) {
  BasicListCode(Web.listing, WEB_LIST_SIZE, steps);
  return Web.listing;
}

// ---------------------------------------------------------------------------
// The warnings of the compiled program.

// The text of the warning last asked for.
static char WebWarning[WEB_ERROR_SIZE];

int WebGetWarningCnt() { return BasicWarningCount(); }

int WebGetWarningOffset(int warning) {
  BasicErrorPlace place;
  BasicGetWarning(warning, &place, WebWarning, WEB_ERROR_SIZE);
  return place.offset;
}

int WebGetWarningRow(int warning) {
  BasicErrorPlace place;
  BasicGetWarning(warning, &place, WebWarning, WEB_ERROR_SIZE);
  return place.row;
}

int WebGetWarningCol(int warning) {
  BasicErrorPlace place;
  BasicGetWarning(warning, &place, WebWarning, WEB_ERROR_SIZE);
  return place.col;
}

const char *WebGetWarningText(int warning) {
  BasicErrorPlace place;
  BasicGetWarning(warning, &place, WebWarning, WEB_ERROR_SIZE);
  return WebWarning;
}

// ---------------------------------------------------------------------------
// The compiler's moves, recorded as WebCompileMoves compiles, and the code
// line by line.

inline constexpr int WEB_MOVE_MAX = 1 << 15;         // moves kept
inline constexpr int WEB_MOVE_TEXT_SIZE = 1 << 20;   // bytes of their lines
inline constexpr int WEB_MOVE_STACK_SIZE = 1 << 19;  // stack entries kept, all moves'

// A move: where its line and its stack are in the pools, the token being
// read, and an emit's or a patch's instruction.
struct WebMove {
  std::int8_t kind;
  int line;  // offset into text
  int tokenOffset, tokenRow, tokenCol, tokenLen;
  int stack, stackCnt;  // first entry in states and symbols, and the count
  int instr, instrSize;
  int instrText;  // offset into text, -1 for none
};

struct WebMovesRecord {
  WebMove moves[WEB_MOVE_MAX];
  int cnt;
  int cut;
  char text[WEB_MOVE_TEXT_SIZE];
  int textCnt;
  std::int16_t states[WEB_MOVE_STACK_SIZE];
  std::int16_t symbols[WEB_MOVE_STACK_SIZE];
  int stackCnt;
  BasicStep token;              // the last token pulled (its place)
  int lastStack, lastStackCnt;  // the stack of the last shift or reduction
};

static WebMovesRecord WebMoves;

// Copies `line` into the text pool: its offset, or -1 when it is full.
static int WebMoveTextAdd(const char *line) {
  const int len = static_cast<int>(std::strlen(line));
  if (len >= WEB_MOVE_TEXT_SIZE - WebMoves.textCnt) return -1;
  const int at = WebMoves.textCnt;
  std::memcpy(WebMoves.text + at, line, static_cast<std::size_t>(len) + 1);
  WebMoves.textCnt += len + 1;
  return at;
}

// The instruction that holds code word `index`.
static int WebInstrAt(int index) {
  int at = 0;
  while (at + VsmListInstrSize(at) <= index) at += VsmListInstrSize(at);
  return at;
}

static void WebMoveSee(const BasicStep *step) {
  if (step->kind == BASIC_STEP_TOKEN) {
    WebMoves.token = *step;
    return;
  }
  if (step->kind == BASIC_STEP_ERROR || WebMoves.cut) return;  // the error is WebGetError...'s
  WebMove move{};
  move.kind = static_cast<std::int8_t>(step->kind);
  move.tokenOffset = WebMoves.token.place.offset;
  move.tokenRow = WebMoves.token.place.row;
  move.tokenCol = WebMoves.token.place.col;
  move.tokenLen = WebMoves.token.len;
  move.instr = -1;
  move.instrText = -1;
  move.line = WebMoveTextAdd(step->line);
  bool fits = WebMoves.cnt < WEB_MOVE_MAX && move.line >= 0;
  if (fits && (step->kind == BASIC_STEP_SHIFT || step->kind == BASIC_STEP_REDUCE)) {
    fits = step->stackCnt <= WEB_MOVE_STACK_SIZE - WebMoves.stackCnt;
    if (fits) {
      WebMoves.lastStack = WebMoves.stackCnt;
      WebMoves.lastStackCnt = step->stackCnt;
      for (int e = 0; e < step->stackCnt; e++) {
        WebMoves.states[WebMoves.stackCnt + e] = step->states[e];
        WebMoves.symbols[WebMoves.stackCnt + e] = step->symbols[e];
      }
      WebMoves.stackCnt += step->stackCnt;
    }
  }
  if (fits && (step->kind == BASIC_STEP_EMIT || step->kind == BASIC_STEP_PATCH)) {
    move.instr = step->kind == BASIC_STEP_EMIT ? step->index : WebInstrAt(step->index);
    move.instrSize = VsmListInstrSize(move.instr);
    VsmListInstr(Web.item, WEB_ITEM_SIZE, move.instr);
    move.instrText = WebMoveTextAdd(Web.item);
    fits = move.instrText >= 0;
  }
  if (!fits) {
    WebMoves.cut = 1;
    return;
  }
  move.stack = WebMoves.lastStack;
  move.stackCnt = WebMoves.lastStackCnt;
  WebMoves.moves[WebMoves.cnt++] = move;
}

int WebCompileMoves() {
  WebMoves.cnt = 0;
  WebMoves.cut = 0;
  WebMoves.textCnt = 0;
  WebMoves.stackCnt = 0;
  WebMoves.token = BasicStep{};
  WebMoves.lastStack = 0;
  WebMoves.lastStackCnt = 0;
  BasicStepsSet(WebMoveSee);
  const int compiled = WebCompile();
  BasicStepsSet(nullptr);
  return compiled;
}

int WebGetMoveCnt() { return WebMoves.cnt; }

int WebGetMoveCut() { return WebMoves.cut; }

static const WebMove *WebGetMove(int move) {
  return move >= 0 && move < WebMoves.cnt ? &WebMoves.moves[move] : nullptr;
}

int WebGetMoveKind(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->kind : 0;
}

const char *WebGetMoveLine(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? WebMoves.text + m->line : "";
}

int WebGetMoveTokenOffset(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->tokenOffset : 0;
}

int WebGetMoveTokenRow(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->tokenRow : 0;
}

int WebGetMoveTokenCol(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->tokenCol : 0;
}

int WebGetMoveTokenLen(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->tokenLen : 0;
}

int WebGetMoveStackCnt(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->stackCnt : 0;
}

// Entry `entry` of the move's stack, as an index into the pools, or -1.
static int WebMoveEntry(int move, int entry) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr && entry >= 0 && entry < m->stackCnt ? m->stack + entry : -1;
}

int WebGetMoveState(int move, int entry) {
  const int e = WebMoveEntry(move, entry);
  return e >= 0 ? WebMoves.states[e] : 0;
}

const char *WebGetMoveSymbol(int move, int entry) {
  const int e = WebMoveEntry(move, entry);
  return e >= 0 ? BasicStepSymbolName(WebMoves.symbols[e]) : "";
}

int WebGetMoveInstr(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr ? m->instr : -1;
}

int WebGetMoveInstrSize(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr && m->instr >= 0 ? m->instrSize : 0;
}

const char *WebGetMoveInstrText(int move) {
  const WebMove *m = WebGetMove(move);
  return m != nullptr && m->instrText >= 0 ? WebMoves.text + m->instrText : "";
}

const char *WebGetLineCode(int line) {
  BasicListGetLineCode(line, Web.listing, WEB_LIST_SIZE);
  return Web.listing;
}

// Going back.

namespace {

// The parts of a snapshot beyond the facade's, in their order.
struct WebSnapPart {
  void *at;
  std::size_t size;
};

const WebSnapPart WebSnapParts[] = {
    {&VsmWrites, sizeof VsmWrites},
    {&RasterFrame.width, sizeof RasterFrame.width},
    {&RasterFrame.height, sizeof RasterFrame.height},
    {Web.report, sizeof Web.report},
};

}  // namespace

int WebSnapshotSize() {
  std::size_t size = static_cast<std::size_t>(BasicSnapshotGetSize());
  for (const WebSnapPart &part : WebSnapParts) size += part.size;
  BASIC_ASSERT(size <= sizeof Web.snapshot);
  return static_cast<int>(size);
}

std::uint8_t *WebGetSnapshot() { return Web.snapshot; }

void WebSnapshotSave() {
  static_cast<void>(WebSnapshotSize());  // which checks that it fits
  std::uint8_t *at = Web.snapshot;
  for (const WebSnapPart &part : WebSnapParts) {
    std::memcpy(at, part.at, part.size);
    at += part.size;
  }
  BasicSnapshotSave(at);
}

void WebSnapshotLoad() {
  const std::uint8_t *at = Web.snapshot;
  for (const WebSnapPart &part : WebSnapParts) {
    std::memcpy(part.at, at, part.size);
    at += part.size;
  }
  BasicSnapshotLoad(at);
}

double WebGetWriteCount(int var, int element) {
  const int adr = WebGetVarWord(var, element);
  return adr < 0 ? 0 : static_cast<double>(VsmWrites.stamp[adr]);
}

int WebGetWriteIndex(int var, int element) {
  const int adr = WebGetVarWord(var, element);
  return adr < 0 || VsmWrites.stamp[adr] == 0 ? -1 : VsmWrites.index[adr];
}

int WebGetWriteLine(int var, int element) {
  const int adr = WebGetVarWord(var, element);
  return adr < 0 || VsmWrites.stamp[adr] == 0 ? 0 : VsmWrites.line[adr];
}

// Native code for the regions. The module's memory and table, which the
// caller instantiates the native module with, are handed to it as the
// module object's nativeMemory and nativeTable.

EM_JS(void, WebNativeShare, (), {
  Module["nativeMemory"] = wasmMemory;
  Module["nativeTable"] = wasmTable;
});

int WebNativeBuild() {
  WebNativeShare();
  return VsmNativeBuild();
}

const unsigned char *WebNativeModule() { return VsmWasm.byte; }

unsigned WebNativeBuildId() { return VsmNative.build; }

int WebNativeInstall(unsigned build, int slot) { return VsmNativeInstall(build, slot) ? 1 : 0; }

void WebNativeEngineSet(int engine) { BasicEngineSet(engine); }
