// Renumbering through the facade: a table of programs with their exact
// results, every refusal with its place and text, what the facade is left
// with, and, over the program tests, the examples and generated programs,
// that a renumbered program compiles to the same code but for its line
// numbers and runs the same but for the line numbers of its reports.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "basic.h"
#include "console_capture.h"
#include "host.h"
#include "program_files.h"
#include "text_host.h"
#include "vsm.h"

namespace {

// What BasicRenumber made of a text: 1 and the new text, or 0 and the
// refusal as "ROW:COL: TEXT".
struct Renumbered {
  int done;
  std::string text;
};

Renumbered Renumber(const std::string &text, int start, int step) {
  std::vector<char> out(3 * text.size() + 64, '\x55');
  std::size_t len = 0;
  ConsoleCaptureBegin();
  const int done =
      BasicRenumber(text.c_str(), text.size(), start, step, out.data(), out.size(), &len);
  // A refusal is told by BasicGetRenumberError alone: no compile prints.
  EXPECT_EQ(ConsoleCaptureEnd(), "");
  BasicErrorPlace place;
  char why[640];
  const int refused = BasicGetRenumberError(&place, why, sizeof why);
  EXPECT_EQ(refused, done ? 0 : 1);
  if (done) {
    EXPECT_EQ(out[len], '\0');
    EXPECT_STREQ(why, "");
    EXPECT_EQ(place.row, 0);
    return {1, std::string(out.data(), len)};
  }
  // The offset is the place's byte: its column counts from its row's start.
  const int rowStart = place.offset - (place.col - 1);
  EXPECT_TRUE(rowStart == 0 || text[static_cast<std::size_t>(rowStart - 1)] == '\n' ||
              (rowStart == 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0))
      << "offset " << place.offset << ", column " << place.col;
  return {0, std::to_string(place.row) + ":" + std::to_string(place.col) + ": " + why};
}

// A text with the zero bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// `cnt` lines numbered 1 up, each a comment, then `last`.
std::string LinesThen(int cnt, const std::string &last) {
  std::string text;
  for (int n = 1; n <= cnt; n++) text += std::to_string(n) + " REM\n";
  return text + last;
}

struct RenumberCase {
  const char *name;
  std::string text;
  int start;
  int step;
  std::string want;  // the new text, or the refusal as "ROW:COL: TEXT"
};

void PrintTo(const RenumberCase &c, std::ostream *os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<RenumberCase> &info) { return info.param.name; }

class BasicRenumberTest : public testing::TestWithParam<RenumberCase> {};

TEST_P(BasicRenumberTest, Renumbers) {
  const RenumberCase &c = GetParam();
  const Renumbered got = Renumber(c.text, c.start, c.step);
  EXPECT_EQ(got.done, 1) << got.text;
  EXPECT_EQ(got.text, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BasicRenumberTest,
    testing::Values(
        RenumberCase{"Gaps", "5 PRINT 1\n7 PRINT 2\n100 GOTO 5\n", 10, 10,
                     "10 PRINT 1\n20 PRINT 2\n30 GOTO 10\n"},
        RenumberCase{"TargetsForwardAndBack", "1 GOSUB 4\n2 GOTO 1\n4 PRINT 4 : RETURN\n", 100, 10,
                     "100 GOSUB 120\n110 GOTO 100\n120 PRINT 4 : RETURN\n"},
        RenumberCase{"ThenGotoElseGoto",
                     "1 IF X = 0 THEN GOTO 3 ELSE GOTO 2\n2 END\n3 X = 1 : GOTO 1\n", 10, 10,
                     "10 IF X = 0 THEN GOTO 30 ELSE GOTO 20\n20 END\n30 X = 1 : GOTO 10\n"},
        RenumberCase{"ThenGosubElseGosub",
                     "1 IF X = 0 THEN GOSUB 9 ELSE GOSUB (9)\n2 END\n9 RETURN\n", 10, 10,
                     "10 IF X = 0 THEN GOSUB 30 ELSE GOSUB (30)\n20 END\n30 RETURN\n"},
        RenumberCase{"Parentheses", "1 GOTO ((3))\n3 GOSUB ( 1 )\n", 10, 10,
                     "10 GOTO ((20))\n20 GOSUB ( 10 )\n"},
        // Each line gets a number of its own; a target, the first of its number.
        RenumberCase{"RepeatedNumbers", "10 PRINT 1\n10 PRINT 2\n20 GOTO 10\n20 GOSUB 20\n", 10, 10,
                     "10 PRINT 1\n20 PRINT 2\n30 GOTO 10\n40 GOSUB 30\n"},
        // 65546 is 10, 131077 is 5, as the parser takes them.
        RenumberCase{"WrappedNumbers",
                     "5 PRINT 1\n65546 PRINT 2\n20 GOTO 65546\n30 GOTO 10 : GOSUB 131077\n", 10, 10,
                     "10 PRINT 1\n20 PRINT 2\n30 GOTO 20\n40 GOTO 20 : GOSUB 10\n"},
        RenumberCase{"LeadingZeros", "0001 GOTO 0002\n0002 END\n", 10, 10, "10 GOTO 20\n20 END\n"},
        RenumberCase{"CarriageReturnLineFeed", "1 PRINT 1\r\n2 GOTO 1\r\n", 10, 10,
                     "10 PRINT 1\r\n20 GOTO 10\r\n"},
        RenumberCase{"ByteOrderMark",
                     "\xEF\xBB\xBF"
                     "1 GOTO 2\n2 END\n",
                     10, 10,
                     "\xEF\xBB\xBF"
                     "10 GOTO 20\n20 END\n"},
        RenumberCase{"RemHoldsGoto", "1 REM GOTO 10\n2 PRINT 1 : REM GOSUB 2\n", 10, 10,
                     "10 REM GOTO 10\n20 PRINT 1 : REM GOSUB 2\n"},
        // The second string runs over two rows, the second of which looks
        // like a line.
        RenumberCase{"StringHoldsGoto", "1 PRINT \"GOTO 20\"\n2 PRINT \"A\n20 GOTO 1\"\n", 10, 10,
                     "10 PRINT \"GOTO 20\"\n20 PRINT \"A\n20 GOTO 1\"\n"},
        RenumberCase{"TextAfterTheEnd", "1 GOTO 2\n2 END\n# 1 GOTO 2\n3 GOTO 1\n", 10, 10,
                     "10 GOTO 20\n20 END\n# 1 GOTO 2\n3 GOTO 1\n"},
        RenumberCase{"ZeroByteEndsTheText", Bytes("1 END\n\0 2 GOTO 1\n"), 10, 10,
                     Bytes("10 END\n\0 2 GOTO 1\n")},
        RenumberCase{"SpacingAndCase", "  1\tgoto  3 :  print 2\n3 eNd\n", 10, 10,
                     "  10\tgoto  20 :  print 2\n20 eNd\n"},
        RenumberCase{"BlankLines", "1 PRINT 1\n\n \n2 GOTO 1\n", 10, 10,
                     "10 PRINT 1\n\n \n20 GOTO 10\n"},
        // A number stays a run of digits between the same neighbours.
        RenumberCase{"NoBlanks", "1GOTO(2)\n2IF X=1THEN GOTO 1ELSE GOTO 2\n", 10, 10,
                     "10GOTO(20)\n20IF X=1THEN GOTO 10ELSE GOTO 20\n"},
        RenumberCase{
            "OtherNumbersStay",
            "1 FOR I = 1 TO 2 : PRINT I, 1 : NEXT\n2 DIM A(2) : A(1) = 2 : PSET (1, 2), 1\n", 10,
            10,
            "10 FOR I = 1 TO 2 : PRINT I, 1 : NEXT\n20 DIM A(2) : A(1) = 2 : PSET (1, 2), "
            "1\n"},
        RenumberCase{"LargestStep", "1 PRINT 1\n2 GOTO 1\n", 0, 65535, "0 PRINT 1\n65535 GOTO 0\n"},
        RenumberCase{"LargestStart", "1 GOTO 1\n", 65535, 1, "65535 GOTO 65535\n"},
        RenumberCase{"ShorterNumbers", "1000 GOTO 2000\n2000 END\n", 1, 1, "1 GOTO 2\n2 END\n"},
        RenumberCase{"AlreadyNumbered", "10 GOTO 20\n20 END\n", 10, 10, "10 GOTO 20\n20 END\n"},
        // The last line that the line table holds is a target like any.
        RenumberCase{"TheTwoHundredthLine", LinesThen(199, "200 GOTO 200\n"), 1, 1,
                     LinesThen(199, "200 GOTO 200\n")},
        // A line past the table repeats the number of one within it, which
        // its target reaches.
        RenumberCase{"RepeatedPastTheTable", LinesThen(200, "200 GOTO 200\n"), 1, 1,
                     LinesThen(200, "201 GOTO 200\n")}),
    CaseName);

class BasicRenumberRefusalTest : public testing::TestWithParam<RenumberCase> {};

TEST_P(BasicRenumberRefusalTest, PlaceAndText) {
  const RenumberCase &c = GetParam();
  const Renumbered got = Renumber(c.text, c.start, c.step);
  EXPECT_EQ(got.done, 0);
  EXPECT_EQ(got.text, c.want);
}

const std::string REFUSED = "can't renumber: ";

// Four strings of 58 characters, which the scanner's pool keeps with their
// quotes and a zero byte each: 244 of its 255 bytes.
const std::string FOUR_STRINGS = [] {
  const std::string s = "\"" + std::string(58, 'A') + "\"";
  return s + "," + s + "," + s + "," + s;
}();

const std::string POOL_FULL =
    " would not compile: syntax error in 10000: unexpected %s (the numbers, names and strings of "
    "one line, one byte more each, take at most 255 bytes)";

std::string PoolFull(const std::string &token) {
  const std::size_t at = POOL_FULL.find("%s");
  return POOL_FULL.substr(0, at) + token + POOL_FULL.substr(at + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BasicRenumberRefusalTest,
    testing::Values(
        RenumberCase{"CompileError", "10 PRINT 1\n20 PRINT -1\n", 10, 10,
                     "2:10: syntax error in 20: unexpected '-' (there is no unary minus: write (0 "
                     "- 1))"},
        RenumberCase{"ComputedGoto", "10 GOTO X\n", 10, 10,
                     "1:9: " + REFUSED + "the target of GOTO is computed"},
        RenumberCase{"ComputedGosub", "1 X = 10\n2 PRINT X\n3 GOSUB X\n", 10, 10,
                     "3:9: " + REFUSED + "the target of GOSUB is computed"},
        RenumberCase{"ComputedThenGoto", "10 IF X = 1 THEN GOTO X + 10\n", 10, 10,
                     "1:23: " + REFUSED + "the target of THEN GOTO is computed"},
        RenumberCase{"ComputedElseGoto", "10 IF X = 1 THEN GOTO 10 ELSE GOTO (X)\n", 10, 10,
                     "1:36: " + REFUSED + "the target of ELSE GOTO is computed"},
        RenumberCase{"ComputedGosubAfterThen", "10 IF X = 1 THEN GOSUB 2 * 5\n", 10, 10,
                     "1:24: " + REFUSED + "the target of GOSUB is computed"},
        // A constant with more after it is computed, from its first token.
        RenumberCase{"ConstantAndMore", "10 GOTO (10) + 0\n", 10, 10,
                     "1:9: " + REFUSED + "the target of GOTO is computed"},
        RenumberCase{"ComputedByRnd", "10 GOSUB RND(1)\n", 10, 10,
                     "1:10: " + REFUSED + "the target of GOSUB is computed"},
        RenumberCase{"NoLine", "10 GOTO 50\n", 10, 10, "1:9: " + REFUSED + "there is no line 50"},
        RenumberCase{"NoLineWrapped", "10 GOSUB (65586)\n", 10, 10,
                     "1:11: " + REFUSED + "there is no line 50"},
        RenumberCase{
            "PastTheTable", LinesThen(200, "2010 GOTO 2010\n"), 10, 10,
            "201:11: " + REFUSED + "line 2010 is past the 200 lines that GOTO and GOSUB can reach"},
        RenumberCase{"NumberTooLarge", "10 PRINT 1\n20 PRINT 2\n30 END\n", 65520, 10,
                     "3:1: " + REFUSED + "line 30 would be numbered 65540, past 65535"},
        RenumberCase{"StepTooLarge", "10 END\n20 END\n", 1, 65535,
                     "2:1: " + REFUSED + "line 20 would be numbered 65536, past 65535"},
        // Refused at the line, not at the target before it.
        RenumberCase{"TargetOfALineTooLarge", "10 GOTO 30\n20 PRINT 2\n30 END\n", 65520, 10,
                     "3:1: " + REFUSED + "line 30 would be numbered 65540, past 65535"},
        // The first refusal in the order of the text.
        RenumberCase{"NoLineBeforeComputed", "10 GOTO 50\n20 GOSUB X\n", 10, 10,
                     "1:9: " + REFUSED + "there is no line 50"},
        RenumberCase{"ComputedBeforeNoLine", "10 GOSUB X\n20 GOTO 50\n", 10, 10,
                     "1:10: " + REFUSED + "the target of GOSUB is computed"},
        RenumberCase{"LineBeforeItsTarget", "10 END\n20 GOTO 50\n", 65535, 1,
                     "2:1: " + REFUSED + "line 20 would be numbered 65536, past 65535"},
        // The new numbers overfill the pool: at the number that does, or
        // at the name after them, each placed in the old text.
        RenumberCase{"TargetWouldNotCompile", "1 PRINT " + FOUR_STRINGS + ":X=0:GOTO 1\n", 10000, 1,
                     "1:262: " + REFUSED + "the renumbered line 10000" + PoolFull("number 10000")},
        RenumberCase{
            "NameWouldNotCompile", "1 PRINT " + FOUR_STRINGS + ",ABCDEFG\n", 10000, 1,
            "1:253: " + REFUSED + "the renumbered line 10000" + PoolFull("name 'ABCDEFG'")},
        RenumberCase{"StartBelowZero", "10 END\n", -1, 10,
                     "1:1: " + REFUSED + "the first number -1 is not from 0 to 65535"},
        RenumberCase{"StartAboveTheLargest",
                     "\xEF\xBB\xBF"
                     "10 END\n",
                     65536, 10,
                     "1:1: " + REFUSED + "the first number 65536 is not from 0 to 65535"},
        RenumberCase{"StepZero", "10 END\n", 10, 0,
                     "1:1: " + REFUSED + "the step 0 is not from 1 to 65535"}),
    CaseName);

// A buffer too small for the new text is a refusal; one byte more takes it
// and its zero byte.
TEST(BasicRenumberRoomTest, TheNewTextAndItsZeroByteFitOrAreRefused) {
  const std::string text = "1 GOTO 1\n";
  char out[32];
  std::size_t len = 0;
  const std::string want = "1000 GOTO 1000\n";
  ASSERT_EQ(BasicRenumber(text.c_str(), text.size(), 1000, 1, out, want.size(), &len), 0);
  BasicErrorPlace place;
  char why[256];
  ASSERT_EQ(BasicGetRenumberError(&place, why, sizeof why), 1);
  EXPECT_STREQ(why,
               "can't renumber: the renumbered text of 15 bytes and its zero byte do not "
               "fit in 15 bytes");
  ASSERT_EQ(BasicRenumber(text.c_str(), text.size(), 1000, 1, out, want.size() + 1, &len), 1);
  EXPECT_EQ(std::string(out, len), want);
  EXPECT_EQ(out[len], '\0');
}

// Afterwards the facade holds the compile of the new text, ready to run;
// after a refusal, that of the text refused. The host's report is back.
TEST(BasicRenumberStateTest, ANewCompileAfterwards) {
  const auto report = BasicHost.drawErrStr;
  const std::string text = "1 PRINT 1\n2 GOTO 50\n";
  ASSERT_EQ(Renumber(text, 10, 10).done, 0);
  EXPECT_EQ(BasicHost.drawErrStr, report);
  EXPECT_EQ(BasicGetStatus(), -1);  // it compiled
  EXPECT_EQ(BasicWarningCount(), 1);
  const Renumbered got = Renumber("1 PRINT 1\n2 GOTO 1\n", 500, 5);
  ASSERT_EQ(got.done, 1);
  EXPECT_EQ(BasicHost.drawErrStr, report);
  EXPECT_EQ(BasicGetStatus(), -1);
  EXPECT_EQ(Vsm.codeBuf[0], OP_ADR);
  EXPECT_EQ(Vsm.codeBuf[1], 500);
  EXPECT_EQ(Vsm.adrBuf[1].line, 505);
  ASSERT_EQ(Renumber("10 PRINT -1\n", 10, 10).done, 0);
  EXPECT_EQ(BasicGetStatus(), 2);
  EXPECT_EQ(BasicHost.drawErrStr, report);
}

// ---------------------------------------------------------------------------
// The renumbered program against the old one.

// The compiled program: its code, line table and interned texts.
struct Compiled {
  std::vector<Word> code;
  std::vector<VsmAdr> lines;
  std::vector<Word> work;
};

Compiled CompiledGet() {
  Compiled c;
  c.code.assign(Vsm.codeBuf, Vsm.codeBuf + Vsm.codeCnt);
  c.lines.assign(Vsm.adrBuf, Vsm.adrBuf + Vsm.adrCnt);
  c.work.assign(Vsm.workBuf, Vsm.workBuf + Vsm.workCnt);
  return c;
}

// The numbers of the numbered lines, as the code's ADR instructions give
// them.
std::vector<Word> LineNumbers(const Compiled &c) {
  std::vector<Word> numbers;
  for (std::size_t i = 0; i < c.code.size(); i += 1 + VsmOpOperandCnt(c.code[i])) {
    if (c.code[i] == OP_ADR && i + 1 < c.code.size()) numbers.push_back(c.code[i + 1]);
  }
  return numbers;
}

// What the program ran to, within a bound of slices: the output (the
// reports with their lines through `line`), the status, the line it
// stopped in and why.
struct Ran {
  std::string out;
  int status;
  int line;
  int stop;
};

// The line of a report of the renumbered program, as the old program
// numbers it; nullptr while the old program runs.
std::int16_t (*RanLine)(std::int16_t line) = nullptr;

void RanErr(const char *message, std::int16_t line) {
  TextHostErr(message, RanLine != nullptr ? RanLine(line) : line);
}

Ran RunCompiled() {
  static const volatile std::sig_atomic_t never = 0;
  for (int n = 0; n < 20 && !BasicIsEnd(); n++) BasicExecSlices(1000, &never);
  const int line = BasicGetLine();
  return {TextHostOut, BasicGetStatus(), RanLine != nullptr ? RanLine(line) : line, Vsm.stop};
}

int RanStart, RanStep;
std::vector<Word> RanOld;  // the old numbers of the lines

std::int16_t RanOldLine(std::int16_t line) {
  if (RanOld.empty()) return line;  // no line has run: 0 as before
  const int k = (static_cast<std::uint16_t>(line) - RanStart) / RanStep;
  EXPECT_EQ((static_cast<std::uint16_t>(line) - RanStart) % RanStep, 0) << line;
  EXPECT_TRUE(k >= 0 && k < static_cast<int>(RanOld.size())) << line;
  return k >= 0 && k < static_cast<int>(RanOld.size()) ? static_cast<std::int16_t>(RanOld[k]) : 0;
}

// Renumbers `text` from `start` in steps of `step` when it can be, and
// compares the new program with the old: the same code but for the
// numbers of the ADR instructions and of the constant targets (a PUSHNUM
// right before GOTO or GOSUB), the same line table but for its numbers,
// the same texts; the same run but for the lines of its reports. Returns
// whether it was renumbered.
bool CompareRenumbered(const std::string &text, int start, int step) {
  BasicHostRecord host = TextHost;
  host.drawErrStr = RanErr;
  BasicHost = host;
  RanLine = nullptr;
  BasicInit(text.c_str(), text.size());
  if (!BasicParse()) {
    BasicHost = BasicConsoleHost;
    return false;
  }
  const Compiled old = CompiledGet();
  TextHostOut.clear();
  const Ran oldRan = RunCompiled();
  std::vector<char> out(3 * text.size() + 64);
  std::size_t len = 0;
  const int done =
      BasicRenumber(text.c_str(), text.size(), start, step, out.data(), out.size(), &len);
  if (!done) {
    BasicErrorPlace place;
    char why[640];
    EXPECT_EQ(BasicGetRenumberError(&place, why, sizeof why), 1);
    EXPECT_EQ(std::string(why).rfind("can't renumber: ", 0), 0u) << why;
    BasicHost = BasicConsoleHost;
    return false;
  }
  const Compiled now = CompiledGet();
  RanOld = LineNumbers(old);
  RanStart = start;
  RanStep = step;
  EXPECT_EQ(now.code.size(), old.code.size());
  EXPECT_EQ(now.work, old.work);
  std::size_t k = 0;
  for (std::size_t i = 0; i < old.code.size() && i < now.code.size();
       i += 1 + VsmOpOperandCnt(old.code[i])) {
    const Word op = old.code[i];
    EXPECT_EQ(now.code[i], op) << "code index " << i;
    if (now.code[i] != op) break;
    if (VsmOpOperandCnt(op) == 0 || i + 1 >= old.code.size()) continue;
    const Word was = old.code[i + 1];
    const Word is = now.code[i + 1];
    const bool target = op == OP_PUSHNUM && i + 2 < old.code.size() &&
                        (old.code[i + 2] == OP_GOTO || old.code[i + 2] == OP_GOSUB);
    if (op == OP_ADR) {
      EXPECT_EQ(static_cast<long>(is), start + static_cast<long>(k) * step)
          << "line " << k << " at code index " << i;
      k++;
    } else if (target) {
      std::size_t first = 0;
      while (first < RanOld.size() && RanOld[first] != was) first++;
      EXPECT_EQ(static_cast<long>(is), start + static_cast<long>(first) * step)
          << "the target at code index " << i;
    } else {
      EXPECT_EQ(is, was) << "code index " << i;
    }
  }
  EXPECT_EQ(now.lines.size(), old.lines.size());
  for (std::size_t j = 0; j < old.lines.size() && j < now.lines.size(); j++) {
    EXPECT_EQ(now.lines[j].pc, old.lines[j].pc);
    EXPECT_EQ(old.lines[j].line, RanOld[j]);
    EXPECT_EQ(static_cast<long>(now.lines[j].line), start + static_cast<long>(j) * step);
  }
  RanLine = RanOldLine;
  TextHostOut.clear();
  const Ran nowRan = RunCompiled();
  RanLine = nullptr;
  BasicHost = BasicConsoleHost;
  EXPECT_EQ(nowRan.out, oldRan.out);
  EXPECT_EQ(nowRan.status, oldRan.status);
  EXPECT_EQ(nowRan.line, oldRan.line);
  EXPECT_EQ(nowRan.stop, oldRan.stop);
  return true;
}

// The line numbering that the differential tests take: the usual one,
// one that makes every number shorter, and one whose numbers are longer
// and leave gaps that no old number fills in.
struct Numbering {
  int start;
  int step;
};
constexpr Numbering NUMBERINGS[] = {{10, 10}, {0, 1}, {1000, 7}};

TEST(BasicRenumberDifferentialTest, TheProgramTestsAndTheExamples) {
  int renumbered = 0;
  for (const ProgramFile &file : ProgramFiles()) {
    for (const Numbering &n : NUMBERINGS) {
      SCOPED_TRACE(file.path + " from " + std::to_string(n.start) + " in steps of " +
                   std::to_string(n.step));
      renumbered += CompareRenumbered(file.text, n.start, n.step);
    }
  }
  EXPECT_GT(renumbered, 0);
}

// A program of random lines: numbers that go up with repeats, written
// with leading zeros or 65536 more at times; in each line a count that
// ends the run and, while it goes on, a jump to a constant line of any
// kind, a string or a comment that holds one, a division that may stop
// the run, or a RETURN that may find no GOSUB; now and then carriage
// returns, tabs and text after the program's end.
std::string ProgramGenerate(std::mt19937 &rng) {
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<int> numbers;
  for (int n = pick(20), cnt = 2 + pick(30); static_cast<int>(numbers.size()) < cnt;) {
    numbers.push_back(n);
    if (pick(4) != 0) n += 1 + pick(30);
  }
  const auto written = [&](int n) {
    switch (pick(6)) {
      case 0:
        return std::to_string(n + 65536);
      case 1:
        return "0" + std::to_string(n);
      default:
        return std::to_string(n);
    }
  };
  const auto target = [&]() { return written(numbers[pick(static_cast<int>(numbers.size()))]); };
  const char *end = pick(3) == 0 ? "\r\n" : "\n";
  std::string text;
  for (const int n : numbers) {
    text += written(n) + (pick(4) == 0 ? "\t" : " ") + "C = C + 1 : IF C > 300 THEN END ELSE ";
    switch (pick(10)) {
      case 0:
        text += "GOTO " + target();
        break;
      case 1:
        text += "gosub (" + target() + ")";
        break;
      case 2:
        text += "IF X > " + std::to_string(pick(50)) + " THEN GOTO " + target() + " ELSE GOSUB " +
                target();
        break;
      case 3:
        text += pick(3) == 0 ? "RETURN" : "X = X + 1";
        break;
      case 4:
        text += "PRINT C, \"GOTO " + target() + "\"";
        break;
      case 5:
        text += "X = X + " + std::to_string(pick(9)) + " : REM GOTO " + target();
        break;
      case 6:
        text += "PRINT X / (C - " + std::to_string(pick(60)) + ")";
        break;
      case 7:
        text += "IF X = C THEN GOSUB ((" + target() + "))";
        break;
      case 8:
        text += "X = X + 1 : PRINT X";
        break;
      default:
        text += "IF X > " + std::to_string(pick(50)) + " THEN RETURN ELSE GOTO " + target();
        break;
    }
    text += end;
  }
  if (pick(4) == 0) text += "# notes: GOTO " + target() + end;
  return text;
}

TEST(BasicRenumberDifferentialTest, GeneratedPrograms) {
  std::mt19937 rng(20261221);
  for (int p = 0; p < 300; p++) {
    const std::string text = ProgramGenerate(rng);
    const Numbering &n = NUMBERINGS[p % 3];
    SCOPED_TRACE(text);
    EXPECT_TRUE(CompareRenumbered(text, n.start, n.step));
  }
}

}  // namespace
