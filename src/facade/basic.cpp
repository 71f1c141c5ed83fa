// The facade. It keeps no state of its own but the engine, a choice of
// the process as the host is.
#include "basic.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basic_list.h"
#include "basic_place.h"
#include "basic_warn.h"
#include "bison.h"
#include "check.h"
#include "host.h"
#include "rand.h"
#include "re2c.h"
#include "vsm.h"

void BasicInit(const char *text, std::size_t size) {
  Re2cInit(text, size);
  BisonInit();
  VsmInit();
  BasicRandInit();
  BasicFrame = BasicFrameRecord{};
  BasicHostReset();
  BasicListInit();
  BasicWarnInit();
}

int BasicParse() {
  if (yyparse() != 0) return 0;
  VsmReset();
  return 1;
}

namespace {

int BasicEngineNow = BASIC_ENGINE_REGIONS;

// Up to `slices` slices with the plain loop, as BasicExecSlices runs them:
// the flag is looked at after every slice, which is at least as often as
// the fast loop's host services look at it.
int BasicPlainExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  int n = 0;
  while (n < slices && !VsmIsExecEnd()) {
    VsmExecPlain();
    n++;
    if (VsmIsExecEnd() || *flag != 0) break;
  }
  return n;
}

}  // namespace

void BasicEngineSet(int engine) {
  BASIC_ASSERT(engine >= 0 && engine < BASIC_ENGINE_COUNT);
  BasicEngineNow = engine;
  VsmRegionsOn = engine == BASIC_ENGINE_REGIONS;
}

int BasicEngineGet() { return BasicEngineNow; }

void BasicExec() {
  if (BasicTraceLine != nullptr) {
    BasicTraceExec();
  } else if (BasicEngineNow == BASIC_ENGINE_PLAIN) {
    VsmExecPlain();
  } else {
    VsmExec();
  }
}

int BasicExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  int n = 0;
  if (BasicTraceLine != nullptr) {  // a traced run, as long as the trace goes on
    n = BasicTraceExecSlices(slices, flag);
    if (n == slices || BasicIsEnd() || *flag != 0) return n;
  }
  if (BasicEngineNow == BASIC_ENGINE_PLAIN) return n + BasicPlainExecSlices(slices - n, flag);
  return n + VsmExecSlices(slices - n, flag);
}

int BasicIsEnd() { return VsmIsExecEnd(); }

void BasicRunEnd() {
  BasicFrameEnd();
  BasicFrame.over = 1;
}

long long BasicGetFrameCnt() { return BasicFrame.cnt; }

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

namespace {

// The explanation of a stop without a report ("RETURN without GOSUB",
// "GOTO 500: line not in the table of jump targets"); 0 and nothing
// written for every other end.
int BasicStopExplain(char *out, std::size_t size) {
  if (Vsm.mode != MODE_ERR || Vsm.stop <= VSM_STOP_REPORT) return 0;
  std::snprintf(out, size, VsmStopText[Vsm.stop], static_cast<std::int16_t>(Vsm.stopLine));
  return 1;
}

}  // namespace

int BasicGetStop(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  char what[96];
  if (!BasicStopExplain(what, sizeof what)) return 0;
  const int len = std::snprintf(out, static_cast<std::size_t>(size), "line %d: %s", Vsm.line, what);
  return len < size ? len : size - 1;
}

namespace {

// A line of text built piece by piece into a bounded buffer; what doesn't
// fit is cut off, and the text always ends with a zero byte.
struct BasicText {
  char *out;
  int size;
  int len;
};

void BasicTextAdd(BasicText *t, const char *format, ...) __attribute__((format(printf, 2, 3)));

void BasicTextAdd(BasicText *t, const char *format, ...) {
  if (t->len >= t->size - 1) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(t->out + t->len, static_cast<std::size_t>(t->size - t->len),
                               format, args);
  va_end(args);
  if (n > 0) t->len = n < t->size - t->len ? t->len + n : t->size - 1;
}

inline bool BasicIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline bool BasicIsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.';
}

// The first byte of the text from `text` to `end` past a byte order mark,
// where the first row and its columns begin.
const char *BasicTextStartIn(const char *text, const char *end) {
  if (end - text >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) return text + 3;
  return text;
}

// The same for the loaded text.
const char *BasicTextStart() { return BasicTextStartIn(yystart, yyend); }

// The first byte of the row that holds `at`, in the text that begins at
// `start` (past its byte order mark).
const char *BasicRowStartIn(const char *start, const char *at) {
  while (at > start && at[-1] != '\n') at--;
  return at;
}

// The same in the loaded text.
const char *BasicRowStart(const char *at) { return BasicRowStartIn(BasicTextStart(), at); }

// The place of the byte `at` of the loaded text.
void BasicPlaceGet(const char *at, BasicErrorPlace *place) {
  BasicPlaceIn(yystart, yyend, at, place);
}

// The word (a run of name characters) that stands before `at` in its row,
// blanks between them skipped; its length, 0 when there is none.
int BasicWordBefore(const char *at, const char **word) {
  const char *row = BasicRowStart(at);
  const char *p = at;
  while (p > row && BasicIsBlank(p[-1])) p--;
  const char *end = p;
  while (p > row && BasicIsWordChar(p[-1])) p--;
  *word = p;
  return static_cast<int>(end - p);
}

// 1 when the `len` bytes at `text` are `upper`, letter for letter without
// regard to case.
int BasicWordIs(const char *text, int len, const char *upper) {
  if (static_cast<int>(std::strlen(upper)) != len) return 0;
  for (int i = 0; i < len; i++) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return 0;
  }
  return 1;
}

// The value of a run of digits as the parser takes it, modulo 65536; `exact`
// tells whether that is the number as written.
unsigned BasicNumberValue(const char *text, int len, bool *exact) {
  unsigned value = 0;
  *exact = true;
  for (int i = 0; i < len; i++) {
    value = value * 10u + static_cast<unsigned>(text[i] - '0');
    if (value > 0xFFFFu) *exact = false;
    value &= 0xFFFFu;
  }
  return value;
}

// A string token: shown if it is short, stays on one line and holds no
// control character.
void BasicStringAdd(BasicText *t, const char *at, int len) {
  bool shown = len <= 24;
  for (int i = 0; shown && i < len; i++) {
    const unsigned char b = static_cast<unsigned char>(at[i]);
    shown = b >= 32 && b != 127;
  }
  if (shown) {
    BasicTextAdd(t, "string %.*s", len, at);
  } else {
    BasicTextAdd(t, "string");
  }
}

// The token at the place of the error as the text names it: "'-'",
// "name 'X'", "end of line", ...
void BasicErrorTokenAdd(BasicText *t, const char *at, int len, bool rowFirst) {
  const unsigned char c = static_cast<unsigned char>(at < yyend ? *at : 0);
  switch (Bison.token) {
    case TK_EOF:
      if (at == yyend) {
        BasicTextAdd(t, "end of text");
      } else if (c == '"') {
        BasicTextAdd(t, "'\"' that is never closed");
      } else if (c == 0) {
        BasicTextAdd(t, "zero byte");
      } else if (c > 32 && c < 127) {
        BasicTextAdd(t, "character '%c'", c);
      } else {
        BasicTextAdd(t, "byte 0x%02X", c);
      }
      return;
    case TK_LF:
      BasicTextAdd(t, "end of line");
      return;
    case TK_OVERFLOW:
      if (len > RE2C_TEXT_MAX) {
        if (c == '"') {
          BasicTextAdd(t, "string of %d characters", len - 2);
        } else if (c >= '0' && c <= '9') {
          BasicTextAdd(t, "number of %d digits", len);
        } else {
          BasicTextAdd(t, "name of %d characters", len);
        }
        return;
      }
      if (c == '"') {
        BasicStringAdd(t, at, len);
      } else if (c >= '0' && c <= '9') {
        BasicTextAdd(t, "number %.*s", len, at);
      } else {
        BasicTextAdd(t, "name '%.*s'", len, at);
      }
      return;
    case TK_NUMBER:
      BasicTextAdd(t, "%s %.*s", rowFirst ? "line number" : "number", len, at);
      return;
    case TK_IDENT:
      BasicTextAdd(t, "name '%.*s'", len, at);
      return;
    case TK_STRING:
      BasicStringAdd(t, at, len);
      return;
    default:
      BasicTextAdd(t, "'%.*s'", len, at);
      return;
  }
}

inline bool BasicIsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool BasicIsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

const char *BasicBlanksSkip(const char *p) {
  while (BasicIsBlank(*p)) p++;  // the zero that ends the text stops it
  return p;
}

// The last byte before `at` in its row that is no blank; nullptr when there
// is none.
const char *BasicByteBefore(const char *at) {
  const char *row = BasicRowStart(at);
  while (at > row && BasicIsBlank(at[-1])) at--;
  return at > row ? at - 1 : nullptr;
}

// 1 when the `len` bytes at `word` are digits with nothing but blanks before
// them in their row: the line number that begins the row.
bool BasicIsRowNumber(const char *word, int len) {
  if (len == 0 || BasicByteBefore(word) != nullptr) return false;
  for (int i = 0; i < len; i++) {
    if (!BasicIsDigit(word[i])) return false;
  }
  return true;
}

// 1 when a statement begins at `p`: after a colon, THEN or ELSE, or after
// the line number that begins the row.
bool BasicIsStmtStart(const char *p) {
  const char *before = BasicByteBefore(p);
  if (before != nullptr && *before == ':') return true;
  const char *word = nullptr;
  const int len = BasicWordBefore(p, &word);
  return BasicWordIs(word, len, "THEN") || BasicWordIs(word, len, "ELSE") ||
         BasicIsRowNumber(word, len);
}

// Just past the parenthesised part that opens at `p`; nullptr when its row
// (or a string) comes before its closing parenthesis.
const char *BasicParensEnd(const char *p) {
  int depth = 0;
  for (; *p != '\n' && *p != '"' && *p != '\0'; p++) {
    if (*p == '(') depth++;
    if (*p == ')' && --depth == 0) return p + 1;
  }
  return nullptr;
}

// The end of the primary that begins at `p`: a number, a name, a name with
// its index, RND with its argument, or a parenthesised expression; nullptr
// when none begins there.
const char *BasicPrimaryEnd(const char *p) {
  if (BasicIsDigit(*p)) {
    while (BasicIsDigit(*p)) p++;
    return p;
  }
  if (*p == '(') return BasicParensEnd(p);
  if (!BasicIsNameStart(*p)) return nullptr;
  const char *end = p;
  while (BasicIsWordChar(*end)) end++;
  const int token = Re2cWordGet(p, static_cast<int>(end - p));
  if (token != TK_IDENT && token != TK_RND) return nullptr;
  const char *index = BasicBlanksSkip(end);
  if (*index == '(') return BasicParensEnd(index);
  return token == TK_IDENT ? end : nullptr;
}

// 1 when the name at `p` begins an assignment: "=" follows it, or its index
// and "=".
bool BasicIsAssignAt(const char *p) {
  while (BasicIsWordChar(*p)) p++;
  p = BasicBlanksSkip(p);
  if (*p == '(') {
    p = BasicParensEnd(p);
    if (p == nullptr) return false;
    p = BasicBlanksSkip(p);
  }
  return *p == '=';
}

// The opening quote of a string that ends right before `at` (blanks between
// them) and runs over rows; nullptr when no such string stands there. A
// string holds no double quote, so the one before its closing quote opens
// it.
const char *BasicLongStringBefore(const char *at) {
  const char *close = BasicByteBefore(at);
  if (close == nullptr || *close != '"') return nullptr;
  const char *open = close;
  bool rows = false;
  do {
    if (open == BasicTextStart()) return nullptr;
    open--;
    rows = rows || *open == '\n';
  } while (*open != '"');
  return rows ? open : nullptr;
}

// For a THEN where a comparison was wanted (at `at`): the condition that
// stands between it and its IF, without the blanks around it; its length,
// 0 when there is no IF of the same statement before it, or nothing
// between the two.
int BasicConditionBefore(const char *at, const char **cond) {
  const char *p = at;
  for (;;) {
    const char *before = BasicByteBefore(p);
    if (before == nullptr || *before == ':' || *before == '"') return 0;
    const char *word = nullptr;
    const int len = BasicWordBefore(p, &word);
    if (len == 0) {
      p = before;
      continue;
    }
    if (BasicWordIs(word, len, "THEN") || BasicWordIs(word, len, "ELSE")) return 0;
    if (BasicWordIs(word, len, "IF")) {
      *cond = BasicBlanksSkip(word + len);
      const char *end = BasicByteBefore(at) + 1;
      return end > *cond ? static_cast<int>(end - *cond) : 0;
    }
    p = word;
  }
}

// The keyword that, in place of the `len` bytes at `word`, begins a
// statement that goes on with the token `next`, nearest to them: at most
// 1 edit away, or 2 for a word of 6 letters or more; the first of the
// nearest in the order of the tokens. nullptr when none is that near.
const char *BasicKeywordNear(const char *word, int len, int next) {
  const char *nearest = nullptr;
  int best = len >= 6 ? 2 : 1;
  for (int code = RE2C_TOKEN_FIRST; code <= RE2C_TOKEN_LAST; code++) {
    const char *key = Re2cKeywordGet(code);
    const int tokens[] = {TK_NUMBER, code, next};
    if (key == nullptr || !BisonTokensFit(tokens, 3)) continue;
    const int distance = BasicWordGetDistance(word, len, key, static_cast<int>(std::strlen(key)));
    if (distance <= best && (nearest == nullptr || distance < best)) {
      nearest = key;
      best = distance;
    }
  }
  return nearest;
}

bool BasicIsSyntaxError() {
  return Bison.errorMessage != nullptr && std::strcmp(Bison.errorMessage, "syntax error") == 0;
}

// A syntax error right after a name that begins a statement and is not
// followed by "=" or "(": the name's length and, in `name`, its first byte,
// where the error is placed; 0 otherwise. LET and INPUT, which other
// dialects have, keep their hints and the place of the token after them.
int BasicStmtNameGet(const char **name) {
  if (!BasicIsSyntaxError() || Bison.token == TK_EOF || Bison.token == TK_OVERFLOW) return 0;
  const char *word = nullptr;
  const int len = BasicWordBefore(Bison.errorAt, &word);
  if (len == 0 || !BasicIsNameStart(*word) || Re2cWordGet(word, len) != TK_IDENT ||
      BasicWordIs(word, len, "LET") || BasicWordIs(word, len, "INPUT") || !BasicIsStmtStart(word)) {
    return 0;
  }
  *name = word;
  return len;
}

void BasicHintAdd(BasicText *t, const char *format, ...) __attribute__((format(printf, 2, 3)));

// " (HINT)".
void BasicHintAdd(BasicText *t, const char *format, ...) {
  char hint[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(hint, sizeof hint, format, args);
  va_end(args);
  BasicTextAdd(t, " (%s)", hint);
}

// The hint for a syntax error where the usual mistake behind it is known,
// mostly what other dialects allow; nothing where none is.
void BasicSyntaxHintAdd(BasicText *t, const char *at, int len, const char *word, int wordLen,
                        bool rowFirst) {
  const int token = Bison.token;
  const unsigned char c = static_cast<unsigned char>(at < yyend ? *at : 0);
  if (const char *open = BasicLongStringBefore(at)) {
    BasicErrorPlace place;
    BasicPlaceGet(open, &place);
    BasicHintAdd(t, "the string that begins at %d:%d runs to here: close it with \"", place.row,
                 place.col);
    return;
  }
  switch (token) {
    case TK_EOF:
      if (at == yyend) {
        if (at == BasicTextStart()) return BasicHintAdd(t, "the program is empty");
        if (at[-1] != '\n') BasicHintAdd(t, "the last line must end with a line feed");
        return;
      }
      if (c == '"') return BasicHintAdd(t, "a string runs to the next double quote");
      return BasicHintAdd(t, "a character that begins no word ends the program text");
    case TK_OVERFLOW:
      if (len <= RE2C_TEXT_MAX) {
        return BasicHintAdd(t,
                            "the numbers, names and strings of one line, one byte more each, take "
                            "at most 255 bytes");
      }
      if (c == '"') return BasicHintAdd(t, "a string holds at most 60 characters between its quotes");
      if (c >= '0' && c <= '9') return BasicHintAdd(t, "a number has at most 62 digits");
      return BasicHintAdd(t, "a name has at most 62 characters");
    default:
      break;
  }
  if (token == TK_ELSE && (rowFirst || BasicIsRowNumber(word, wordLen))) {
    return BasicHintAdd(t, "ELSE must be on the line of its IF");
  }
  if (rowFirst && token != TK_NUMBER) return BasicHintAdd(t, "every line begins with a line number");
  if (token == TK_IDENT && BasicWordIs(at, len, "STEP")) {
    return BasicHintAdd(t, "FOR has no STEP: it counts up by 1");
  }
  if (BasicWordIs(word, wordLen, "LET")) {
    return BasicHintAdd(t, "there is no LET: write the assignment without it");
  }
  if (BasicWordIs(word, wordLen, "INPUT")) {
    return BasicHintAdd(t, "there is no INPUT: a program reads no input");
  }
  if (token == TK_IDENT && BasicWordIs(word, wordLen, "NEXT")) {
    return BasicHintAdd(t, "NEXT takes no variable");
  }
  const char *name = nullptr;
  if (const int nameLen = BasicStmtNameGet(&name)) {
    if (const char *key = BasicKeywordNear(name, nameLen, token)) {
      return BasicHintAdd(t, "did you mean %s?", key);
    }
    return BasicHintAdd(t, "a name alone is no statement: write %.*s = value", nameLen, name);
  }
  if (token == TK_LF) {
    if (BasicIsRowNumber(word, wordLen)) BasicHintAdd(t, "a line number needs a statement after it");
    return;
  }
  if (token == TK_NUMBER && (BasicWordIs(word, wordLen, "THEN") || BasicWordIs(word, wordLen, "ELSE"))) {
    return BasicHintAdd(t, "%.*s takes statements, not a line number: write %.*s GOTO %.*s", wordLen,
                        word, wordLen, word, len, at);
  }
  const char *cond = nullptr;
  if (token == TK_THEN) {
    if (const int condLen = BasicConditionBefore(at, &cond)) {
      BasicHintAdd(t, "a condition is one comparison: write %.*s <> 0", condLen, cond);
    }
    return;
  }
  if (token == TK_EQ) {
    const char *before = BasicByteBefore(at);
    if (before != nullptr && *before == '=' &&
        (before == BasicRowStart(at) || (before[-1] != '<' && before[-1] != '>'))) {
      BasicHintAdd(t, "= compares: write one =");
    }
    return;
  }
  if (Bison.errorColon && BisonBeginsStmt(token) && (token != TK_IDENT || BasicIsAssignAt(at))) {
    return BasicHintAdd(t, "statements are separated by colons");
  }
  if (token == TK_MINUS) {
    const char *operand = BasicBlanksSkip(at + 1);
    if (const char *end = BasicPrimaryEnd(operand)) {
      return BasicHintAdd(t, "there is no unary minus: write (0 - %.*s)",
                          static_cast<int>(end - operand), operand);
    }
    return BasicHintAdd(t, "there is no unary minus: write 0 - value");
  }
  if (token == TK_PLUS) return BasicHintAdd(t, "there is no unary plus: leave it out");
  if (token == TK_SEMICOLON) return BasicHintAdd(t, "PRINT items are separated by commas");
  if (token == TK_AND || token == TK_OR || token == TK_XOR || token == TK_NOT) {
    BasicHintAdd(t, "there are no logical operators: a condition is one comparison");
  }
}

// The hint for an error that a rule's action reported; nothing where none
// is known.
void BasicActionHintAdd(BasicText *t) {
  const char *message = Bison.errorMessage;
  if (std::strcmp(message, "JmpBuf Empty!") == 0) {
    if (Bison.token != TK_NEXT) {
      return BasicHintAdd(t, "a NEXT inside the IF found no FOR open and took the IF's entry");
    }
    if (Bison.crossed) {
      return BasicHintAdd(t, "the NEXT in line %d closed the FOR of line %d",
                          static_cast<std::int16_t>(Bison.crossedNext),
                          static_cast<std::int16_t>(Bison.crossedFor));
    }
    return BasicHintAdd(t, "no FOR is open");
  }
  if (std::strcmp(message, "Bison.JmpBuf Full!") == 0) {
    return BasicHintAdd(t, "at most 10 FOR and IF may be open at once");
  }
  if (std::strcmp(message, "CodeBuf Full!") == 0) {
    return BasicHintAdd(t, "the code of a program takes at most 1000 words");
  }
  if (std::strcmp(message, "WorkBuf Full!") == 0) {
    return BasicHintAdd(t, "the names and strings of a program take at most 2000 words");
  }
  if (std::strcmp(message, "memory exhausted") == 0) BasicHintAdd(t, "the expression nests too deep");
}
static_assert(BISON_JMP_SIZE == 10 && VSM_CODE_SIZE == 1000 && VSM_WORK_SIZE == 2000 &&
                  RE2C_TEXT_MAX == 62 && RE2C_BUF_SIZE == 256,
              "the hints name these limits");

// What the scanner found at the place of the error, and a hint where the
// usual mistake behind it is known.
void BasicErrorCauseAdd(BasicText *t) {
  const char *at = Bison.errorAt;
  const int len = static_cast<int>(Bison.errorEnd - at);
  const char *word = nullptr;
  const int wordLen = BasicWordBefore(at, &word);
  const bool rowFirst = wordLen == 0 && word == BasicRowStart(at);

  if (std::strcmp(Bison.errorMessage, "adrCnt Err!") == 0) {
    bool exact = true;
    const unsigned value = BasicNumberValue(at, len, &exact);
    BasicTextAdd(t, "line number %.*s (line numbers must not go down: it ", len, at);
    if (!exact) BasicTextAdd(t, "counts as %u, which ", value);
    BasicTextAdd(t, "is lower than %u)", static_cast<unsigned>(Bison.line));
    return;
  }
  const bool syntax = BasicIsSyntaxError();
  BasicTextAdd(t, "%s", syntax ? "unexpected " : "at ");
  BasicErrorTokenAdd(t, at, len, rowFirst);
  if (syntax) {
    BasicSyntaxHintAdd(t, at, len, word, wordLen, rowFirst);
  } else {
    BasicActionHintAdd(t);
  }
}

// A report as one line: the message without its own line feed
// ("Dim err!\n"), " in " and the line number, signed.
void BasicReportAdd(BasicText *t, const char *message, int line) {
  for (const char *p = message; *p != '\0'; p++) {
    if (*p != '\n') BasicTextAdd(t, "%c", *p);
  }
  BasicTextAdd(t, " in %d", static_cast<std::int16_t>(line));
}

}  // namespace

void BasicPlaceIn(const char *text, const char *end, const char *at, BasicErrorPlace *place) {
  const char *start = BasicTextStartIn(text, end);
  const char *rowStart = BasicRowStartIn(start, at);
  int row = 1;
  for (const char *p = start; p < rowStart; p++) row += *p == '\n';
  place->offset = static_cast<int>(at - text);
  place->row = row;
  place->col = static_cast<int>(at - rowStart) + 1;
}

// ---------------------------------------------------------------------------
// Where a run stopped.

int BasicGetStopAt(BasicErrorPlace *place) {
  *place = BasicErrorPlace{};
  if (Vsm.mode != MODE_ERR || Bison.codeAtCnt == 0) return 0;
  // A table found full at the end of the code: the last word's place.
  const int pc = Vsm.stopPc < Bison.codeAtCnt ? Vsm.stopPc : Bison.codeAtCnt - 1;
  const char *at = Bison.codeAt[pc];
  if (at == nullptr) return 0;
  BasicPlaceGet(at, place);
  return 1;
}

int BasicGetStopText(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  char what[96];
  const char *message = Vsm.stopReport;
  if (Vsm.mode != MODE_ERR || (message == nullptr && !BasicStopExplain(what, sizeof what))) {
    return 0;
  }
  BasicText t{out, size, 0};
  BasicReportAdd(&t, message != nullptr ? message : what, Vsm.line);
  return t.len;
}

// ---------------------------------------------------------------------------
// Where a compile error is.

int BasicGetErrorAt(BasicErrorPlace *place) {
  *place = BasicErrorPlace{};
  const char *at = Bison.errorAt;
  if (Bison.errorMessage == nullptr || at == nullptr) return 0;
  const char *name = nullptr;
  if (BasicStmtNameGet(&name) > 0) at = name;  // the name that is no statement
  BasicPlaceGet(at, place);
  return 1;
}

int BasicGetErrorText(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (Bison.errorMessage == nullptr) return 0;
  BasicText t{out, size, 0};
  BasicReportAdd(&t, Bison.errorMessage, Bison.line);
  BasicTextAdd(&t, ": ");
  BasicErrorCauseAdd(&t);
  return t.len;
}

// ---------------------------------------------------------------------------
// Help on the machine and the language. The opcodes' texts are columns of
// the machine's opcode table; the keywords are the scanner's, each with its
// sentence here, in the scanner's order.

namespace {

struct BasicKeywordHelp {
  int code;  // the keyword's token, as the scanner's table has it
  const char *sentence;
};

constexpr BasicKeywordHelp BasicKeywordHelps[] = {
    {TK_IF,
     "IF a comparison THEN statements ELSE statements: runs the statements after THEN when the "
     "comparison holds, else those after ELSE, if there are any"},
    {TK_THEN,
     "after the comparison of an IF: the statements after it, up to ELSE or the end of the line, "
     "run when the comparison holds"},
    {TK_GOTO, "GOTO n goes on at line n; n may be any expression"},
    {TK_ELSE,
     "after the THEN part of an IF: the statements after it, up to the end of the line, run when "
     "the comparison does not hold"},
    {TK_FOR,
     "FOR V = a TO b ... NEXT runs the statements up to NEXT once for each value of V from a up "
     "to b, in steps of 1"},
    {TK_TO,
     "FOR V = a TO b: the loop ends once V is above b (unsigned); b is computed again before "
     "every pass"},
    {TK_NEXT,
     "ends the body of the innermost FOR loop: adds 1 to its variable and goes back to test the "
     "limit"},
    {TK_PRINT, "PRINT a, b, ... prints numbers and strings, each followed by a blank, then ends "
               "the line"},
    {TK_GOSUB, "GOSUB n calls the subroutine at line n; its RETURN comes back to just after the "
               "GOSUB"},
    {TK_RETURN, "ends a subroutine: goes back to just after the GOSUB that called it"},
    {TK_CLS, "CLS c clears the screen in colour c"},
    {TK_PSET, "PSET (x, y), c draws the point x, y in colour c"},
    {TK_LINE, "LINE (x1, y1)-(x2, y2), c draws a line from x1, y1 to x2, y2 in colour c"},
    {TK_CIRCLE, "CIRCLE (x, y), r, c draws a circle around x, y with radius r in colour c"},
    {TK_DIM, "DIM A(n) creates the array A with the elements A(0) to A(n - 1), each 0"},
    {TK_RND, "RND(n) is a random number from 0 to n - 1"},
    {TK_REM, "REM starts a comment: the rest of the line is not read"},
    {TK_END, "END stops the program"},
    {TK_MOD, "a MOD b is the remainder of a divided by b; it has the sign of a"},
    {TK_NOT,
     "reserved, but no statement takes it: a condition is one comparison, so write the opposite "
     "comparison instead (<> for =)"},
    {TK_AND,
     "reserved, but no statement takes it: a condition is one comparison, so put an IF in the "
     "THEN part of another"},
    {TK_OR,
     "reserved, but no statement takes it: a condition is one comparison, so test each in an IF "
     "of its own"},
    {TK_XOR, "reserved, but no statement takes it: there are no logical operators"},
};

constexpr bool BasicKeywordHelpsMatch() {
  if (sizeof BasicKeywordHelps / sizeof BasicKeywordHelps[0] != RE2C_KEYWORD_CNT) return false;
  for (int k = 0; k < RE2C_KEYWORD_CNT; k++) {
    if (BasicKeywordHelps[k].code != Re2cKeywords[k].code) return false;
  }
  return true;
}
static_assert(BasicKeywordHelpsMatch(), "one sentence for each keyword, in the scanner's order");

bool BasicOpcodeIs(int op) { return op >= 1 && op <= VSM_OP_COUNT; }
bool BasicKeywordIs(int k) { return k >= 0 && k < RE2C_KEYWORD_CNT; }

}  // namespace

int BasicOpcodeGetCnt() { return VSM_OP_COUNT; }

const char *BasicOpcodeGetName(int op) {
  return BasicOpcodeIs(op) ? VsmOpTable[op].name + 3 : nullptr;  // past "OP_"
}

const char *BasicOpcodeGetOperand(int op) {
  return BasicOpcodeIs(op) ? VsmShapeNames[VsmOpTable[op].shape] : nullptr;
}

int BasicOpcodeGetPops(int op) { return BasicOpcodeIs(op) ? VsmOpTable[op].pops : -1; }
int BasicOpcodeGetPushes(int op) { return BasicOpcodeIs(op) ? VsmOpTable[op].pushes : -1; }

const char *BasicOpcodeGetSentence(int op) {
  return BasicOpcodeIs(op) ? VsmOpTable[op].sentence : nullptr;
}

int BasicKeywordGetCnt() { return RE2C_KEYWORD_CNT; }

const char *BasicKeywordGetName(int k) { return BasicKeywordIs(k) ? Re2cKeywords[k].text : nullptr; }

const char *BasicKeywordGetSentence(int k) {
  return BasicKeywordIs(k) ? BasicKeywordHelps[k].sentence : nullptr;
}

int BasicKeywordFind(const char *text, int len) {
  for (int k = 0; k < RE2C_KEYWORD_CNT; k++) {
    if (BasicWordIs(text, len, Re2cKeywords[k].text)) return k;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Warnings.

int BasicWarningCount() { return BasicGetStatus() == 2 ? 0 : BasicWarnGetCnt(); }

int BasicGetWarning(int i, BasicErrorPlace *place, char *out, int size) {
  *place = BasicErrorPlace{};
  if (size > 0) out[0] = '\0';
  if (i < 0 || i >= BasicWarningCount()) return 0;
  BasicPlaceGet(BasicWarnGetAt(i), place);
  return BasicWarnGetText(i, out, size);
}
