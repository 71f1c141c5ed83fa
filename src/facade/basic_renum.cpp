// Renumbering a program's text (basic.h: BasicRenumber).
//
// The text is compiled, and the look at it that finds the warnings
// (basic_look.h) gives its numbered lines and the targets of its jumps,
// with the line each target reaches. The new text is the old one with the
// digits of each line's number and of each constant target replaced: a
// number stays a run of digits between the same neighbours, so every
// token stays what it was, and the code is the same but for the line
// numbers. What can still differ is the room that a line's texts take in
// the scanner's pool, which the longer numbers may overfill: the new text
// is compiled to make sure.
//
// Unlike the rest of the facade this keeps a state: the last refusal,
// which BasicGetRenumberError hands out.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "basic_look.h"
#include "basic_place.h"
#include "basic_warn.h"
#include "bison.h"
#include "host.h"
#include "vsm_record.h"

namespace {

constexpr long long BASIC_RENUMBER_MAX = 0xFFFF;  // the largest line number
constexpr int BASIC_RENUMBER_TEXT = 512;          // a compile error's text and more

struct BasicRenumberRecord {
  int refused;  // the last BasicRenumber refused
  BasicErrorPlace place;
  char text[BASIC_RENUMBER_TEXT];
};

BasicRenumberRecord BasicRenumbering;

// Refuses at the byte `at` of `text` (the text from `text` to `end`), for
// the reason that `format` gives after "can't renumber: ". Returns 0.
int BasicRenumberRefuse(const char *text, const char *end, const char *at, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

int BasicRenumberRefuse(const char *text, const char *end, const char *at, const char *format,
                        ...) {
  BasicRenumbering.refused = 1;
  BasicPlaceIn(text, end, at, &BasicRenumbering.place);
  const int len =
      std::snprintf(BasicRenumbering.text, sizeof BasicRenumbering.text, "can't renumber: ");
  va_list args;
  va_start(args, format);
  std::vsnprintf(BasicRenumbering.text + len,
                 sizeof BasicRenumbering.text - static_cast<std::size_t>(len), format, args);
  va_end(args);
  return 0;
}

// A number that the renumbering rewrites, or a target that it can't: the
// number of line `line`, or the target of jump `jump`, the other -1.
struct BasicRenumberItem {
  const char *at;
  int len;
  int line;
  int jump;
};

// The walk over the lines and the jumps in the order of the text: the
// next line and the next jump.
struct BasicRenumberWalk {
  int line;
  int jump;
};

// The next item of the walk into *item; false after the last.
bool BasicRenumberNext(BasicRenumberWalk *w, BasicRenumberItem *item) {
  const bool lines = w->line < BasicLookGetLineCnt();
  const bool jumps = w->jump < BasicLookGetJumpCnt();
  if (!lines && !jumps) return false;
  if (lines && (!jumps || BasicLookGetLine(w->line).at < BasicLookGetJump(w->jump).at)) {
    const BasicLookLine &line = BasicLookGetLine(w->line);
    *item = BasicRenumberItem{line.at, line.len, w->line++, -1};
  } else {
    const BasicLookJump &jump = BasicLookGetJump(w->jump);
    *item = BasicRenumberItem{jump.at, jump.len, -1, w->jump++};
  }
  return true;
}

// A number rewritten: `len` bytes at `at` of the old text become the
// `newLen` digits of `digits`.
struct BasicRenumberEdit {
  const char *at;
  int len;
  int newLen;
  char digits[8];
};

// A line's number or a constant target for every number rewritten; a
// compiled text has no more of them than the look notes.
constexpr int BASIC_RENUMBER_EDITS = VSM_CODE_SIZE / 2 + VSM_CODE_SIZE / 3;

int BasicRenumberEditCnt;
BasicRenumberEdit BasicRenumberEdits[BASIC_RENUMBER_EDITS];

// The edits of the text, in its order, each line numbered from `start` in
// steps of `step` and each target with the number of the line it
// reaches. Returns 1; or 0 with the refusal for the first item that can't
// be renumbered: a target that leads to no line, or a line whose new
// number would not fit.
int BasicRenumberEditsGet(const char *text, const char *end, int start, int step) {
  BasicRenumberEditCnt = 0;
  BasicRenumberWalk w{0, 0};
  BasicRenumberItem item{};
  while (BasicRenumberNext(&w, &item)) {
    int k = item.line;
    if (item.jump >= 0) {
      const int reach = BasicLookGetReach(item.jump, &k);
      if (reach != BASIC_LOOK_LINE) {
        const BasicLookJump &jump = BasicLookGetJump(item.jump);
        char why[128];
        BasicLookReachText(reach, jump.kind, jump.line, why, sizeof why);
        return BasicRenumberRefuse(text, end, item.at, "%s", why);
      }
    }
    const long long number = start + static_cast<long long>(k) * step;
    // A target before the first line that would not fit: that line refuses.
    if (number > BASIC_RENUMBER_MAX && item.jump >= 0) continue;
    if (number > BASIC_RENUMBER_MAX) {
      return BasicRenumberRefuse(text, end, item.at, "line %d would be numbered %lld, past %lld",
                                 BasicLookGetLine(k).number, number, BASIC_RENUMBER_MAX);
    }
    if (BasicRenumberEditCnt == BASIC_RENUMBER_EDITS) continue;  // no compiled text gets here
    BasicRenumberEdit &edit = BasicRenumberEdits[BasicRenumberEditCnt++];
    edit.at = item.at;
    edit.len = item.len;
    edit.newLen = std::snprintf(edit.digits, sizeof edit.digits, "%lld", number);
  }
  return 1;
}

// The length of the renumbered text of `size` bytes.
std::size_t BasicRenumberSize(std::size_t size) {
  for (int e = 0; e < BasicRenumberEditCnt; e++) {
    size = size - static_cast<std::size_t>(BasicRenumberEdits[e].len) +
           static_cast<std::size_t>(BasicRenumberEdits[e].newLen);
  }
  return size;
}

// Writes the renumbered text into `out`, which has room for it and the
// zero byte after it.
void BasicRenumberWrite(const char *text, std::size_t size, char *out) {
  const char *from = text;
  for (int e = 0; e < BasicRenumberEditCnt; e++) {
    const BasicRenumberEdit &edit = BasicRenumberEdits[e];
    const std::size_t kept = static_cast<std::size_t>(edit.at - from);
    std::memcpy(out, from, kept);
    std::memcpy(out + kept, edit.digits, static_cast<std::size_t>(edit.newLen));
    out += kept + static_cast<std::size_t>(edit.newLen);
    from = edit.at + edit.len;
  }
  const std::size_t rest = static_cast<std::size_t>(text + size - from);
  std::memcpy(out, from, rest);
  out[rest] = '\0';
}

// The byte of the old text that the byte at `offset` of the new one comes
// from: the first digit of the old number for a byte of a new one.
const char *BasicRenumberOrigin(const char *text, std::size_t offset) {
  long long shift = 0;  // how much longer the new text is before the edit
  for (int e = 0; e < BasicRenumberEditCnt; e++) {
    const BasicRenumberEdit &edit = BasicRenumberEdits[e];
    const long long at = (edit.at - text) + shift;
    if (static_cast<long long>(offset) < at) break;
    if (static_cast<long long>(offset) < at + edit.newLen) return edit.at;
    shift += edit.newLen - edit.len;
  }
  return text + (static_cast<long long>(offset) - shift);
}

// The error reports of the compiles are not printed: the refusal tells
// them.
void BasicRenumberQuiet(const char *, std::int16_t) {}

int BasicRenumberRun(const char *text, std::size_t size, int start, int step, char *out,
                     std::size_t outSize, std::size_t *outLen) {
  const char *end = text + size;
  BasicInit(text, size);
  if (!BasicParse()) {
    BasicRenumbering.refused = 1;
    BasicGetErrorAt(&BasicRenumbering.place);
    BasicGetErrorText(BasicRenumbering.text, sizeof BasicRenumbering.text);
    return 0;
  }
  if (start < 0 || start > BASIC_RENUMBER_MAX) {
    return BasicRenumberRefuse(text, end, text, "the first number %d is not from 0 to %lld", start,
                               BASIC_RENUMBER_MAX);
  }
  if (step < 1 || step > BASIC_RENUMBER_MAX) {
    return BasicRenumberRefuse(text, end, text, "the step %d is not from 1 to %lld", step,
                               BASIC_RENUMBER_MAX);
  }
  BasicWarnGetCnt();  // the look at the text that notes its lines and jumps
  if (!BasicRenumberEditsGet(text, end, start, step)) return 0;
  const std::size_t len = BasicRenumberSize(size);
  if (len >= outSize) {
    return BasicRenumberRefuse(text, end, text,
                               "the renumbered text of %zu bytes and its zero byte do not fit in "
                               "%zu bytes",
                               len, outSize);
  }
  BasicRenumberWrite(text, size, out);
  BasicInit(out, len);
  if (!BasicParse()) {
    BasicErrorPlace place;
    BasicGetErrorAt(&place);
    char report[BASIC_RENUMBER_TEXT];
    BasicGetErrorText(report, sizeof report);
    return BasicRenumberRefuse(
        text, end, BasicRenumberOrigin(text, static_cast<std::size_t>(place.offset)),
        "the renumbered line %u would not compile: %s", static_cast<unsigned>(Bison.line), report);
  }
  *outLen = len;
  return 1;
}

}  // namespace

int BasicRenumber(const char *text, std::size_t size, int start, int step, char *out,
                  std::size_t outSize, std::size_t *outLen) {
  BasicRenumbering.refused = 0;
  void (*const report)(const char *, std::int16_t) = BasicHost.drawErrStr;
  BasicHost.drawErrStr = BasicRenumberQuiet;
  const int done = BasicRenumberRun(text, size, start, step, out, outSize, outLen);
  BasicHost.drawErrStr = report;
  return done;
}

int BasicGetRenumberError(BasicErrorPlace *place, char *out, int size) {
  *place = BasicRenumbering.refused ? BasicRenumbering.place : BasicErrorPlace{};
  if (size > 0) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s",
                  BasicRenumbering.refused ? BasicRenumbering.text : "");
  }
  return BasicRenumbering.refused;
}
