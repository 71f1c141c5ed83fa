// The facade and what every host shares: the console host's exact print
// forms and silent drawing, the random numbers, the consistency check's
// report, runs that start from a complete reset, and what an editor asks
// of any text (the token at a byte, the numbered lines and their code, the
// jumps).
#include "basic.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "basic_list.h"
#include "check.h"
#include "console.h"
#include "console_capture.h"
#include "host.h"
#include "rand.h"
#include "re2c.h"
#include "vsm.h"
#include "vsm_steps.h"

namespace {

// Calls f once between ConsoleCaptureBegin and ConsoleCaptureEnd and returns what was captured,
// byte for byte, so the expectations below include the space that ends each printed item. The
// capture is closed only after f returns, so f must not throw.
template <typename F>
std::string Printed(F f) {
  ConsoleCaptureBegin();
  f();
  return ConsoleCaptureEnd();
}

// A number prints as its low 16 bits read as a signed value, then one space: 70000 - 65536 = 4464,
// and 32768 has just the sign bit set, so it prints as -32768.
TEST(BasicDrawTest, Numbers) {
  struct Case {
    int value;
    const char *printed;
  };
  const Case cases[] = {
      {0, "0 "},          {1, "1 "},           {65535, "-1 "},   {-1, "-1 "}, {32767, "32767 "},
      {32768, "-32768 "}, {-32768, "-32768 "}, {70000, "4464 "},  // low 16 bits only
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Printed([&] { BasicDrawNum(c.value); }), c.printed);
  }
}

// The space belongs to the item before it, not to a gap between two items: an empty string still
// prints one, and the line feed after "2 " leaves that space standing.
TEST(BasicDrawTest, StringsAndLineFeeds) {
  EXPECT_EQ(Printed([] { BasicDrawStr("\"HI\""); }), "\"HI\" ");
  EXPECT_EQ(Printed([] { BasicDrawStr(""); }), " ");
  EXPECT_EQ(Printed([] { BasicDrawStr("%d"); }), "%d ");  // printed as text
  EXPECT_EQ(Printed([] { BasicDrawLf(); }), "\n");
  EXPECT_EQ(Printed([] {
              BasicDrawNum(1);
              BasicDrawStr("A");
              BasicDrawNum(2);
              BasicDrawLf();
              BasicDrawNum(3);
            }),
            "1 A 2 \n3 ");
}

// The report is the message, " in ", the line as a signed number and a space, with no line feed at
// the end. A line feed inside the message is kept, which puts " in 10 " on the next row.
TEST(BasicDrawTest, ErrorReport) {
  EXPECT_EQ(Printed([] { BasicDrawErrStr("syntax error", 20); }), "syntax error in 20 ");
  EXPECT_EQ(Printed([] { BasicDrawErrStr("Dim err!\n", 10); }), "Dim err!\n in 10 ");
  EXPECT_EQ(Printed([] { BasicDrawErrStr("X", -5); }), "X in -5 ");
}

TEST(BasicDrawTest, DrawingPrintsNothing) {
  EXPECT_EQ(Printed([] {
              BasicDrawCls(3);
              BasicDrawPset(1, 2, 3);
              BasicDrawLine(1, 2, 3, 4, 5);
              BasicDrawCircle(1, 2, 3, 4);
            }),
            "");
}

TEST(BasicColorTest, Table) {
  const std::uint16_t expected[8] = {0x0000, 0x7C00, 0x001F, 0x340D,
                                     0x01A0, 0x7FE0, 0x7FE0, 0x7FFF};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BasicColor[i], expected[i]);
    // Follows from the expected values as long as none of them has the top bit set, so it also
    // guards against an edit of the list above that sets it.
    EXPECT_EQ(BasicColor[i] & 0x8000, 0);
  }
}

// The generator yields the unseeded sequence of the GNU C library's rand(),
// which this machine's C library, when it is that one, checks over the first
// million numbers (srand(1) is the unseeded start there).
TEST(BasicRandTest, SequenceOfTheUnseededCLibrary) {
#ifndef __GLIBC__
  // Skipping, rather than passing, keeps it visible in the test report that nothing was compared.
  GTEST_SKIP() << "the C library is not the GNU C library";
#else
  BasicRandInit();
  // Both generators are put back to their start, because rand() has one state for the whole
  // process and an earlier draw would shift its sequence against ours.
  std::srand(1);
  for (int i = 0; i < 1000000; i++) {
    const int expected = std::rand();
    const std::int32_t got = BasicRandNext();
    if (got != expected) {
      ADD_FAILURE() << "number " << i << ": " << got << " instead of " << expected;
      // ADD_FAILURE does not leave the test, and two sequences that have parted could report up to
      // a million mismatches, so the first one ends the loop.
      break;
    }
  }
#endif
}

// The first numbers, pinned for every C library.
TEST(BasicRandTest, FirstNumbersAndRestart) {
  const std::int32_t first[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  BasicRandInit();
  for (std::int32_t n : first) EXPECT_EQ(BasicRandNext(), n);
  // Five numbers have been drawn by now, so getting first[0] again shows that BasicRandInit
  // restarts the sequence and does not merely continue it.
  BasicRandInit();
  EXPECT_EQ(BasicRandNext(), first[0]);
}

// RND(n) is the next number modulo n; RND(1) is always 0 but draws; RND(0)
// is 0 and draws nothing.
TEST(BasicRandTest, ModuloTheBound) {
  // 65535 is the largest bound and must be taken as unsigned: as a signed word it would be -1 and
  // each remainder 0. The first number, 1804289383, gives 1 for bound 2, 3 for bound 10 and 45298
  // for bound 65535.
  for (std::uint16_t n : {std::uint16_t{2}, std::uint16_t{10}, std::uint16_t{65535}}) {
    SCOPED_TRACE(n);
    BasicRandInit();
    const std::int32_t r1 = BasicRandNext(), r2 = BasicRandNext();
    BasicRandInit();
    EXPECT_EQ(BasicGetRand(n), r1 % n);
    EXPECT_EQ(BasicGetRand(n), r2 % n);
  }
  BasicRandInit();
  EXPECT_EQ(BasicGetRand(1), 0);
  EXPECT_EQ(BasicGetRand(0), 0);
  EXPECT_EQ(BasicRandNext(), 846930886);  // the second number: RND(0) drew none
}

// A failed check names its file, line and condition, and aborts.
TEST(BasicAssertDeathTest, ReportsTheCondition) {
  // EXPECT_DEATH runs the statement in a child process, so the abort does not end this one. The
  // pattern is a regular expression matched against the error output: the plus sign is escaped,
  // and the line number is left open so that edits above do not break the test.
  EXPECT_DEATH(BASIC_ASSERT(1 + 1 == 3), "basic_test.cpp:[0-9]+: Assertion `1 \\+ 1 == 3' failed");
  // The string literal is true as a pointer, so the 0 makes the condition fail, and the text shows
  // up because the report quotes the whole condition.
  EXPECT_DEATH(BASIC_ASSERT(0 && "Some Err!"), "Some Err!");
  BASIC_ASSERT(1 + 1 == 2);  // a check that holds does nothing
}

// ---------------------------------------------------------------------------
// Runs through the facade.

struct Outcome {
  // All that was printed while compiling and running, including the report of an error.
  std::string out;
  int status;
  // The explanation of a stop that printed no report; empty when the program ended normally or the
  // report is already in out.
  std::string stop;
};

// Takes a program through the whole sequence: BasicInit, BasicParse and, if that succeeds,
// BasicExec until BasicIsEnd. Status and stop text are read afterwards from the state the run
// left, which stays in place for callers that query it again. The loop has no limit of its own, so
// the source must be a program that ends.
Outcome RunProgram(const std::string &source) {
  Outcome run;
  run.out = Printed([&] {
    BasicInit(source.c_str(), source.size());
    if (BasicParse()) {
      while (!BasicIsEnd()) BasicExec();
    }
  });
  run.status = BasicGetStatus();
  char stop[128];
  BasicGetStop(stop, sizeof stop);
  run.stop = stop;
  return run;
}

// Each run starts as in a new process: variables, arrays, line numbers, the
// parser's line and jump stack, and the random numbers.
TEST(BasicRunTest, EveryRunStartsFromAFullReset) {
  // With a fresh generator RND(100) yields the last two digits of the first three numbers, 83, 86
  // and 77. X is printed before it is assigned, so it must show 0.
  const std::string first =
      "10 DIM A(3)\n20 FOR I = 1 TO 3 : A(I - 1) = RND(100) : NEXT\n"
      "30 PRINT A(0), A(1), A(2), X\n40 X = 7 : GOSUB 100\n50 END\n100 PRINT X : RETURN\n";
  // Reuses X, A with another size, and the line numbers 10 and 20, so that leftovers of the first
  // run would clash. It leaves X at 5, which the third run would print in place of 0 if variables
  // survived. RND(1000) gives 383, again from the first number 1804289383.
  const std::string second =
      "10 X = 5 : DIM A(9) : PRINT RND(1000), X\n20 IF X = 5 THEN FOR J = 1 TO 2 : PRINT J : "
      "NEXT\n";
  const Outcome a = RunProgram(first);
  const Outcome b = RunProgram(second);
  const Outcome c = RunProgram(first);
  EXPECT_EQ(a.out, "83 86 77 0 \n7 \n");
  EXPECT_EQ(b.out, "383 5 \n1 \n2 \n");
  EXPECT_EQ(c.out, a.out);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(c.status, 0);
}

TEST(BasicRunTest, StatusAndStop) {
  struct Case {
    const char *source;
    const char *out;
    int status;
    const char *stop;
  };
  // An error that prints a report has an empty stop text, and a stop without a report is explained
  // there instead. A compile error prevents the run as a whole, so the PRINT 1 before PRNT prints
  // nothing. GOSUB 40000 is reported as -25536, because the line number is a 16-bit word shown
  // signed: 40000 - 65536.
  const Case cases[] = {
      {"10 PRINT 1\n20 END\n30 PRINT 2\n", "1 \n", 0, ""},
      {"10 PRINT 1\n", "1 \n", 0, ""},
      {"10 PRINT 1\n20 PRNT 2\n", "syntax error in 20 ", 2, ""},
      {"", "syntax error in 0 ", 2, ""},
      {"10 X = 1 / 0\n", "Division by zero! in 10 ", 3, ""},
      {"10 PRINT 1\n20 GOTO 500\n", "1 \n", 3,
       "line 20: GOTO 500: line not in the table of jump targets"},
      {"10 GOSUB 40000\n", "", 3, "line 10: GOSUB -25536: line not in the table of jump targets"},
      {"10 RETURN\n", "", 3, "line 10: RETURN without GOSUB"},
      {"10 FOR I = 1 TO 2 : RETURN\n", "", 3,
       "line 10: RETURN inside a FOR loop that is still running"},
      {"30 NEXT\n", "JmpBuf Empty! in 30 ", 2, ""},  // it has nothing to close
      {"10 GOTO 30\n20 FOR I = 1 TO 2\n30 NEXT\n", "", 3, "line 30: NEXT without FOR"},
      {"10 FOR I = 1 TO 2\n20 GOSUB 50\n30 NEXT\n40 END\n50 GOTO 30\n", "", 3,
       "line 30: NEXT in a subroutine without a FOR loop of its own"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    const Outcome run = RunProgram(c.source);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.stop, c.stop);
  }
}

// No compiled program prints a frame: the PRINT that finds one on top is
// built by hand, after a GOSUB whose frame it meets.
TEST(BasicRunTest, StopOfAPrintOfAFrame) {
  // The empty text is never parsed; BasicInit serves here to clear the machine before code is
  // added to it by hand.
  BasicInit("", 0);
  VsmCodeAddAdr(30);
  // The target of the GOSUB that follows, which must match the line added below by
  // VsmCodeAddAdr(40). The jump leaves the frame on top of the stack, where the PRINT finds it.
  VsmCodeAddPushNum(40);
  VsmCodeAddGosub();
  VsmCodeAddAdr(40);
  VsmCodeAddPrint();
  VsmReset();
  const std::string out = Printed([] {
    while (!BasicIsEnd()) BasicExec();
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(BasicGetStatus(), 3);
  char stop[128];
  BasicGetStop(stop, sizeof stop);
  EXPECT_STREQ(stop, "line 40: PRINT of an entry that is neither a number nor a string");
}

TEST(BasicRunTest, StopTextIsBounded) {
  RunProgram("10 RETURN\n");
  char out[8];
  EXPECT_EQ(BasicGetStop(out, sizeof out), 7);
  EXPECT_STREQ(out, "line 10");
  EXPECT_EQ(BasicGetStop(out, 0), 0);
}

// ---------------------------------------------------------------------------
// Where a run stopped: the place of the token whose instruction stopped it
// and the location line's text, the same whichever loop runs the program.

// Lines "CLS V1 + V2 ..." that read, and so create, the scalars V1 to
// V`last`, numbered from 10, at most 20 to a line (the token pool's bound).
std::string VariableLines(int last) {
  std::string text;
  for (int v = 1, line = 10; v <= last; line += 10) {
    text += std::to_string(line) + " CLS ";
    for (int k = 0; k < 20 && v <= last; k++, v++) {
      text += (k > 0 ? " + V" : "V") + std::to_string(v);
    }
    text += "\n";
  }
  return text;
}

struct StopCase {
  const char *name;
  std::string text;
  std::string out;  // standard output, the report included
  int row, col;     // 0 when the run did not stop on an error
  const char *stopText;
};

void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }

// How a run goes: the plain loop slice by slice, or the fast loop in runs
// of many slices, with the regions or without.
enum StopLoop { STOP_PLAIN, STOP_FAST, STOP_REGIONS };

class BasicStopTest : public testing::TestWithParam<StopCase> {
 protected:
  void TearDown() override { VsmRegionsOn = true; }

  void Run(StopLoop loop) {
    const StopCase &c = GetParam();
    VsmRegionsOn = loop == STOP_REGIONS;
    const volatile std::sig_atomic_t flag = 0;
    const std::string out = Printed([&] {
      BasicInit(c.text.c_str(), c.text.size());
      if (!BasicParse()) return;
      while (!BasicIsEnd()) {
        if (loop == STOP_PLAIN) {
          VsmExecPlain();
        } else {
          BasicExecSlices(VSM_EXEC_SLICES_MAX, &flag);
        }
      }
    });
    EXPECT_EQ(out, c.out);
    BasicErrorPlace place;
    EXPECT_EQ(BasicGetStopAt(&place), c.row > 0);
    EXPECT_EQ(place.row, c.row);
    EXPECT_EQ(place.col, c.col);
    if (c.row > 0) {  // the offset is that of the column in the row
      int row = 1;
      const char *rowStart = c.text.c_str();
      for (int i = 0; i < place.offset; i++) {
        if (c.text[static_cast<std::size_t>(i)] == '\n') {
          row++;
          rowStart = c.text.c_str() + i + 1;
        }
      }
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(c.text.c_str() + place.offset - rowStart + 1, c.col);
    }
    char text[128];
    EXPECT_EQ(BasicGetStopText(text, sizeof text), static_cast<int>(std::strlen(c.stopText)));
    EXPECT_STREQ(text, c.stopText);
  }
};

TEST_P(BasicStopTest, PlainLoop) { Run(STOP_PLAIN); }
TEST_P(BasicStopTest, FastLoop) { Run(STOP_FAST); }
TEST_P(BasicStopTest, FastLoopWithRegions) { Run(STOP_REGIONS); }

const std::string STOP_ONES = [] {  // 1+(1+(...)) of 49 ones, the stack's bound
  std::string e = "1+1";
  for (int i = 3; i <= 49; i++) e = "1+(" + e + ")";
  return e;
}();

INSTANTIATE_TEST_SUITE_P(
    Stops, BasicStopTest,
    testing::Values(
        // Reports: the operator, the element store's name, the DIM.
        StopCase{"division_in_a_loop",
                 "10 FOR I = 1 TO 9 : X = X + I * 2 : Y = 100 / (5 - I) : NEXT\n",
                 "Division by zero! in 10 ", 1, 45, "Division by zero! in 10"},
        StopCase{"mod", "10 X = 7 : Y = X MOD (X - 7)\n", "Division by zero! in 10 ", 1, 18,
                 "Division by zero! in 10"},
        StopCase{"array_size_in_a_loop", "10 DIM A(5)\n20 FOR I = 0 TO 9 : A(I) = I * I : NEXT\n",
                 "Array Size err! in 20 ", 2, 21, "Array Size err! in 20"},
        StopCase{"array_reg_after_a_loop", "10 FOR I = 1 TO 3 : S = S + I : NEXT\n20 B(1) = S\n",
                 "Array Reg err! in 20 ", 2, 4, "Array Reg err! in 20"},
        StopCase{"array_reg_of_a_scalar", "10 DIM V(1) : V(0) = 1\n", "Array Reg err! in 10 ", 1,
                 15, "Array Reg err! in 10"},
        StopCase{"dim_in_a_list", "10 DIM A(2), B(2), A(3)\n", "Dim err!\n in 10 ", 1, 4,
                 "Dim err! in 10"},
        StopCase{"dim_again", "10 X = 1 : DIM A(2) : DIM A(2)\n", "Dim err!\n in 10 ", 1, 23,
                 "Dim err! in 10"},
        // A report after a RETURN names the RETURN's line, and the place is
        // where the run was; a line above 32767 is signed.
        StopCase{"after_return", "10 GOSUB 100 : X = 1 / 0\n100 RETURN\n",
                 "Division by zero! in 100 ", 1, 22, "Division by zero! in 100"},
        StopCase{"signed_line", "10 GOTO 40000\n40000 X = 0 : PRINT 1 MOD X\n",
                 "Division by zero! in -25536 ", 2, 23, "Division by zero! in -25536"},
        // A full table: the instruction it kept from running, or at the end
        // of the code the program's last.
        StopCase{"stack_by_gosub", "10 N = N + 1 : GOSUB 10\n", "StackBuf Full! in 10 ", 1, 12,
                 "StackBuf Full! in 10"},
        StopCase{"stack_by_an_expression", "10 PRINT " + STOP_ONES + "\n", "StackBuf Full! in 10 ",
                 1, 152, "StackBuf Full! in 10"},
        StopCase{"variables", VariableLines(199) + "200 CLS V200 : X = 3\n",
                 "VarBuf Full! in 200 ", 11, 20, "VarBuf Full! in 200"},
        StopCase{"variables_at_the_end", VariableLines(199) + "200 CLS V200\n",
                 "VarBuf Full! in 200 ", 11, 5, "VarBuf Full! in 200"},
        StopCase{"work", "10 DIM A(1992)\n20 A(1991) = 7\n30 B = 1\n40 PRINT B\n",
                 "WorkBuf Full! in 30 ", 4, 1, "WorkBuf Full! in 30"},
        // Stops without a report: the statement's keyword.
        StopCase{"goto", "10 FOR I = 1 TO 3 : X = X + I : NEXT : GOTO 500\n", "", 1, 40,
                 "GOTO 500: line not in the table of jump targets in 10"},
        StopCase{"gosub", "10 FOR I = 1 TO 3 : X = X + I : NEXT : GOSUB 10 * X\n", "", 1, 40,
                 "GOSUB 60: line not in the table of jump targets in 10"},
        StopCase{"return", "10 FOR I = 1 TO 3 : X = X + I : NEXT : RETURN\n", "", 1, 40,
                 "RETURN without GOSUB in 10"},
        StopCase{"return_in_for", "10 FOR I = 1 TO 3 : GOSUB 20 : NEXT\n20 FOR J = 1 TO 2 : RETURN\n",
                 "", 2, 21, "RETURN inside a FOR loop that is still running in 20"},
        StopCase{"next", "10 GOTO 30\n20 FOR I = 1 TO 2\n30 X = X + 1 : NEXT\n", "", 3, 16,
                 "NEXT without FOR in 30"},
        StopCase{"next_in_gosub",
                 "10 FOR I = 1 TO 2 : GOSUB 30 : NEXT\n20 END\n25 FOR J = 1 TO 2\n30 X = 1 : NEXT\n",
                 "", 4, 12, "NEXT in a subroutine without a FOR loop of its own in 30"},
        // No stop: an end, a read outside an array, a compile error.
        StopCase{"end", "10 PRINT 1 : END\n", "1 \n", 0, 0, ""},
        StopCase{"reads_never_stop", "10 PRINT A(5), B(0 - 1)\n", "0 0 \n", 0, 0, ""},
        StopCase{"compile_error", "10 PRINT 1 / 0\n20 X = -1\n", "syntax error in 20 ", 0, 0,
                 ""}),
    [](const testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

// Each engine runs the loop it names, through BasicExecSlices and through
// BasicExec alike: the regions are built and entered on the regions engine
// only; the combined steps, which find their scalars the first time they
// run (VSM_STEP_RESOLVE), run on the fast engines only, so that the plain
// loop leaves the decoded stream as the compile left it.
struct EngineCase {
  const char *name;
  int engine;
  bool regions;  // regions built and run
  int resolved;  // 1: a step found its scalars, 0: none did, -1: not looked at
};

void PrintTo(const EngineCase &c, std::ostream *os) { *os << c.name; }

class BasicEngineTest : public testing::TestWithParam<EngineCase> {
 protected:
  void TearDown() override { BasicEngineSet(BASIC_ENGINE_REGIONS); }

  static int Unresolved() {
    int cnt = 0;
    for (int i = 0; i <= Vsm.codeCnt; i++) cnt += Vsm.steps[i].handler == VSM_STEP_RESOLVE;
    return cnt;
  }

  void Run(bool slices) {
    const EngineCase &c = GetParam();
    BasicEngineSet(c.engine);
    const std::string text = "10 A = 1\n20 FOR I = 1 TO 200 : B = A + I : NEXT\n30 PRINT B\n";
    const volatile std::sig_atomic_t flag = 0;
    int before = 0;
    unsigned runs = 0;
    const std::string out = Printed([&] {
      BasicInit(text.c_str(), text.size());
      EXPECT_EQ(BasicEngineGet(), c.engine);  // kept by BasicInit
      if (!BasicParse()) return;
      before = Unresolved();
      runs = VsmRegions.runs;
      while (!BasicIsEnd()) {
        if (slices) {
          BasicExecSlices(VSM_EXEC_SLICES_MAX, &flag);
        } else {
          BasicExec();
        }
      }
    });
    EXPECT_EQ(out, "201 \n");
    EXPECT_EQ(BasicGetStatus(), 0);
    EXPECT_EQ(VsmRegions.blockCnt > 0, c.regions);
    EXPECT_EQ(VsmRegions.runs != runs, c.regions);
    EXPECT_GT(before, 0);  // B = A + I names A, I and B before they are registered
    if (c.resolved >= 0) {
      EXPECT_EQ(Unresolved() < before, c.resolved == 1);
    }
  }
};

TEST_P(BasicEngineTest, Slices) { Run(true); }
TEST_P(BasicEngineTest, OneSlice) { Run(false); }

INSTANTIATE_TEST_SUITE_P(
    Engines, BasicEngineTest,
    testing::Values(EngineCase{"regions", BASIC_ENGINE_REGIONS, true, -1},
                    EngineCase{"steps", BASIC_ENGINE_STEPS, false, 1},
                    EngineCase{"plain", BASIC_ENGINE_PLAIN, false, 0}),
    [](const testing::TestParamInfo<EngineCase> &info) { return std::string(info.param.name); });

// A PRINT of a frame is built by hand, so that no place was kept: the text
// is there, the place is not.
TEST(BasicStopAtTest, NoPlaceForCodeBuiltByHand) {
  BasicInit("", 0);
  VsmCodeAddAdr(30);
  VsmCodeAddPushNum(40);
  VsmCodeAddGosub();
  VsmCodeAddAdr(40);
  VsmCodeAddPrint();
  VsmReset();
  Printed([] {
    while (!BasicIsEnd()) BasicExec();
  });
  BasicErrorPlace place{1, 1, 1};
  EXPECT_EQ(BasicGetStopAt(&place), 0);
  EXPECT_EQ(place.row, 0);
  char text[128];
  BasicGetStopText(text, sizeof text);
  EXPECT_STREQ(text, "PRINT of an entry that is neither a number nor a string in 40");
}

TEST(BasicStopAtTest, TextCutToTheBuffer) {
  RunProgram("10 X = 1 / 0\n");
  char out[8];
  EXPECT_EQ(BasicGetStopText(out, sizeof out), 7);
  EXPECT_STREQ(out, "Divisio");
  EXPECT_EQ(BasicGetStopText(out, 0), 0);
}

// The place and the one-line text of a compile error, for every kind of
// token that can stand there and every hint.
TEST(BasicErrorPlaceTest, PlaceAndCauseOfTheLastTokenScanned) {
  struct Case {
    const char *text;
    int offset, row, col;
    const char *message;
  };
  const std::string name63(63, 'N'), string61 = "\"" + std::string(61, 'y') + "\"",
                    digits63(63, '7');
  const std::string longTexts[] = {
      "10 " + name63 + " = 1\n",
      "10 PRINT " + string61 + "\n",
      "10 PRINT " + digits63 + "\n",
      "1 PRINT " + std::string(62, 'A') + ", " + std::string(62, 'B') + ", " +
          std::string(62, 'C') + ", " + std::string(31, 'D') + ", " + std::string(32, 'E') + "\n",
  };
  const Case cases[] = {
      {"10 PRINT -5\n", 9, 1, 10,
       "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - 5))"},
      {"10 X = 2 * +5\n", 11, 1, 12,
       "syntax error in 10: unexpected '+' (there is no unary plus: leave it out)"},
      {"10 PRINT 1\n20 LET X = 1\n", 18, 2, 8,  // LET is a name
       "syntax error in 20: unexpected name 'X' (there is no LET: write the assignment without it)"},
      {"10 FOR I = 1 TO 9 step 2\n", 18, 1, 19,
       "syntax error in 10: unexpected name 'step' (FOR has no STEP: it counts up by 1)"},
      {"10 FOR I = 1 TO 2\n20 NEXT I\n", 26, 2, 9,
       "syntax error in 20: unexpected name 'I' (NEXT takes no variable)"},
      {"10 IF A > 1 THEN 100\n", 17, 1, 18,
       "syntax error in 10: unexpected number 100 (THEN takes statements, not a line number: "
       "write THEN GOTO 100)"},
      {"10 IF A > 1 THEN END else 20\n", 26, 1, 27,
       "syntax error in 10: unexpected number 20 (else takes statements, not a line number: "
       "write else GOTO 20)"},
      {"PRINT 1\n", 0, 1, 1,
       "syntax error in 0: unexpected 'PRINT' (every line begins with a line number)"},
      {"10 PRINT 1\n  X = 1\n", 13, 2, 3,
       "syntax error in 10: unexpected name 'X' (every line begins with a line number)"},
      {"10 PRINT 1\n20\n", 13, 2, 3,
       "syntax error in 20: unexpected end of line (a line number needs a statement after it)"},
      {"10 PRINT\n", 8, 1, 9, "syntax error in 10: unexpected end of line"},
      {"10 PRINT 1; 2\n", 10, 1, 11,
       "syntax error in 10: unexpected ';' (PRINT items are separated by commas)"},
      {"10 IF A > 1 OR B > 1 THEN END\n", 12, 1, 13,
       "syntax error in 10: unexpected 'OR' (there are no logical operators: a condition is one "
       "comparison)"},
      {"10 X = Y = 1\n", 9, 1, 10, "syntax error in 10: unexpected '='"},
      {"10 X = \"A\"\n", 7, 1, 8, "syntax error in 10: unexpected string \"A\""},
      {"10 X = \"A\rB\"\n", 7, 1, 8, "syntax error in 10: unexpected string"},
      {"10 X = \"ABCDEFGHIJKLMNOPQRSTUVW\"\n", 7, 1, 8, "syntax error in 10: unexpected string"},
      // The end of the text, and the characters that end it.
      {"10 PRINT 1", 10, 1, 11,
       "syntax error in 10: unexpected end of text (the last line must end with a line feed)"},
      {"10 PRINT 1\n20 END", 17, 2, 7,
       "syntax error in 20: unexpected end of text (the last line must end with a line feed)"},
      {"", 0, 1, 1, "syntax error in 0: unexpected end of text (the program is empty)"},
      {"\xEF\xBB\xBF", 3, 1, 1, "syntax error in 0: unexpected end of text (the program is empty)"},
      {"10 PRINT \"AB\n", 9, 1, 10,  // the opening quote
       "syntax error in 10: unexpected '\"' that is never closed (a string runs to the next double "
       "quote)"},
      {"10 PRINT 1\r\n20 PRINT #\r\n", 21, 2, 10,
       "syntax error in 20: unexpected character '#' (a character that begins no word ends the "
       "program text)"},
      {"10 PRINT 1.5\n", 10, 1, 11,
       "syntax error in 10: unexpected character '.' (a character that begins no word ends the "
       "program text)"},
      {"10 PRINT\xC3\xA9\n", 8, 1, 9,
       "syntax error in 10: unexpected byte 0xC3 (a character that begins no word ends the "
       "program text)"},
      {"10 X = 1 \f+ 2\n", 9, 1, 10,
       "syntax error in 10: unexpected byte 0x0C (a character that begins no word ends the "
       "program text)"},
      // Columns: a tab counts as one, a byte order mark at the start not at
      // all; a carriage return is a byte of its row.
      {"\tX = 1\n", 1, 1, 2,
       "syntax error in 0: unexpected name 'X' (every line begins with a line number)"},
      {"\xEF\xBB\xBF" "10 PRINT -5\n", 12, 1, 10,
       "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - 5))"},
      {"10 PRINT 1\r\n20 PRINT\r\n", 21, 2, 10, "syntax error in 20: unexpected end of line"},
      // The place of an action's report: the last token scanned.
      {"20 PRINT 1\n10 PRINT 2\n", 11, 2, 1,
       "adrCnt Err! in 20: line number 10 (line numbers must not go down: it is lower than 20)"},
      {"20 PRINT 1\n65546 PRINT 2\n", 11, 2, 1,
       "adrCnt Err! in 20: line number 65546 (line numbers must not go down: it counts as 10, "
       "which is lower than 20)"},
      {"10 NEXT\n", 3, 1, 4, "JmpBuf Empty! in 10: at 'NEXT' (no FOR is open)"},
      {"10 IF 1 = 1 THEN NEXT\n", 21, 1, 22,
       "JmpBuf Empty! in 10: at end of line (a NEXT inside the IF found no FOR open and took the "
       "IF's entry)"},
  };
  struct Long {
    const std::string &text;
    int offset, col;
    std::string message;
  };
  const Long longCases[] = {
      {longTexts[0], 3, 4,
       "syntax error in 10: unexpected name of 63 characters (a name has at most 62 characters)"},
      {longTexts[1], 9, 10,
       "syntax error in 10: unexpected string of 61 characters (a string holds at most 60 "
       "characters between its quotes)"},
      {longTexts[2], 9, 10,
       "syntax error in 10: unexpected number of 63 digits (a number has at most 62 digits)"},
      {longTexts[3], 233, 234,
       "syntax error in 1: unexpected name '" + std::string(32, 'E') +
           "' (the numbers, names and strings of one line, one byte more each, take at most 255 "
           "bytes)"},
  };
  auto check = [](const std::string &text, int offset, int row, int col,
                  const std::string &message) {
    SCOPED_TRACE(text);
    BasicInit(text.c_str(), text.size());
    ConsoleCaptureBegin();
    EXPECT_EQ(BasicParse(), 0);
    ConsoleCaptureEnd();
    BasicErrorPlace place;
    EXPECT_EQ(BasicGetErrorAt(&place), 1);
    EXPECT_EQ(place.offset, offset);
    EXPECT_EQ(place.row, row);
    EXPECT_EQ(place.col, col);
    char buf[256];
    EXPECT_EQ(BasicGetErrorText(buf, sizeof buf), static_cast<int>(message.size()));
    EXPECT_EQ(std::string(buf), message);
  };
  for (const Case &c : cases) check(c.text, c.offset, c.row, c.col, c.message);
  for (const Long &c : longCases) check(c.text, c.offset, 1, c.col, c.message);
}

// The hints that tell the mistake behind an error: each with its place,
// and near misses that get no hint or another one.
struct HintCase {
  const char *name;
  const char *text;
  int row, col;
  const char *message;
};

void PrintTo(const HintCase &c, std::ostream *os) { *os << c.name; }

class BasicHintTest : public testing::TestWithParam<HintCase> {};

TEST_P(BasicHintTest, PlaceAndText) {
  const HintCase &c = GetParam();
  const std::string text = c.text;
  BasicInit(text.c_str(), text.size());
  ConsoleCaptureBegin();
  EXPECT_EQ(BasicParse(), 0);
  ConsoleCaptureEnd();
  BasicErrorPlace place;
  EXPECT_EQ(BasicGetErrorAt(&place), 1);
  EXPECT_EQ(place.row, c.row);
  EXPECT_EQ(place.col, c.col);
  char buf[256];
  BasicGetErrorText(buf, sizeof buf);
  EXPECT_STREQ(buf, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, BasicHintTest,
    testing::Values(
        // There is no unary minus: the operand as written, one primary.
        HintCase{"minus_number", "10 X = 3 * -2\n", 1, 12,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - 2))"},
        HintCase{"minus_name", "10 X = -Y\n", 1, 8,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - Y))"},
        HintCase{"minus_element", "10 X = - A (I + 1) * 2\n", 1, 8,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - A (I + "
                 "1)))"},
        HintCase{"minus_parentheses", "10 PRINT -(A + (B))\n", 1, 10,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - (A + "
                 "(B))))"},
        HintCase{"minus_rnd", "10 PRINT -RND(6)\n", 1, 10,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write (0 - "
                 "RND(6)))"},
        HintCase{"minus_minus", "10 X = 2 * - - 3\n", 1, 12,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write 0 - value)"},
        HintCase{"minus_unclosed", "10 X = -(1 + 2\n", 1, 8,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write 0 - value)"},
        HintCase{"minus_keyword", "10 X = -END\n", 1, 8,
                 "syntax error in 10: unexpected '-' (there is no unary minus: write 0 - value)"},
        // A string that ran over rows, and one that did not.
        HintCase{"string_over_rows", "10 PRINT \"A\n20 PRINT 1\n30 PRINT \"X\"\n", 3, 11,
                 "syntax error in 10: unexpected name 'X' (the string that begins at 1:10 runs "
                 "to here: close it with \")"},
        HintCase{"string_on_its_row", "10 PRINT \"A\" X\n", 1, 14,
                 "syntax error in 10: unexpected name 'X'"},
        // A NEXT in a THEN or ELSE part took the IF's entry.
        HintCase{"next_in_then", "10 FOR I = 1 TO 3\n20 IF I = 2 THEN NEXT\n30 PRINT I\n40 NEXT\n",
                 4, 4,
                 "JmpBuf Empty! in 40: at 'NEXT' (the NEXT in line 20 closed the FOR of line 10)"},
        HintCase{"next_in_else", "10 FOR I = 1 TO 3\n20 IF I = 2 THEN X = 1 ELSE NEXT\n30 NEXT\n",
                 3, 4,
                 "JmpBuf Empty! in 30: at 'NEXT' (the NEXT in line 20 closed the FOR of line 10)"},
        HintCase{"next_in_then_inner",
                 "10 FOR I = 1 TO 3\n20 FOR J = 1 TO 3\n30 IF J = 2 THEN NEXT\n40 NEXT\n50 NEXT\n",
                 5, 4,
                 "JmpBuf Empty! in 50: at 'NEXT' (the NEXT in line 30 closed the FOR of line 20)"},
        HintCase{"next_without_for", "10 PRINT 1\n20 NEXT\n", 2, 4,
                 "JmpBuf Empty! in 20: at 'NEXT' (no FOR is open)"},
        // What other dialects have.
        HintCase{"input", "10 INPUT A\n", 1, 10,
                 "syntax error in 10: unexpected name 'A' (there is no INPUT: a program reads no "
                 "input)"},
        HintCase{"double_equals", "10 IF A == 1 THEN END\n", 1, 10,
                 "syntax error in 10: unexpected '=' (= compares: write one =)"},
        HintCase{"less_equal_equals", "10 IF A <= = 1 THEN END\n", 1, 12,
                 "syntax error in 10: unexpected '='"},
        HintCase{"bare_condition", "10 IF X THEN END\n", 1, 9,
                 "syntax error in 10: unexpected 'THEN' (a condition is one comparison: write X "
                 "<> 0)"},
        HintCase{"bare_expression", "10 IF A(1) + 2 THEN END\n", 1, 16,
                 "syntax error in 10: unexpected 'THEN' (a condition is one comparison: write "
                 "A(1) + 2 <> 0)"},
        HintCase{"bare_condition_inner", "10 IF A > 1 THEN IF B THEN END\n", 1, 23,
                 "syntax error in 10: unexpected 'THEN' (a condition is one comparison: write B "
                 "<> 0)"},
        HintCase{"no_condition", "10 IF THEN END\n", 1, 7, "syntax error in 10: unexpected 'THEN'"},
        HintCase{"then_after_a_then_part", "10 IF A > 1 THEN PRINT B THEN END\n", 1, 26,
                 "syntax error in 10: unexpected 'THEN'"},
        HintCase{"two_statements", "10 PRINT 1 PRINT 2\n", 1, 12,
                 "syntax error in 10: unexpected 'PRINT' (statements are separated by colons)"},
        HintCase{"two_assignments", "10 X = 1 Y = 2\n", 1, 10,
                 "syntax error in 10: unexpected name 'Y' (statements are separated by colons)"},
        HintCase{"assignment_to_an_element", "10 X = 1 A(1) = 2\n", 1, 10,
                 "syntax error in 10: unexpected name 'A' (statements are separated by colons)"},
        HintCase{"comment_after_a_statement", "10 X = 1 REM A COMMENT\n", 1, 10,
                 "syntax error in 10: unexpected 'REM' (statements are separated by colons)"},
        HintCase{"two_items", "10 PRINT A B\n", 1, 12, "syntax error in 10: unexpected name 'B'"},
        HintCase{"else_on_the_next_line", "10 IF A = 1 THEN PRINT 1\n20 ELSE PRINT 2\n", 2, 4,
                 "syntax error in 20: unexpected 'ELSE' (ELSE must be on the line of its IF)"},
        HintCase{"else_without_a_number", "10 IF A = 1 THEN PRINT 1\nELSE PRINT 2\n", 2, 1,
                 "syntax error in 10: unexpected 'ELSE' (ELSE must be on the line of its IF)"},
        // A name at a statement's start: the place is the name's.
        HintCase{"misspelt_keyword", "10 PRNT 1\n", 1, 4,
                 "syntax error in 10: unexpected number 1 (did you mean PRINT?)"},
        HintCase{"swapped_letters", "10 PIRNT 1\n", 1, 4,
                 "syntax error in 10: unexpected number 1 (did you mean PRINT?)"},
        HintCase{"lower_case", "10 prnt 1\n", 1, 4,
                 "syntax error in 10: unexpected number 1 (did you mean PRINT?)"},
        HintCase{"two_edits_from_six_letters", "10 RETRNN\n", 1, 4,
                 "syntax error in 10: unexpected end of line (did you mean RETURN?)"},
        HintCase{"two_edits_from_five_letters", "10 PRNTT 1\n", 1, 4,
                 "syntax error in 10: unexpected number 1 (a name alone is no statement: write "
                 "PRNTT = value)"},
        HintCase{"after_a_colon", "10 PRINT 1 : GOTTO 10\n", 1, 14,
                 "syntax error in 10: unexpected number 10 (did you mean GOTO?)"},
        HintCase{"after_then", "10 IF A = 1 THEN PRNT 1\n", 1, 18,
                 "syntax error in 10: unexpected number 1 (did you mean PRINT?)"},
        HintCase{"name_alone", "10 FOO\n", 1, 4,
                 "syntax error in 10: unexpected end of line (a name alone is no statement: write "
                 "FOO = value)"},
        HintCase{"keyword_that_would_not_go_on", "10 IX\n", 1, 4,
                 "syntax error in 10: unexpected end of line (a name alone is no statement: write "
                 "IX = value)"},
        HintCase{"let_keeps_its_place", "10 LET X = 1\n", 1, 8,
                 "syntax error in 10: unexpected name 'X' (there is no LET: write the assignment "
                 "without it)"}),
    [](const testing::TestParamInfo<HintCase> &info) { return std::string(info.param.name); });

// A text longer than the buffer is cut off, always with its zero byte.
TEST(BasicErrorPlaceTest, TextCutToTheBuffer) {
  const std::string text = "10 PRINT -5\n";
  BasicInit(text.c_str(), text.size());
  ConsoleCaptureBegin();
  EXPECT_EQ(BasicParse(), 0);
  ConsoleCaptureEnd();
  char buf[16];
  // The filler makes stray writes visible: after a call with size 8, buf[7] is the zero byte and
  // buf[8] must still be 'x'.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(BasicGetErrorText(buf, 8), 7);
  EXPECT_EQ(std::string(buf), "syntax ");
  EXPECT_EQ(buf[8], 'x');
  // With size 0 there is no room even for the zero byte, so nothing may be written and buf[0]
  // keeps the 's' of the call before.
  EXPECT_EQ(BasicGetErrorText(buf, 0), 0);
  EXPECT_EQ(buf[0], 's');
}

TEST(BasicErrorPlaceTest, NoneAfterACompiledProgram) {
  const std::string text = "10 PRINT 1\n";
  BasicInit(text.c_str(), text.size());
  EXPECT_EQ(BasicParse(), 1);
  BasicErrorPlace place;
  EXPECT_EQ(BasicGetErrorAt(&place), 0);
  // Rows count from 1, so 0 cannot be mistaken for a real place.
  EXPECT_EQ(place.row, 0);
  // Starts out non-empty, so that the zero found in buf[0] must have been written by the call.
  char buf[8] = "x";
  EXPECT_EQ(BasicGetErrorText(buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], '\0');
}

// ---------------------------------------------------------------------------
// Help on the machine and the language.

// The numbers at either end of each table and just past them.
TEST(BasicHelpTest, TablesEndAtTheirCounts) {
  EXPECT_EQ(BasicOpcodeGetCnt(), 35);
  EXPECT_STREQ(BasicOpcodeGetName(1), "END");
  EXPECT_STREQ(BasicOpcodeGetName(35), "PUSHARRAY");
  EXPECT_STREQ(BasicOpcodeGetOperand(35), "TEXT");
  EXPECT_EQ(BasicOpcodeGetPops(11), 5);
  EXPECT_EQ(BasicOpcodeGetPushes(5), 2);
  for (int op : {0, -1, 36}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(BasicOpcodeGetName(op), nullptr);
    EXPECT_EQ(BasicOpcodeGetOperand(op), nullptr);
    EXPECT_EQ(BasicOpcodeGetSentence(op), nullptr);
    EXPECT_EQ(BasicOpcodeGetPops(op), -1);
    EXPECT_EQ(BasicOpcodeGetPushes(op), -1);
  }
  EXPECT_EQ(BasicKeywordGetCnt(), 23);
  EXPECT_STREQ(BasicKeywordGetName(0), "IF");
  EXPECT_STREQ(BasicKeywordGetName(22), "XOR");
  for (int k : {-1, 23}) {
    EXPECT_EQ(BasicKeywordGetName(k), nullptr);
    EXPECT_EQ(BasicKeywordGetSentence(k), nullptr);
  }
}

// No two opcodes, and no two keywords, share a sentence: a row copied and
// not rewritten shows up here.
TEST(BasicHelpTest, EverySentenceIsItsOwn) {
  for (int a = 1; a <= BasicOpcodeGetCnt(); a++) {
    for (int b = a + 1; b <= BasicOpcodeGetCnt(); b++) {
      EXPECT_STRNE(BasicOpcodeGetSentence(a), BasicOpcodeGetSentence(b))
          << BasicOpcodeGetName(a) << " " << BasicOpcodeGetName(b);
    }
  }
  for (int a = 0; a < BasicKeywordGetCnt(); a++) {
    EXPECT_GT(std::strlen(BasicKeywordGetSentence(a)), 10u) << BasicKeywordGetName(a);
    EXPECT_EQ(std::strpbrk(BasicKeywordGetSentence(a), "\t\n"), nullptr);
    for (int b = a + 1; b < BasicKeywordGetCnt(); b++) {
      EXPECT_STRNE(BasicKeywordGetSentence(a), BasicKeywordGetSentence(b))
          << BasicKeywordGetName(a) << " " << BasicKeywordGetName(b);
    }
  }
}

// BasicKeywordFind takes a word for a keyword exactly when the scanner
// does: the scanner reads the word alone on a line, and it is a keyword
// when the first token is neither a name nor a number nor the end.
TEST(BasicHelpTest, KeywordFindAgreesWithTheScanner) {
  std::vector<std::string> words = {"print", "Print", "pRiNt", "PRINTX", "PRINT.", "PRINT_",
                                    "PRIN",  "GO",    "REMARK", "STEP",  "LET",    "mod",
                                    "Or",    "xor1",  "TO",     "T",     "ENDS",   "x",
                                    "IF",    "iF"};
  for (int k = 0; k < BasicKeywordGetCnt(); k++) words.push_back(BasicKeywordGetName(k));
  for (const std::string &word : words) {
    SCOPED_TRACE(word);
    const std::string text = word + "\n";
    Re2cInit(text.c_str(), text.size());
    const int token = yylex();
    const bool keyword = token != TK_IDENT && token != TK_EOF && yyin == text.c_str() + word.size();
    const int k = BasicKeywordFind(word.data(), static_cast<int>(word.size()));
    EXPECT_EQ(k >= 0, keyword);
    if (keyword) {
      EXPECT_EQ(Re2cKeywords[k].code, token);
    }
  }
  EXPECT_EQ(BasicKeywordFind("PRINT", 3), -1);  // "PRI"
  EXPECT_EQ(BasicKeywordFind("PRINT", 0), -1);
  EXPECT_EQ(BasicKeywordFind("ORX", 2), BasicKeywordFind("or", 2));
}

// ---------------------------------------------------------------------------
// What an editor asks of a text.

// Loads and compiles a copy of `text`, which lives until the next call
// (the facade reads the text in place); what the console would print is
// kept from the test's output. 1 when it compiled.
int Compile(const std::string &text) {
  static std::string kept;
  kept = text;
  BasicInit(kept.c_str(), kept.size());
  ConsoleCaptureBegin();
  const int compiled = BasicParse();
  ConsoleCaptureEnd();
  return compiled;
}

// The token that holds a byte: `start` -1 for none.
struct TokenCase {
  const char *name;
  const char *text;
  int offset;
  int start, len;
  const char *keyword;  // nullptr: no keyword
};

void PrintTo(const TokenCase &c, std::ostream *os) { *os << c.name; }

class BasicTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(BasicTokenTest, TokenThatHoldsTheByte) {
  const TokenCase &c = GetParam();
  Compile(c.text);
  int start = 0;
  int len = 0;
  int keyword = -1;
  const int found = BasicListGetToken(c.offset, &start, &len, &keyword);
  EXPECT_EQ(found, c.start >= 0);
  if (c.start < 0) return;
  EXPECT_EQ(start, c.start);
  EXPECT_EQ(len, c.len);
  EXPECT_STREQ(keyword >= 0 ? BasicKeywordGetName(keyword) : nullptr, c.keyword);
  // Read from its first byte, the token is the same.
  EXPECT_EQ(BasicListGetTokenLen(start), len);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, BasicTokenTest,
    testing::Values(
        TokenCase{"keyword_first_byte", "10 PRINT X\n", 3, 3, 5, "PRINT"},
        TokenCase{"keyword_last_byte", "10 PRINT X\n", 7, 3, 5, "PRINT"},
        TokenCase{"blank_after_keyword", "10 PRINT X\n", 8, -1, 0, nullptr},
        TokenCase{"name", "10 PRINT XY\n", 10, 9, 2, nullptr},
        TokenCase{"line_number", "10 PRINT X\n", 1, 0, 2, nullptr},
        TokenCase{"line_end", "10 PRINT X\n", 10, -1, 0, nullptr},
        TokenCase{"lower_case", "10 goto 10\n", 4, 3, 4, "GOTO"},
        TokenCase{"keyword_in_a_name", "10 PRINTX = 1\n", 3, 3, 6, nullptr},
        TokenCase{"glued_number", "30PRINT\"A\"\n", 1, 0, 2, nullptr},
        TokenCase{"glued_keyword", "30PRINT\"A\"\n", 2, 2, 5, "PRINT"},
        TokenCase{"glued_string", "30PRINT\"A\"\n", 8, 7, 3, nullptr},
        TokenCase{"rem", "10 REM PRINT\n", 5, 3, 3, "REM"},
        TokenCase{"word_of_a_comment", "10 REM PRINT\n", 8, -1, 0, nullptr},
        TokenCase{"after_a_comment", "10 REM PRINT\n20 END\n", 17, 16, 3, "END"},
        TokenCase{"word_of_a_string", "10 PRINT \"GOTO\"\n", 11, 9, 6, nullptr},
        TokenCase{"string_over_rows", "10 PRINT \"A\nGOTO\"\n", 13, 9, 8, nullptr},
        TokenCase{"operator", "10 X = 1 <= 2\n", 9, 9, 2, nullptr},
        TokenCase{"past_the_end_of_the_program", "10 END\n#PRINT\n", 9, -1, 0, nullptr},
        TokenCase{"byte_order_mark", "\xEF\xBB\xBF" "10 END\n", 1, -1, 0, nullptr},
        TokenCase{"after_a_byte_order_mark", "\xEF\xBB\xBF" "10 END\n", 7, 6, 3, "END"},
        TokenCase{"after_a_compile_error", "10 PRINT -1\n20 GOSUB 10\n", 15, 15, 5, "GOSUB"},
        TokenCase{"outside_the_text", "10 END\n", 7, -1, 0, nullptr},
        TokenCase{"before_the_text", "10 END\n", -1, -1, 0, nullptr}),
    [](const testing::TestParamInfo<TokenCase> &info) { return std::string(info.param.name); });

// Where no token begins, BasicListGetTokenLen finds none: a blank, the
// middle of a token, a line end, a character that begins no word, a
// string never closed, the end of the text.
TEST(BasicTokenTest, NoTokenBeginsThere) {
  const std::string text = "10 PRINT \"A\" : X = 1 #\n20 PRINT \"B\n";
  Compile(text);
  for (const char *at : {" \"A", "\n20", "#", "\"B"}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(BasicListGetTokenLen(static_cast<int>(text.find(at))), 0);
  }
  EXPECT_EQ(BasicListGetTokenLen(static_cast<int>(text.size())), 0);
  EXPECT_EQ(BasicListGetTokenLen(static_cast<int>(text.find("\"A"))), 3);
}

// The numbered lines with their numbers and places, and the code of each
// as the listing has it; after a compile error, the lines of the whole
// text and the code up to the error.
TEST(BasicEditorTest, NumberedLinesAndTheirCode) {
  const std::string text = "10 PRINT \"A\nB\"\r\n  65546 GOTO 10\n";
  ASSERT_EQ(Compile(text), 1);
  ASSERT_EQ(BasicListGetLineCnt(), 2);
  int offset = 0;
  int len = 0;
  EXPECT_EQ(BasicListGetLine(0, &offset, &len), 10);
  EXPECT_EQ(text.substr(offset, len), "10 PRINT \"A\nB\"");
  EXPECT_EQ(BasicListGetLine(1, &offset, &len), 10);  // 65546 is 10 again
  EXPECT_EQ(text.substr(offset, len), "65546 GOTO 10");
  EXPECT_EQ(BasicListGetLine(2, &offset, &len), -1);
  EXPECT_EQ(offset + len, 0);
  // Each line's part of the listing, in order, is the listing's code.
  std::vector<char> whole(1 << 16);
  BasicListCode(whole.data(), static_cast<int>(whole.size()), 0);
  std::string parts;
  char part[4096];
  for (int k = 0; k < BasicListGetLineCnt(); k++) {
    BasicListGetLineCode(k, part, sizeof part);
    parts += part;
  }
  EXPECT_EQ(parts, std::string(whole.data()).substr(0, parts.size()));
  EXPECT_EQ(std::string(whole.data()).substr(parts.size(), 15), "; end of code a");
  EXPECT_EQ(BasicListGetLineCode(2, part, sizeof part), 0);
  EXPECT_STREQ(part, "");
  EXPECT_EQ(BasicListGetLineCode(1, part, 8), 7);  // cut to the buffer
  EXPECT_STREQ(part, "; 65546");

  ASSERT_EQ(Compile("10 PRINT 1\n20 X = 2 * -3\n30 END\n40\n"), 0);
  EXPECT_EQ(BasicListGetLineCnt(), 4);
  BasicListGetLineCode(1, part, sizeof part);
  EXPECT_STREQ(part, "; 20 X = 2 * -3\n6 ADR 20\n8 PUSHNUM 2\n");
  EXPECT_EQ(BasicListGetLineCode(2, part, sizeof part), 0);
  EXPECT_EQ(BasicListGetLine(3, &offset, &len), 40);
}

// The jumps to constant lines, in the order of the text, with the places
// of their numbers; a computed target is none. Found in a text that does
// not compile too.
TEST(BasicEditorTest, JumpsToConstantLines) {
  const std::string text =
      "10 GOTO 20 : GOSUB (( 30 ))\n20 IF X = 1 THEN GOTO 10 ELSE GOTO 10 + 1\n"
      "30 GOTO 65546\n40 PRINT -1 : GOSUB 40\n";
  EXPECT_EQ(Compile(text), 0);
  struct Jump {
    int line;
    const char *at;
    int len;
  };
  const Jump want[] = {{20, "20 :", 2}, {30, "30 ))", 2}, {10, "10 ELSE", 2}, {10, "65546", 5},
                       {40, "40\n", 2}};
  ASSERT_EQ(BasicListGetJumpCnt(), 5);
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    int offset = 0;
    int len = 0;
    EXPECT_EQ(BasicListGetJump(i, &offset, &len), want[i].line);
    const std::string at = want[i].at;
    EXPECT_EQ(offset, static_cast<int>(text.find(at, 20 * (i > 3))));
    EXPECT_EQ(len, want[i].len);
  }
  int offset = 1;
  int len = 1;
  EXPECT_EQ(BasicListGetJump(5, &offset, &len), -1);
  EXPECT_EQ(offset + len, 0);
}

}  // namespace
