// The decoded stream of the machine: the decoder's choice of combined steps
// (read through VsmDumpSteps), the facts the table derives for each step,
// and the fast loop against the plain loop, which defines every slice:
// after each slice the two must agree on the output so far and on every
// field of the record but the decoded stream.
#include "vsm_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "host.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_chunks.h"
#include "vsm_fields.h"
#include "vsm_regions.h"

namespace {

std::string Steps() {
  static char out[1 << 16];
  VsmDumpSteps(out, sizeof out);
  return out;
}

// ---------------------------------------------------------------------------
// What the decoder chooses.

TEST(VsmStepsDecodeTest, StepsOfSnippets) {
  struct Case {
    const char *source;
    const char *steps;
  };
  const Case cases[] = {
      // A line of X = Y op Z: one step with its line start; every index
      // inside it has a step of its own, the rest of the statement where
      // the rest matches (a jump may land there, a slice may end there).
      {"10 X = Y + 1",
       "0 ADR+PUSHVAR+PUSHNUM+PLUS+PUSHVAR+VAR 6\n"
       "1 PSET 1\n"
       "2 PUSHVAR+PUSHNUM+PLUS+PUSHVAR+VAR 5\n"
       "3 ILLEGAL 1\n"
       "4 PUSHNUM+PLUS+PUSHVAR+VAR 4\n"
       "5 END 1\n"
       "6 PLUS 1\n"
       "7 PUSHVAR+VAR 2\n"
       "8 RETURN 1\n"
       "9 VAR 1\n"
       "10 END-OF-CODE 0\n"},
      // IF with a constant GOTO; the GOTO of a line that is not in the
      // table stays a base instruction, which stops the run there.
      {"10 IF X > 3 THEN GOTO 10\n20 GOTO 99",
       "0 ADR+PUSHVAR+PUSHNUM+GT+BEQ 5\n"
       "1 PSET 1\n"  // the line number 10, read as an opcode
       "2 PUSHVAR+PUSHNUM+GT+BEQ 4\n"
       "3 ILLEGAL 1\n"  // the work address 0 of X
       "4 PUSHNUM+GT 2\n"
       "5 RETURN 1\n"
       "6 GT 1\n"
       "7 BEQ 1\n"
       "8 CIRCLE 1\n"  // the target 12
       "9 PUSHNUM+GOTO 2\n"
       "10 PSET 1\n"
       "11 GOTO 1\n"
       "12 ADR 1\n"
       "13 ADR 1\n"  // the line number 20
       "14 PUSHNUM 1\n"
       "15 ILLEGAL 1\n"  // 99
       "16 GOTO 1\n"
       "17 END-OF-CODE 0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    std::string text;
    ASSERT_TRUE(VsmChunkCompile(c.source, text));
    EXPECT_EQ(Steps(), c.steps);
  }
}

// The step that starts each statement of a program, by code index.
TEST(VsmStepsDecodeTest, StatementSteps) {
  struct Case {
    const char *source;
    int index;
    const char *step;
  };
  const Case cases[] = {
      {"10 X = 5", 0, "0 ADR+PUSHNUM+PUSHVAR+VAR 4"},
      {"10 X = Y - Z", 0, "0 ADR+PUSHVAR+PUSHVAR+MINUS+PUSHVAR+VAR 6"},
      {"10 X = (X + Y) MOD 7", 2, "2 PUSHVAR+PUSHVAR+PLUS 3"},
      {"10 X = (X + Y) MOD 7", 7, "7 PUSHNUM+MOD+PUSHVAR+VAR 4"},
      {"10 X = A + B * C", 0, "0 ADR+PUSHVAR+PUSHVAR+PUSHVAR+MULT+PLUS 6"},
      {"10 IF X <> Y THEN X = 1", 0, "0 ADR+PUSHVAR+PUSHVAR+NE+BEQ 5"},
      {"10 IF A(I) >= 3 THEN X = 1", 0, "0 ADR+PUSHVAR+PUSHARRAY+PUSHNUM+GE+BEQ 6"},
      {"10 A(I) = 7", 0, "0 ADR+PUSHVAR+PUSHNUM+PUSHARRAY+ARRAY 5"},
      {"10 A(I + 1) = 7", 0, "0 ADR+PUSHVAR+PUSHNUM+PLUS+PUSHNUM+PUSHARRAY+ARRAY 7"},
      {"10 A(I) = J * 2", 0, "0 ADR+PUSHVAR+PUSHVAR+PUSHNUM+MULT+PUSHARRAY+ARRAY 7"},
      {"10 X = S + A(I)", 4, "4 PUSHVAR+PUSHARRAY+PLUS 3"},
      {"10 X = S + A(B(I))", 8, "8 PUSHARRAY+PLUS 2"},
      {"10 GOSUB 20\n20 RETURN", 0, "0 ADR+PUSHNUM+GOSUB 3"},
      {"10 GOSUB 20\n20 RETURN", 5, "5 ADR+RETURN 2"},
      {"10 PRINT \"A\", X", 2, "2 PUSHSTR+PRINT 2"},
      {"10 PRINT \"A\", X", 5, "5 PUSHVAR+PRINT 2"},
      {"10 FOR I = 1 TO N", 7, "7 PUSHVAR+FOR 2"},
      {"10 FOR I = 1 TO 3\n20 NEXT", 11, "11 ADR+NEXT 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    std::string text;
    ASSERT_TRUE(VsmChunkCompile(c.source, text));
    const std::string steps = Steps();
    std::istringstream lines(steps);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
      if (line.rfind(std::to_string(c.index) + " ", 0) == 0) {
        EXPECT_EQ(line, c.step);
        found = true;
      }
    }
    EXPECT_TRUE(found) << steps;
  }
}

// A cut-off operand at the end of the code is an end of its own.
TEST(VsmStepsDecodeTest, CutOffOperandEndsTheCode) {
  VsmInit();
  VsmCodeAddPushVar("X");
  VsmCodeAdd(OP_PUSHNUM);  // its operand would be the next word
  VsmReset();
  EXPECT_EQ(Steps(), "0 PUSHVAR 1\n1 ILLEGAL 1\n2 END-OF-CODE 0\n3 END-OF-CODE 0\n");
}

// A jump target outside the code is left to the base instruction: the IF
// step does not match, and the comparison runs as the pair that follows.
TEST(VsmStepsDecodeTest, StrayJumpTargetIsNotCombined) {
  VsmInit();
  VsmCodeAddPushVar("X");
  VsmCodeAddPushNum(1);
  VsmCodeAddGt();
  VsmCodeAdd(OP_BEQ);
  VsmCodeAdd(500);
  VsmReset();
  EXPECT_EQ(Steps().rfind("0 PUSHVAR 1\n1 ILLEGAL 1\n2 PUSHNUM+GT 2\n", 0), 0u) << Steps();
}

// ---------------------------------------------------------------------------
// What the table derives.

int StepIndex(const char *name) {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    if (std::strcmp(VsmStepTable[k].name, name) == 0) return k;
  }
  return -1;
}

TEST(VsmStepsTableTest, GrowthAndGuards) {
  struct Case {
    const char *name;
    int count;
    int growth;
    bool guard;
  };
  const Case cases[] = {
      {"SET3_PLUS", 5, 2, false},    // a, b, then X's reference before VAR
      {"L_SET3_PLUS", 6, 2, false},  // the line start adds nothing
      {"SET2_MOD", 4, 1, true},      // pops the value below it
      {"IF_GT", 4, 2, false},
      {"ASET3_MULT", 6, 3, false},     // a, b; index, c and the reference
      {"QUAD_MULT_PLUS", 5, 3, true},  // leaves its result
      {"L_GOSUB", 3, 1, true},         // leaves the frame
      {"PAIR_PLUS", 2, 1, true},
      {"NEXT", 1, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int k = StepIndex(c.name);
    ASSERT_GE(k, 0);
    EXPECT_EQ(VsmStepTable[k].count, c.count);
    EXPECT_EQ(VsmStepGrowth(k), c.growth);
    EXPECT_EQ(VsmStepNeedsGuard(k), c.guard);
  }
  // No step grows the stack by more than it covers instructions, and every
  // handler fits the byte of the stream.
  for (int k = 0; k < VSM_STEP_COUNT; k++) EXPECT_LE(VsmStepGrowth(k), VsmStepTable[k].count);
  EXPECT_LE(VSM_STEP_HANDLERS, 256);
}

// The compared fields and the decoded stream cover the whole record, up to
// the padding that aligns a field and the record's end: a field added to
// the record must be added to the list.
TEST(VsmStepsFieldsTest, CoverTheRecord) {
  std::vector<VsmField> fields = VsmFields(Vsm);
  for (const VsmField &f : VsmFieldsLeftOut(Vsm)) fields.push_back(f);
  std::sort(fields.begin(), fields.end(),
            [](const VsmField &a, const VsmField &b) { return a.data < b.data; });
  const auto up = [](std::size_t n, std::size_t a) { return (n + a - 1) / a * a; };
  const char *base = reinterpret_cast<const char *>(&Vsm);
  std::size_t end = 0;
  for (const VsmField &f : fields) {
    SCOPED_TRACE(f.name);
    const std::size_t align = std::strcmp(f.name, "steps") == 0        ? alignof(VsmStep)
                              : std::strcmp(f.name, "flag") == 0       ? alignof(std::int32_t)
                              : std::strcmp(f.name, "stopReport") == 0 ? alignof(const char *)
                                                                       : alignof(Word);
    const std::size_t start = static_cast<std::size_t>(static_cast<const char *>(f.data) - base);
    EXPECT_EQ(start, up(end, align));
    end = start + f.full;
  }
  EXPECT_EQ(sizeof Vsm, up(end, alignof(VsmRecord)));
}

// ---------------------------------------------------------------------------
// The fast loop against the plain one.

// Each comparison runs twice: with the regions, which the fast loop enters
// wherever they hold, and without them, so that the steps' own paths (the
// ones the regions take over in a shipped build) are proven as well.
class VsmRegionsSwitch : public testing::WithParamInterface<bool> {
 protected:
  void RegionsSet() { VsmRegionsOn = GetParam(); }
  static void RegionsReset() { VsmRegionsOn = true; }
};

std::string RegionsName(const testing::TestParamInfo<bool> &info) {
  return info.param ? "regions" : "steps";
}

class VsmStepsDiffTest : public testing::Test, public VsmRegionsSwitch {
 protected:
  void SetUp() override {
    BasicHost = TextHost;
    RegionsSet();
  }
  void TearDown() override {
    BasicHost = BasicConsoleHost;
    RegionsReset();
  }
};

INSTANTIATE_TEST_SUITE_P(Loops, VsmStepsDiffTest, testing::Bool(), RegionsName);

// Runs whatever `load` sets up with one of the loops, at most `limit`
// slices, and returns the state after each slice.
template <typename Load>
std::vector<VsmChunkState> RunWith(bool plain, Load load, int limit) {
  load();
  TextHostOut.clear();
  std::vector<VsmChunkState> states;
  for (int i = 0; i < limit && !VsmIsExecEnd(); i++) {
    plain ? VsmExecPlain() : VsmExec();
    states.push_back(VsmChunkSnapshot(TextHostOut));
  }
  return states;
}

template <typename Load>
void ExpectSameSlices(Load load, int limit = 100000) {
  const std::vector<VsmChunkState> plain = RunWith(true, load, limit);
  const std::vector<VsmChunkState> fast = RunWith(false, load, limit);
  ASSERT_EQ(plain.size(), fast.size());
  for (std::size_t i = 0; i < plain.size(); i++) {
    ASSERT_EQ(plain[i], fast[i]) << "after slice " << i + 1
                                 << ", differing:" << VsmChunkDifferences(plain[i], fast[i]);
  }
}

// Every family of steps, each shifted by 0 to 9 extra line starts across
// the slice boundaries, and run both with its scalars created on the way
// (the steps resolve them) and with them there from the start.
TEST_P(VsmStepsDiffTest, FamiliesAcrossSliceBoundaries) {
  const char *bodies[] = {
      "X = Y + 1 : Y = X * 3 - Y : Z = Y / 7 : W = Z MOD 5",
      "IF X < 3 THEN Y = 1 ELSE Y = 2",
      "IF X >= Y THEN GOSUB 900",
      "A(I) = I : A(I + 1) = J * 2 : B = A(I) + A(I + 1)",
      "IF A(I) = I THEN C = C + 1",
      "A(I) = I MOD 5 : B = A(A(I)) + A(I) * 2 - A(A(A(I))) : IF A(A(I)) > 3 THEN C = 1",
      "S = (S + I * 7 + J) MOD 10007 : U = (U + S / 3) MOD 9973",
      "PRINT \"R\", I, S MOD 7 + 1",
      "K = K - I : IF K <> 0 THEN K = 0",
  };
  for (const char *body : bodies) {
    for (int shift = 0; shift < 10; shift++) {
      for (int first = 0; first < 2; first++) {
        SCOPED_TRACE(std::string(body) + " shift " + std::to_string(shift) + " first " +
                     std::to_string(first));
        std::string source = "10 DIM A(40)\n";
        if (first)
          source += "15 X = 0 : Y = 0 : Z = 0 : W = 0 : S = 0 : U = 0 : B = 0 : C = 0 : K = 0\n";
        for (int i = 0; i < shift; i++) source += std::to_string(20 + i) + " REM\n";
        source += "40 FOR I = 1 TO 12 : FOR J = 1 TO 3\n50 " + std::string(body) +
                  "\n60 NEXT : NEXT\n70 PRINT X, Y, Z, W, S, U, B, C, K\n80 END\n900 Q = Q + "
                  "1\n910 RETURN";
        ExpectSameSlices([&] { VsmChunkLoad(source); });
      }
    }
  }
}

// The runs that stop inside a combined step: a division by zero in each
// place of an expression, an element store outside its array, a stack that
// fills while a statement runs, a RETURN or NEXT on the wrong frame.
TEST_P(VsmStepsDiffTest, StopsInsideSteps) {
  const char *programs[] = {
      "10 Z = 0\n20 X = Y / Z",
      "10 Z = 0\n20 X = 5 : X = X MOD Z",
      "10 Z = 0\n20 X = A + B / Z",
      "10 Z = 0\n20 X = A / Z + B",
      "10 Z = 0\n20 X = (A + 1) / (B * Z)",
      "10 Z = 0\n20 DIM A(5)\n30 A(3) = 1 / Z",
      "10 Z = 0\n20 DIM A(5)\n30 A(I / Z) = 1",
      "10 DIM A(5)\n20 A(9) = 1",
      "10 DIM A(5)\n20 A(2 * 3) = 1",
      "10 DIM A(5)\n20 A(6) = I + 1",
      "10 A(1) = 2",
      "10 IF A(1) = 0 THEN PRINT 1",
      "10 GOSUB 10",
      "10 X = X + 1 : GOSUB 10",
      "10 RETURN",
      "10 FOR I = 1 TO 3 : GOSUB 30\n20 NEXT\n25 END\n30 GOTO 20",
      "10 GOSUB 30\n20 END\n30 FOR I = 1 TO 2 : RETURN",
      "10 FOR I = 1 TO 65535 : NEXT : PRINT I",
      "10 FOR I = 1 TO N : NEXT : PRINT I",
      "10 GOTO 20 + 1\n21 PRINT 21",
      // Line 0 reached again by GOTO, and stopping there.
      "0 X = X + 1 : PRINT 5 / (2 - X)\n1 GOTO 0",
  };
  for (const char *program : programs) {
    SCOPED_TRACE(program);
    ExpectSameSlices([&] { VsmChunkLoad(program); }, 3000);
  }
}

// Deep recursion fills the stack in every phase of a statement.
TEST_P(VsmStepsDiffTest, StackFillsInEveryPhase) {
  for (int pad = 0; pad < 6; pad++) {
    SCOPED_TRACE(pad);
    std::string source = "10 X = 0\n";
    std::string sum = "X";
    for (int i = 0; i < pad; i++) sum = "(" + sum + " + 1)";
    source += "20 X = " + sum + " * 2 + X / 3 : GOSUB 20";
    ExpectSameSlices([&] { VsmChunkLoad(source); }, 3000);
  }
  // A deeply nested sum fills it at every place in a slice, the last
  // instruction of a slice included: the report then comes with the next
  // slice, as with the plain loop.
  for (int shift = 0; shift < 30; shift++) {
    for (int depth = 44; depth <= 52; depth++) {
      SCOPED_TRACE("shift " + std::to_string(shift) + " depth " + std::to_string(depth));
      std::string source;
      for (int i = 0; i < shift; i++) source += std::to_string(10 + i) + " REM\n";
      source += "50 PRINT ";
      for (int i = 0; i < depth; i++) source += "1+(";
      source += '1';
      source.append(static_cast<std::size_t>(depth), ')');
      ExpectSameSlices([&] { VsmChunkLoad(source); }, 3000);
    }
  }
}

// Registration fills the variable table and the work buffer in the middle
// of combined steps.
TEST_P(VsmStepsDiffTest, TablesFillWhileStepsRun) {
  // 220 scalars read in sums: the variable table holds 200.
  std::string source;
  char line[64];
  for (int i = 0; i < 220; i++) {
    if (i % 44 == 0) {
      std::snprintf(line, sizeof line, "%s%d S = V%d", i > 0 ? "\n" : "", 10 + i, i);
    } else {
      std::snprintf(line, sizeof line, " + V%d", i);
    }
    source += line;
  }
  ExpectSameSlices([&] { VsmChunkLoad(source); }, 3000);
  // An array that leaves a few words of the work buffer for the scalars.
  for (int size = 1965; size <= 1985; size++) {
    SCOPED_TRACE(size);
    std::snprintf(line, sizeof line, "10 DIM A(%d)\n", size);
    const std::string work =
        std::string(line) + "20 X = 1 : Y = X + 1 : Z = Y * 2 : W = Z - X : V = W / 2 : U = V\n";
    ExpectSameSlices([&] { VsmChunkLoad(work); }, 3000);
  }
}

// ---------------------------------------------------------------------------
// Many slices in one call against the plain slices one by one: the end of
// every call must be the plain loop's state after as many slices as the
// call says it ran.

class VsmChunksDiffTest : public VsmChunkHostTest, public VsmRegionsSwitch {
 protected:
  void SetUp() override {
    VsmChunkHostTest::SetUp();
    RegionsSet();
  }
  void TearDown() override {
    VsmChunkHostTest::TearDown();
    RegionsReset();
  }
};

INSTANTIATE_TEST_SUITE_P(Loops, VsmChunksDiffTest, testing::Bool(), RegionsName);

// The stops: an error inside a combined step, END, a guard, the end of the
// code, a stop without a report; each shifted by 0 to 59 line starts, so
// that it comes at every place in a slice, also in a step that runs across
// a boundary of slices.
TEST_P(VsmChunksDiffTest, StopsAtEveryOffset) {
  const char *bodies[] = {
      "100 FOR I = 1 TO 5 : X = X + I * 3 : Y = (X + 1) MOD 7 : NEXT\n110 X = Y + 100 / Z",
      "100 FOR I = 1 TO 6 : X = 100 / (4 - I) : NEXT",
      "100 DIM A(9)\n110 FOR I = 1 TO 12 : A(I) = I * 2 : NEXT",
      "100 FOR I = 1 TO 4 : X = X + I : NEXT : END\n110 PRINT 1",
      "100 X = X + 1 : GOSUB 100",
      "100 FOR I = 1 TO 3 : X = X * 2 + I : NEXT\n110 X = X + 1",
      "100 FOR I = 1 TO 3 : PRINT I : NEXT\n110 RETURN",
      "100 X = 1\n110 GOTO 999",
      "100 FOR I = 1 TO 9 : IF I MOD 3 = 0 THEN PRINT \"T\", I\n110 NEXT : PRINT X",
      "100 FOR I = 1 TO 30 : NEXT : PRINT I",
      "100 DIM A(1973)\n110 X = 1 : Y = X + 1 : Z = Y * 2 : W = Z - X : V = W / 2 : U = V",
  };
  for (const char *body : bodies) {
    for (int shift = 0; shift < 60; shift++) {
      SCOPED_TRACE(std::string(body) + " shift " + std::to_string(shift));
      const std::string source = VsmRegionShifted(shift, body);
      VsmChunkExpectSameAll([&] { VsmChunkLoad(source); });
      if (HasFatalFailure()) return;
    }
  }
}

// A host service that sets the flag ends the call with the slice it runs
// in: after each of the first prints and drawings, at every offset.
TEST_P(VsmChunksDiffTest, FlagEndsTheSlice) {
  const char *bodies[] = {
      "100 FOR I = 1 TO 9 : X = X + I * 3 : PRINT X : NEXT",
      "100 FOR I = 1 TO 6 : CLS 1 : PSET (I, I), 2 : X = X + I : LINE (0, 0)-(I, I), 3 : CIRCLE (I, 2), 3, 4 : NEXT",
  };
  for (const char *body : bodies) {
    for (int shift = 0; shift < 60; shift += 3) {
      for (long flagAt = 1; flagAt <= 7; flagAt++) {
        SCOPED_TRACE(std::string(body) + " shift " + std::to_string(shift) + " flag at " +
                     std::to_string(flagAt));
        const std::string source = VsmRegionShifted(shift, body);
        VsmChunkExpectSameAll([&] { VsmChunkLoad(source); }, 3000, flagAt);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A flag set before the call ends it after its first slice.
TEST_P(VsmChunksDiffTest, FlagSetBeforeTheCall) {
  const auto load = [] { VsmChunkLoad("10 FOR I = 1 TO 500 : X = X + I : NEXT"); };
  const VsmChunkPlainRun plain = VsmChunkPlainSlices(load, 3000, 0);
  ASSERT_GT(plain.states.size(), 5u);
  VsmChunkFlagLoad(load, 0);
  VsmChunkFlag = 1;
  EXPECT_EQ(VsmExecSlices(17, &VsmChunkFlag), 1);
  EXPECT_EQ(plain.states[0], VsmChunkSnapshot(TextHostOut));
  VsmChunkFlag = 0;
}

// Every program test and every benchmark at its S size, slice by slice.
TEST_P(VsmStepsDiffTest, ProgramsAndBenchmarks) {
  namespace fs = std::filesystem;
  const fs::path benchDir = BASIC_SOURCE_DIR "/bench/programs";
  // A benchmark holds the placeholder {REPS} once, in the place of its repeat
  // count; bench/sizes.txt lists the count at the S size.
  std::map<std::string, std::string> reps;
  std::ifstream sizes(BASIC_SOURCE_DIR "/bench/sizes.txt");
  for (std::string line, name, count; std::getline(sizes, line);) {
    std::istringstream fields(line);
    if (line.empty() || line[0] == '#' || !(fields >> name >> count)) continue;
    reps[name] = count;
  }
  std::vector<fs::path> files;
  for (const fs::path &dir : {fs::path(BASIC_SOURCE_DIR "/tests/programs"), benchDir}) {
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().extension() == ".bas") files.push_back(entry.path());
    }
  }
  ASSERT_GT(files.size(), 100u);
  for (const fs::path &path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool isBench = path.parent_path() == benchDir;
    if (isBench) {
      const std::string placeholder = "{REPS}";
      const std::size_t at = source.find(placeholder);
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(reps.count(path.stem().string()), 1u) << "no count in bench/sizes.txt";
      source.replace(at, placeholder.size(), reps[path.stem().string()]);
    }
    static std::string text;
    const auto load = [&] {
      text = source;
      BasicInit(text.c_str(), text.size());
      BasicParse();
    };
    load();
    if (VsmIsExecEnd()) {  // did not compile
      ASSERT_FALSE(isBench) << "a benchmark must compile";
      continue;
    }
    // Everything every 256 slices and at the end.
    std::vector<VsmChunkState> runs[2];
    for (int isPlain = 0; isPlain < 2; isPlain++) {
      load();
      TextHostOut.clear();
      for (int slice = 0; slice < 200000 && !VsmIsExecEnd(); slice++) {
        isPlain ? VsmExecPlain() : VsmExec();
        if (slice % 256 == 0 || VsmIsExecEnd()) runs[isPlain].push_back(VsmChunkSnapshot(TextHostOut));
      }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); i++) {
      ASSERT_EQ(runs[1][i], runs[0][i])
          << "snapshot " << i << ", differing:" << VsmChunkDifferences(runs[1][i], runs[0][i]);
    }
    // As the console runs it: one slice, then 256 in each call, the same
    // snapshots at the end of each call.
    load();
    TextHostOut.clear();
    const volatile std::sig_atomic_t never = 0;
    std::size_t at = 0;
    for (int slices = 0, size = 1; at < runs[0].size(); size = 256) {
      ASSERT_FALSE(VsmIsExecEnd()) << "ended early, after " << slices << " slices";
      const int ran = VsmExecSlices(size, &never);
      slices += ran;
      const VsmChunkState fast = VsmChunkSnapshot(TextHostOut);
      ASSERT_EQ(runs[0][at], fast) << "after " << slices << " slices, differing:"
                                   << VsmChunkDifferences(runs[0][at], fast);
      at++;
    }
  }
}

}  // namespace
