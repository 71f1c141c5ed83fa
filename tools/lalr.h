// A small LALR(1) table generator. It builds the LR(0) automaton of a
// grammar and the LALR(1) look-ahead set of every reduction by the
// relations method of DeRemer and Pennello (reads, includes, lookback),
// then resolves shift/reduce conflicts by shifting and records every
// conflict it meets. Build-time tool: it may allocate freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Terminal sets are bit masks, so a grammar has at most 64 terminals.
inline constexpr int LALR_TERM_MAX = 64;
using LalrSet = std::uint64_t;

// Symbols are dense indices: 0 .. termCnt - 1 are the terminals, the rest
// nonterminals. rules[0] is the start rule; its left side is the start
// symbol, which no right side mentions, and its right side ends with the
// end-of-input terminal. Accepting is the shift of that terminal.
struct LalrRule {
  int number;  // the rule's number in reports and tables
  int lhs;
  std::vector<int> rhs;
  std::string text;  // what the rule stands for, for reports; may be empty
};

struct LalrGrammar {
  int termCnt = 0;
  std::vector<std::string> names;   // one per symbol
  std::vector<std::string> idents;  // one per symbol: its code's name in emitted tables
  std::vector<LalrRule> rules;
};

struct LalrItem {
  int rule;  // index into LalrGrammar::rules
  int dot;   // symbols of the right side already seen
};

struct LalrEdge {
  int symbol;
  int state;
};

struct LalrReduce {
  int rule;           // index into LalrGrammar::rules
  LalrSet lookahead;  // after conflict resolution: the tokens it is chosen on
};

struct LalrState {
  std::vector<LalrItem> items;  // the kernel items first, then their closure
  int kernelCnt = 0;
  std::vector<LalrEdge> shifts;  // on terminals, by ascending symbol
  std::vector<LalrEdge> gotos;   // on nonterminals, by ascending symbol
  std::vector<LalrReduce> reduces;
};

enum LalrConflictKind { LALR_SHIFT_REDUCE, LALR_REDUCE_REDUCE };

struct LalrConflict {
  LalrConflictKind kind;
  int state;
  int token;
  int rule;   // shift/reduce: the reduction not taken; reduce/reduce: the first
  int other;  // reduce/reduce: the second reduction; shift/reduce: -1
};

struct LalrAutomaton {
  std::vector<LalrState> states;  // state 0 holds the start rule's first item
  std::vector<LalrConflict> conflicts;
  int acceptState = -1;  // the state reached by shifting end of input
};

// The dialect's grammar of src/compiler/bison_grammar.h in dense form. Terminal 0 is
// end of input and 1 .. 43 the token codes 258 .. 300; rule i is rule
// number i + 1.
LalrGrammar LalrGrammarFromBison();

// The dense symbol of a token or nonterminal code of src/compiler/bison_grammar.h.
int LalrSymbolFromBison(int code);

// Empty when the grammar is well formed, else what is wrong with it.
std::string LalrGrammarCheck(const LalrGrammar &grammar);

// Builds the automaton of a well-formed grammar.
LalrAutomaton LalrBuild(const LalrGrammar &grammar);

struct LalrExpect {
  int token;  // dense terminal index
  int rule;   // index into LalrGrammar::rules
};

// Empty when the automaton can be emitted as tables of one default
// reduction per state: no reduce/reduce conflict, no state with more than
// one reduction, and exactly the expected shift/reduce conflicts, each
// found once. Otherwise one line per fault.
std::string LalrCheck(const LalrGrammar &grammar, const LalrAutomaton &automaton,
                      const std::vector<LalrExpect> &expected);

// The expected conflicts of src/compiler/bison_grammar.h in dense form.
std::vector<LalrExpect> LalrExpectFromBison();

// "70 rules, 44 terminals, 34 nonterminals, 148 states, 3 shift/reduce
// conflicts (resolved by shifting), 0 reduce/reduce conflicts"
std::string LalrStatistics(const LalrGrammar &grammar, const LalrAutomaton &automaton);

// Human-readable description of the grammar and of every state.
std::string LalrReport(const LalrGrammar &grammar, const LalrAutomaton &automaton);

// The C++ header holding `report` (LalrReport's) as the text BISON_REPORT,
// so that a program can show it.
std::string LalrReportHeader(const std::string &report);

// The identifier of every rule, in the order of grammar.rules: "RULE_"
// and its left side ("RULE_rnd_func"), and for a left side of several
// rules what tells this one apart from the others: the first symbol in
// which its right side differs from all of theirs, a leading left side
// (a list's recursion) left out ("RULE_expr_plus" for expr: expr TK_PLUS
// term, "RULE_expr_term" for expr: term); the symbols up to it where that
// one names another rule too ("RULE_factor_ident_lparen"); the whole
// right side where only the recursion tells them apart
// ("RULE_program_program_program_line").
std::vector<std::string> LalrRuleIdents(const LalrGrammar &grammar);

// The C++ header holding the tables in the shape of BisonEdge and
// BisonState (src/compiler/bison_grammar.h).
std::string LalrTables(const LalrGrammar &grammar, const LalrAutomaton &automaton);

// "state 12, TK_COLON: shift, not reduce by rule 35", for messages.
std::string LalrConflictText(const LalrGrammar &grammar, const LalrConflict &conflict);
