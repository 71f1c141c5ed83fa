// The micro-operations of the regions, proven from their table: every row
// is reached by a program of its own, computes what the plain loop
// computes with values that tell the operators apart, and stops, guards
// and counts its instructions exactly at every chunk size and phase, with
// the program shifted by 0 to 59 line starts so that every block meets the
// boundaries everywhere.
#include "vsm_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "host.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_fields.h"
#include "vsm_row_programs.h"
#include "vsm_snippets.h"

namespace {

class VsmRegionOpsTest : public testing::Test {
 protected:
  void SetUp() override { BasicHost = TextHost; }
  void TearDown() override {
    BasicHost = BasicConsoleHost;
    VsmRegionsOn = true;
  }
};

void Load(const std::string &source) {
  static std::string text;
  text = source + "\n";
  BasicInit(text.c_str(), text.size());
  ASSERT_EQ(BasicParse(), 1) << source;
  TextHostOut.clear();
}

std::string Regions() {
  static char out[1 << 16];
  VsmDumpRegions(out, sizeof out);
  return out;
}

// The output and every compared field of the record.
std::vector<std::string> Snapshot() {
  std::vector<std::string> s{TextHostOut};
  for (const VsmField &f : VsmFields(Vsm)) s.emplace_back(static_cast<const char *>(f.data), f.size);
  return s;
}

std::string Differing(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  std::string names;
  const std::vector<VsmField> fields = VsmFields(Vsm);
  if (a[0] != b[0]) names += " output";
  for (std::size_t i = 1; i < a.size() && i < b.size(); i++) {
    if (a[i] != b[i]) names += std::string(" ") + fields[i - 1].name;
  }
  return names;
}

constexpr int LIMIT = 2000;  // slices

// The plain loop's state after every slice.
std::vector<std::vector<std::string>> Plain(const std::string &source) {
  Load(source);
  std::vector<std::vector<std::string>> states;
  for (int i = 0; i < LIMIT && !VsmIsExecEnd(); i++) {
    VsmExecPlain();
    states.push_back(Snapshot());
  }
  return states;
}

const volatile std::sig_atomic_t NoFlag = 0;

// Calls of `chunk` slices, the first of `phase` when that is not 0: the
// end of each must be the plain loop's state after the slices it says it
// ran.
void ExpectChunks(const std::string &source, const std::vector<std::vector<std::string>> &plain,
                  int chunk, int phase) {
  Load(source);
  std::size_t at = 0;
  int size = phase > 0 ? phase : chunk;
  while (at < plain.size() && !VsmIsExecEnd()) {
    const int want = static_cast<int>(std::min<std::size_t>(size, plain.size() - at));
    const int ran = VsmExecSlices(want, &NoFlag);
    ASSERT_GE(ran, 1);
    ASSERT_LE(ran, want);
    if (!VsmIsExecEnd()) {
      ASSERT_EQ(ran, want);
    }
    at += static_cast<std::size_t>(ran);
    ASSERT_LE(at, plain.size()) << "a call says it ran more slices than the program took";
    const std::vector<std::string> fast = Snapshot();
    ASSERT_EQ(plain[at - 1], fast) << "after slice " << at << " (a call of " << want
                                   << "), differing:" << Differing(plain[at - 1], fast);
    size = chunk;
  }
  ASSERT_EQ(at, plain.size()) << "the run ended early";
}

void ExpectAllChunks(const std::string &source) {
  const std::vector<std::vector<std::string>> plain = Plain(source);
  for (int chunk = 1; chunk <= 17; chunk++) {
    for (int phase = 0; phase < chunk; phase++) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + " phase " + std::to_string(phase));
      ExpectChunks(source, plain, chunk, phase);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

std::string Shifted(const std::string &body, int shift) {
  std::string source;
  for (int i = 0; i < shift; i++) source += std::to_string(10 + i) + " REM\n";
  return source + body;
}

// Every row of the table has its program, and the program's code holds it
// in a region.
TEST_F(VsmRegionOpsTest, EveryRowHasItsProgram) {
  for (int i = 0; i < VSM_UOP_COUNT; i++) {
    SCOPED_TRACE(VsmUopTable[i].name);
    const RowProgram *program = nullptr;
    for (const RowProgram &p : RowPrograms) {
      if (std::string(p.row) == VsmUopTable[i].name) program = &p;
    }
    ASSERT_NE(program, nullptr) << "a row without its program";
    Load(RowSource(*program, 1));
    const std::string regions = Regions();
    const std::string words = " " + regions;
    bool found = false;
    for (const char *end : {" ", "\n"}) {
      found |= words.find(std::string(" ") + VsmUopTable[i].name + end) != std::string::npos;
    }
    EXPECT_TRUE(found) << regions;
  }
}

// The region runs every row: exchanging an operator's row for another of
// its kind in the compiled region changes what some value set prints, so
// the region computes it, and computes it as the plain loop does.
TEST_F(VsmRegionOpsTest, OperatorsAreTheRegionsOwn) {
  for (const RowProgram &p : RowPrograms) {
    const int row = RowIndex(p.row);
    ASSERT_GE(row, 0) << p.row;
    if (VsmUopTable[row].reads != 2 || VsmUopTable[row].op == 0) continue;
    const bool compare = VsmOpIsCompare(VsmUopTable[row].op);
    for (int other = 0; other < VSM_UOP_COUNT; other++) {
      if (other == row || VsmUopTable[other].op == 0 || VsmUopTable[other].reads != 2 ||
          VsmOpIsCompare(VsmUopTable[other].op) != compare) {
        continue;
      }
      SCOPED_TRACE(std::string(p.row) + " as " + VsmUopTable[other].name);
      bool differs = false;
      for (int v = 0; v < VSM_SNIPPET_VALUE_SETS; v++) {
        const std::string source = RowSource(p, v);
        const std::vector<std::vector<std::string>> plain = Plain(source);
        Load(source);
        // The row's micro-operations of lines 100 to 179.
        const int from = VsmAdrFind(100)->pc;
        const int to = VsmAdrFind(180)->pc;
        int found = 0;
        for (int u = 0; u < VsmRegions.uopCnt; u++) {
          const int pc = VsmRegions.stmt[VsmRegions.uop[u].stmt].pc;
          if (VsmRegions.uop[u].op == row && pc > from && pc < to) {
            VsmRegions.uop[u].op = static_cast<VsmUopCode>(other);
            found++;
          }
        }
        ASSERT_EQ(found, 1);
        VsmRegionThread();
        const unsigned runs = VsmRegions.runs;
        while (!VsmIsExecEnd()) VsmExecSlices(100, &NoFlag);
        ASSERT_GT(VsmRegions.runs, runs);
        differs |= TextHostOut != plain.back()[0];
      }
      EXPECT_TRUE(differs) << "no value set tells the two apart";
    }
  }
}

// Every row's program, with each value set, at every shift, chunk size
// and phase.
TEST_F(VsmRegionOpsTest, RowsAtEveryOffset) {
  for (const RowProgram &p : RowPrograms) {
    for (int shift = 0; shift < 60; shift++) {
      const int v = (shift + RowIndex(p.row)) % VSM_SNIPPET_VALUE_SETS;
      SCOPED_TRACE(std::string(p.row) + " values " + std::to_string(v) + " shift " +
                   std::to_string(shift));
      ExpectAllChunks(Shifted(RowSource(p, v), shift));
      if (HasFatalFailure()) return;
    }
  }
}

// A statement that stops inside a block, at every position in it: none of
// it is done, and the step there stops exactly, with the line and the
// slice count of the plain loop. A division by zero, an element store
// outside the array, and both in the last statement of a linked block.
TEST_F(VsmRegionOpsTest, StopAtEveryStatement) {
  const char *statements[] = {"X1 = A + 1", "X2 = X1 * 2", "X3 = X2 - A",
                              "X4 = X3 + B", "X5 = X4 * 3", "X6 = X5 + 1"};
  const char *stops[] = {"X0 = A / Z", "R(B + 9) = A", "X0 = A MOD Z * 2"};
  for (const char *stop : stops) {
    for (int k = 0; k < 6; k++) {
      std::string line = "110 ";
      for (int s = 0; s < 6; s++) {
        if (s > 0) line += " : ";
        line += s == k ? stop : statements[s];
      }
      const std::string body = "100 DIM R(4) : A = 5 : B = 3\n105 FOR P = 1 TO 3 : IF P = 3 THEN Z = 0 ELSE Z = 1\n" +
                               line + "\n120 Y = Y + X6\n130 NEXT";
      for (int shift = 0; shift < 60; shift++) {
        SCOPED_TRACE(line + " shift " + std::to_string(shift));
        ExpectAllChunks(Shifted(body, shift));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The stack guard inside a region: a recursion whose blocks need room for
// a deep expression, a block longer than a slice, and names that do not
// exist yet when the region first meets them (a scalar that a later pass
// registers, an array dimensioned later, read before as the scratch word).
TEST_F(VsmRegionOpsTest, GuardsLengthsAndLateNames) {
  const char *bodies[] = {
      "100 X = (A + (B * (X + (A - (B + (X MOD 7)))))) MOD 1000 : GOSUB 100",
      "100 X = X + 1 : Y = (X + (Y * (X + (Y - 1)))) MOD 100 : IF X < 30 THEN GOSUB 100\n110 RETURN",
      "100 X = X + 1 : IF X > 0 THEN Y = (X + (Y * (X + (Y - (X + 1))))) MOD 100\n"
      "110 IF X < 30 THEN GOSUB 100\n120 RETURN",
      "100 FOR P = 1 TO 4\n110 X1 = P + 1 : X2 = X1 * 2 : X3 = X2 - P : X4 = X3 + 1 : X5 = X4 * 3 : "
      "X6 = X5 + 1 : X7 = X6 - 2 : X8 = X7 * 2 : X9 = X8 + X1 : Y1 = X9 - X2 : Y2 = Y1 + X3 : "
      "Y3 = Y2 * 2 : Y4 = Y3 - X4 : Y5 = Y4 + X5\n120 NEXT",
      "100 FOR P = 1 TO 9 : IF P > 4 THEN Q = P * 2\n110 X = X + Q : NEXT",
      "100 FOR P = 1 TO 6 : IF P = 3 THEN DIM S(5)\n110 IF P > 3 THEN S(P MOD 4) = P\n"
      "120 X = X + S(P MOD 4) : NEXT",
      "100 FOR P = 1 TO 6 : FOR Q = P TO L : X = X + Q : NEXT : L = L + 1 : NEXT",
      "100 FOR P = 1 TO 4 : X = X + P\n110 GOTO 110 + P * 10 + (P / 3) * 5\n"
      "120 X = X + 1 : GOTO 140\n130 X = X * 2\n140 NEXT\n150 PRINT X",
  };
  for (const char *body : bodies) {
    for (int shift = 0; shift < 60; shift++) {
      SCOPED_TRACE(std::string(body) + " shift " + std::to_string(shift));
      ExpectAllChunks(Shifted(body, shift));
      if (HasFatalFailure()) return;
    }
  }
}

// Division and MOD by a power of two against the division, for numbers
// across the whole range, for every power from 2 to 2^14.
TEST_F(VsmRegionOpsTest, PowersOfTwoAsTheDivision) {
  for (int shift = 1; shift <= 14; shift++) {
    const std::string k = std::to_string(1 << shift);
    std::string source = "100 K = " + k + " : GOTO 200\n110 X = P / " + k + " : Y = P MOD " + k +
                         " : U = P / K : V = P MOD K\n"
                         "120 IF X <> U THEN PRINT \"DIV\", P, X, U\n"
                         "130 IF Y <> V THEN PRINT \"MOD\", P, Y, V\n"
                         "140 RETURN\n200 P = 0\n"
                         "210 GOSUB 110 : P = P + 97 : IF P > 96 THEN GOTO 210\n220 PRINT 1\n";
    const unsigned edges[] = {32768, 65535, 32767, 1, 65536 - (1u << shift),
                              65536 - (1u << shift) - 1, 65536 - (1u << shift) + 1,
                              (1u << shift) - 1, 1u << shift, 32768 + (1u << shift) - 1};
    int line = 230;
    for (unsigned e : edges) {
      source += std::to_string(line++) + " P = " + std::to_string(e) + " : GOSUB 110\n";
    }
    SCOPED_TRACE(source);
    const std::vector<std::vector<std::string>> plain = Plain(source);
    Load(source);
    ASSERT_NE(Regions().find("DIVP"), std::string::npos);
    ASSERT_NE(Regions().find("MODP"), std::string::npos);
    while (!VsmIsExecEnd()) VsmExecSlices(1000, &NoFlag);
    EXPECT_EQ(TextHostOut, "1 \n");
    EXPECT_EQ(TextHostOut, plain.back()[0]);
  }
}

// Without regions the decoder leaves the stream of steps as it was, and
// with them it only marks entries: the steps the dump shows are the same.
TEST_F(VsmRegionOpsTest, RegionsLeaveTheSteps) {
  static char with[1 << 16], without[1 << 16];
  const std::string source = RowSource(RowPrograms[2], 1);
  Load(source);
  VsmDumpSteps(with, sizeof with);
  EXPECT_GT(VsmRegions.blockCnt, 0);
  VsmRegionsOn = false;
  Load(source);
  VsmDumpSteps(without, sizeof without);
  EXPECT_EQ(VsmRegions.blockCnt, 0);
  EXPECT_STREQ(with, without);
}

}  // namespace
