// The scanner: cursor globals, the token text pool and yylex.
#pragma once

#include <cstddef>
#include <cstdint>

// Token codes shared with the parser. 0 is the end of the input. A new
// token (new syntax): a row here and its spelling in re2c.cpp.
#define RE2C_TOKENS(X) \
  X(258, IF)           \
  X(259, THEN)         \
  X(260, GOTO)         \
  X(261, ELSE)         \
  X(262, FOR)          \
  X(263, TO)           \
  X(264, NEXT)         \
  X(265, PRINT)        \
  X(266, GOSUB)        \
  X(267, RETURN)       \
  X(268, CLS)          \
  X(269, PSET)         \
  X(270, LINE)         \
  X(271, CIRCLE)       \
  X(272, DIM)          \
  X(273, RND)          \
  X(274, REM)          \
  X(275, END)          \
  X(276, PLUS)         \
  X(277, MINUS)        \
  X(278, MULT)         \
  X(279, DIV)          \
  X(280, MOD)          \
  X(281, GE)           \
  X(282, GT)           \
  X(283, LE)           \
  X(284, LT)           \
  X(285, EQ)           \
  X(286, NE)           \
  X(287, LPAREN)       \
  X(288, RPAREN)       \
  X(289, COMMA)        \
  X(290, SEMICOLON)    \
  X(291, COLON)        \
  X(292, NOT)          \
  X(293, AND)          \
  X(294, OR)           \
  X(295, XOR)          \
  X(296, NUMBER)       \
  X(297, IDENT)        \
  X(298, STRING)       \
  X(299, LF)           \
  X(300, OVERFLOW)

enum : int {
  TK_EOF = 0,
#define RE2C_TOKEN_ENUM(code, name) TK_##name = code,
  RE2C_TOKENS(RE2C_TOKEN_ENUM)
#undef RE2C_TOKEN_ENUM
};

inline constexpr int RE2C_TOKEN_FIRST = 258;
inline constexpr int RE2C_TOKEN_LAST = 300;

// "TK_IF", ...; "end of input" for 0; nullptr for a code that is no token.
const char *Re2cTokenName(int code);

// The keyword of token `code` in capitals ("PRINT" for TK_PRINT); nullptr
// for a token that is no keyword.
const char *Re2cKeywordGet(int code);
// The token that the scanner makes of the `len` identifier characters at
// `text` (a run that begins with a letter or an underscore): a keyword's
// code, or TK_IDENT.
int Re2cWordGet(const char *text, int len);

// ---------------------------------------------------------------------------
// The keywords, each recognized in any mix of upper and lower case; the
// scanner's trie is built from this table.

struct Re2cKeyword {
  const char *text;  // upper case letters only
  std::int16_t code;
};

inline constexpr Re2cKeyword Re2cKeywords[] = {
    {"IF", TK_IF},       {"THEN", TK_THEN},     {"GOTO", TK_GOTO}, {"ELSE", TK_ELSE},
    {"FOR", TK_FOR},     {"TO", TK_TO},         {"NEXT", TK_NEXT}, {"PRINT", TK_PRINT},
    {"GOSUB", TK_GOSUB}, {"RETURN", TK_RETURN}, {"CLS", TK_CLS},   {"PSET", TK_PSET},
    {"LINE", TK_LINE},   {"CIRCLE", TK_CIRCLE}, {"DIM", TK_DIM},   {"RND", TK_RND},
    {"REM", TK_REM},     {"END", TK_END},       {"MOD", TK_MOD},   {"NOT", TK_NOT},
    {"AND", TK_AND},     {"OR", TK_OR},         {"XOR", TK_XOR},
};
inline constexpr int RE2C_KEYWORD_CNT = static_cast<int>(sizeof Re2cKeywords / sizeof Re2cKeywords[0]);
static_assert(RE2C_KEYWORD_CNT == 23);

// ---------------------------------------------------------------------------
// Scanner state.

inline constexpr int RE2C_BUF_SIZE = 256;  // 255 bytes usable
inline constexpr int RE2C_TEXT_MAX = 62;   // characters per stored text

struct Re2cRecord {
  std::uint16_t bufCnt;     // bytes of buf in use
  char buf[RE2C_BUF_SIZE];  // token texts, each followed by a zero byte
};

extern Re2cRecord Re2c;
extern const char *yyin;   // cursor: the next character to examine
extern const char *yyold;  // first character of the token being scanned
extern const char *yyend;  // the terminating zero byte of the loaded text
extern const char *yystart;  // the first byte of the loaded text (a byte order mark included)
extern char *yylval;       // text of the last stored token, inside Re2c.buf

// Empties the pool and puts the cursor on text[0], or past a UTF-8 byte
// order mark (EF BB BF) that opens the text; text[size] must be the zero
// that ends the text, and no scan ever reads past it.
void Re2cInit(const char *text, std::size_t size);
// Stores the text yyold..yyin with a zero byte after it and points yylval
// at it: 1 stored, 0 refused (longer than RE2C_TEXT_MAX, or the pool would
// pass 255 bytes); a refusal changes nothing.
int Re2cBufFill();
void Re2cBufClear();  // bufCnt = 0; the bytes and yylval stay as they are
void Re2cSkipLF();    // move yyin onto the next line feed or zero byte

// The next token's code. 0 (end of input) for a zero byte outside a string,
// for a character that begins no token, and for a string literal still open
// at the end of the text; at the end of the text the cursor stays there.
int yylex();
