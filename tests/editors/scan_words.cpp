// The words of a program text as the scanner reads them, for the editors'
// tests to hold their colours against: one line per word,
//
//   OFFSET LENGTH KIND
//
// OFFSET counting bytes from the start of the file (a byte order mark
// included), KIND one of: line (a number that begins a line), number, name,
// string, keyword, reserved (a keyword that no statement takes), operator,
// punctuation, semicolon, comment (REM and the rest of its row, skipped as
// the parser has the scanner skip it), unclosed (a string that the text
// ends in, given the length 0) and end (a character that begins no word:
// the text ends there, and nothing after it is read). Line feeds and
// blanks are no words. A text that the token pool refuses is still the
// word it begins.
//
//   scan_words FILE
#include <cstdio>
#include <string>

#include "re2c.h"

namespace {

const char *ScanWordsKind(int token, char first, bool rowFirst) {
  switch (token) {
    case TK_NUMBER:
      return rowFirst ? "line" : "number";
    case TK_IDENT:
      return "name";
    case TK_STRING:
      return "string";
    case TK_OVERFLOW:
      if (first == '"') return "string";
      if (first >= '0' && first <= '9') return rowFirst ? "line" : "number";
      return "name";
    case TK_NOT:
    case TK_AND:
    case TK_OR:
    case TK_XOR:
      return "reserved";
    case TK_PLUS:
    case TK_MINUS:
    case TK_MULT:
    case TK_DIV:
    case TK_GE:
    case TK_GT:
    case TK_LE:
    case TK_LT:
    case TK_EQ:
    case TK_NE:
      return "operator";
    case TK_LPAREN:
    case TK_RPAREN:
    case TK_COMMA:
    case TK_COLON:
      return "punctuation";
    case TK_SEMICOLON:
      return "semicolon";
    default:
      return "keyword";
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_words FILE\n");
    return 2;
  }
  std::FILE *file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  Re2cInit(text.c_str(), text.size());  // c_str() ends with the zero the scanner needs
  bool rowFirst = true;
  for (;;) {
    Re2cBufClear();  // every word has the whole pool, as a line has it
    const int token = yylex();
    const long offset = yyold - yystart;
    if (token == TK_EOF) {
      if (yyold == yyend) return 0;
      const bool open = *yyold == '"';  // a string that the text ends in
      std::printf("%ld %d %s\n", offset, open ? 0 : 1, open ? "unclosed" : "end");
      return 0;
    }
    if (token == TK_LF) {
      rowFirst = true;
      continue;
    }
    if (token == TK_REM) {
      Re2cSkipLF();
      std::printf("%ld %ld comment\n", offset, static_cast<long>(yyin - yyold));
    } else {
      std::printf("%ld %ld %s\n", offset, static_cast<long>(yyin - yyold),
                  ScanWordsKind(token, *yyold, rowFirst));
    }
    rowFirst = false;
  }
}
