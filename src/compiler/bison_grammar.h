// The dialect's grammar: its symbols and its 70 numbered rules, the shift/
// reduce conflicts it is known to have, and the shape of the parse tables.
// The table generator (tools/lalrgen) reads it to build the tables and
// names the rules (RULE_expr_plus, in bison_tables.h); the parser
// (bison.cpp) reads it for the rule lengths and left sides, and its actions
// are attached to those names. A new rule goes into BisonRuleTable; its
// action, if any, into BisonAction under the name the tables give it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "re2c.h"

// ---------------------------------------------------------------------------
// Symbols. The terminals are the token codes: 0 (end of input) and
// RE2C_TOKEN_FIRST .. RE2C_TOKEN_LAST. The nonterminals are numbered right
// after the last token code, in the order listed here.

#define BISON_NONTERMINALS(X)   \
  X(START, start)               \
  X(PROGRAM, program)           \
  X(LINE_MARK, line_mark)       \
  X(PROGRAM_LINE, program_line) \
  X(STMT_LIST, stmt_list)       \
  X(STMT, stmt)                 \
  X(END_STMT, end_stmt)         \
  X(NEXT_STMT, next_stmt)       \
  X(RETURN_STMT, return_stmt)   \
  X(REM_STMT, rem_stmt)         \
  X(CLS_STMT, cls_stmt)         \
  X(GOSUB_STMT, gosub_stmt)     \
  X(GOTO_STMT, goto_stmt)       \
  X(IF_STMT, if_stmt)           \
  X(ELSE_MARK, else_mark)       \
  X(THEN_MARK, then_mark)       \
  X(IF_HEAD, if_head)           \
  X(PSET_STMT, pset_stmt)       \
  X(LINE_STMT, line_stmt)       \
  X(CIRCLE_STMT, circle_stmt)   \
  X(FOR_MARK, for_mark)         \
  X(FOR_STMT, for_stmt)         \
  X(PRINT_STMT, print_stmt)     \
  X(PRINT_LIST, print_list)     \
  X(PRINT_ITEM, print_item)     \
  X(DIM_STMT, dim_stmt)         \
  X(DIM_LIST, dim_list)         \
  X(DIM_ITEM, dim_item)         \
  X(ASSIGN_STMT, assign_stmt)   \
  X(COND, cond)                 \
  X(EXPR, expr)                 \
  X(TERM, term)                 \
  X(FACTOR, factor)             \
  X(RND_FUNC, rnd_func)

// clang-format off
enum : std::int16_t {
  BISON_NT_BEFORE = RE2C_TOKEN_LAST,  // so that the first nonterminal follows the tokens
#define BISON_NT_ENUM(name, text) NT_##name,
  BISON_NONTERMINALS(BISON_NT_ENUM)
#undef BISON_NT_ENUM
  BISON_NT_AFTER
};
// clang-format on

inline constexpr int BISON_NT_FIRST = NT_START;
inline constexpr int BISON_NT_CNT = BISON_NT_AFTER - BISON_NT_FIRST;
static_assert(BISON_NT_CNT == 34);

// Nonterminal names as they appear in reports, indexed by code - BISON_NT_FIRST.
inline constexpr const char *BisonNtName[BISON_NT_CNT] = {
#define BISON_NT_NAME(name, text) #text,
    BISON_NONTERMINALS(BISON_NT_NAME)
#undef BISON_NT_NAME
};

// Token names as they appear in reports, indexed by code - RE2C_TOKEN_FIRST.
inline constexpr const char *BisonTokenName[RE2C_TOKEN_LAST - RE2C_TOKEN_FIRST + 1] = {
#define BISON_TOKEN_NAME(code, name) "TK_" #name,
    RE2C_TOKENS(BISON_TOKEN_NAME)
#undef BISON_TOKEN_NAME
};

constexpr bool BisonIsToken(int symbol) {
  return symbol == TK_EOF || (symbol >= RE2C_TOKEN_FIRST && symbol <= RE2C_TOKEN_LAST);
}

constexpr bool BisonIsNt(int symbol) {
  return symbol >= BISON_NT_FIRST && symbol < BISON_NT_FIRST + BISON_NT_CNT;
}

constexpr const char *BisonSymbolName(int symbol) {
  if (symbol == TK_EOF) return "TK_EOF";
  if (BisonIsNt(symbol)) return BisonNtName[symbol - BISON_NT_FIRST];
  return BisonTokenName[symbol - RE2C_TOKEN_FIRST];
}

// ---------------------------------------------------------------------------
// Rules. BisonRuleTable[r] is rule r; entry 0 is unused so that the index is
// the rule number. `text` is the source form the rule stands for, "" where
// the rule is only a step of another one.

inline constexpr int BISON_RULE_CNT = 70;
inline constexpr int BISON_RHS_MAX = 14;  // rule 37, LINE (x1, y1)-(x2, y2), c

struct BisonRule {
  std::int16_t lhs;
  std::int16_t len;  // symbols on the right side
  std::int16_t rhs[BISON_RHS_MAX];
  const char *text;
};

constexpr BisonRule BisonRuleMake(std::int16_t lhs, std::initializer_list<std::int16_t> rhs,
                                  const char *text) {
  BisonRule rule{lhs, static_cast<std::int16_t>(rhs.size()), {}, text};
  int i = 0;
  for (std::int16_t symbol : rhs) rule.rhs[i++] = symbol;
  return rule;
}

// A new rule: a row here (and BISON_RULE_CNT); its action, if any, goes
// into BisonAction under the name that the generated tables give it.
inline constexpr BisonRule BisonRuleTable[BISON_RULE_CNT + 1] = {
    {},
    /*  1 */ BisonRuleMake(NT_START, {NT_PROGRAM, TK_EOF}, "the whole text"),
    /*  2 */ BisonRuleMake(NT_PROGRAM, {NT_PROGRAM, NT_PROGRAM_LINE}, ""),
    /*  3 */ BisonRuleMake(NT_PROGRAM, {NT_PROGRAM_LINE}, ""),
    /*  4 */ BisonRuleMake(NT_LINE_MARK, {}, ""),
    /*  5 */
    BisonRuleMake(NT_PROGRAM_LINE, {TK_NUMBER, NT_LINE_MARK, NT_STMT_LIST, TK_LF},
                  "10 statements, line feed"),
    /*  6 */ BisonRuleMake(NT_PROGRAM_LINE, {TK_LF}, "an empty line"),
    /*  7 */ BisonRuleMake(NT_STMT_LIST, {NT_STMT_LIST, TK_COLON, NT_STMT}, "s1 : s2"),
    /*  8 */ BisonRuleMake(NT_STMT_LIST, {NT_STMT}, ""),
    /*  9 */ BisonRuleMake(NT_STMT, {NT_FOR_STMT}, ""),
    /* 10 */ BisonRuleMake(NT_STMT, {NT_NEXT_STMT}, ""),
    /* 11 */ BisonRuleMake(NT_STMT, {NT_PRINT_STMT}, ""),
    /* 12 */ BisonRuleMake(NT_STMT, {NT_GOSUB_STMT}, ""),
    /* 13 */ BisonRuleMake(NT_STMT, {NT_RETURN_STMT}, ""),
    /* 14 */ BisonRuleMake(NT_STMT, {NT_REM_STMT}, ""),
    /* 15 */ BisonRuleMake(NT_STMT, {NT_END_STMT}, ""),
    /* 16 */ BisonRuleMake(NT_STMT, {NT_GOTO_STMT}, ""),
    /* 17 */ BisonRuleMake(NT_STMT, {NT_IF_STMT}, ""),
    /* 18 */ BisonRuleMake(NT_STMT, {NT_PSET_STMT}, ""),
    /* 19 */ BisonRuleMake(NT_STMT, {NT_LINE_STMT}, ""),
    /* 20 */ BisonRuleMake(NT_STMT, {NT_CIRCLE_STMT}, ""),
    /* 21 */ BisonRuleMake(NT_STMT, {NT_CLS_STMT}, ""),
    /* 22 */ BisonRuleMake(NT_STMT, {NT_DIM_STMT}, ""),
    /* 23 */ BisonRuleMake(NT_STMT, {NT_ASSIGN_STMT}, ""),
    /* 24 */ BisonRuleMake(NT_END_STMT, {TK_END}, "END"),
    /* 25 */ BisonRuleMake(NT_NEXT_STMT, {TK_NEXT}, "NEXT"),
    /* 26 */ BisonRuleMake(NT_RETURN_STMT, {TK_RETURN}, "RETURN"),
    /* 27 */ BisonRuleMake(NT_REM_STMT, {TK_REM}, "REM (rest of the line skipped)"),
    /* 28 */ BisonRuleMake(NT_CLS_STMT, {TK_CLS, NT_EXPR}, "CLS e"),
    /* 29 */ BisonRuleMake(NT_GOSUB_STMT, {TK_GOSUB, NT_EXPR}, "GOSUB e"),
    /* 30 */ BisonRuleMake(NT_GOTO_STMT, {TK_GOTO, NT_EXPR}, "GOTO e"),
    /* 31 */ BisonRuleMake(NT_IF_STMT, {NT_IF_HEAD}, "IF c THEN s"),
    /* 32 */ BisonRuleMake(NT_ELSE_MARK, {}, ""),
    /* 33 */
    BisonRuleMake(NT_IF_STMT, {NT_IF_HEAD, TK_ELSE, NT_ELSE_MARK, NT_STMT_LIST},
                  "IF c THEN s ELSE s"),
    /* 34 */ BisonRuleMake(NT_THEN_MARK, {}, ""),
    /* 35 */
    BisonRuleMake(NT_IF_HEAD, {TK_IF, NT_COND, TK_THEN, NT_THEN_MARK, NT_STMT_LIST}, "IF c THEN s"),
    /* 36 */
    BisonRuleMake(NT_PSET_STMT,
                  {TK_PSET, TK_LPAREN, NT_EXPR, TK_COMMA, NT_EXPR, TK_RPAREN, TK_COMMA, NT_EXPR},
                  "PSET (x, y), c"),
    /* 37 */
    BisonRuleMake(NT_LINE_STMT,
                  {TK_LINE, TK_LPAREN, NT_EXPR, TK_COMMA, NT_EXPR, TK_RPAREN, TK_MINUS, TK_LPAREN,
                   NT_EXPR, TK_COMMA, NT_EXPR, TK_RPAREN, TK_COMMA, NT_EXPR},
                  "LINE (x1, y1)-(x2, y2), c"),
    /* 38 */
    BisonRuleMake(NT_CIRCLE_STMT,
                  {TK_CIRCLE, TK_LPAREN, NT_EXPR, TK_COMMA, NT_EXPR, TK_RPAREN, TK_COMMA, NT_EXPR,
                   TK_COMMA, NT_EXPR},
                  "CIRCLE (x, y), r, c"),
    /* 39 */ BisonRuleMake(NT_FOR_MARK, {}, ""),
    /* 40 */
    BisonRuleMake(NT_FOR_STMT, {TK_FOR, TK_IDENT, TK_EQ, NT_EXPR, NT_FOR_MARK, TK_TO, NT_EXPR},
                  "FOR v = e1 TO e2"),
    /* 41 */ BisonRuleMake(NT_PRINT_STMT, {TK_PRINT, NT_PRINT_LIST}, "PRINT i1, i2"),
    /* 42 */ BisonRuleMake(NT_PRINT_LIST, {NT_PRINT_LIST, TK_COMMA, NT_PRINT_ITEM}, ""),
    /* 43 */ BisonRuleMake(NT_PRINT_LIST, {NT_PRINT_ITEM}, ""),
    /* 44 */ BisonRuleMake(NT_PRINT_ITEM, {TK_STRING}, "a string literal"),
    /* 45 */ BisonRuleMake(NT_PRINT_ITEM, {NT_EXPR}, ""),
    /* 46 */ BisonRuleMake(NT_DIM_STMT, {TK_DIM, NT_DIM_LIST}, "DIM a(n), b(m)"),
    /* 47 */ BisonRuleMake(NT_DIM_LIST, {NT_DIM_LIST, TK_COMMA, NT_DIM_ITEM}, ""),
    /* 48 */ BisonRuleMake(NT_DIM_LIST, {NT_DIM_ITEM}, ""),
    /* 49 */ BisonRuleMake(NT_DIM_ITEM, {TK_IDENT, TK_LPAREN, NT_EXPR, TK_RPAREN}, "a(n)"),
    /* 50 */ BisonRuleMake(NT_ASSIGN_STMT, {TK_IDENT, TK_EQ, NT_EXPR}, "v = e"),
    /* 51 */
    BisonRuleMake(NT_ASSIGN_STMT, {TK_IDENT, TK_LPAREN, NT_EXPR, TK_RPAREN, TK_EQ, NT_EXPR},
                  "a(i) = e"),
    /* 52 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_GT, NT_EXPR}, "e1 > e2"),
    /* 53 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_GE, NT_EXPR}, "e1 >= e2"),
    /* 54 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_LT, NT_EXPR}, "e1 < e2"),
    /* 55 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_LE, NT_EXPR}, "e1 <= e2"),
    /* 56 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_NE, NT_EXPR}, "e1 <> e2"),
    /* 57 */ BisonRuleMake(NT_COND, {NT_EXPR, TK_EQ, NT_EXPR}, "e1 = e2"),
    /* 58 */ BisonRuleMake(NT_EXPR, {NT_EXPR, TK_PLUS, NT_TERM}, "e + t"),
    /* 59 */ BisonRuleMake(NT_EXPR, {NT_EXPR, TK_MINUS, NT_TERM}, "e - t"),
    /* 60 */ BisonRuleMake(NT_EXPR, {NT_TERM}, ""),
    /* 61 */ BisonRuleMake(NT_TERM, {NT_TERM, TK_MULT, NT_FACTOR}, "t * f"),
    /* 62 */ BisonRuleMake(NT_TERM, {NT_TERM, TK_DIV, NT_FACTOR}, "t / f"),
    /* 63 */ BisonRuleMake(NT_TERM, {NT_TERM, TK_MOD, NT_FACTOR}, "t MOD f"),
    /* 64 */ BisonRuleMake(NT_TERM, {NT_FACTOR}, ""),
    /* 65 */ BisonRuleMake(NT_FACTOR, {TK_NUMBER}, "42"),
    /* 66 */ BisonRuleMake(NT_FACTOR, {TK_IDENT}, "v"),
    /* 67 */ BisonRuleMake(NT_FACTOR, {TK_IDENT, TK_LPAREN, NT_EXPR, TK_RPAREN}, "a(i)"),
    /* 68 */ BisonRuleMake(NT_FACTOR, {TK_LPAREN, NT_EXPR, TK_RPAREN}, "(e)"),
    /* 69 */ BisonRuleMake(NT_FACTOR, {NT_RND_FUNC}, ""),
    /* 70 */ BisonRuleMake(NT_RND_FUNC, {TK_RND, TK_LPAREN, NT_EXPR, TK_RPAREN}, "RND(e)"),
};

// Every right-side symbol is a token or a nonterminal, every nonterminal has
// a rule, and only rule 1 mentions the start symbol or end of input.
constexpr bool BisonGrammarIsValid() {
  bool defined[BISON_NT_CNT] = {};
  for (int r = 1; r <= BISON_RULE_CNT; r++) {
    const BisonRule &rule = BisonRuleTable[r];
    if (!BisonIsNt(rule.lhs) || rule.len < 0 || rule.len > BISON_RHS_MAX) return false;
    if ((r == 1) != (rule.lhs == NT_START)) return false;
    defined[rule.lhs - BISON_NT_FIRST] = true;
    for (int i = 0; i < rule.len; i++) {
      int symbol = rule.rhs[i];
      if (!BisonIsToken(symbol) && !BisonIsNt(symbol)) return false;
      if (symbol == NT_START || (symbol == TK_EOF && (r != 1 || i != rule.len - 1))) return false;
    }
  }
  for (bool d : defined) {
    if (!d) return false;
  }
  return BisonRuleTable[1].len == 2 && BisonRuleTable[1].rhs[1] == TK_EOF;
}
static_assert(BisonGrammarIsValid());

// ---------------------------------------------------------------------------
// The shift/reduce conflicts the grammar is built to have, each resolved by
// shifting; the generator refuses every other conflict. An IF statement thus
// always runs to the end of its line.

struct BisonConflict {
  std::int16_t token;  // the look-ahead that is shifted
  std::int16_t rule;   // the reduction it is preferred to
};

inline constexpr BisonConflict BisonConflictTable[] = {
    {TK_ELSE, 31},   // ELSE after a THEN part belongs to the innermost open IF
    {TK_COLON, 35},  // a colon after a THEN part continues the THEN part
    {TK_COLON, 33},  // a colon after an ELSE part continues the ELSE part
};

// ---------------------------------------------------------------------------
// Shape of the generated tables (bison_tables.h). Each state lists its
// shifts and its gotos as runs of edges, and names its one reduction.

struct BisonEdge {
  std::int16_t symbol;  // token code (shift) or nonterminal code (goto)
  std::int16_t state;   // target state
};

struct BisonState {
  std::int16_t shiftFirst;  // first shift edge of the state
  std::int16_t shiftCnt;    // 0: the state reads no look-ahead
  std::int16_t gotoFirst;   // first goto edge of the state
  std::int16_t gotoCnt;
  std::int16_t rule;  // the reduction taken on every token not shifted; 0: none
};
