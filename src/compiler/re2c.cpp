// The scanner: cursor globals, the token text pool and yylex.
//
// yylex is one pass over the loaded text with one character of lookahead and
// no backing up. Two byte-indexed tables drive it: Re2cStart says what the
// first character of a token begins, and Re2cIdentClass folds identifier
// characters onto the columns of Re2cKey, the transition table of the
// keyword trie. An identifier run walks that table one character at a time,
// so the state it ends in already says whether the run is a keyword.
//
// Every loop stops at the zero byte that ends the loaded text (yyend), either
// because that zero is outside its class (digits, identifiers, line skip) or
// by an explicit bound (string literals, which may hold zero bytes).
#include "re2c.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "check.h"

Re2cRecord Re2c;
const char *yyin;
const char *yyold;
const char *yyend;
const char *yystart;
char *yylval;

static_assert(RE2C_BUF_SIZE == 256 && RE2C_TEXT_MAX == 62);
static_assert(RE2C_BUF_SIZE - 1 <= UINT16_MAX, "bufCnt holds every usable count");

namespace {

// ---------------------------------------------------------------------------
// Token names.

constexpr const char *Re2cTokenNames[] = {
#define RE2C_TOKEN_NAME(code, name) "TK_" #name,
    RE2C_TOKENS(RE2C_TOKEN_NAME)
#undef RE2C_TOKEN_NAME
};

constexpr bool Re2cTokensAreDense() {
  int expect = RE2C_TOKEN_FIRST;
#define RE2C_TOKEN_CHECK(code, name) \
  if (code != expect++) return false;
  RE2C_TOKENS(RE2C_TOKEN_CHECK)
#undef RE2C_TOKEN_CHECK
  return expect == RE2C_TOKEN_LAST + 1;
}
static_assert(Re2cTokensAreDense(), "token codes run from FIRST to LAST without a gap");

// ---------------------------------------------------------------------------
// Keyword trie.

// Classes of identifier characters, the columns of the trie: a letter of
// either case is its position in the alphabet, so both cases follow one
// path; digits, underscore and full stop share one class, which leaves
// every keyword path.
constexpr int RE2C_CLASS_OTHER = 26;
constexpr int RE2C_CLASS_CNT = 27;
constexpr std::uint8_t RE2C_CLASS_END = 27;  // not an identifier character

constexpr std::array<std::uint8_t, 256> Re2cIdentClass = [] {
  std::array<std::uint8_t, 256> cls{};
  cls.fill(RE2C_CLASS_END);
  for (int i = 0; i < 26; i++) {
    cls['A' + i] = static_cast<std::uint8_t>(i);
    cls['a' + i] = static_cast<std::uint8_t>(i);
  }
  for (int c = '0'; c <= '9'; c++) cls[c] = RE2C_CLASS_OTHER;
  cls['_'] = RE2C_CLASS_OTHER;
  cls['.'] = RE2C_CLASS_OTHER;
  return cls;
}();

// State 0 is an identifier off every keyword path; it never leaves itself.
// State 1 is the root, before the first character. Every other state is one
// keyword prefix, so the trie needs at most one state per keyword letter.
constexpr std::uint8_t RE2C_KEY_IDENT = 0;
constexpr std::uint8_t RE2C_KEY_ROOT = 1;

constexpr int Re2cKeyStateMax() {
  int cnt = 2;
  for (const Re2cKeyword &key : Re2cKeywords) {
    for (const char *p = key.text; *p != 0; p++) cnt++;
  }
  return cnt;
}
constexpr int RE2C_KEY_STATE_MAX = Re2cKeyStateMax();
static_assert(RE2C_KEY_STATE_MAX <= 256, "states fit in a byte");

struct Re2cKeyTable {
  std::uint8_t next[RE2C_KEY_STATE_MAX][RE2C_CLASS_CNT];  // state after a character class
  std::int16_t token[RE2C_KEY_STATE_MAX];  // a keyword's code where its path ends, else TK_IDENT
  int cnt;                                 // states in use
};

constexpr Re2cKeyTable Re2cKeyBuild() {
  Re2cKeyTable key{};  // every transition leads to RE2C_KEY_IDENT
  for (std::int16_t &token : key.token) token = TK_IDENT;
  key.cnt = 2;
  for (const Re2cKeyword &word : Re2cKeywords) {
    std::uint8_t state = RE2C_KEY_ROOT;
    for (const char *p = word.text; *p != 0; p++) {
      std::uint8_t &next = key.next[state][Re2cIdentClass[static_cast<unsigned char>(*p)]];
      if (next == RE2C_KEY_IDENT) next = static_cast<std::uint8_t>(key.cnt++);
      state = next;
    }
    key.token[state] = word.code;
  }
  return key;
}
constexpr Re2cKeyTable Re2cKey = Re2cKeyBuild();

constexpr bool Re2cKeyIsComplete() {
  int ends = 0;
  for (int s = 0; s < Re2cKey.cnt; s++) ends += Re2cKey.token[s] != TK_IDENT;
  return ends == static_cast<int>(std::size(Re2cKeywords));
}
static_assert(Re2cKeyIsComplete(), "every keyword ends in a state of its own");

// ---------------------------------------------------------------------------
// First characters. A token's first character either is a one-character
// token by itself (Re2cStart holds its code; TK_EOF for a character that
// begins no token) or begins one of the longer scans below. The scan codes
// lie between 0 and the first token code, so both fit one table.

enum : std::int16_t {
  RE2C_START_BLANK = 1,
  RE2C_START_DIGIT,
  RE2C_START_IDENT,
  RE2C_START_QUOTE,
  RE2C_START_GT,
  RE2C_START_LT,
};
static_assert(RE2C_START_LT < RE2C_TOKEN_FIRST);

constexpr std::array<std::int16_t, 256> Re2cStart = [] {
  std::array<std::int16_t, 256> start{};  // TK_EOF
  start[' '] = start['\t'] = start['\r'] = RE2C_START_BLANK;
  start['\n'] = TK_LF;
  start['"'] = RE2C_START_QUOTE;
  for (int c = '0'; c <= '9'; c++) start[c] = RE2C_START_DIGIT;
  for (int i = 0; i < 26; i++) start['A' + i] = start['a' + i] = RE2C_START_IDENT;
  start['_'] = RE2C_START_IDENT;
  start['+'] = TK_PLUS;
  start['-'] = TK_MINUS;
  start['*'] = TK_MULT;
  start['/'] = TK_DIV;
  start['='] = TK_EQ;
  start['('] = TK_LPAREN;
  start[')'] = TK_RPAREN;
  start[','] = TK_COMMA;
  start[';'] = TK_SEMICOLON;
  start[':'] = TK_COLON;
  start['>'] = RE2C_START_GT;
  start['<'] = RE2C_START_LT;
  return start;
}();

inline unsigned char Re2cByte(const char *p) { return static_cast<unsigned char>(*p); }

// Stores the token that ends at p and returns `ok`, or TK_OVERFLOW when the
// pool refuses it. The cursor moves past the token either way.
inline int Re2cStore(const char *p, int ok) {
  yyin = p;
  return Re2cBufFill() ? ok : TK_OVERFLOW;
}

}  // namespace

// ---------------------------------------------------------------------------
// Token names and the pool.

const char *Re2cTokenName(int code) {
  if (code == TK_EOF) return "end of input";
  if (code < RE2C_TOKEN_FIRST || code > RE2C_TOKEN_LAST) return nullptr;
  return Re2cTokenNames[code - RE2C_TOKEN_FIRST];
}

const char *Re2cKeywordGet(int code) {
  for (const Re2cKeyword &key : Re2cKeywords) {
    if (key.code == code) return key.text;
  }
  return nullptr;
}

int Re2cWordGet(const char *text, int len) {
  std::uint8_t state = RE2C_KEY_ROOT;
  for (int i = 0; i < len; i++) {
    const std::uint8_t cls = Re2cIdentClass[Re2cByte(text + i)];
    BASIC_ASSERT(cls != RE2C_CLASS_END && "a word of identifier characters");
    state = Re2cKey.next[state][cls];
  }
  return Re2cKey.token[state];
}

void Re2cInit(const char *text, std::size_t size) {
  BASIC_ASSERT(text[size] == 0);
  std::memset(&Re2c, 0, sizeof Re2c);
  // A UTF-8 byte order mark, which some editors write at the very start of
  // a file, is no part of the program; anywhere else its first byte ends
  // the text like every byte above 127.
  constexpr char bom[] = "\xEF\xBB\xBF";
  const std::size_t skip = size >= 3 && std::memcmp(text, bom, 3) == 0 ? 3 : 0;
  yystart = text;
  yyin = text + skip;
  yyold = yyin;
  yyend = text + size;
}

int Re2cBufFill() {
  const std::ptrdiff_t len = yyin - yyold;
  // Each text takes len + 1 bytes; the pool's last byte is never used.
  if (len > RE2C_TEXT_MAX || Re2c.bufCnt + len + 1 > RE2C_BUF_SIZE - 1) return 0;
  yylval = Re2c.buf + Re2c.bufCnt;
  std::memcpy(yylval, yyold, static_cast<std::size_t>(len));
  yylval[len] = 0;
  Re2c.bufCnt = static_cast<std::uint16_t>(Re2c.bufCnt + len + 1);
  return 1;
}

void Re2cBufClear() { Re2c.bufCnt = 0; }

void Re2cSkipLF() {
  const char *p = yyin;
  while (*p != '\n' && *p != 0) p++;  // the zero at yyend stops it at the latest
  yyin = p;
}

// ---------------------------------------------------------------------------
// Tokens.

int yylex() {
  const char *p = yyin;  // local cursor: stores into the pool can't alias it
  for (;;) {
    yyold = p;
    const unsigned char c = Re2cByte(p++);
    const int start = Re2cStart[c];
    switch (start) {
      case RE2C_START_BLANK:
        continue;

      case RE2C_START_DIGIT:
        while (*p >= '0' && *p <= '9') p++;
        return Re2cStore(p, TK_NUMBER);

      case RE2C_START_IDENT: {
        std::uint8_t state = Re2cKey.next[RE2C_KEY_ROOT][Re2cIdentClass[c]];
        for (std::uint8_t cls; (cls = Re2cIdentClass[Re2cByte(p)]) != RE2C_CLASS_END; p++) {
          state = Re2cKey.next[state][cls];
        }
        const int token = Re2cKey.token[state];
        if (token == TK_IDENT) return Re2cStore(p, TK_IDENT);
        yyin = p;
        return token;
      }

      case RE2C_START_QUOTE: {
        // The string runs to the next quote, across line feeds and zero
        // bytes, but never past the end of the text: p <= yyend here, since
        // the zero at yyend begins no token.
        const void *quote = std::memchr(p, '"', static_cast<std::size_t>(yyend - p));
        if (quote == nullptr) {
          yyin = yyend;
          return TK_EOF;
        }
        return Re2cStore(static_cast<const char *>(quote) + 1, TK_STRING);
      }

      case RE2C_START_GT:
        if (*p == '=') {
          yyin = p + 1;
          return TK_GE;
        }
        yyin = p;
        return TK_GT;

      case RE2C_START_LT:
        if (*p == '=' || *p == '>') {
          yyin = p + 1;
          return *p == '=' ? TK_LE : TK_NE;
        }
        yyin = p;
        return TK_LT;

      case TK_EOF:
        // The character is consumed, except the zero that ends the text: the
        // cursor stays on it, so any further call returns 0 as well.
        yyin = yyold == yyend ? yyend : p;
        return TK_EOF;

      default:
        yyin = p;
        return start;
    }
  }
}
