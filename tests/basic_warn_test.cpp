// The warnings of a compiled program, through the facade: for each kind,
// the programs that have it (its place and exact text) and the near misses
// that have none, because a part of its condition does not hold; their
// order; what they leave unchanged; and the nearness of names behind "did
// you mean".
#include "basic_warn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic.h"
#include "basic_list.h"
#include "console_capture.h"
#include "vsm.h"

namespace {

// A text with the zero bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  // The literal's own closing zero byte is the last of its N bytes, so it is dropped. Passing the
  // length keeps zero bytes inside the text; building the string from the pointer alone would stop
  // at the first of them and lose the byte that ZeroByte is about.
  return std::string(text, N - 1);
}

// The warnings of `text`, which must compile, as "ROW:COL: TEXT".
std::vector<std::string> Warnings(const std::string &text) {
  // The order matters: BasicInit takes the text, BasicParse compiles it, and only then are the
  // warnings asked for. `text` is the caller's string, so it outlives the calls made here.
  BasicInit(text.c_str(), text.size());
  ConsoleCaptureBegin();
  const int compiled = BasicParse();
  ConsoleCaptureEnd();
  // An ASSERT macro needs a function that returns void, so a failed compile is only recorded here
  // and the loop below still runs.
  EXPECT_EQ(compiled, 1) << "the program does not compile";
  std::vector<std::string> got;
  for (int i = 0; i < BasicWarningCount(); i++) {
    BasicErrorPlace place;
    // The buffer must hold the longest expected message with its zero byte, since BasicGetWarning
    // cuts a text that does not fit and the comparison would then fail.
    char buf[256];
    const int len = BasicGetWarning(i, &place, buf, sizeof buf);
    // The returned length does not count the zero byte.
    EXPECT_EQ(len, static_cast<int>(std::strlen(buf)));
    // The offset is the place's byte: its column counts from its row's start.
    const int rowStart = place.offset - (place.col - 1);
    // In TwoRowsLeft the '#' has offset 11 and column 1, so rowStart is 11 and text[10] is the
    // line feed of row 1. A rowStart of 0 is accepted before the byte in front of it is read, as
    // there is none. The last alternative lets row 1 start behind a three-byte mark at the head of
    // the text.
    EXPECT_TRUE(rowStart == 0 || text[static_cast<std::size_t>(rowStart - 1)] == '\n' ||
                (rowStart == 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0))
        << "offset " << place.offset << ", column " << place.col;
    got.push_back(std::to_string(place.row) + ":" + std::to_string(place.col) + ": " + buf);
  }
  return got;
}

// `want` is compared as a whole list, so a case also fails on an extra warning or on a different
// order; an empty list demands that there is none. googletest makes `name` part of the test's
// name, so it may hold only letters, digits and underscores and must be unique within its group.
struct WarnCase {
  const char *name;
  std::string text;
  std::vector<std::string> want;
};

// googletest finds this by argument-dependent lookup when it shows a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const WarnCase &c, std::ostream *os) { *os << c.name; }

// The fixture holds no state: Warnings starts from BasicInit for every case, so the cases do not
// depend on their order.
class BasicWarnTest : public testing::TestWithParam<WarnCase> {};

TEST_P(BasicWarnTest, PlaceAndText) { EXPECT_EQ(Warnings(GetParam().text), GetParam().want); }

// Given as the last argument of the groups below, this names their cases; without it googletest
// would number them.
std::string CaseName(const testing::TestParamInfo<WarnCase> &info) { return info.param.name; }

// The part of the message shared by the cases of the next group; what follows it tells the byte
// that stopped the reading and how many rows are left unread.
const std::string TEXT_END = "the program ends here: ";

INSTANTIATE_TEST_SUITE_P(
    TextEnd, BasicWarnTest,
    testing::Values(
        WarnCase{"TwoRowsLeft",
                 "10 PRINT 1\n# a comment\n20 PRINT 2\n",
                 {"2:1: " + TEXT_END + "'#' begins no word, so the last 2 rows are not read"}},
        WarnCase{"OneRowLeft",
                 "10 PRINT 1\n!\n",
                 {"2:1: " + TEXT_END + "'!' begins no word, so this row is not read"}},
        // Rows of blanks are not counted; a last row without its line feed is.
        WarnCase{"BlankRowsLeftOut",
                 "10 PRINT 1\n?\n\n \t\r\n20 PRINT 2\n\n",
                 {"2:1: " + TEXT_END + "'?' begins no word, so the last 2 rows are not read"}},
        WarnCase{"LastRowWithoutLineFeed",
                 "10 PRINT 1\n$\n20 END",
                 {"2:1: " + TEXT_END + "'$' begins no word, so the last 2 rows are not read"}},
        // The row counts every row before it, blank ones too.
        WarnCase{"RowCountsBlankRows",
                 "\n\n10 PRINT 1\n \n   . 20 END\n",
                 {"5:4: " + TEXT_END + "'.' begins no word, so this row is not read"}},
        WarnCase{"AfterBlankLinesOnly",
                 "\n\n#\n",
                 {"3:1: " + TEXT_END + "'#' begins no word, so this row is not read"}},
        WarnCase{"ZeroByte",
                 Bytes("10 PRINT 1\n\0\n"),
                 {"2:1: " + TEXT_END + "'\\0' begins no word, so this row is not read"}},
        WarnCase{"ByteAbove127",
                 "10 PRINT 1\n\x80\n",
                 {"2:1: " + TEXT_END + "'\\x80' begins no word, so this row is not read"}},
        WarnCase{"ControlByte",
                 "10 PRINT 1\n\x0b\n",
                 {"2:1: " + TEXT_END + "'\\x0B' begins no word, so this row is not read"}},
        WarnCase{"Delete",
                 "10 PRINT 1\n\x7f\n",
                 {"2:1: " + TEXT_END + "'\\x7F' begins no word, so this row is not read"}},
        WarnCase{"Apostrophe",
                 "10 PRINT 1\n' a comment elsewhere\n",
                 {"2:1: " + TEXT_END + "'\\'' begins no word, so this row is not read"}},
        WarnCase{"Backslash",
                 "10 PRINT 1\n\\\n",
                 {"2:1: " + TEXT_END + "'\\\\' begins no word, so this row is not read"}},
        WarnCase{"ByteOrderMarkLater",
                 "\xEF\xBB\xBF"
                 "10 PRINT 1\n\xEF\xBB\xBF"
                 "20 END\n",
                 {"2:1: " + TEXT_END + "'\\xEF' begins no word, so this row is not read"}},
        WarnCase{"StringNeverClosed",
                 "10 PRINT 1\n\"A\n20 PRINT 2\n",
                 {"2:1: " + TEXT_END +
                  "'\"' opens a string that is never closed, so the last 2 rows are not read"}},
        // Broken: the text runs to its end; the character stands in a
        // string or a comment.
        WarnCase{"NoneAtTheEnd", "10 PRINT 1\n\n \t\n", {}},
        WarnCase{"NoneInAString", "10 PRINT \"#\", \"\xC3\xA9\"\n", {}},
        WarnCase{"NoneInAComment", "10 REM # and \"\n20 PRINT 1 : REM !\n", {}}),
    CaseName);

const std::string NO_DIM = ": its elements read 0 (the only function is RND)";

INSTANTIATE_TEST_SUITE_P(
    NoDim, BasicWarnTest,
    testing::Values(WarnCase{"Function",
                             "10 PRINT INT(7 / 2), ABS(0 - 3)\n",
                             {"1:10: no DIM creates the array 'INT'" + NO_DIM,
                              "1:22: no DIM creates the array 'ABS'" + NO_DIM}},
                    WarnCase{"FirstUseOnly",
                             "10 X = 1 : PRINT A(X)\n20 A(2) = 3 : PRINT A(2)\n",
                             {"1:18: no DIM creates the array 'A'" + NO_DIM}},
                    WarnCase{"Store",
                             "10 IF 1 = 1 THEN B(1) = 5\n",
                             {"1:18: no DIM creates the array 'B'" + NO_DIM}},
                    WarnCase{"CaseOfTheName",
                             "10 DIM A(3)\n20 PRINT a(1)\n",
                             {"2:10: no DIM creates the array 'a'" + NO_DIM}},
                    WarnCase{"IndexOfAnIndex",
                             "10 DIM A(3)\n20 PRINT A(C(1))\n",
                             {"2:12: no DIM creates the array 'C'" + NO_DIM}},
                    // Broken: a DIM anywhere creates it, whatever its size's form.
                    WarnCase{"NoneWithADim", "10 DIM A(3)\n20 PRINT A(1)\n", {}},
                    WarnCase{"NoneWithALaterDim", "10 PRINT A(1)\n20 DIM Q(2), A(3)\n", {}},
                    WarnCase{"NoneWithAComputedSize", "10 N = 1 : DIM A(N)\n20 PRINT A(0)\n", {}},
                    WarnCase{"NoneWithoutAnIndex", "10 A = 1 : PRINT A\n", {}},
                    WarnCase{"NoneForRnd", "10 PRINT RND(6)\n", {}}),
    CaseName);

// The warning needs two things at once: the name is used with an index, and its DIMs all have the
// written size 1. The place is the name in the first such DIM, so FirstDim reports row 2 once and
// not row 3. Parentheses around the number do not make it computed, but 2 - 1 does. Sizes wrap
// modulo 65536: 65537 becomes 1, and the message shows the wrapped value.
INSTANTIATE_TEST_SUITE_P(
    DimScalar, BasicWarnTest,
    testing::Values(
        WarnCase{"Store",
                 "10 DIM X(1)\n20 X(0) = 1\n",
                 {"1:8: DIM X(1) makes the scalar X, not an array"}},
        WarnCase{"Read",
                 "10 DIM A(2), X(1), B(3) : PRINT X(0)\n",
                 {"1:14: DIM X(1) makes the scalar X, not an array"}},
        WarnCase{"InParentheses",
                 "10 DIM X((1))\n20 PRINT X(0)\n",
                 {"1:8: DIM X(1) makes the scalar X, not an array"}},
        WarnCase{"Wrapped",
                 "10 DIM X(65537)\n20 PRINT X(0)\n",
                 {"1:8: DIM X(1) makes the scalar X, not an array"}},
        WarnCase{"FirstDim",
                 "10 PRINT X(0)\n20 DIM X(1)\n30 DIM X(1)\n",
                 {"2:8: DIM X(1) makes the scalar X, not an array"}},
        WarnCase{"BeforeElse",
                 "10 IF 1 = 1 THEN DIM X(1) ELSE X(0) = 1\n",
                 {"1:22: DIM X(1) makes the scalar X, not an array"}},
        // Broken: another DIM creates the array; the size is computed or
        // not 1; the name is used without an index.
        WarnCase{"NoneWithAnArrayDim", "10 DIM X(1)\n20 DIM X(2)\n30 PRINT X(0)\n", {}},
        WarnCase{"NoneWithAComputedOne", "10 DIM X(2 - 1)\n20 PRINT X(0)\n", {}},
        WarnCase{"NoneWithAComputedOneInParentheses", "10 DIM X((1) + 0)\n20 PRINT X(0)\n", {}},
        WarnCase{"NoneWithSizeTwo", "10 DIM X(2)\n20 PRINT X(0)\n", {}},
        WarnCase{"NoneWithSizeZero", "10 DIM X(0)\n20 PRINT X(0)\n", {}},
        WarnCase{"NoneWithoutAnIndex", "10 DIM X(1)\n20 X = 5 : PRINT X\n", {}}),
    CaseName);

// The common end of the message; a hint, where there is one, is added after it.
const std::string NO_VALUE = " is never given a value: it reads 0";

// Where the value is given does not matter, only that some assignment, FOR or DIM of the name
// exists, so N = N + 1 is enough. AMUNTS is two edits from AMOUNT and long enough for that; TOTLS
// is also two edits from TOTAL but has five characters, so it gets no hint. COUNTS is one edit
// from COUNT and two from COUNTER, so COUNT wins though it stands later; with equal distances the
// earlier name wins. In OnlyNamesGivenAValue, TOTL is near TOTAL, but TOTAL has no value itself
// and is not offered.
INSTANTIATE_TEST_SUITE_P(
    NoValue, BasicWarnTest,
    testing::Values(
        WarnCase{"Read", "10 PRINT Y\n", {"1:10: 'Y'" + NO_VALUE}},
        WarnCase{"FirstReadOnly", "10 PRINT 1, Y\n20 PRINT Y\n", {"1:13: 'Y'" + NO_VALUE}},
        WarnCase{"InACondition", "10 IF Q = 1 THEN PRINT 1\n", {"1:7: 'Q'" + NO_VALUE}},
        WarnCase{"InALimit", "10 FOR I = 1 TO N : NEXT\n", {"1:17: 'N'" + NO_VALUE}},
        WarnCase{"InADimSize", "10 DIM A(N)\n20 PRINT A(0)\n", {"1:10: 'N'" + NO_VALUE}},
        WarnCase{"InATarget", "10 GOSUB K\n", {"1:10: 'K'" + NO_VALUE}},
        // "Did you mean": 1 edit from 3 characters, 2 from 6, or case only.
        WarnCase{"DidYouMean",
                 "10 TOTAL = 5\n20 PRINT TOTL\n",
                 {"2:10: 'TOTL'" + NO_VALUE + " (did you mean 'TOTAL'?)"}},
        WarnCase{"DidYouMeanTwoEdits",
                 "10 AMOUNT = 5\n20 PRINT AMUNTS\n",
                 {"2:10: 'AMUNTS'" + NO_VALUE + " (did you mean 'AMOUNT'?)"}},
        WarnCase{
            "NotTwoEditsBelowSix", "10 TOTAL = 5\n20 PRINT TOTLS\n", {"2:10: 'TOTLS'" + NO_VALUE}},
        WarnCase{"NotThreeEdits", "10 AMOUNTS = 5\n20 PRINT AMUNT\n", {"2:10: 'AMUNT'" + NO_VALUE}},
        WarnCase{"DidYouMeanCase",
                 "10 X = 1\n20 PRINT x\n",
                 {"2:10: 'x'" + NO_VALUE + " (did you mean 'X'?)"}},
        WarnCase{"NotBelowThree", "10 AB = 1\n20 PRINT AC\n", {"2:10: 'AC'" + NO_VALUE}},
        WarnCase{"NotToANameBelowThree", "10 AB = 1\n20 PRINT ABC\n", {"2:10: 'ABC'" + NO_VALUE}},
        WarnCase{"NearestWins",
                 "10 COUNTER = 1 : COUNT = 2\n20 PRINT COUNTS\n",
                 {"2:10: 'COUNTS'" + NO_VALUE + " (did you mean 'COUNT'?)"}},
        WarnCase{"FirstInTheTextWins",
                 "10 PRINT SUMA\n20 SUMB = 1 : SUMC = 2\n",
                 {"1:10: 'SUMA'" + NO_VALUE + " (did you mean 'SUMB'?)"}},
        WarnCase{"OnlyNamesGivenAValue",
                 "10 PRINT TOTAL, TOTL\n",
                 {"1:10: 'TOTAL'" + NO_VALUE, "1:17: 'TOTL'" + NO_VALUE}},
        WarnCase{"FromAForAndADim",
                 "10 FOR INDEX = 1 TO 2 : NEXT : DIM TABLE(3)\n20 PRINT INDX, TABLES\n",
                 {"2:10: 'INDX'" + NO_VALUE + " (did you mean 'INDEX'?)",
                  "2:16: 'TABLES'" + NO_VALUE + " (did you mean 'TABLE'?)"}},
        // Broken: an assignment, a FOR or a DIM of the name, anywhere.
        WarnCase{"NoneAssignedLater", "10 PRINT N\n20 N = 1\n", {}},
        WarnCase{
            "NoneAssignedInThenAndElse", "10 IF 1 = 1 THEN Q = 1 ELSE R = 2\n20 PRINT Q, R\n", {}},
        WarnCase{"NoneForAForVariable", "10 FOR I = 1 TO 2 : NEXT\n20 PRINT I\n", {}},
        WarnCase{"NoneForADim", "10 DIM A(3)\n20 PRINT A\n", {}},
        WarnCase{"NoneForADimOfOne", "10 DIM A(1)\n20 PRINT A\n", {}},
        WarnCase{"NoneReadBeforeItsAssignment", "10 N = N + 1\n", {}},
        WarnCase{"NoneForAnElement", "10 DIM A(2)\n20 PRINT A(1)\n", {}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    NoLine, BasicWarnTest,
    testing::Values(WarnCase{"Goto", "10 GOTO 50\n", {"1:9: there is no line 50"}},
                    WarnCase{"Gosub", "10 GOSUB 50 : END\n", {"1:10: there is no line 50"}},
                    WarnCase{"ThenAndElse",
                             "10 IF 1 = 1 THEN GOTO 50 ELSE GOTO 60\n20 END\n",
                             {"1:23: there is no line 50", "1:36: there is no line 60"}},
                    WarnCase{"InParentheses", "10 GOTO ((50))\n", {"1:11: there is no line 50"}},
                    WarnCase{"Wrapped", "10 GOTO 65586\n", {"1:9: there is no line 50"}},
                    WarnCase{"Backward", "10 PRINT 1\n30 GOTO 20\n", {"2:9: there is no line 20"}},
                    // Broken: the line is there (its number wrapped too); the target is
                    // computed.
                    WarnCase{"NoneForALine", "10 GOTO 30\n20 END\n30 GOSUB 20\n", {}},
                    WarnCase{"NoneForAWrappedLine", "10 GOTO 65566\n30 END\n", {}},
                    WarnCase{"NoneForAWrappedLineNumber", "10 GOTO 30\n65566 END\n", {}},
                    WarnCase{"NoneComputed", "10 GOTO 50 + 0\n", {}},
                    WarnCase{"NoneComputedInParentheses", "10 GOTO (50) + 0\n", {}},
                    WarnCase{"NoneComputedFromAVariable", "10 T = 50 : GOTO T\n", {}}),
    CaseName);

// 201 lines, numbered from 1 up to 201 or, for the last, `last`; line 1
// jumps to `target`.
std::string LineTable(const char *target, int last = 201) {
  std::string text = std::string("1 GOTO ") + target + "\n";
  for (int n = 2; n <= 200; n++) text += std::to_string(n) + " END\n";
  return text + std::to_string(last) + " END\n";
}

INSTANTIATE_TEST_SUITE_P(
    PastTable, BasicWarnTest,
    testing::Values(WarnCase{"Line201",
                             LineTable("201"),
                             {"1:8: line 201 is past the 200 lines that GOTO and GOSUB can reach"}},
                    WarnCase{"Line201InParentheses",
                             LineTable("(201)"),
                             {"1:9: line 201 is past the 200 lines that GOTO and GOSUB can reach"}},
                    // Broken: the 200th line; a computed target.
                    WarnCase{"NoneForLine200", LineTable("200"), {}},
                    WarnCase{"NoneComputed", LineTable("200 + 1"), {}},
                    // The first of two lines of one number is what a jump reaches.
                    WarnCase{"NoneForARepeatedNumber",
                             LineTable("200", 200),
                             {"201:1: line 200 again: GOTO 200 and GOSUB 200 reach the first"}}),
    CaseName);

// The end of the message for a NEXT in a THEN part whose FOR stands outside that part.
const std::string NEXT_IN_IF =
    " only when the condition holds; when it fails, the loop does not go round";
// The counterpart for an ELSE part, with the two outcomes of the condition exchanged.
const std::string NEXT_IN_ELSE =
    " only when the condition fails; when it holds, the loop does not go round";

INSTANTIATE_TEST_SUITE_P(
    Loops, BasicWarnTest,
    testing::Values(
        WarnCase{
            "ForWithoutNext", "10 FOR I = 1 TO 3\n20 PRINT I\n", {"1:4: this FOR has no NEXT"}},
        WarnCase{"OuterForWithoutNext",
                 "10 FOR I = 1 TO 2 : FOR J = 1 TO 2 : NEXT\n",
                 {"1:4: this FOR has no NEXT"}},
        WarnCase{"NextInThenOfALine",
                 "10 FOR I = 1 TO 3 : IF I = 2 THEN PRINT I : NEXT\n",
                 {"1:45: this NEXT closes the FOR of line 10" + NEXT_IN_IF}},
        WarnCase{"NextInThenOfALaterLine",
                 "10 FOR I = 1 TO 3\n20 IF I = 2 THEN NEXT\n30 PRINT I\n",
                 {"2:18: this NEXT closes the FOR of line 10" + NEXT_IN_IF}},
        // An ELSE part runs when the condition fails.
        WarnCase{"NextInElse",
                 "10 FOR I = 1 TO 3\n20 IF I = 2 THEN PRINT 1 ELSE NEXT\n",
                 {"2:31: this NEXT closes the FOR of line 10" + NEXT_IN_ELSE}},
        WarnCase{"NextInElseOfAForInThen",
                 "10 IF 1 = 1 THEN FOR J = 1 TO 2 ELSE NEXT\n",
                 {"1:38: this NEXT closes the FOR of line 10" + NEXT_IN_ELSE}},
        // The part that holds the NEXT is the innermost one.
        WarnCase{"NextInAnInnerThen",
                 "10 IF 1 = 1 THEN FOR J = 1 TO 2 : IF J = 1 THEN NEXT\n",
                 {"1:49: this NEXT closes the FOR of line 10" + NEXT_IN_IF}},
        WarnCase{"NextInAnOuterElse",
                 "5 FOR I = 1 TO 2\n10 IF 1 = 1 THEN IF 2 = 2 THEN END ELSE END ELSE NEXT\n",
                 {"2:50: this NEXT closes the FOR of line 5" + NEXT_IN_ELSE}},
        // Broken: the FOR stands in the part; the NEXT after the IF's line.
        WarnCase{"NoneForAForInThePart", "10 IF 1 = 1 THEN FOR J = 1 TO 2 : PRINT J : NEXT\n", {}},
        WarnCase{"NoneForAForInTheElsePart",
                 "10 IF 1 = 2 THEN END ELSE FOR J = 1 TO 2 : PRINT J : NEXT\n",
                 {}},
        WarnCase{"NoneAfterTheIf", "10 FOR I = 1 TO 2\n20 IF I = 1 THEN PRINT I\n30 NEXT\n", {}},
        WarnCase{"NoneForNestedLoops", "10 FOR I = 1 TO 2 : FOR J = 1 TO 2\n20 NEXT : NEXT\n", {}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    LineAgain, BasicWarnTest,
    testing::Values(WarnCase{"Twice",
                             "10 PRINT 1\n10 PRINT 2\n",
                             {"2:1: line 10 again: GOTO 10 and GOSUB 10 reach the first"}},
                    WarnCase{"ThreeTimes",
                             "7 END\n \n7 END\n7 END\n",
                             {"3:1: line 7 again: GOTO 7 and GOSUB 7 reach the first",
                              "4:1: line 7 again: GOTO 7 and GOSUB 7 reach the first"}},
                    WarnCase{"Wrapped",
                             "10 PRINT 1\n65546 PRINT 2\n",
                             {"2:1: line 10 again: GOTO 10 and GOSUB 10 reach the first"}},
                    WarnCase{"Indented",
                             "0 END\n\t0 END\n",
                             {"2:2: line 0 again: GOTO 0 and GOSUB 0 reach the first"}},
                    // Broken: the numbers differ, also by 65536 and more.
                    WarnCase{"NoneForTwoNumbers", "10 PRINT 1\n20 PRINT 2\n", {}},
                    WarnCase{"NoneForNumbersOfALine", "10 PRINT 10 : GOTO 20\n20 PRINT 20\n", {}}),
    CaseName);

// Several warnings come in the order of the text, whatever finds them.
INSTANTIATE_TEST_SUITE_P(
    Order, BasicWarnTest,
    testing::Values(WarnCase{
        "OfTheText",
        "10 FOR I = 1 TO 2\n20 GOTO 90 : PRINT Z, A(1)\n20 DIM X(1) : X(0) = 1\n#\n",
        {"1:4: this FOR has no NEXT", "2:9: there is no line 90", "2:20: 'Z'" + NO_VALUE,
         "2:23: no DIM creates the array 'A'" + NO_DIM,
         "3:1: line 20 again: GOTO 20 and GOSUB 20 reach the first",
         "3:8: DIM X(1) makes the scalar X, not an array",
         "4:1: " + TEXT_END + "'#' begins no word, so this row is not read"}}),
    CaseName);

// ---------------------------------------------------------------------------
// The facade around the warnings.

TEST(BasicWarningTest, NoneWithoutACompiledProgram) {
  const std::string text = "10 GOTO 50\n20 PRINT -1\n";
  BasicInit(text.c_str(), text.size());
  EXPECT_EQ(BasicWarningCount(), 0);  // not compiled yet
  ConsoleCaptureBegin();
  EXPECT_EQ(BasicParse(), 0);
  ConsoleCaptureEnd();
  EXPECT_EQ(BasicWarningCount(), 0);
}

// The three calls run in one process, so a warning left over from the text before would show up in
// the second or third count. GOTO 10 finds its own line and gives none.
TEST(BasicWarningTest, EachTextItsOwn) {
  EXPECT_EQ(Warnings("10 GOTO 50\n").size(), 1u);
  EXPECT_EQ(Warnings("10 GOTO 10\n").size(), 0u);
  EXPECT_EQ(Warnings("10 PRINT Q\n"), std::vector<std::string>{"1:10: 'Q'" + NO_VALUE});
}

TEST(BasicWarningTest, OutOfRangeAndBoundedText) {
  // A named string is needed because the queries below come after Warnings has returned; a
  // temporary made from a literal would be gone by then.
  const std::string text = "10 GOTO 50\n";  // the facade reads it to the end
  Warnings(text);
  // Place and buffer start with values other than zero, so that the checks below can tell a
  // cleared result from one left untouched.
  BasicErrorPlace place{1, 2, 3};
  char buf[8] = "xxxxxxx";
  // The text has one warning, at index 0, so index 1 is the first one out of range: the result is
  // 0, the row is cleared and the text is made empty.
  EXPECT_EQ(BasicGetWarning(1, &place, buf, sizeof buf), 0);
  EXPECT_EQ(place.row, 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(BasicGetWarning(-1, &place, buf, sizeof buf), 0);
  // A text longer than the buffer is cut, with its zero byte.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(BasicGetWarning(0, &place, buf, 6), 5);
  EXPECT_STREQ(buf, "there");
  // The byte just past the given size keeps its 'x', so nothing was written beyond it.
  EXPECT_EQ(buf[6], 'x');
  // Offsets count from 0 and columns from 1: the 50 at column 9 has offset 8.
  EXPECT_EQ(place.offset, 8);
  // With size 0 not even a zero byte may be written, so the 't' of the previous call must still be
  // there.
  EXPECT_EQ(BasicGetWarning(0, &place, buf, 0), 0);
  EXPECT_EQ(buf[0], 't');
}

// Finding the warnings changes nothing of the compiled code, and the run
// after it prints and ends as one without; the listing's look at the text
// after it is the same too.
TEST(BasicWarningTest, TheCompiledProgramAndItsRunStayTheSame) {
  const std::string text =
      "10 FOR I = 1 TO 3 : IF I = 2 THEN PRINT I : NEXT\n20 PRINT TOTL, A(2) : GOSUB 90\n"
      "30 REM \" ! #\n40 PRINT \"#\"\n50 END\n90 X = 1 / 0\n";
  // Both runs start again from BasicInit and differ only in whether the warnings are asked for
  // between compiling and running.
  auto run = [&](bool warned) {
    BasicInit(text.c_str(), text.size());
    ConsoleCaptureBegin();
    EXPECT_EQ(BasicParse(), 1);
    // A copy, taken before the warnings are asked for, since a change made in place could not be
    // seen afterwards by looking at the buffer alone.
    const std::vector<Word> code(Vsm.codeBuf, Vsm.codeBuf + Vsm.codeCnt);
    if (warned) {
      EXPECT_EQ(BasicWarningCount(), 3);
    }
    EXPECT_EQ(std::vector<Word>(Vsm.codeBuf, Vsm.codeBuf + Vsm.codeCnt), code);
    const int rows = BasicListGetLineCnt() > 0 ? BasicListGetLineRow(BasicListGetLineCnt() - 1) : 0;
    while (!BasicIsEnd()) BasicExec();
    // Output, end status and row go into one string, so a single comparison covers all three.
    return ConsoleCaptureEnd() + " status " + std::to_string(BasicGetStatus()) + " rows " +
           std::to_string(rows);
  };
  const std::string plain = run(false);
  EXPECT_EQ(plain, "0 0 \nDivision by zero! in 90  status 3 rows 6");
  EXPECT_EQ(run(true), plain);
}

// ---------------------------------------------------------------------------
// How near two words are.

struct NearCase {
  const char *name;
  const char *a, *b;
  // `near` repeats the distance when the words are close enough for a hint and is -1 otherwise; 0
  // therefore means the same word apart from case, not a failure.
  int distance, near;
};

class BasicWordNearTest : public testing::TestWithParam<NearCase> {};

TEST_P(BasicWordNearTest, DistanceAndNearness) {
  const NearCase &c = GetParam();
  // The lengths are passed beside the pointers, so they must be those of the words without the
  // zero byte.
  const int aLen = static_cast<int>(std::strlen(c.a));
  const int bLen = static_cast<int>(std::strlen(c.b));
  EXPECT_EQ(BasicWordGetDistance(c.a, aLen, c.b, bLen), c.distance);
  EXPECT_EQ(BasicWordGetNear(c.a, aLen, c.b, bLen), c.near);
}

// Case does not count, so x and X have distance 0 and are near even with one letter. Otherwise
// both words need three characters: AB and ABC are one edit apart but give -1 in either order.
// OTATL becomes TOTAL by two swaps, too many for five letters, and AMXYZT needs three
// replacements, too many even for six. An empty word is as far away as the other is long, here 3.
INSTANTIATE_TEST_SUITE_P(
    Words, BasicWordNearTest,
    testing::Values(
        NearCase{"Same", "TOTAL", "TOTAL", 0, 0}, NearCase{"CaseOnly", "total", "TOTAL", 0, 0},
        NearCase{"CaseOnlyShort", "x", "X", 0, 0}, NearCase{"Deleted", "TOTL", "TOTAL", 1, 1},
        NearCase{"Inserted", "TOTALL", "TOTAL", 1, 1}, NearCase{"Replaced", "TOTEL", "TOTAL", 1, 1},
        // A swap of neighbours is one edit, as for the keyword hints.
        NearCase{"Swapped", "TOATL", "TOTAL", 1, 1},
        NearCase{"SwappedFromSix", "AMUONT", "AMOUNT", 1, 1},
        NearCase{"SwappedTwice", "OTATL", "TOTAL", 2, -1},
        NearCase{"SwapNotNeighbours", "TLTOA", "TOTAL", 3, -1},
        NearCase{"ThreeFromSix", "AMXYZT", "AMOUNT", 3, -1},
        NearCase{"ShortWord", "AB", "AC", 1, -1}, NearCase{"ShortOther", "ABC", "AB", 1, -1},
        NearCase{"ShortWordLongOther", "AB", "ABC", 1, -1}, NearCase{"Three", "ABC", "ABD", 1, 1},
        NearCase{"Empty", "", "ABC", 3, -1}, NearCase{"Disjoint", "PRINT", "XYZ", 5, -1}),
    [](const testing::TestParamInfo<NearCase> &info) { return std::string(info.param.name); });

}  // namespace
