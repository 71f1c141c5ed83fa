// STUB: replaced by the real parser.
#include "bison.h"
BisonRecord Bison;
void BisonInit() {}
int BisonIsJmpBufFull() { return 0; }
int BisonIsJmpBufEmpty() { return 1; }
void BisonPushJmpBuf() {}
std::uint16_t BisonPopJmpBuf() { return 0; }
int yyparse() { return 1; }
void yyerror(const char *) {}
