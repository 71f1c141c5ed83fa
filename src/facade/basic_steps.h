// The compiler's steps, for hosts that show them: the tokens in the order
// in which the parser pulls them from the scanner, and the parser's moves,
// each reduction with the code words its action emitted and the
// placeholder it filled. And the parser's automaton, as its generator
// reported it.
#pragma once

#include <cstdint>

#include "basic.h"

enum BasicStepKind {
  BASIC_STEP_TOKEN,   // "2:4 TK_PRINT", "2:10 TK_NUMBER 5", "3:1 END_OF_INPUT"
  BASIC_STEP_SHIFT,   // "shift TK_NUMBER 5 | 0 3 9"
  BASIC_STEP_REDUCE,  // "reduce 65 factor | 0 3 9 15"
  BASIC_STEP_EMIT,    // "emit 4 PUSHNUM 5"
  BASIC_STEP_PATCH,   // "patch 21 26"
  BASIC_STEP_ACCEPT,  // "accept"
  BASIC_STEP_ERROR,   // the message, "syntax error"
};

// One step. Its line is what the console prints for it. A token's text
// (TK_NUMBER, TK_IDENT, TK_STRING and TK_OVERFLOW) is its bytes in the
// source, escaped as the listing escapes texts (vsm_list.h: VsmListEscape);
// a shift's states are the state stack after the push, a reduction's after
// its goto, bottom first; an emit names the instruction as the listing
// does, a forward jump with its placeholder 0 (vsm_list.h: VsmListInstr).
// After a reduction come the emits of its action, in code order, then the
// patch it made, if any.
struct BasicStep {
  BasicStepKind kind;
  const char *line;       // without a line feed
  int token;              // TOKEN, SHIFT: the token's code, 0 for the end of the input
  BasicErrorPlace place;  // TOKEN, SHIFT: its first byte, counted as BasicGetErrorAt counts
  int len;                // TOKEN, SHIFT: its bytes in the source
  int rule;               // REDUCE: the rule's number (bison_grammar.h)
  int index;              // EMIT: the instruction's code index; PATCH: the placeholder's
  int target;             // PATCH: the code index it now holds
  // SHIFT, REDUCE: the stack after the move, bottom first, `stackCnt`
  // entries: each state and the symbol it was entered by (the one shifted,
  // or the left side reduced to), -1 for the bottom state; the symbols are
  // named by BasicStepSymbolName. Valid while the step is handed over.
  const std::int16_t *states;
  const std::int16_t *symbols;
  int stackCnt;
};

// A symbol of the parse stack as the steps name it ("TK_NUMBER",
// "END_OF_INPUT", "expr"); the empty text for -1, the bottom's.
const char *BasicStepSymbolName(int symbol);

// Hands every step of the next BasicParse to `step` (nullptr: none, as after
// BasicInit). Called after BasicInit, before BasicParse.
void BasicStepsSet(void (*step)(const BasicStep *step));

// The report of the parser generator: the statistics line ("70 rules, ...,
// 148 states, ..."), the rules, the conflicts it resolved, and every state
// with its items, shifts, gotos and reduction.
const char *BasicGetGrammar();

// For the facade: BasicInit's reset of the above.
void BasicStepsInit();
