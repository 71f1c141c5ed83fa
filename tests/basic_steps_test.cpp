// The compiler's steps from the facade (basic_steps.h): the tokens rebuild
// the source and stand where their places say, the parser's moves keep the
// state stack as the grammar's rules say, and their emits and patches
// replayed give the code that the listing shows; watching changes nothing
// the compiler does. Over every program of the sources, and the exact lines
// of a few.
#include "basic_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basic_list.h"
#include "bison_grammar.h"
#include "bison_tables.h"
#include "console.h"
#include "host.h"
#include "program_files.h"
#include "text_host.h"
#include "vsm.h"

namespace {

struct Step {
  BasicStep step;
  std::string line;
};

std::vector<Step> Got;

void Collect(const BasicStep *step) { Got.push_back({*step, step->line}); }

// Compiles `source` on the text host, with the steps collected when
// `watch` is set; BasicParse's result.
int Compile(const std::string &source, bool watch = true) {
  static std::string text;
  text = source;
  Got.clear();
  TextHostOut.clear();
  BasicHost = TextHost;
  BasicInit(text.c_str(), text.size());
  if (watch) BasicStepsSet(Collect);
  const int compiled = BasicParse();
  BasicHost = BasicConsoleHost;
  return compiled;
}

std::vector<std::string> Lines(BasicStepKind kind) {
  std::vector<std::string> lines;
  for (const Step &s : Got) {
    if (s.step.kind == kind) lines.push_back(s.line);
  }
  return lines;
}

std::string Listing() {
  static char out[1 << 20];
  BasicListCode(out, sizeof out, 0);
  return out;
}

TEST(BasicStepsTest, TheMovesOfAPrint) {
  ASSERT_EQ(Compile("10 PRINT 1 + 2\n"), 1);
  std::vector<std::string> moves;
  for (const Step &s : Got) {
    if (s.step.kind != BASIC_STEP_TOKEN) moves.push_back(s.line);
  }
  const std::vector<std::string> want = {
      "shift TK_NUMBER 10 | 0 3",
      "reduce 4 line_mark | 0 3 7",
      "emit 0 ADR 10",
      "shift TK_PRINT | 0 3 7 27",
      "shift TK_NUMBER 1 | 0 3 7 27 50",
      "reduce 65 factor | 0 3 7 27 49",
      "emit 2 PUSHNUM 1",
      "reduce 64 term | 0 3 7 27 48",
      "reduce 60 expr | 0 3 7 27 47",
      "shift TK_PLUS | 0 3 7 27 47 72",
      "shift TK_NUMBER 2 | 0 3 7 27 47 72 50",
      "reduce 65 factor | 0 3 7 27 47 72 49",
      "emit 4 PUSHNUM 2",
      "reduce 64 term | 0 3 7 27 47 72 97",
      "reduce 58 expr | 0 3 7 27 47",
      "emit 6 PLUS",
      "reduce 45 print_item | 0 3 7 27 45",
      "emit 7 PRINT",
      "reduce 43 print_list | 0 3 7 27 44",
      "reduce 41 print_stmt | 0 3 7 12",
      "emit 8 PRINTLF",
      "reduce 11 stmt | 0 3 7 9",
      "reduce 8 stmt_list | 0 3 7 8",
      "shift TK_LF | 0 3 7 8 41",
      "reduce 5 program_line | 0 2",
      "reduce 3 program | 0 1",
      "accept",
  };
  EXPECT_EQ(moves, want);
}

// A placeholder is emitted as 0 and patched by the reduction that ends its
// construct: the THEN part's at ELSE, with the jump over the ELSE part
// emitted first, and that one at the end of the line.
TEST(BasicStepsTest, EmitsAndPatchesUnderTheirReduction) {
  ASSERT_EQ(Compile("10 IF X = 1 THEN Y = 2 ELSE Y = 3\n"), 1);
  std::vector<std::string> moves;
  for (const Step &s : Got) {
    if (s.step.kind == BASIC_STEP_EMIT || s.step.kind == BASIC_STEP_PATCH ||
        (s.step.kind == BASIC_STEP_REDUCE &&
         (s.step.rule == 32 || s.step.rule == 33 || s.step.rule == 34))) {
      moves.push_back(s.line.substr(0, s.line.find(" |")));
    }
  }
  const std::vector<std::string> want = {
      "emit 0 ADR 10",       "emit 2 PUSHVAR X @0",  "emit 4 PUSHNUM 1", "emit 6 EQ",
      "reduce 34 then_mark", "emit 7 BEQ 0",         "emit 9 PUSHNUM 2", "emit 11 PUSHVAR Y @3",
      "emit 13 VAR",         "reduce 32 else_mark",  "emit 14 JMP 0",    "patch 8 16",
      "emit 16 PUSHNUM 3",   "emit 18 PUSHVAR Y @3", "emit 20 VAR",      "reduce 33 if_stmt",
      "patch 15 21",
  };
  EXPECT_EQ(moves, want);
  const Step &patch =
      Got[std::find_if(Got.begin(), Got.end(),
                       [](const Step &s) { return s.step.kind == BASIC_STEP_PATCH; }) -
          Got.begin()];
  EXPECT_EQ(patch.step.index, 8);
  EXPECT_EQ(patch.step.target, 16);
}

// Rows and columns as the location of an error counts them: a byte order
// mark is no column, a tab one; carriage returns and the text of a comment
// are no tokens, a string keeps its line feed escaped.
TEST(BasicStepsTest, TokensWithTheirPlaces) {
  ASSERT_EQ(Compile("\xEF\xBB\xBF"
                    "10 PRINT \"A\tB\\\" : REM \"x\r\n\t20 x=\"2\n3\"\r\n"),
            0);  // a string is no value
  const std::vector<std::string> want = {
      "1:1 TK_NUMBER 10",        "1:4 TK_PRINT",   "1:10 TK_STRING \"A\\tB\\\\\"",
      "1:17 TK_COLON",           "1:19 TK_REM",    "1:26 TK_LF",
      "2:2 TK_NUMBER 20",        "2:5 TK_IDENT x", "2:6 TK_EQ",
      "2:7 TK_STRING \"2\\n3\"",
  };
  EXPECT_EQ(Lines(BASIC_STEP_TOKEN), want);
  EXPECT_EQ(Got.back().line, "syntax error");
  BasicErrorPlace place;
  ASSERT_EQ(BasicGetErrorAt(&place), 1);
  const BasicStep &last = std::find_if(Got.rbegin(), Got.rend(), [](const Step &s) {
                            return s.step.kind == BASIC_STEP_TOKEN;
                          })->step;
  EXPECT_EQ(last.place.offset, place.offset);
  EXPECT_EQ(last.place.row, place.row);
  EXPECT_EQ(last.place.col, place.col);
  EXPECT_EQ(last.len, 5);

  ASSERT_EQ(Compile("10 END\n"), 1);
  EXPECT_EQ(Lines(BASIC_STEP_TOKEN), (std::vector<std::string>{"1:1 TK_NUMBER 10", "1:4 TK_END",
                                                               "1:7 TK_LF", "2:1 END_OF_INPUT"}));
}

// Watching the parser changes nothing it compiles, prints or refuses, and
// no step comes without a watch.
TEST(BasicStepsTest, WatchingChangesNothing) {
  for (const ProgramFile &file : ProgramFiles()) {
    SCOPED_TRACE(file.path);
    const int plain = Compile(file.text, false);
    EXPECT_TRUE(Got.empty());
    const std::string plainOut = TextHostOut;
    const std::string plainCode = plain ? Listing() : "";
    const int watched = Compile(file.text);
    EXPECT_EQ(watched, plain);
    EXPECT_EQ(TextHostOut, plainOut);
    if (plain) {
      EXPECT_EQ(Listing(), plainCode);
    }
  }
}

// The escapes of the listing undone.
std::string Unescape(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') out += '\n';
    if (c == 't') out += '\t';
    if (c == 'r') out += '\r';
    if (c == '\\') out += '\\';
    if (c == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

// What a token without a text stands for: its keyword, in any case, or its
// operator.
bool IsSpelled(const std::string &name, const std::string &bytes) {
  static const std::map<std::string, std::string> operators = {
      {"TK_PLUS", "+"},  {"TK_MINUS", "-"},     {"TK_MULT", "*"},   {"TK_DIV", "/"},
      {"TK_GE", ">="},   {"TK_GT", ">"},        {"TK_LE", "<="},    {"TK_LT", "<"},
      {"TK_EQ", "="},    {"TK_NE", "<>"},       {"TK_LPAREN", "("}, {"TK_RPAREN", ")"},
      {"TK_COMMA", ","}, {"TK_SEMICOLON", ";"}, {"TK_COLON", ":"},  {"TK_LF", "\n"},
  };
  const auto op = operators.find(name);
  if (op != operators.end()) return bytes == op->second;
  const std::string keyword = name.substr(3);
  if (keyword.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); i++) {
    if (std::toupper(static_cast<unsigned char>(bytes[i])) != keyword[i]) return false;
  }
  return true;
}

// The byte at `row`:`col`, counted as the location of an error counts.
std::size_t OffsetOf(const std::string &text, int row, int col) {
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (int r = 1; r < row; r++) at = text.find('\n', at) + 1;
  return at + static_cast<std::size_t>(col - 1);
}

// The tokens' texts, laid where their places say, rebuild the text up to
// the end of the program text: between two tokens stand only blanks and
// carriage returns, or the text of a comment.
void CheckTokens(const std::string &text) {
  std::size_t end = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // of the token before
  bool comment = false;
  bool ended = false;
  for (const Step &s : Got) {
    if (s.step.kind != BASIC_STEP_TOKEN) continue;
    ASSERT_FALSE(ended) << "a token after the end of the input";
    int row = 0, col = 0, n = 0;
    ASSERT_EQ(std::sscanf(s.line.c_str(), "%d:%d %n", &row, &col, &n), 2) << s.line;
    const std::string rest = s.line.substr(static_cast<std::size_t>(n));
    const std::string name = rest.substr(0, rest.find(' '));
    const std::size_t at = OffsetOf(text, row, col);
    ASSERT_EQ(at, static_cast<std::size_t>(s.step.place.offset)) << s.line;
    ASSERT_LE(at + static_cast<std::size_t>(s.step.len), text.size()) << s.line;
    const std::string gap = text.substr(end, at - end);
    if (comment) {
      EXPECT_EQ(gap.find('\n'), std::string::npos) << s.line;
    } else {
      EXPECT_EQ(gap.find_first_not_of(" \t\r"), std::string::npos) << s.line;
    }
    const std::string bytes = text.substr(at, static_cast<std::size_t>(s.step.len));
    if (name == "END_OF_INPUT") {
      ended = true;
    } else if (rest.size() > name.size()) {
      EXPECT_EQ(Unescape(rest.substr(name.size() + 1)), bytes) << s.line;
    } else {
      EXPECT_TRUE(IsSpelled(name, bytes)) << s.line << ": " << bytes;
    }
    end = at + bytes.size();
    comment = name == "TK_REM";
  }
}

// The moves keep the state stack as the grammar says: a shift pushes one
// state and shifts the token pulled last, a reduction pops its right side
// and pushes one.
void CheckMoves() {
  int depth = 1;
  std::string token;
  for (const Step &s : Got) {
    const std::string &line = s.line;
    const std::size_t bar = line.find(" | ");
    int states = 0;
    if (bar != std::string::npos) {
      std::istringstream in(line.substr(bar + 3));
      int state = 0;
      for (bool first = true; in >> state; first = false, states++) {
        if (first) {
          EXPECT_EQ(state, 0) << line;
        }
        EXPECT_GE(state, 0);
        EXPECT_LT(state, BISON_STATE_CNT);
      }
    }
    switch (s.step.kind) {
      case BASIC_STEP_TOKEN:
        token = line.substr(line.find(' ') + 1);
        break;
      case BASIC_STEP_SHIFT:
        EXPECT_EQ(line.substr(6, bar - 6), token) << line;
        EXPECT_EQ(states, ++depth) << line;
        break;
      case BASIC_STEP_REDUCE:
        ASSERT_GE(s.step.rule, 1);
        ASSERT_LE(s.step.rule, BISON_RULE_CNT);
        depth += 1 - BisonRuleTable[s.step.rule].len;
        EXPECT_EQ(states, depth) << line;
        EXPECT_EQ(line.rfind("reduce " + std::to_string(s.step.rule) + " " +
                                 BisonSymbolName(BisonRuleTable[s.step.rule].lhs) + " | ",
                             0),
                  0u)
            << line;
        break;
      default:
        break;
    }
  }
}

// The emits and patches replayed: every instruction at the code count of
// its time, a forward jump with its placeholder 0 and the patch that fills
// it later. The instruction lines they rebuild.
std::string Replayed() {
  std::map<int, std::string> code;
  int next = 0;
  for (const Step &s : Got) {
    if (s.step.kind == BASIC_STEP_EMIT) {
      EXPECT_EQ(s.step.index, next) << s.line;
      code[s.step.index] = s.line.substr(5);
      next = s.step.index + VsmListInstrSize(s.step.index);
    } else if (s.step.kind == BASIC_STEP_PATCH) {
      // The operand word is the one after the opcode.
      const auto instr = code.find(s.step.index - 1);
      EXPECT_NE(instr, code.end()) << s.line;
      if (instr == code.end()) continue;
      std::string &text = instr->second;
      EXPECT_EQ(text.substr(text.rfind(' ')), " 0") << s.line;
      text = text.substr(0, text.rfind(' ') + 1) + std::to_string(s.step.target);
      EXPECT_EQ(s.line,
                "patch " + std::to_string(s.step.index) + " " + std::to_string(s.step.target));
    }
  }
  std::string out;
  for (const auto &[index, text] : code) out += text + "\n";
  return out;
}

std::string InstructionLines(const std::string &listing) {
  std::istringstream in(listing);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) out += line + "\n";
  }
  return out;
}

TEST(BasicStepsTest, EveryProgram) {
  int compiled = 0;
  for (const ProgramFile &file : ProgramFiles()) {
    SCOPED_TRACE(file.path);
    const int ok = Compile(file.text);
    ASSERT_FALSE(Got.empty());
    CheckTokens(file.text);
    CheckMoves();
    if (ok) {
      compiled++;
      EXPECT_EQ(Got.back().line, "accept");
      EXPECT_EQ(Got[Got.size() - 2].line.find(" END_OF_INPUT"), Got[Got.size() - 2].line.find(' '));
      EXPECT_EQ(Replayed(), InstructionLines(Listing()));
    } else {
      // The tokens stop at the one where the error is; a hint on a name at
      // a statement's start places the error at that name, read before.
      EXPECT_EQ(Got.back().step.kind, BASIC_STEP_ERROR);
      BasicErrorPlace place;
      ASSERT_EQ(BasicGetErrorAt(&place), 1);
      char text[512];
      BasicGetErrorText(text, sizeof text);
      const bool atName = std::strstr(text, "(did you mean ") != nullptr ||
                          std::strstr(text, "(a name alone is no statement") != nullptr;
      const auto last = std::find_if(Got.rbegin(), Got.rend(), [&](const Step &s) {
        return s.step.kind == BASIC_STEP_TOKEN && (!atName || s.step.place.offset == place.offset);
      });
      ASSERT_NE(last, Got.rend());
      EXPECT_EQ(last->step.place.offset, place.offset);
    }
  }
  EXPECT_GT(compiled, 100);
}

// The generator's report, built in: the figures it gives, and as many
// rules and states as it lists.
TEST(BasicStepsTest, TheGrammarAsItsGeneratorReportsIt) {
  const std::string report = BasicGetGrammar();
  EXPECT_EQ(report.substr(0, report.find('\n')),
            "70 rules, 44 terminals, 34 nonterminals, 148 states, 3 shift/reduce conflicts "
            "(resolved by shifting), 0 reduce/reduce conflicts");
  std::istringstream in(report);
  int states = 0, rules = 0, conflicts = 0;
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (line == "Rules" || line == "Conflicts" || line.rfind("State ", 0) == 0) {
      section = line.substr(0, 5);
      if (section == "State") {
        EXPECT_EQ(line, "State " + std::to_string(states++));
      }
      continue;
    }
    if (line.empty()) continue;
    if (section == "Rules") {
      EXPECT_EQ(std::stoi(line), ++rules) << line;
    }
    if (section == "Confl") conflicts++;
  }
  EXPECT_EQ(rules, BISON_RULE_CNT);
  EXPECT_EQ(states, BISON_STATE_CNT);
  EXPECT_EQ(conflicts, 3);
}

}  // namespace
