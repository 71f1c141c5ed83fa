// LALR(1) automaton, look-ahead sets, conflict checks, report and tables.
#include "lalr.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <utility>

#include "bison_grammar.h"

namespace {

bool LalrIsTerm(const LalrGrammar &grammar, int symbol) { return symbol < grammar.termCnt; }

LalrSet LalrBit(int terminal) { return LalrSet{1} << terminal; }

// "35 if_head: TK_IF cond TK_THEN then_mark stmt_list", with a dot after
// `dot` symbols when dot >= 0.
std::string LalrRuleText(const LalrGrammar &grammar, int rule, int dot) {
  const LalrRule &r = grammar.rules[rule];
  std::string text = grammar.names[r.lhs] + ":";
  for (int i = 0; i < static_cast<int>(r.rhs.size()); i++) {
    if (i == dot) text += " .";
    text += " " + grammar.names[r.rhs[i]];
  }
  if (dot == static_cast<int>(r.rhs.size())) text += " .";
  return text;
}

std::string LalrSetText(const LalrGrammar &grammar, LalrSet set) {
  std::string text;
  for (int t = 0; t < grammar.termCnt; t++) {
    if (set & LalrBit(t)) text += (text.empty() ? "" : " ") + grammar.names[t];
  }
  return text;
}

// printf-style formatting of a few numbers into a short text.
template <typename... Args>
std::string LalrFormat(const char *format, Args... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

int LalrTarget(const std::vector<LalrEdge> &edges, int symbol) {
  for (const LalrEdge &edge : edges) {
    if (edge.symbol == symbol) return edge.state;
  }
  return -1;
}

// The digraph algorithm: for every node x, F(x) becomes the union of F over
// all nodes reachable from x through `relation` (x included). Nodes of one
// strongly connected component end with the same set.
struct LalrDigraph {
  const std::vector<std::vector<int>> &relation;
  std::vector<LalrSet> &f;
  std::vector<int> depth;  // 0: not visited; INT_MAX: finished
  std::vector<int> stack;

  void Traverse(int x) {
    stack.push_back(x);
    const int d = static_cast<int>(stack.size());
    depth[x] = d;
    for (int y : relation[x]) {
      if (depth[y] == 0) Traverse(y);
      depth[x] = std::min(depth[x], depth[y]);
      f[x] |= f[y];
    }
    if (depth[x] != d) return;
    for (;;) {
      const int top = stack.back();
      stack.pop_back();
      depth[top] = INT_MAX;
      f[top] = f[x];
      if (top == x) break;
    }
  }
};

void LalrDigraphRun(const std::vector<std::vector<int>> &relation, std::vector<LalrSet> &f) {
  LalrDigraph digraph{relation, f, std::vector<int>(f.size(), 0), {}};
  for (int x = 0; x < static_cast<int>(f.size()); x++) {
    if (digraph.depth[x] == 0) digraph.Traverse(x);
  }
}

// The LR(0) automaton: kernels are canonical (sorted) item lists; states are
// numbered in the order they are first reached, breadth first, each state's
// successors in the order their symbols first follow a dot in its items.
void LalrBuildStates(const LalrGrammar &grammar, LalrAutomaton &automaton) {
  const int symbolCnt = static_cast<int>(grammar.names.size());
  std::vector<std::vector<int>> rulesOf(symbolCnt);
  for (int r = 0; r < static_cast<int>(grammar.rules.size()); r++) {
    rulesOf[grammar.rules[r].lhs].push_back(r);
  }
  std::map<std::vector<std::pair<int, int>>, int> stateOf;
  auto key = [](const std::vector<LalrItem> &kernel) {
    std::vector<std::pair<int, int>> k;
    for (const LalrItem &item : kernel) k.emplace_back(item.rule, item.dot);
    return k;
  };
  auto add = [&](std::vector<LalrItem> kernel) {
    std::sort(kernel.begin(), kernel.end(), [](const LalrItem &a, const LalrItem &b) {
      return a.rule != b.rule ? a.rule < b.rule : a.dot < b.dot;
    });
    auto [it, added] = stateOf.emplace(key(kernel), static_cast<int>(automaton.states.size()));
    if (added) {
      LalrState state;
      state.kernelCnt = static_cast<int>(kernel.size());
      state.items = std::move(kernel);
      automaton.states.push_back(std::move(state));
    }
    return it->second;
  };

  add({{0, 0}});
  for (int s = 0; s < static_cast<int>(automaton.states.size()); s++) {
    std::vector<LalrItem> items = automaton.states[s].items;
    std::vector<bool> closed(symbolCnt, false);
    std::vector<int> order;  // symbols after a dot, in order of appearance
    for (int i = 0; i < static_cast<int>(items.size()); i++) {
      const LalrItem item = items[i];
      const LalrRule &rule = grammar.rules[item.rule];
      if (item.dot == static_cast<int>(rule.rhs.size())) continue;
      const int next = rule.rhs[item.dot];
      if (std::find(order.begin(), order.end(), next) == order.end()) order.push_back(next);
      if (LalrIsTerm(grammar, next) || closed[next]) continue;
      closed[next] = true;
      for (int r : rulesOf[next]) items.push_back({r, 0});
    }
    std::vector<LalrEdge> shifts, gotos;
    for (int symbol : order) {
      std::vector<LalrItem> kernel;
      for (const LalrItem &item : items) {
        const LalrRule &rule = grammar.rules[item.rule];
        if (item.dot < static_cast<int>(rule.rhs.size()) && rule.rhs[item.dot] == symbol) {
          kernel.push_back({item.rule, item.dot + 1});
        }
      }
      const int target = add(std::move(kernel));
      (LalrIsTerm(grammar, symbol) ? shifts : gotos).push_back({symbol, target});
    }
    auto bySymbol = [](const LalrEdge &a, const LalrEdge &b) { return a.symbol < b.symbol; };
    std::sort(shifts.begin(), shifts.end(), bySymbol);
    std::sort(gotos.begin(), gotos.end(), bySymbol);
    LalrState &state = automaton.states[s];
    for (const LalrItem &item : items) {
      if (item.dot == static_cast<int>(grammar.rules[item.rule].rhs.size())) {
        state.reduces.push_back({item.rule, 0});
      }
    }
    state.items = std::move(items);
    state.shifts = std::move(shifts);
    state.gotos = std::move(gotos);
  }
}

// Look-aheads by the relations method. Each nonterminal transition (p, A)
// gets Read(p, A), the terminals that can follow A read directly or after
// nullable nonterminals, and then Follow(p, A) through the includes
// relation; a reduction by A -> w in state q takes the union of Follow(p, A)
// over the transitions from which w leads to q (lookback).
void LalrBuildLookaheads(const LalrGrammar &grammar, LalrAutomaton &automaton) {
  const int symbolCnt = static_cast<int>(grammar.names.size());
  std::vector<bool> nullable(symbolCnt, false);
  for (bool changed = true; changed;) {
    changed = false;
    for (const LalrRule &rule : grammar.rules) {
      if (nullable[rule.lhs]) continue;
      if (std::all_of(rule.rhs.begin(), rule.rhs.end(), [&](int s) { return nullable[s]; })) {
        nullable[rule.lhs] = changed = true;
      }
    }
  }

  // Transitions on nonterminals, numbered state by state.
  std::vector<LalrState> &states = automaton.states;
  std::vector<int> first(states.size() + 1, 0);
  for (size_t s = 0; s < states.size(); s++) {
    first[s + 1] = first[s] + static_cast<int>(states[s].gotos.size());
  }
  const int transCnt = first.back();
  auto trans = [&](int state, int symbol) {
    const std::vector<LalrEdge> &gotos = states[state].gotos;
    for (size_t i = 0; i < gotos.size(); i++) {
      if (gotos[i].symbol == symbol) return first[state] + static_cast<int>(i);
    }
    return -1;
  };
  auto target = [&](int state, int symbol) {
    return LalrTarget(LalrIsTerm(grammar, symbol) ? states[state].shifts : states[state].gotos,
                      symbol);
  };

  std::vector<LalrSet> f(transCnt, 0);
  std::vector<std::vector<int>> reads(transCnt), includes(transCnt);
  struct Lookback {
    int state, rule, trans;
  };
  std::vector<Lookback> lookbacks;
  for (int p = 0; p < static_cast<int>(states.size()); p++) {
    for (const LalrEdge &edge : states[p].gotos) {
      const int x = trans(p, edge.symbol);
      for (const LalrEdge &shift : states[edge.state].shifts) f[x] |= LalrBit(shift.symbol);
      for (const LalrEdge &next : states[edge.state].gotos) {
        if (nullable[next.symbol]) reads[x].push_back(trans(edge.state, next.symbol));
      }
      for (int r = 0; r < static_cast<int>(grammar.rules.size()); r++) {
        const std::vector<int> &rhs = grammar.rules[r].rhs;
        if (grammar.rules[r].lhs != edge.symbol) continue;
        int q = p;
        for (size_t i = 0; i < rhs.size(); i++) {
          const bool restNullable =
              std::all_of(rhs.begin() + i + 1, rhs.end(), [&](int s) { return nullable[s]; });
          if (!LalrIsTerm(grammar, rhs[i]) && restNullable) includes[trans(q, rhs[i])].push_back(x);
          q = target(q, rhs[i]);
        }
        lookbacks.push_back({q, r, x});
      }
    }
  }
  LalrDigraphRun(reads, f);
  LalrDigraphRun(includes, f);
  for (const Lookback &lb : lookbacks) {
    for (LalrReduce &reduce : states[lb.state].reduces) {
      if (reduce.rule == lb.rule) reduce.lookahead |= f[lb.trans];
    }
  }
}

// Shift beats reduce; between two reductions the earlier rule keeps the
// token. Every such choice is recorded as a conflict.
void LalrResolve(LalrAutomaton &automaton) {
  for (int s = 0; s < static_cast<int>(automaton.states.size()); s++) {
    LalrState &state = automaton.states[s];
    LalrSet shifted = 0;
    for (const LalrEdge &edge : state.shifts) shifted |= LalrBit(edge.symbol);
    for (size_t i = 0; i < state.reduces.size(); i++) {
      LalrReduce &reduce = state.reduces[i];
      for (int t = 0; t < LALR_TERM_MAX; t++) {
        if (reduce.lookahead & shifted & LalrBit(t)) {
          automaton.conflicts.push_back({LALR_SHIFT_REDUCE, s, t, reduce.rule, -1});
        }
      }
      reduce.lookahead &= ~shifted;
      for (size_t j = 0; j < i; j++) {
        const LalrReduce &earlier = state.reduces[j];
        for (int t = 0; t < LALR_TERM_MAX; t++) {
          if (reduce.lookahead & earlier.lookahead & LalrBit(t)) {
            automaton.conflicts.push_back({LALR_REDUCE_REDUCE, s, t, earlier.rule, reduce.rule});
          }
        }
        reduce.lookahead &= ~earlier.lookahead;
      }
    }
  }
}

}  // namespace

// End of input and the token codes: the terminals of the dialect.
constexpr int LALR_BISON_TERM_CNT = RE2C_TOKEN_LAST - RE2C_TOKEN_FIRST + 2;
static_assert(LALR_BISON_TERM_CNT <= LALR_TERM_MAX);

int LalrSymbolFromBison(int code) {
  if (code == TK_EOF) return 0;
  if (BisonIsNt(code)) return code - BISON_NT_FIRST + LALR_BISON_TERM_CNT;
  return code - RE2C_TOKEN_FIRST + 1;
}

LalrGrammar LalrGrammarFromBison() {
  LalrGrammar grammar;
  auto add = [&](int code) { grammar.names.push_back(BisonSymbolName(code)); };
  add(TK_EOF);
  for (int code = RE2C_TOKEN_FIRST; code <= RE2C_TOKEN_LAST; code++) add(code);
  grammar.termCnt = LALR_BISON_TERM_CNT;
  for (int code = BISON_NT_FIRST; code < BISON_NT_FIRST + BISON_NT_CNT; code++) add(code);

  grammar.idents.push_back("TK_EOF");
#define LALR_TOKEN_IDENT(code, name) grammar.idents.push_back("TK_" #name);
  RE2C_TOKENS(LALR_TOKEN_IDENT)
#undef LALR_TOKEN_IDENT
#define LALR_NT_IDENT(name, text) grammar.idents.push_back("NT_" #name);
  BISON_NONTERMINALS(LALR_NT_IDENT)
#undef LALR_NT_IDENT

  for (int r = 1; r <= BISON_RULE_CNT; r++) {
    const BisonRule &rule = BisonRuleTable[r];
    LalrRule dr{r, LalrSymbolFromBison(rule.lhs), {}, rule.text};
    for (int i = 0; i < rule.len; i++) dr.rhs.push_back(LalrSymbolFromBison(rule.rhs[i]));
    grammar.rules.push_back(std::move(dr));
  }
  return grammar;
}

std::vector<LalrExpect> LalrExpectFromBison() {
  std::vector<LalrExpect> expected;
  for (const BisonConflict &c : BisonConflictTable) {
    expected.push_back({LalrSymbolFromBison(c.token), c.rule - 1});
  }
  return expected;
}

std::string LalrGrammarCheck(const LalrGrammar &grammar) {
  const int symbolCnt = static_cast<int>(grammar.names.size());
  if (grammar.termCnt < 1 || grammar.termCnt > LALR_TERM_MAX) {
    return "the number of terminals must be 1 to 64\n";
  }
  if (symbolCnt <= grammar.termCnt) return "the grammar has no nonterminal\n";
  if (grammar.rules.empty()) return "the grammar has no rule\n";
  const int start = grammar.rules[0].lhs;
  const std::vector<int> &startRhs = grammar.rules[0].rhs;
  if (startRhs.empty() || startRhs.back() != 0) {
    return "the start rule must end with end of input (terminal 0)\n";
  }
  std::string fault;
  std::vector<bool> defined(symbolCnt, false);
  for (size_t r = 0; r < grammar.rules.size(); r++) {
    const LalrRule &rule = grammar.rules[r];
    const std::string name = "rule " + std::to_string(rule.number);
    if (rule.lhs < grammar.termCnt || rule.lhs >= symbolCnt) {
      fault += name + ": the left side is no nonterminal\n";
      continue;
    }
    defined[rule.lhs] = true;
    if (r > 0 && rule.lhs == start) fault += name + ": only the start rule may define the start\n";
    for (size_t i = 0; i < rule.rhs.size(); i++) {
      const int symbol = rule.rhs[i];
      if (symbol < 0 || symbol >= symbolCnt) {
        fault += name + ": symbol out of range\n";
      } else if (symbol == start) {
        fault += name + ": the start symbol on a right side\n";
      } else if (symbol == 0 && (r > 0 || i + 1 != rule.rhs.size())) {
        fault += name + ": end of input anywhere but at the end of the start rule\n";
      }
    }
  }
  for (int s = grammar.termCnt; s < symbolCnt; s++) {
    if (!defined[s]) fault += grammar.names[s] + ": a nonterminal without a rule\n";
  }
  return fault;
}

LalrAutomaton LalrBuild(const LalrGrammar &grammar) {
  LalrAutomaton automaton;
  LalrBuildStates(grammar, automaton);
  LalrBuildLookaheads(grammar, automaton);
  LalrResolve(automaton);
  for (int s = 0; s < static_cast<int>(automaton.states.size()); s++) {
    if (LalrTarget(automaton.states[s].shifts, 0) >= 0) {
      automaton.acceptState = LalrTarget(automaton.states[s].shifts, 0);
    }
  }
  return automaton;
}

std::string LalrConflictText(const LalrGrammar &grammar, const LalrConflict &conflict) {
  const std::string where =
      "state " + std::to_string(conflict.state) + ", " + grammar.names[conflict.token] + ": ";
  const std::string rule = std::to_string(grammar.rules[conflict.rule].number);
  if (conflict.kind == LALR_SHIFT_REDUCE) return where + "shift, not reduce by rule " + rule;
  return where + "reduce by rule " + rule + ", not by rule " +
         std::to_string(grammar.rules[conflict.other].number);
}

std::string LalrCheck(const LalrGrammar &grammar, const LalrAutomaton &automaton,
                      const std::vector<LalrExpect> &expected) {
  std::string fault;
  std::vector<int> found(expected.size(), 0);
  for (const LalrConflict &conflict : automaton.conflicts) {
    if (conflict.kind == LALR_REDUCE_REDUCE) {
      fault += "reduce/reduce conflict: " + LalrConflictText(grammar, conflict) + "\n";
      continue;
    }
    bool known = false;
    for (size_t e = 0; e < expected.size(); e++) {
      if (expected[e].token == conflict.token && expected[e].rule == conflict.rule) {
        found[e]++;
        known = true;
      }
    }
    if (!known) {
      fault += "unexpected shift/reduce conflict: " + LalrConflictText(grammar, conflict) + "\n";
    }
  }
  for (size_t e = 0; e < expected.size(); e++) {
    if (found[e] != 1) {
      fault += "expected shift/reduce conflict on " + grammar.names[expected[e].token] +
               " against rule " + std::to_string(grammar.rules[expected[e].rule].number) +
               " found " + std::to_string(found[e]) + " times\n";
    }
  }
  for (size_t s = 0; s < automaton.states.size(); s++) {
    const size_t cnt = automaton.states[s].reduces.size();
    if (cnt > 1) {
      fault += "state " + std::to_string(s) + " has " + std::to_string(cnt) + " reductions\n";
    }
  }
  if (automaton.acceptState < 0) fault += "no state shifts end of input\n";
  return fault;
}

std::string LalrStatistics(const LalrGrammar &grammar, const LalrAutomaton &automaton) {
  int shiftReduce = 0, reduceReduce = 0;
  for (const LalrConflict &c : automaton.conflicts) {
    (c.kind == LALR_SHIFT_REDUCE ? shiftReduce : reduceReduce)++;
  }
  return std::to_string(grammar.rules.size()) + " rules, " + std::to_string(grammar.termCnt) +
         " terminals, " + std::to_string(grammar.names.size() - grammar.termCnt) +
         " nonterminals, " + std::to_string(automaton.states.size()) + " states, " +
         std::to_string(shiftReduce) + " shift/reduce conflicts (resolved by shifting), " +
         std::to_string(reduceReduce) + " reduce/reduce conflicts";
}

std::string LalrReport(const LalrGrammar &grammar, const LalrAutomaton &automaton) {
  std::string out = LalrStatistics(grammar, automaton) + "\n";
  out += "\nRules\n\n";
  for (size_t r = 0; r < grammar.rules.size(); r++) {
    const LalrRule &rule = grammar.rules[r];
    std::string line = LalrFormat("%4d ", rule.number) + LalrRuleText(grammar, r, -1);
    if (!rule.text.empty()) {
      line.resize(std::max<size_t>(line.size() + 2, 64), ' ');
      line += rule.text;
    }
    out += line + "\n";
  }

  if (!automaton.conflicts.empty()) out += "\nConflicts\n\n";
  for (const LalrConflict &c : automaton.conflicts) {
    out += "    " + LalrConflictText(grammar, c) + "\n";
  }

  for (size_t s = 0; s < automaton.states.size(); s++) {
    const LalrState &state = automaton.states[s];
    out += "\nState " + std::to_string(s) + "\n\n";
    for (int i = 0; i < state.kernelCnt; i++) {
      const LalrItem &item = state.items[i];
      out += LalrFormat("%8d ", grammar.rules[item.rule].number) +
             LalrRuleText(grammar, item.rule, item.dot) + "\n";
    }
    out += "\n";
    for (const LalrEdge &edge : state.shifts) {
      std::string line = "    " + grammar.names[edge.symbol];
      line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
      if (edge.symbol == 0) {
        line += "shift and accept";
      } else {
        line += "shift, go to state " + std::to_string(edge.state);
      }
      out += line + "\n";
    }
    for (const LalrEdge &edge : state.gotos) {
      std::string line = "    " + grammar.names[edge.symbol];
      line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
      out += line + "go to state " + std::to_string(edge.state) + "\n";
    }
    for (const LalrReduce &reduce : state.reduces) {
      const LalrRule &rule = grammar.rules[reduce.rule];
      out += "    reduce by rule " + std::to_string(rule.number) + " (" + grammar.names[rule.lhs] +
             ")";
      if (state.shifts.empty()) {
        out += " without reading a token\n";
      } else {
        const std::string la = LalrSetText(grammar, reduce.lookahead);
        out += " on every token not shifted" + (la.empty() ? "" : "; look-ahead " + la) + "\n";
      }
    }
    for (const LalrConflict &c : automaton.conflicts) {
      if (c.state == static_cast<int>(s))
        out += "    conflict: " + LalrConflictText(grammar, c) + "\n";
    }
  }
  return out;
}

std::string LalrReportHeader(const std::string &report) {
  std::string out =
      "// Generated by lalrgen from src/compiler/bison_grammar.h: do not edit.\n"
      "// The report of the parser's automaton, as bison_report.txt holds it.\n"
      "#pragma once\n\ninline constexpr char BISON_REPORT[] =";
  // One string literal per line of the report, after an empty one (so
  // that an empty report is a literal too).
  out += "\n    \"\"";
  std::string line;
  for (const char c : report) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
      line += c == '\n' ? std::string("\\n") : LalrFormat("\\%03o", static_cast<unsigned char>(c));
    } else {
      line += c;
    }
    if (c == '\n') {
      out += "\n    \"" + line + "\"";
      line.clear();
    }
  }
  if (!line.empty()) out += "\n    \"" + line + "\"";
  return out + ";\n";
}

namespace {

// A symbol's name as a word of an identifier: "TK_PLUS" gives "plus",
// "expr" itself; characters that no identifier holds are left out.
std::string LalrWord(const std::string &name) {
  std::string word;
  for (size_t i = name.rfind("TK_", 0) == 0 ? 3 : 0; i < name.size(); i++) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      word += c;
    }
  }
  return word;
}

// The words of symbols [from, to) of a right side, joined by '_'.
std::string LalrWords(const LalrGrammar &grammar, const std::vector<int> &rhs, size_t from,
                      size_t to) {
  std::string words;
  for (size_t i = from; i < to; i++) {
    if (!words.empty()) words += '_';
    words += LalrWord(grammar.names[rhs[i]]);
  }
  return words;
}

}  // namespace

std::vector<std::string> LalrRuleIdents(const LalrGrammar &grammar) {
  const size_t n = grammar.rules.size();
  auto sibling = [&](size_t q, size_t r) {
    return q != r && grammar.rules[q].lhs == grammar.rules[r].lhs;
  };
  // A rule's right side without a leading left side of its own.
  auto body = [&](size_t r) {
    const std::vector<int> &rhs = grammar.rules[r].rhs;
    const bool recursive = !rhs.empty() && rhs[0] == grammar.rules[r].lhs;
    return std::vector<int>(rhs.begin() + (recursive ? 1 : 0), rhs.end());
  };
  // For every rule, the symbol of its body in which it first differs from
  // the bodies of all its siblings (or its body's last, when it is the
  // start of another's), and the words up to that symbol, or of its whole
  // right side where a sibling has the same body.
  std::vector<std::string> last(n), words(n);
  std::vector<bool> alone(n, true);
  for (size_t r = 0; r < n; r++) {
    const std::vector<int> mine = body(r);
    size_t k = mine.size();
    bool same = false;
    for (size_t q = 0; q < n; q++) {
      if (!sibling(q, r)) continue;
      alone[r] = false;
      same = same || body(q) == mine;
    }
    for (size_t len = 1; len < mine.size(); len++) {
      bool shared = false;
      for (size_t q = 0; q < n; q++) {
        const std::vector<int> other = body(q);
        shared = shared ||
                 (sibling(q, r) && other.size() >= len &&
                  std::equal(mine.begin(), mine.begin() + static_cast<long>(len), other.begin()));
      }
      if (!shared) {
        k = len;
        break;
      }
    }
    const std::vector<int> &rhs = grammar.rules[r].rhs;
    last[r] = k == 0 ? "empty" : LalrWord(grammar.names[mine[k - 1]]);
    words[r] = same     ? LalrWords(grammar, rhs, 0, rhs.size())
               : k == 0 ? "empty"
                        : LalrWords(grammar, mine, 0, k);
  }
  // That symbol alone where no sibling's is the same, else the words.
  std::vector<std::string> idents(n);
  for (size_t r = 0; r < n; r++) {
    idents[r] = "RULE_" + LalrWord(grammar.names[grammar.rules[r].lhs]);
    if (alone[r]) continue;
    bool clash = false;
    for (size_t q = 0; q < n; q++) clash = clash || (sibling(q, r) && last[q] == last[r]);
    idents[r] += '_';
    idents[r] += clash ? words[r] : last[r];
  }
  return idents;
}

std::string LalrTables(const LalrGrammar &grammar, const LalrAutomaton &automaton) {
  const std::vector<LalrState> &states = automaton.states;
  int shiftReduce = 0;
  for (const LalrConflict &c : automaton.conflicts) shiftReduce += c.kind == LALR_SHIFT_REDUCE;
  std::string out =
      "// Generated by lalrgen from src/compiler/bison_grammar.h: do not edit.\n" +
      LalrFormat("// %d rules, %d states, %d shift/reduce conflicts resolved by shifting.\n",
                 static_cast<int>(grammar.rules.size()), static_cast<int>(states.size()),
                 shiftReduce) +
      "#pragma once\n\n#include \"bison_grammar.h\"\n\n" +
      LalrFormat("inline constexpr int BISON_STATE_CNT = %d;\n", static_cast<int>(states.size())) +
      "// Reached by shifting end of input after a whole program: accept.\n" +
      LalrFormat("inline constexpr int BISON_STATE_ACCEPT = %d;\n", automaton.acceptState);

  // The rules by name, so that the parser's actions need not repeat their
  // numbers.
  const std::vector<std::string> idents = LalrRuleIdents(grammar);
  out +=
      "\n// The rules by name: the left side, and what tells the rule apart from the others\n"
      "// of its left side.\nenum BisonRuleName : std::int16_t {\n";
  for (size_t r = 0; r < grammar.rules.size(); r++) {
    out += "    " + idents[r] + " = " + std::to_string(grammar.rules[r].number) + ",  // " +
           LalrRuleText(grammar, static_cast<int>(r), -1) + "\n";
  }
  out += "};\n";

  auto edges = [&](const char *name, bool shift) {
    std::string text = std::string("\ninline constexpr BisonEdge ") + name + "[] = {\n";
    for (size_t s = 0; s < states.size(); s++) {
      const std::vector<LalrEdge> &list = shift ? states[s].shifts : states[s].gotos;
      if (list.empty()) continue;
      std::string line = LalrFormat("    /* %3d */", static_cast<int>(s));
      for (const LalrEdge &edge : list) {
        const std::string item =
            " {" + grammar.idents[edge.symbol] + ", " + std::to_string(edge.state) + "},";
        if (line.size() + item.size() > 100) {
          text += line + "\n";
          line = LalrFormat("    /* %3d */", static_cast<int>(s));
        }
        line += item;
      }
      text += line + "\n";
    }
    return text + "};\n";
  };
  out += "\n// Shifts, state by state: token code, target state.";
  out += edges("BisonShiftTable", true);
  out += "\n// Gotos, state by state: nonterminal code, target state.";
  out += edges("BisonGotoTable", false);

  out +=
      "\n// Per state: first shift, shift count (0: reads no token), first goto, goto count,\n"
      "// default reduction (0: none). The comment names the state's first kernel item.\n"
      "inline constexpr BisonState BisonStateTable[BISON_STATE_CNT] = {\n";
  int shiftFirst = 0, gotoFirst = 0;
  for (size_t s = 0; s < states.size(); s++) {
    const LalrState &state = states[s];
    const int shiftCnt = static_cast<int>(state.shifts.size());
    const int gotoCnt = static_cast<int>(state.gotos.size());
    const int rule = state.reduces.empty() ? 0 : grammar.rules[state.reduces[0].rule].number;
    out += LalrFormat("    /* %3d */ {%d, %d, %d, %d, %d},", static_cast<int>(s), shiftFirst,
                      shiftCnt, gotoFirst, gotoCnt, rule);
    out += "  // " + LalrRuleText(grammar, state.items[0].rule, state.items[0].dot) + "\n";
    shiftFirst += shiftCnt;
    gotoFirst += gotoCnt;
  }
  out += "};\n";
  return out;
}
