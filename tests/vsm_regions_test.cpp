// Straight runs of statements and the loops and calls that link them
// (tests/vsm_regions.h): what each program prints and how it stops, and its
// runs of many slices per call against the plain slices, at every chunk
// size and phase, shifted by 0 to 59 line starts so that every stop, guard
// and jump comes at every place in a slice.
#include "vsm_regions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "vsm.h"
#include "vsm_chunks.h"

namespace {

constexpr int REGION_SLICES = 3000;  // no case runs this long

class VsmRegionsTest : public VsmChunkHostTest {};

// The plain run of each case prints what it should and stops as it should.
TEST_F(VsmRegionsTest, PlainRunsEndAsExpected) {
  for (const VsmRegionCase &c : VsmRegionCases()) {
    SCOPED_TRACE(c.name + ":\n" + c.program);
    static std::string text;
    if (!VsmChunkCompile(c.program, text)) {
      ADD_FAILURE() << "does not compile";
      continue;
    }
    TextHostOut.clear();
    for (int i = 0; i < REGION_SLICES && !VsmIsExecEnd(); i++) VsmExecPlain();
    EXPECT_TRUE(VsmIsExecEnd());
    EXPECT_EQ(TextHostOut, c.out);
    EXPECT_EQ(Vsm.mode, c.mode);
    EXPECT_EQ(Vsm.stop, c.stop);
  }
}

// The instructions between two visits of the same code index: the pass of
// the first loop that the run goes round, run instruction by instruction.
int FirstPass(const std::string &program) {
  VsmChunkLoad(program);
  std::vector<int> seen(VSM_CODE_SIZE, -1);
  for (int n = 0; n < 100000 && !VsmIsExecEnd(); n++) {
    if (seen[Vsm.pc] >= 0) return n - seen[Vsm.pc];
    seen[Vsm.pc] = n;
    VsmExecPlainPart(n % VSM_SLICE, 1);
  }
  return 0;
}

// The loops meant to pass in 49, 50, 51 and 117 instructions do.
TEST_F(VsmRegionsTest, PassesAreAsLongAsMeant) {
  for (int count : {49, 50, 51, 117}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(FirstPass(VsmRegionPass(count)), count);
  }
}

// Every case in calls of 1 to 17 slices at every phase, at every offset;
// each run starts from the record as compiled, put back.
TEST_F(VsmRegionsTest, ChunksAgreeAtEveryOffset) {
  for (const VsmRegionCase &c : VsmRegionCases()) {
    for (int shift = 0; shift < 60; shift++) {
      SCOPED_TRACE(c.name + " shift " + std::to_string(shift) + ":\n" + c.program);
      VsmChunkKeep(VsmRegionShifted(shift, c.program));
      if (HasFatalFailure()) return;
      VsmChunkExpectSameAll(VsmChunkPutBack, REGION_SLICES);
      if (HasFatalFailure()) return;
    }
  }
}

// The flag set by the first prints of a run ends the call with the slice
// that printed, inside a run of statements and between runs; each run
// starts from a program compiled anew.
TEST_F(VsmRegionsTest, PrintSetsTheFlag) {
  for (const VsmRegionCase &c : VsmRegionCases()) {
    if (c.name.rfind("print_", 0) != 0) continue;
    for (int shift = 0; shift < 60; shift += 3) {
      for (long flagAt = 1; flagAt <= 7; flagAt++) {
        SCOPED_TRACE(c.name + " shift " + std::to_string(shift) + " flag at " +
                     std::to_string(flagAt));
        const std::string source = VsmRegionShifted(shift, c.program);
        VsmChunkExpectSameAll([&] { VsmChunkLoad(source); }, REGION_SLICES, flagAt);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A loop whose statements all compile stays in the region from its start
// to its end: FORINIT, the limit test, the body (an IF, a GOSUB and its
// RETURN, an element, an inner loop) and NEXT link to one another, so that
// the fast loop calls the region a few times (before the names exist, and
// after the loop), never once per pass. A link that fails or leaves the
// region on the way changes no output, only this count.
TEST_F(VsmRegionsTest, LoopsStayInTheRegion) {
  const struct {
    const char *name;
    const char *program;
  } loops[] = {
      {"sum", "10 S = 0\n20 FOR I = 1 TO 1000\n30 S = S + I\n40 NEXT\n50 PRINT S\n60 END"},
      {"if", "10 S = 0\n20 FOR I = 1 TO 500\n30 IF I > 250 THEN S = S + 1\n40 NEXT\n50 END"},
      {"gosub",
       "10 S = 0\n20 FOR I = 1 TO 300\n30 GOSUB 100\n40 NEXT\n50 END\n100 S = S + I\n110 RETURN"},
      {"nested",
       "10 DIM A(10)\n20 FOR J = 1 TO 30\n30 FOR I = 0 TO 9\n40 A(I) = A(I) + J\n50 NEXT\n"
       "60 NEXT\n70 END"},
  };
  static const volatile std::sig_atomic_t noFlag = 0;
  for (const auto &loop : loops) {
    SCOPED_TRACE(std::string(loop.name) + ":\n" + loop.program);
    VsmChunkLoad(loop.program);
    const unsigned runs = VsmRegions.runs;
    VsmExecSlices(REGION_SLICES, &noFlag);
    EXPECT_EQ(Vsm.mode, MODE_END);
    EXPECT_LT(VsmRegions.runs - runs, 10u);
  }
}

}  // namespace
