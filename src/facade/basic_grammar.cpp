// The parser's automaton as its generator reported it (basic_steps.h), in
// a file of its own, so that only a host that shows it links the text.
#include "basic_steps.h"
#include "bison_report.h"

const char *BasicGetGrammar() { return BISON_REPORT; }
