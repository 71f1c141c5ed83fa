// Console host services: the exact print forms, the error report, the silent
// drawing hooks, the random numbers and the consistency check's report.
#include "basic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// The result is the next draw of rand modulo n; n = 0 yields 0 and draws
// nothing.
TEST(BasicRandTest, NextDrawModuloBound) {
  for (std::uint16_t n : {std::uint16_t{2}, std::uint16_t{10}, std::uint16_t{65535}}) {
    SCOPED_TRACE(n);
    std::srand(5);
    const int r1 = std::rand(), r2 = std::rand();
    std::srand(5);
    EXPECT_EQ(BasicGetRand(n), r1 % n);
    EXPECT_EQ(BasicGetRand(n), r2 % n);
  }
}

TEST(BasicRandTest, BoundsOneAndZero) {
  for (int i = 0; i < 100; i++) EXPECT_EQ(BasicGetRand(1), 0);
  std::srand(7);
  const int next = std::rand();
  std::srand(7);
  EXPECT_EQ(BasicGetRand(0), 0);
  EXPECT_EQ(std::rand(), next);
}

// A failed check names its file, line and condition, and aborts.
TEST(BasicAssertDeathTest, ReportsTheCondition) {
  EXPECT_DEATH(BASIC_ASSERT(1 + 1 == 3), "basic_test.cpp:[0-9]+: Assertion `1 \\+ 1 == 3' failed");
  EXPECT_DEATH(BASIC_ASSERT(0 && "Some Err!"), "Some Err!");
  BASIC_ASSERT(1 + 1 == 2);  // a check that holds does nothing
}

}  // namespace
