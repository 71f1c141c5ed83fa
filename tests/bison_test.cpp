// The parser and its code generation: source texts are compiled from a
// fresh start and the emitted code, the line address table and the one
// report printed are compared with what each construct must give.
#include "bison.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "basic.h"
#include "console_capture.h"
#include "vsm.h"

namespace {

class Compile : public ::testing::Test {
 protected:
  // Compiles `source` (the text must stay alive during the parse) and keeps
  // what the parser printed.
  int Parse(const std::string &source) {
    source_ = source;
    BasicInit(source_.c_str(), source_.size());
    ConsoleCaptureBegin();
    const int result = yyparse();
    out_ = ConsoleCaptureEnd();
    return result;
  }

  // "index NAME operand" per instruction.
  static std::string Code() {
    std::vector<char> buf(64 * 1024);
    VsmDumpCode(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }

  // "line pc" per line address entry.
  static std::string Lines() {
    std::vector<char> buf(16 * 1024);
    VsmDumpAdr(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }

  std::string source_;
  std::string out_;
};

// Lines "N X = 1" for N = 10, 20, ...: seven code words each.
std::string AssignLines(int count) {
  std::string text;
  for (int i = 1; i <= count; i++) text += std::to_string(10 * i) + " X = 1\n";
  return text;
}

// A distinct identifier of 62 characters, the longest the scanner keeps.
// Interned it takes 33 work words.
std::string LongName(int i) {
  return std::string("N") + std::to_string(1000 + i) + std::string(57, 'A');
}

// ---------------------------------------------------------------------------
// The worked example: ten lines touching every kind of jump.

constexpr char kExample[] =
    "10 X = 5 + 2 * 3\n"
    "20 IF X > 10 THEN PRINT X\n"
    "30 IF X = 11 THEN PRINT \"YES\" ELSE PRINT \"NO\", X\n"
    "40 FOR I = 1 TO X\n"
    "50 PRINT I\n"
    "60 NEXT\n"
    "70 DIM A(3)\n"
    "80 GOSUB 100\n"
    "90 END\n"
    "100 RETURN\n";

// Work addresses: X 0 (3 words), "YES" with its quotes 3 (5 words), "NO"
// 8 (4 words), I 12, A 15.
TEST_F(Compile, WorkedExample) {
  ASSERT_EQ(Parse(kExample), 0) << out_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(Code(),
            "0 OP_ADR 10\n"
            "2 OP_PUSHNUM 5\n"
            "4 OP_PUSHNUM 2\n"
            "6 OP_PUSHNUM 3\n"
            "8 OP_MULT\n"
            "9 OP_PLUS\n"
            "10 OP_PUSHVAR 0\n"
            "12 OP_VAR\n"
            "13 OP_ADR 20\n"
            "15 OP_PUSHVAR 0\n"
            "17 OP_PUSHNUM 10\n"
            "19 OP_GT\n"
            "20 OP_BEQ 26\n"
            "22 OP_PUSHVAR 0\n"
            "24 OP_PRINT\n"
            "25 OP_PRINTLF\n"
            "26 OP_ADR 30\n"
            "28 OP_PUSHVAR 0\n"
            "30 OP_PUSHNUM 11\n"
            "32 OP_EQ\n"
            "33 OP_BEQ 41\n"
            "35 OP_PUSHSTR 3\n"
            "37 OP_PRINT\n"
            "38 OP_PRINTLF\n"
            "39 OP_JMP 48\n"
            "41 OP_PUSHSTR 8\n"
            "43 OP_PRINT\n"
            "44 OP_PUSHVAR 0\n"
            "46 OP_PRINT\n"
            "47 OP_PRINTLF\n"
            "48 OP_ADR 40\n"
            "50 OP_PUSHNUM 1\n"
            "52 OP_PUSHVAR 12\n"
            "54 OP_FORINIT\n"
            "55 OP_PUSHVAR 0\n"
            "57 OP_FOR 68\n"
            "59 OP_ADR 50\n"
            "61 OP_PUSHVAR 12\n"
            "63 OP_PRINT\n"
            "64 OP_PRINTLF\n"
            "65 OP_ADR 60\n"
            "67 OP_NEXT\n"
            "68 OP_ADR 70\n"
            "70 OP_PUSHNUM 3\n"
            "72 OP_PUSHARRAY 15\n"
            "74 OP_DIM\n"
            "75 OP_ADR 80\n"
            "77 OP_PUSHNUM 100\n"
            "79 OP_GOSUB\n"
            "80 OP_ADR 90\n"
            "82 OP_END\n"
            "83 OP_ADR 100\n"
            "85 OP_RETURN\n");
  EXPECT_EQ(Lines(), "10 0\n20 13\n30 26\n40 48\n50 59\n60 65\n70 68\n80 75\n90 80\n100 83\n");
  EXPECT_EQ(Vsm.workCnt, 18);
  EXPECT_EQ(Bison.line, 100);
  EXPECT_EQ(Bison.jmpCnt, 0);
}

// Up to line 50 the FOR waits for its NEXT: its operand is still the
// placeholder 0 and the jump stack holds its index. The parse succeeds.
TEST_F(Compile, WorkedExampleWithoutTheNext) {
  const std::string example = kExample;
  ASSERT_EQ(Parse(example.substr(0, example.find("60 NEXT"))), 0) << out_;
  EXPECT_NE(Code().find("57 OP_FOR 0\n59 OP_ADR 50\n"), std::string::npos) << Code();
  ASSERT_EQ(Bison.jmpCnt, 1);
  EXPECT_EQ(Bison.jmpBuf[0], 58);
}

// ---------------------------------------------------------------------------
// The code of single constructs.

// Parameterised cases are named by their own name field.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  return info.param.name;
}

struct CodeCase {
  const char *name;  // the test's name
  const char *source;
  const char *code;
};

class CompileCode : public Compile, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CompileCode, Emits) {
  ASSERT_EQ(Parse(GetParam().source), 0) << out_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(Code(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, CompileCode,
    ::testing::Values(
        // Operator rank and left associativity come from the layered rules.
        CodeCase{"minus_left_assoc", "10 X = 8 - 3 - 2\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 8\n4 OP_PUSHNUM 3\n6 OP_MINUS\n7 OP_PUSHNUM 2\n"
                 "9 OP_MINUS\n10 OP_PUSHVAR 0\n12 OP_VAR\n"},
        CodeCase{"mod_mult_div_left", "10 X = 7 MOD 4 * 2 / 1\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 7\n4 OP_PUSHNUM 4\n6 OP_MOD\n7 OP_PUSHNUM 2\n"
                 "9 OP_MULT\n10 OP_PUSHNUM 1\n12 OP_DIV\n13 OP_PUSHVAR 0\n15 OP_VAR\n"},
        CodeCase{"parentheses", "10 X = (2 + 3) * 4\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 2\n4 OP_PUSHNUM 3\n6 OP_PLUS\n7 OP_PUSHNUM 4\n"
                 "9 OP_MULT\n10 OP_PUSHVAR 0\n12 OP_VAR\n"},
        // The value's names are interned before the target's.
        CodeCase{"names_value_before_target", "10 X = RND(6) + A(Y)\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 6\n4 OP_RND\n5 OP_PUSHVAR 0\n7 OP_PUSHARRAY 3\n"
                 "9 OP_PLUS\n10 OP_PUSHVAR 6\n12 OP_VAR\n"},
        // The index comes before the value.
        CodeCase{"element_store", "10 A(2) = 7\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 2\n4 OP_PUSHNUM 7\n6 OP_PUSHARRAY 0\n8 OP_ARRAY\n"},
        CodeCase{"dim_two", "10 DIM A(3), B(4)\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 3\n4 OP_PUSHARRAY 0\n6 OP_DIM\n7 OP_PUSHNUM 4\n"
                 "9 OP_PUSHARRAY 3\n11 OP_DIM\n"},
        // One line feed after the last item only; the string keeps its quotes.
        CodeCase{"print_string_and_number", "10 PRINT \"HI\", 1\n",
                 "0 OP_ADR 10\n2 OP_PUSHSTR 0\n4 OP_PRINT\n5 OP_PUSHNUM 1\n7 OP_PRINT\n"
                 "8 OP_PRINTLF\n"},
        CodeCase{"line", "10 LINE (1, 2)-(3, 4), 5\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_PUSHNUM 3\n8 OP_PUSHNUM 4\n"
                 "10 OP_PUSHNUM 5\n12 OP_LINE\n"},
        CodeCase{"pset_circle_cls", "10 PSET (1, 2), 3 : CIRCLE (1, 2), 3, 4 : CLS 0\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_PUSHNUM 3\n8 OP_PSET\n"
                 "9 OP_PUSHNUM 1\n11 OP_PUSHNUM 2\n13 OP_PUSHNUM 3\n15 OP_PUSHNUM 4\n"
                 "17 OP_CIRCLE\n18 OP_PUSHNUM 0\n20 OP_CLS\n"},
        CodeCase{"goto_gosub_return_end", "10 GOTO 10 * 2 : GOSUB 30 : RETURN : END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 10\n4 OP_PUSHNUM 2\n6 OP_MULT\n7 OP_GOTO\n"
                 "8 OP_PUSHNUM 30\n10 OP_GOSUB\n11 OP_RETURN\n12 OP_END\n"},
        // Keywords ignore case, names keep it.
        CodeCase{"keyword_case", "10 x = 1 : Print X\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHVAR 0\n6 OP_VAR\n7 OP_PUSHVAR 3\n"
                 "9 OP_PRINT\n10 OP_PRINTLF\n"},
        // Numbers and line numbers are taken modulo 65536.
        CodeCase{"numbers_wrap", "65546 X = 70000 + 99999999999999999999\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 4464\n4 OP_PUSHNUM 65535\n6 OP_PLUS\n"
                 "7 OP_PUSHVAR 0\n9 OP_VAR\n"},
        // Everything after REM is skipped unscanned, quotes and colons too.
        CodeCase{"rem_skips_rest", "10 PRINT 1 : REM X : PRINT 2 \"A:B\n20 REM \"\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PRINT\n5 OP_PRINTLF\n6 OP_ADR 20\n"}),
    CaseName<CodeCase>);

// The comparison of a condition is its last instruction; at THEN follows
// the jump over the THEN part.
INSTANTIATE_TEST_SUITE_P(
    Conditions, CompileCode,
    ::testing::Values(
        CodeCase{"gt", "10 IF 1 > 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_GT\n7 OP_BEQ 10\n9 OP_END\n"},
        CodeCase{"ge", "10 IF 1 >= 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_GE\n7 OP_BEQ 10\n9 OP_END\n"},
        CodeCase{"lt", "10 IF 1 < 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_LT\n7 OP_BEQ 10\n9 OP_END\n"},
        CodeCase{"le", "10 IF 1 <= 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_LE\n7 OP_BEQ 10\n9 OP_END\n"},
        CodeCase{"ne", "10 IF 1 <> 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 2\n6 OP_NE\n7 OP_BEQ 10\n9 OP_END\n"},
        CodeCase{"eq_of_sum", "10 IF 1 + 1 = 2 THEN END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 1\n6 OP_PLUS\n7 OP_PUSHNUM 2\n"
                 "9 OP_EQ\n10 OP_BEQ 13\n12 OP_END\n"}),
    CaseName<CodeCase>);

// IF and FOR entries share one stack: each closing action takes the newest
// entry, whatever construct pushed it.
INSTANTIATE_TEST_SUITE_P(
    JumpStack, CompileCode,
    ::testing::Values(
        // THEN and ELSE parts run to the end of the line, colons included.
        CodeCase{"then_else_colons", "10 IF A > 1 THEN X = 1 : Y = 2 ELSE X = 2 : Y = 3\n",
                 "0 OP_ADR 10\n2 OP_PUSHVAR 0\n4 OP_PUSHNUM 1\n6 OP_GT\n7 OP_BEQ 21\n"
                 "9 OP_PUSHNUM 1\n11 OP_PUSHVAR 3\n13 OP_VAR\n14 OP_PUSHNUM 2\n16 OP_PUSHVAR 6\n"
                 "18 OP_VAR\n19 OP_JMP 31\n21 OP_PUSHNUM 2\n23 OP_PUSHVAR 3\n25 OP_VAR\n"
                 "26 OP_PUSHNUM 3\n28 OP_PUSHVAR 6\n30 OP_VAR\n"},
        // The first ELSE belongs to the inner IF, the second to the outer.
        CodeCase{"else_pairs_inner_if", "10 IF A = 1 THEN IF B = 2 THEN PRINT 1 ELSE PRINT 2 ELSE PRINT 3\n",
                 "0 OP_ADR 10\n2 OP_PUSHVAR 0\n4 OP_PUSHNUM 1\n6 OP_EQ\n7 OP_BEQ 28\n"
                 "9 OP_PUSHVAR 3\n11 OP_PUSHNUM 2\n13 OP_EQ\n14 OP_BEQ 22\n16 OP_PUSHNUM 1\n"
                 "18 OP_PRINT\n19 OP_PRINTLF\n20 OP_JMP 26\n22 OP_PUSHNUM 2\n24 OP_PRINT\n"
                 "25 OP_PRINTLF\n26 OP_JMP 32\n28 OP_PUSHNUM 3\n30 OP_PRINT\n31 OP_PRINTLF\n"},
        // The NEXT belongs to the THEN part: it takes the IF's entry, and the
        // end of the IF takes the FOR's; both lead past the NEXT.
        CodeCase{"next_in_then_part", "10 FOR I = 1 TO 3 : IF I = 2 THEN PRINT I : NEXT\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHVAR 0\n6 OP_FORINIT\n7 OP_PUSHNUM 3\n"
                 "9 OP_FOR 23\n11 OP_PUSHVAR 0\n13 OP_PUSHNUM 2\n15 OP_EQ\n16 OP_BEQ 23\n"
                 "18 OP_PUSHVAR 0\n20 OP_PRINT\n21 OP_PRINTLF\n22 OP_NEXT\n"},
        // A FOR in a THEN part with its NEXT on a later line: the end of the
        // IF takes the FOR's entry (exit to line 20), the NEXT the IF's.
        CodeCase{"for_in_then_part", "10 IF 1 = 1 THEN FOR I = 1 TO 3\n20 PRINT I\n30 NEXT\n40 END\n",
                 "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHNUM 1\n6 OP_EQ\n7 OP_BEQ 27\n"
                 "9 OP_PUSHNUM 1\n11 OP_PUSHVAR 0\n13 OP_FORINIT\n14 OP_PUSHNUM 3\n16 OP_FOR 18\n"
                 "18 OP_ADR 20\n20 OP_PUSHVAR 0\n22 OP_PRINT\n23 OP_PRINTLF\n24 OP_ADR 30\n"
                 "26 OP_NEXT\n27 OP_ADR 40\n29 OP_END\n"}),
    CaseName<CodeCase>);

// ---------------------------------------------------------------------------
// The place of each code word: the token of the construct it comes from.

struct PlaceCase {
  const char *name;
  const char *source;
  // Per instruction: "NAME TOKEN ROW:COL", the token as it stands at the
  // place; the operand word has its opcode's place.
  const char *places;
};

void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

class CompilePlace : public Compile, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  std::string Places() const {
    std::string text;
    const char *start = source_.c_str();
    for (int pc = 0; pc < Vsm.codeCnt; pc += 1 + VsmOpOperandCnt(Vsm.codeBuf[pc])) {
      const char *at = Bison.codeAt[pc];
      if (VsmOpOperandCnt(Vsm.codeBuf[pc])) {
        EXPECT_EQ(Bison.codeAt[pc + 1], at) << pc;
      }
      int row = 1;
      const char *rowStart = start;
      for (const char *p = start; p < at; p++) {
        if (*p == '\n') {
          row++;
          rowStart = p + 1;
        }
      }
      std::size_t len = std::strspn(at, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
      if (len == 0) len = std::strspn(at, "<>=") > 1 ? 2 : 1;
      if (*at == '"') len = std::strchr(at + 1, '"') - at + 1;
      text += std::string(VsmOpTable[Vsm.codeBuf[pc]].name + 3) + " " + std::string(at, len) + " " +
              std::to_string(row) + ":" + std::to_string(at - rowStart + 1) + "\n";
    }
    return text;
  }
};

TEST_P(CompilePlace, EveryWordHasTheTokenItCameFrom) {
  ASSERT_EQ(Parse(GetParam().source), 0) << out_;
  EXPECT_EQ(Bison.codeAtCnt, Vsm.codeCnt);
  EXPECT_EQ(Places(), GetParam().places);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, CompilePlace,
    ::testing::Values(
        // An operation at its operator, a store at its name, a line at its number.
        PlaceCase{"operators", "10 X = 8 - 3 * 2 / 1 MOD 4 + 5\n",
                  "ADR 10 1:1\nPUSHNUM 8 1:8\nPUSHNUM 3 1:12\nPUSHNUM 2 1:16\nMULT * 1:14\n"
                  "PUSHNUM 1 1:20\nDIV / 1:18\nPUSHNUM 4 1:26\nMOD MOD 1:22\nMINUS - 1:10\n"
                  "PUSHNUM 5 1:30\nPLUS + 1:28\nPUSHVAR X 1:4\nVAR X 1:4\n"},
        PlaceCase{"comparisons", "10 IF 1 < 2 THEN IF 1 <= 2 THEN IF 1 > 2 THEN IF 1 >= 2 THEN IF 1 <> 2 THEN IF 1 = 2 THEN END\n",
                  "ADR 10 1:1\nPUSHNUM 1 1:7\nPUSHNUM 2 1:11\nLT < 1:9\nBEQ THEN 1:13\n"
                  "PUSHNUM 1 1:21\nPUSHNUM 2 1:26\nLE <= 1:23\nBEQ THEN 1:28\n"
                  "PUSHNUM 1 1:36\nPUSHNUM 2 1:40\nGT > 1:38\nBEQ THEN 1:42\n"
                  "PUSHNUM 1 1:50\nPUSHNUM 2 1:55\nGE >= 1:52\nBEQ THEN 1:57\n"
                  "PUSHNUM 1 1:65\nPUSHNUM 2 1:70\nNE <> 1:67\nBEQ THEN 1:72\n"
                  "PUSHNUM 1 1:80\nPUSHNUM 2 1:84\nEQ = 1:82\nBEQ THEN 1:86\nEND END 1:91\n"},
        PlaceCase{"jumps_and_reads", "10 IF A(1) > RND(6) THEN GOTO 20 ELSE GOSUB 30\n",
                  "ADR 10 1:1\nPUSHNUM 1 1:9\nPUSHARRAY A 1:7\nPUSHNUM 6 1:18\nRND RND 1:14\n"
                  "GT > 1:12\nBEQ THEN 1:21\nPUSHNUM 20 1:31\nGOTO GOTO 1:26\nJMP ELSE 1:34\n"
                  "PUSHNUM 30 1:45\nGOSUB GOSUB 1:39\n"},
        PlaceCase{"loops", "10 FOR I = 1 TO 3 : NEXT : RETURN : END\n",
                  "ADR 10 1:1\nPUSHNUM 1 1:12\nPUSHVAR I 1:8\nFORINIT FOR 1:4\nPUSHNUM 3 1:17\n"
                  "FOR FOR 1:4\nNEXT NEXT 1:21\nRETURN RETURN 1:28\nEND END 1:37\n"},
        // Every DIM of a list at the keyword, the element store at the name.
        PlaceCase{"arrays", "10 DIM A(3), B(4) : A(1) = 2\n",
                  "ADR 10 1:1\nPUSHNUM 3 1:10\nPUSHARRAY A 1:8\nDIM DIM 1:4\nPUSHNUM 4 1:16\n"
                  "PUSHARRAY B 1:14\nDIM DIM 1:4\nPUSHNUM 1 1:23\nPUSHNUM 2 1:28\n"
                  "PUSHARRAY A 1:21\nARRAY A 1:21\n"},
        PlaceCase{"output", "10 PRINT \"HI\", X : CLS 0\n20 PSET (1, 2), 3\n",
                  "ADR 10 1:1\nPUSHSTR \"HI\" 1:10\nPRINT \"HI\" 1:10\nPUSHVAR X 1:16\n"
                  "PRINT X 1:16\nPRINTLF PRINT 1:4\nPUSHNUM 0 1:24\nCLS CLS 1:20\n"
                  "ADR 20 2:1\nPUSHNUM 1 2:10\nPUSHNUM 2 2:13\nPUSHNUM 3 2:17\nPSET PSET 2:4\n"},
        PlaceCase{"drawing", "10 LINE (1, 2)-(3, 4), 5 : CIRCLE (1, 2), 3, 4\n",
                  "ADR 10 1:1\nPUSHNUM 1 1:10\nPUSHNUM 2 1:13\nPUSHNUM 3 1:17\nPUSHNUM 4 1:20\n"
                  "PUSHNUM 5 1:24\nLINE LINE 1:4\nPUSHNUM 1 1:36\nPUSHNUM 2 1:39\n"
                  "PUSHNUM 3 1:43\nPUSHNUM 4 1:46\nCIRCLE CIRCLE 1:28\n"}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reports: exactly one message, naming the last accepted line.

struct ErrorCase {
  const char *name;  // the test's name
  const char *source;
  const char *out;
};

class CompileError : public Compile, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompileError, Reports) {
  EXPECT_EQ(Parse(GetParam().source), 1);
  EXPECT_EQ(out_, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    SyntaxErrors, CompileError,
    ::testing::Values(
        // Line structure.
        ErrorCase{"empty", "", "syntax error in 0 "}, ErrorCase{"no_line_number", "END\n", "syntax error in 0 "},
        ErrorCase{"no_line_feed", "10 END", "syntax error in 10 "}, ErrorCase{"number_alone", "10\n", "syntax error in 10 "},
        ErrorCase{"statement_without_number", "10 END\nEND\n", "syntax error in 10 "},
        ErrorCase{"rem_without_line_feed", "10 END\n20 REM", "syntax error in 20 "},
        ErrorCase{"colon_at_end", "10 END :\n", "syntax error in 10 "},
        ErrorCase{"fraction", "10 END\n20 X = 1.5\n", "syntax error in 20 "},
        // Expressions and PRINT.
        ErrorCase{"unary_minus", "10 X = -1\n", "syntax error in 10 "},
        ErrorCase{"print_nothing", "10 PRINT\n", "syntax error in 10 "},
        ErrorCase{"print_trailing_comma", "10 PRINT 1,\n", "syntax error in 10 "},
        ErrorCase{"print_semicolon", "10 PRINT 1; 2\n", "syntax error in 10 "},
        ErrorCase{"string_in_sum", "10 PRINT \"A\" + 1\n", "syntax error in 10 "},
        ErrorCase{"assignment_chain", "10 X = Y = 1\n", "syntax error in 10 "},
        ErrorCase{"not", "10 X = NOT 1\n", "syntax error in 10 "},
        ErrorCase{"or", "10 X = 1 OR 2\n", "syntax error in 10 "},
        ErrorCase{"rnd_without_parentheses", "10 X = RND 1\n", "syntax error in 10 "},
        // Conditions.
        ErrorCase{"comparison_chain", "10 IF A > B > C THEN END\n", "syntax error in 10 "},
        ErrorCase{"and", "10 IF A AND B THEN END\n", "syntax error in 10 "},
        ErrorCase{"condition_in_parentheses", "10 IF (A > 1) THEN END\n", "syntax error in 10 "},
        ErrorCase{"condition_without_comparison", "10 IF A THEN END\n", "syntax error in 10 "},
        ErrorCase{"then_line_number", "10 IF A > 1 THEN 100\n", "syntax error in 10 "},
        ErrorCase{"then_nothing", "10 IF A > 1 THEN\n", "syntax error in 10 "},
        ErrorCase{"two_elses", "10 IF A > 1 THEN END ELSE RETURN ELSE END\n", "syntax error in 10 "},
        // Statements.
        ErrorCase{"cls_without_colour", "10 CLS\n", "syntax error in 10 "}, ErrorCase{"goto_without_target", "10 GOTO\n", "syntax error in 10 "},
        ErrorCase{"dim_without_size", "10 DIM A\n", "syntax error in 10 "},
        ErrorCase{"for_element", "10 FOR A(1) = 1 TO 3\n", "syntax error in 10 "},
        ErrorCase{"for_step", "10 FOR I = 1 TO 3 STEP 1\n", "syntax error in 10 "},
        ErrorCase{"for_next_with_name", "10 FOR I = 1 TO 3 : NEXT I\n", "syntax error in 10 "},
        // A name of 63 characters, which the token pool refuses.
        ErrorCase{"name_of_63", "10 END\n20 X = 1\n30 "
                  "A23456789012345678901234567890123456789012345678901234567890123 = 1\n",
                  "syntax error in 30 "}),
    CaseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P(ActionErrors, CompileError,
                         ::testing::Values(
                             // NEXT is reduced before whatever follows it is read.
                             ErrorCase{"next_alone", "10 NEXT\n", "JmpBuf Empty! in 10 "},
                             ErrorCase{"next_with_name", "10 NEXT I\n", "JmpBuf Empty! in 10 "},
                             ErrorCase{"next_with_number", "10 NEXT 5\n", "JmpBuf Empty! in 10 "},
                             // NEXT takes the IF's entry; the end of the IF, the ELSE or the end of
                             // the ELSE part then finds the stack empty.
                             ErrorCase{"next_in_then", "10 IF 1 = 1 THEN NEXT\n", "JmpBuf Empty! in 10 "},
                             ErrorCase{"next_in_then_before_else", "10 IF 1 = 1 THEN NEXT ELSE END\n", "JmpBuf Empty! in 10 "},
                             ErrorCase{"next_in_else", "10 IF 1 = 1 THEN END ELSE NEXT\n", "JmpBuf Empty! in 10 "},
                             ErrorCase{"next_in_then_closes_for", 
                                 "10 FOR I = 1 TO 3\n20 IF I = 2 THEN NEXT\n30 PRINT I\n40 NEXT\n",
                                 "JmpBuf Empty! in 40 "},
                             // Line numbers may repeat but not go down; the report names the
                             // previous line.
                             ErrorCase{"line_goes_down", "20 END\n10 END\n", "adrCnt Err! in 20 "},
                             ErrorCase{"line_goes_down_after_repeat", "10 END\n20 END\n20 END\n19 END\n", "adrCnt Err! in 20 "}),
    CaseName<ErrorCase>);

// In «10 FOR I = 1 TO 3», «20 IF I = 2 THEN NEXT» both placeholders lead to
// line 30, and the NEXT of line 40 is still emitted before its report.
TEST_F(Compile, NextInThenPartTakesTheIfEntry) {
  ASSERT_EQ(Parse("10 FOR I = 1 TO 3\n20 IF I = 2 THEN NEXT\n30 PRINT I\n40 NEXT\n"), 1);
  EXPECT_EQ(Code(),
            "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PUSHVAR 0\n6 OP_FORINIT\n7 OP_PUSHNUM 3\n"
            "9 OP_FOR 21\n11 OP_ADR 20\n13 OP_PUSHVAR 0\n15 OP_PUSHNUM 2\n17 OP_EQ\n"
            "18 OP_BEQ 21\n20 OP_NEXT\n21 OP_ADR 30\n23 OP_PUSHVAR 0\n25 OP_PRINT\n"
            "26 OP_PRINTLF\n27 OP_ADR 40\n29 OP_NEXT\n");
}

// Default reductions run on the offending token: the PRINT statement is
// complete, and compiled, before the 2 is found out of place.
TEST_F(Compile, ReducesBeforeReportingASyntaxError) {
  EXPECT_EQ(Parse("10 PRINT 1 2\n"), 1);
  EXPECT_EQ(out_, "syntax error in 10 ");
  EXPECT_EQ(Code(), "0 OP_ADR 10\n2 OP_PUSHNUM 1\n4 OP_PRINT\n5 OP_PRINTLF\n");
}

TEST_F(Compile, ReportsAnErrorAtTheLineStartBeforeRegisteringTheLine) {
  EXPECT_EQ(Parse("20 END\n10 END\n"), 1);
  EXPECT_EQ(Code(), "0 OP_ADR 20\n2 OP_END\n");
  EXPECT_EQ(Lines(), "20 0\n");
  EXPECT_EQ(Bison.line, 20);
}

// ---------------------------------------------------------------------------
// Texts that compile.

struct OkCase {
  const char *name;  // the test's name
  const char *source;
};

class CompileOk : public Compile, public ::testing::WithParamInterface<OkCase> {};

TEST_P(CompileOk, Accepts) {
  EXPECT_EQ(Parse(GetParam().source), 0);
  EXPECT_EQ(out_, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CompileOk,
    ::testing::Values(
        OkCase{"blank_line", "\n"}, OkCase{"line_0", "0 END\n"}, OkCase{"line_65535", "65535 END\n"},
        OkCase{"blank_lines_between", "10 END\n\n\n20 END\n"},
        OkCase{"crlf", "10 END\r\n20 END\r\n"}, OkCase{"tab_and_cr", "10\tEND \r\n"},
        // End of input at the start of a line ends the program.
        OkCase{"ends_at_bang", "10 END\n!20 PRINT X\n"}, OkCase{"ends_at_dot", "10 END\n.5\n"},
        OkCase{"names_that_begin_as_keywords", "10 PRINTX = 1 : GOTO100 = 2 : REMARK = 3\n"},
        OkCase{"no_blanks", "10 X=1:Y=2:PRINT X,Y,\"S\"\n"},
        OkCase{"nested_if_else", "10 IF A <> B THEN IF C < D THEN X = 1 : Y = 2 ELSE Z = 3\n"},
        OkCase{"nested_for", "10 FOR I = 1 TO 3 : FOR J = I TO 3 : PRINT I, J : NEXT : NEXT\n"},
        OkCase{"for_without_next", "10 FOR I = 1 TO 3\n20 PRINT I\n"},
        OkCase{"gosub_return", "10 GOSUB 20\n20 RETURN\n"},
        OkCase{"string_over_rows", "10 PRINT \"A\nB\", \"\"\n"},
        OkCase{"rem_quote_colon", "10 REM\n20 REM \" : \"\n"}),
    CaseName<OkCase>);

// A zero byte at the start of a line ends the program text there.
TEST_F(Compile, ZeroByteEndsTheProgram) {
  const char text[] =
      "10 END\n\0"
      "20 PRINT X\n";
  EXPECT_EQ(Parse(std::string(text, sizeof text - 1)), 0);
  EXPECT_EQ(Lines(), "10 0\n");
}

TEST_F(Compile, EmptyLinesCompileToNoCode) {
  EXPECT_EQ(Parse("\n\n\n"), 0);
  EXPECT_EQ(Vsm.codeCnt, 0);
  EXPECT_EQ(Lines(), "");
}

// Repeated line numbers are all registered; the first one is found first.
TEST_F(Compile, DuplicateLineNumbersBothCompile) {
  ASSERT_EQ(Parse("10 END\n10 END\n"), 0);
  EXPECT_EQ(Lines(), "10 0\n10 3\n");
}

// Each numbered line has the whole token text pool: the texts of this line
// fill it to its last usable byte (the number's 3, then 4 names of 63), so
// the next line's number is stored only if the pool was emptied right after
// the line feed, before that number was scanned.
TEST_F(Compile, EmptiesTheTokenPoolAfterEachLine) {
  std::string text;
  for (int line = 10; line <= 30; line += 10) {
    const int i = line / 10 * 4;
    text += std::to_string(line) + " " + LongName(i) + " = " + LongName(i + 1) + " + " +
            LongName(i + 2) + " + " + LongName(i + 3) + "\n";
  }
  EXPECT_EQ(Parse(text), 0) << out_;
  EXPECT_EQ(Lines(), "10 0\n20 13\n30 26\n");
}

// ---------------------------------------------------------------------------
// Limits.

// Ten constructs may be open at once; the eleventh THEN or FOR is refused.
TEST_F(Compile, JumpStackHoldsTenOpenConstructs) {
  std::string text;
  for (int i = 1; i <= 10; i++) text += std::to_string(10 * i) + " FOR I = 1 TO 2\n";
  ASSERT_EQ(Parse(text), 0) << out_;
  EXPECT_EQ(Bison.jmpCnt, 10);
  EXPECT_EQ(Parse(text + "110 FOR J = 1 TO 2\n"), 1);
  EXPECT_EQ(out_, "Bison.JmpBuf Full! in 110 ");
  EXPECT_EQ(Parse(text + "110 IF 1 = 1 THEN END\n"), 1);
  EXPECT_EQ(out_, "Bison.JmpBuf Full! in 110 ");
  // Eight FORs, then an IF and a FOR open on one line: ten entries.
  const std::string eight = text.substr(0, text.find("90 FOR"));
  EXPECT_EQ(Parse(eight + "90 IF 1 = 1 THEN FOR J = 1 TO 2\n"), 0) << out_;
  EXPECT_EQ(Bison.jmpCnt, 9);  // the end of the IF took the inner FOR's entry
  EXPECT_EQ(Parse(eight + "90 IF 1 = 1 THEN FOR J = 1 TO 2 : FOR K = 1 TO 2\n"), 1);
  EXPECT_EQ(out_, "Bison.JmpBuf Full! in 90 ");
}

// The first line puts 5 entries on the parse stack before the parentheses
// (state 0, the number, its marker, the name, "="), each "(" one, and the
// number one, which becomes the expression over which the first ")" is
// pushed: 5 + n + 1 + 1 entries at most, and at most 199 are allowed.
TEST_F(Compile, ParseStackHolds192NestedParentheses) {
  auto nested = [](int n) {
    return "10 X = " + std::string(n, '(') + "1" + std::string(n, ')') + "\n";
  };
  EXPECT_EQ(Parse(nested(192)), 0) << out_;
  EXPECT_EQ(Parse(nested(193)), 2);
  EXPECT_EQ(out_, "memory exhausted in 10 ");
}

// Seven words per line: 142 lines take 994 words, the 143rd (line 1430)
// loses its last word.
TEST_F(Compile, CodeBufferFullAtALineStart) {
  EXPECT_EQ(Parse(AssignLines(144)), 1);
  EXPECT_EQ(out_, "CodeBuf Full! in 1430 ");
  EXPECT_EQ(Vsm.codeCnt, 1000);
  EXPECT_EQ(Vsm.codeBuf[998], OP_PUSHVAR);
}

TEST_F(Compile, CodeBufferFullInTheLastLine) {
  EXPECT_EQ(Parse(AssignLines(143)), 1);
  EXPECT_EQ(out_, "CodeBuf Full! in 1430 ");
}

// A placeholder emitted into the full buffer is refused with the program.
TEST_F(Compile, CodeBufferFullUnderAnOpenIf) {
  EXPECT_EQ(Parse(AssignLines(142) + "1430 IF 1 = 1 THEN X = 1 : X = 2\n"), 1);
  EXPECT_EQ(out_, "CodeBuf Full! in 1430 ");
}

// Exactly 1000 words with nothing dropped is a whole program; only a
// further line is refused.
TEST_F(Compile, CodeBufferExactlyFull) {
  const std::string text = AssignLines(142) + "1430 PRINT 1\n";
  EXPECT_EQ(Parse(text), 0) << out_;
  EXPECT_EQ(Vsm.codeCnt, 1000);
  EXPECT_EQ(Parse(text + "1440 END\n"), 1);
  EXPECT_EQ(out_, "CodeBuf Full! in 1430 ");
}

// 60 names of 33 work words take 1980 words; the 61st (line 610) no longer
// fits and leaves the work buffer full.
TEST_F(Compile, WorkBufferFull) {
  std::string text;
  for (int i = 1; i <= 61; i++) text += std::to_string(10 * i) + " " + LongName(i) + " = 1\n";
  EXPECT_EQ(Parse(text), 1);  // in the last line
  EXPECT_EQ(out_, "WorkBuf Full! in 610 ");
  EXPECT_EQ(Vsm.codeBuf[60 * 7 + 5], ADR_ERR);  // the operand of line 610's OP_PUSHVAR
  EXPECT_EQ(Parse(text + "620 END\n"), 1);      // at the next line start
  EXPECT_EQ(out_, "WorkBuf Full! in 610 ");
  EXPECT_EQ(Lines().find("620"), std::string::npos);
  text.resize(text.find("610 "));
  EXPECT_EQ(Parse(text), 0) << out_;
  EXPECT_EQ(Vsm.workCnt, 1980);
}

// ---------------------------------------------------------------------------
// The jump stack itself.

TEST(JumpStack, IsALastInFirstOutStackOfPlaceholderIndices) {
  BasicInit("", 0);
  VsmCodeAddBeq();  // placeholder at 1
  BisonPushJmpBuf();
  VsmCodeAddPushNum(5);
  VsmCodeAddJmp();  // placeholder at 5
  BisonPushJmpBuf();
  EXPECT_EQ(BisonIsJmpBufEmpty(), 0);
  EXPECT_EQ(BisonPopJmpBuf(), 5);
  EXPECT_EQ(BisonPopJmpBuf(), 1);
  EXPECT_EQ(BisonIsJmpBufEmpty(), 1);
  for (int i = 0; i < BISON_JMP_SIZE; i++) {
    EXPECT_EQ(BisonIsJmpBufFull(), 0);
    BisonPushJmpBuf();
  }
  EXPECT_EQ(BisonIsJmpBufFull(), 1);
  BisonInit();
  EXPECT_EQ(Bison.jmpCnt, 0);
  EXPECT_EQ(Bison.jmpBuf[0], 0);
}

TEST(JumpStackDeathTest, PopOfTheEmptyStackStops) {
  BisonInit();
  EXPECT_DEATH(BisonPopJmpBuf(), "Bison.jmpCnt > 0");
}

}  // namespace
