// The facade. It keeps no state of its own.
#include "basic.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basic_list.h"
#include "basic_warn.h"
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

void BasicExec() {
  if (BasicTraceLine != nullptr) {
    BasicTraceExec();
  } else {
    VsmExec();
  }
}

int BasicExecSlices(int slices, const volatile std::sig_atomic_t *flag) {
  int n = 0;
  while (BasicTraceLine != nullptr) {  // a traced run goes slice by slice
    BasicExec();
    n++;
    if (n == slices || BasicIsEnd() || *flag != 0) return n;
  }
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

int BasicGetStop(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (Vsm.mode != MODE_ERR || Vsm.stop <= VSM_STOP_REPORT) return 0;
  char what[96];
  std::snprintf(what, sizeof what, VsmStopText[Vsm.stop], static_cast<std::int16_t>(Vsm.stopLine));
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

// The first byte of the text past a byte order mark, where the first row
// and its columns begin.
const char *BasicTextStart() {
  if (yyend - yystart >= 3 && std::memcmp(yystart, "\xEF\xBB\xBF", 3) == 0) return yystart + 3;
  return yystart;
}

// The first byte of the row that holds `at`.
const char *BasicRowStart(const char *at) {
  const char *text = BasicTextStart();
  while (at > text && at[-1] != '\n') at--;
  return at;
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

// The hint for a syntax error where the usual mistake behind it is known,
// mostly what other dialects allow; nullptr where none is.
const char *BasicSyntaxHint(const char *at, int len, const char *word, int wordLen,
                            bool rowFirst) {
  const int token = Bison.token;
  const unsigned char c = static_cast<unsigned char>(at < yyend ? *at : 0);
  switch (token) {
    case TK_EOF:
      if (at == yyend) {
        if (at == BasicTextStart()) return "the program is empty";
        return at[-1] != '\n' ? "the last line must end with a line feed" : nullptr;
      }
      if (c == '"') return "a string runs to the next double quote";
      return "a character that begins no word ends the program text";
    case TK_OVERFLOW:
      if (len <= RE2C_TEXT_MAX) {
        return "the numbers, names and strings of one line, one byte more each, take at most "
               "255 bytes";
      }
      if (c == '"') return "a string holds at most 60 characters between its quotes";
      if (c >= '0' && c <= '9') return "a number has at most 62 digits";
      return "a name has at most 62 characters";
    case TK_LF:
      if (wordLen > 0 && word == BasicRowStart(at)) {
        for (int i = 0; i < wordLen; i++) {
          if (word[i] < '0' || word[i] > '9') return nullptr;
        }
        return "a line number needs a statement after it";
      }
      return nullptr;
    default:
      break;
  }
  if (rowFirst && token != TK_NUMBER) return "every line begins with a line number";
  if (token == TK_MINUS) return "there is no unary minus: write 0 - 5";
  if (token == TK_PLUS) return "there is no unary plus: leave it out";
  if (token == TK_IDENT && BasicWordIs(at, len, "STEP")) return "FOR has no STEP: it counts up by 1";
  if (token == TK_IDENT && BasicWordIs(word, wordLen, "LET")) {
    return "there is no LET: write the assignment without it";
  }
  if (token == TK_IDENT && BasicWordIs(word, wordLen, "NEXT")) return "NEXT takes no variable";
  if (token == TK_SEMICOLON) return "PRINT items are separated by commas";
  if (token == TK_AND || token == TK_OR || token == TK_XOR || token == TK_NOT) {
    return "there are no logical operators: a condition is one comparison";
  }
  return nullptr;
}

// The hint for an error that a rule's action reported; nullptr where none
// is known.
const char *BasicActionHint() {
  const char *message = Bison.errorMessage;
  if (std::strcmp(message, "JmpBuf Empty!") == 0) {
    return Bison.token == TK_NEXT ? "no FOR is open"
                                  : "a NEXT inside the IF found no FOR open and took the IF's entry";
  }
  if (std::strcmp(message, "Bison.JmpBuf Full!") == 0) {
    return "at most 10 FOR and IF may be open at once";
  }
  if (std::strcmp(message, "CodeBuf Full!") == 0) {
    return "the code of a program takes at most 1000 words";
  }
  if (std::strcmp(message, "WorkBuf Full!") == 0) {
    return "the names and strings of a program take at most 2000 words";
  }
  if (std::strcmp(message, "memory exhausted") == 0) return "the expression nests too deep";
  return nullptr;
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
  const bool syntax = std::strcmp(Bison.errorMessage, "syntax error") == 0;
  BasicTextAdd(t, "%s", syntax ? "unexpected " : "at ");
  BasicErrorTokenAdd(t, at, len, rowFirst);
  const char *hint = syntax ? BasicSyntaxHint(at, len, word, wordLen, rowFirst) : BasicActionHint();
  if (syntax && Bison.token == TK_NUMBER &&
      (BasicWordIs(word, wordLen, "THEN") || BasicWordIs(word, wordLen, "ELSE"))) {
    BasicTextAdd(t, " (%.*s takes statements, not a line number: write %.*s GOTO %.*s)", wordLen,
                 word, wordLen, word, len, at);
  } else if (hint != nullptr) {
    BasicTextAdd(t, " (%s)", hint);
  }
}

}  // namespace

namespace {

// The place of the byte `at` of the text, as a location line gives it.
void BasicPlaceFind(const char *at, BasicErrorPlace *place) {
  const char *rowStart = BasicRowStart(at);
  int row = 1;
  for (const char *p = BasicTextStart(); p < rowStart; p++) row += *p == '\n';
  place->offset = static_cast<int>(at - yystart);
  place->row = row;
  place->col = static_cast<int>(at - rowStart) + 1;
}

}  // namespace

int BasicGetErrorAt(BasicErrorPlace *place) {
  *place = BasicErrorPlace{};
  const char *at = Bison.errorAt;
  if (Bison.errorMessage == nullptr || at == nullptr) return 0;
  BasicPlaceFind(at, place);
  return 1;
}

int BasicGetErrorText(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (Bison.errorMessage == nullptr) return 0;
  BasicText t{out, size, 0};
  // One line: a message's own line feed ("Dim err!\n") is left out.
  for (const char *p = Bison.errorMessage; *p != '\0'; p++) {
    if (*p != '\n') BasicTextAdd(&t, "%c", *p);
  }
  BasicTextAdd(&t, " in %d: ", static_cast<std::int16_t>(Bison.line));
  BasicErrorCauseAdd(&t);
  return t.len;
}

// ---------------------------------------------------------------------------
// Warnings.

int BasicWarningCount() { return BasicGetStatus() == 2 ? 0 : BasicWarnGetCnt(); }

int BasicGetWarning(int i, BasicErrorPlace *place, char *out, int size) {
  *place = BasicErrorPlace{};
  if (size > 0) out[0] = '\0';
  if (i < 0 || i >= BasicWarningCount()) return 0;
  BasicPlaceFind(BasicWarnGetAt(i), place);
  return BasicWarnGetText(i, out, size);
}
