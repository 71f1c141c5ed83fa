// The facade and what every host shares: the console host's exact print
// forms and silent drawing, the random numbers, the consistency check's
// report, and runs that start from a complete reset.
#include "basic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "check.h"
#include "console.h"
#include "host.h"
#include "rand.h"
#include "vsm.h"

namespace {

template <typename F>
std::string Printed(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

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
    EXPECT_EQ(BasicColor[i] & 0x8000, 0);
  }
}

// The generator yields the unseeded sequence of the GNU C library's rand(),
// which this machine's C library, when it is that one, checks over the first
// million numbers (srand(1) is the unseeded start there).
TEST(BasicRandTest, SequenceOfTheUnseededCLibrary) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the C library is not the GNU C library";
#else
  BasicRandInit();
  std::srand(1);
  for (int i = 0; i < 1000000; i++) {
    const int expected = std::rand();
    const std::int32_t got = BasicRandNext();
    if (got != expected) {
      ADD_FAILURE() << "number " << i << ": " << got << " instead of " << expected;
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
  BasicRandInit();
  EXPECT_EQ(BasicRandNext(), first[0]);
}

// RND(n) is the next number modulo n; RND(1) is always 0 but draws; RND(0)
// is 0 and draws nothing.
TEST(BasicRandTest, ModuloTheBound) {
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
  EXPECT_DEATH(BASIC_ASSERT(1 + 1 == 3), "basic_test.cpp:[0-9]+: Assertion `1 \\+ 1 == 3' failed");
  EXPECT_DEATH(BASIC_ASSERT(0 && "Some Err!"), "Some Err!");
  BASIC_ASSERT(1 + 1 == 2);  // a check that holds does nothing
}

// ---------------------------------------------------------------------------
// Runs through the facade.

struct Outcome {
  std::string out;
  int status;
  std::string stop;
};

Outcome RunProgram(const std::string &source) {
  Outcome run;
  run.out = Printed([&] {
    BasicInit(source.c_str(), source.size());
    if (BasicParse()) {
      while (!BasicIsEnd()) BasicExec();
    }
    std::fflush(stdout);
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
  const std::string first =
      "10 DIM A(3)\n20 FOR I = 1 TO 3 : A(I - 1) = RND(100) : NEXT\n"
      "30 PRINT A(0), A(1), A(2), X\n40 X = 7 : GOSUB 100\n50 END\n100 PRINT X : RETURN\n";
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
  BasicInit("", 0);
  VsmCodeAddAdr(30);
  VsmCodeAddPushNum(40);
  VsmCodeAddGosub();
  VsmCodeAddAdr(40);
  VsmCodeAddPrint();
  VsmReset();
  const std::string out = Printed([] {
    while (!BasicIsEnd()) BasicExec();
    std::fflush(stdout);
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

TEST(BasicErrorPlaceTest, PlaceOfTheLastTokenScanned) {
  struct Case {
    const char *text;
    int offset, row, col;
    const char *message;
  };
  const Case cases[] = {
      {"10 PRINT -5\n", 9, 1, 10, "syntax error in 10"},
      {"10 PRINT 1\n20 LET X = 1\n", 18, 2, 8, "syntax error in 20"},  // LET is a name
      {"10 PRINT 1", 10, 1, 11, "syntax error in 10"},                    // no final line feed
      {"10 PRINT 1\r\n20 PRINT #\r\n", 21, 2, 10, "syntax error in 20"},
      {"10 PRINT \"AB\n", 9, 1, 10, "syntax error in 10"},  // the opening quote
      {"\tX = 1\n", 1, 1, 2, "syntax error in 0"},          // a tab counts as one
      {"\xEF\xBB\xBF" "10 PRINT -5\n", 12, 1, 10, "syntax error in 10"},
      {"20 PRINT 1\n10 PRINT 2\n", 11, 2, 1, "adrCnt Err! in 20"},
      {"", 0, 1, 1, "syntax error in 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    BasicInit(text.c_str(), text.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(BasicParse(), 0);
    testing::internal::GetCapturedStdout();
    BasicErrorPlace place;
    EXPECT_EQ(BasicGetErrorAt(&place), 1);
    EXPECT_EQ(place.offset, c.offset);
    EXPECT_EQ(place.row, c.row);
    EXPECT_EQ(place.col, c.col);
    char buf[128];
    BasicGetErrorText(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.message);
  }
}

TEST(BasicErrorPlaceTest, NoneAfterACompiledProgram) {
  const std::string text = "10 PRINT 1\n";
  BasicInit(text.c_str(), text.size());
  EXPECT_EQ(BasicParse(), 1);
  BasicErrorPlace place;
  EXPECT_EQ(BasicGetErrorAt(&place), 0);
  EXPECT_EQ(place.row, 0);
  char buf[8] = "x";
  EXPECT_EQ(BasicGetErrorText(buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], '\0');
}

}  // namespace
