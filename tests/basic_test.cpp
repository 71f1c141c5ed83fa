// The facade and what every host shares: the console host's exact print
// forms and silent drawing, the random numbers, the consistency check's
// report, and runs that start from a complete reset.
#include "basic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "console.h"
#include "console_capture.h"
#include "host.h"
#include "rand.h"
#include "vsm.h"

namespace {

template <typename F>
std::string Printed(F f) {
  ConsoleCaptureBegin();
  f();
  return ConsoleCaptureEnd();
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

// A text longer than the buffer is cut off, always with its zero byte.
TEST(BasicErrorPlaceTest, TextCutToTheBuffer) {
  const std::string text = "10 PRINT -5\n";
  BasicInit(text.c_str(), text.size());
  ConsoleCaptureBegin();
  EXPECT_EQ(BasicParse(), 0);
  ConsoleCaptureEnd();
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(BasicGetErrorText(buf, 8), 7);
  EXPECT_EQ(std::string(buf), "syntax ");
  EXPECT_EQ(buf[8], 'x');
  EXPECT_EQ(BasicGetErrorText(buf, 0), 0);
  EXPECT_EQ(buf[0], 's');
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
