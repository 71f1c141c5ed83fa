// STUB: replaced by the real scanner.
#include "re2c.h"
// Records the bounds of the input text, while yylex returns 0 without reading it.
Re2cRecord Re2c;
const char *yyin;
const char *yyold;
const char *yyend;
char *yylval;
const char *Re2cTokenName(int) { return nullptr; }
// No copy is made, so text must outlive these pointers' use.
void Re2cInit(const char *text, std::size_t size) { yyin = text; yyend = text + size; }
int Re2cBufFill() { return 0; }
void Re2cBufClear() {}
void Re2cSkipLF() {}
int yylex() { return 0; }
