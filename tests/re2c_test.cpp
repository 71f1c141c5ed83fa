// The scanner: token rules, the token text pool and the line skip.
#include "re2c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// One scanned token; `text` is the stored text of a number, identifier or
// string token (all its bytes, zero bytes included), empty otherwise.
struct Token {
  int code;
  std::string text;
  bool operator==(const Token &) const = default;
};

void PrintTo(const Token &token, std::ostream *os) {
  const char *name = Re2cTokenName(token.code);
  *os << (name != nullptr ? name : "?") << '(' << token.code << ')';
  if (!token.text.empty()) *os << " \"" << token.text << '"';
}

bool IsText(int code) { return code == TK_NUMBER || code == TK_IDENT || code == TK_STRING; }

// Loads the bytes into a heap block of exactly size + 1 bytes, the last one
// the terminating zero, so that the sanitizer build catches any read past
// the end of the text.
class ScanTest : public ::testing::Test {
 protected:
  void Load(const std::string &bytes) {
    text_ = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(text_.get(), bytes.data(), bytes.size());
    text_[bytes.size()] = 0;
    Re2cInit(text_.get(), bytes.size());
  }

  // Scans one token and, for a text token, checks that its text was
  // appended to the pool with a zero byte after it.
  Token Next() {
    const std::uint16_t before = Re2c.bufCnt;
    const int code = yylex();
    if (!IsText(code)) {
      EXPECT_EQ(Re2c.bufCnt, before) << "token " << code << " stored text";
      return {code, ""};
    }
    const std::size_t len = static_cast<std::size_t>(yyin - yyold);
    EXPECT_EQ(yylval, Re2c.buf + before);
    EXPECT_EQ(static_cast<std::size_t>(Re2c.bufCnt), before + len + 1);
    EXPECT_EQ(yylval[len], 0);
    return {code, std::string(yylval, len)};
  }

  // Every token up to and including the first end of input.
  std::vector<Token> ScanAll() {
    std::vector<Token> tokens;
    do {
      tokens.push_back(Next());
    } while (tokens.back().code != TK_EOF && tokens.size() < 1000);
    return tokens;
  }

  std::unique_ptr<char[]> text_;
};

// ---------------------------------------------------------------------------
// Token rules: the input bytes and the tokens before the end of input.

struct ScanCase {
  const char *name;
  std::string input;
  std::vector<Token> expect;  // the final TK_EOF is implied
};

void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.name; }

Token Id(std::string text) { return {TK_IDENT, std::move(text)}; }
Token Num(std::string text) { return {TK_NUMBER, std::move(text)}; }
Token Str(std::string text) { return {TK_STRING, std::move(text)}; }
Token Tk(int code) { return {code, ""}; }
std::string Chars(std::size_t cnt, char c) { return std::string(cnt, c); }
// Four identifiers of 62 characters: 252 bytes of the pool.
std::string Texts252() {
  return Chars(62, 'A') + " " + Chars(62, 'B') + " " + Chars(62, 'C') + " " + Chars(62, 'D');
}
std::string Quoted(std::size_t cnt) { return '"' + Chars(cnt, 'S') + '"'; }

const ScanCase kScanCases[] = {
    // Keywords are whole runs of identifier characters, in any case.
    {"KeywordCases",
     "print Print PRINT pRiNt",
     {Tk(TK_PRINT), Tk(TK_PRINT), Tk(TK_PRINT), Tk(TK_PRINT)}},
    {"KeywordThenLetter", "PRINTX", {Id("PRINTX")}},
    {"KeywordThenFullStop", "PRINT.A", {Id("PRINT.A")}},
    {"KeywordThenUnderscore", "PRINT_", {Id("PRINT_")}},
    {"KeywordThenDigits", "GOTO100 PRINT1", {Id("GOTO100"), Id("PRINT1")}},
    {"EndThenFullStop", "END.", {Id("END.")}},
    {"RemarkIsIdent", "REMARK", {Id("REMARK")}},
    {"RemThenColon", "REM:REM\n", {Tk(TK_REM), Tk(TK_COLON), Tk(TK_REM), Tk(TK_LF)}},
    {"KeywordPrefixes", "GO PRI RETURNS CIRCL", {Id("GO"), Id("PRI"), Id("RETURNS"), Id("CIRCL")}},
    {"StepIsIdent", "STEP", {Id("STEP")}},
    {"NumberThenKeyword", "10PRINT", {Num("10"), Tk(TK_PRINT)}},
    {"IdentKeepsCase", "aBc_1.X A1.B_2 _x", {Id("aBc_1.X"), Id("A1.B_2"), Id("_x")}},
    {"KeywordInStatement",
     "FOR I=1TO 9",
     {Tk(TK_FOR), Id("I"), Tk(TK_EQ), Num("1"), Tk(TK_TO), Num("9")}},
    // Numbers and the characters that begin no token.
    {"NumberThenFullStop", "1.5", {Num("1")}},
    {"FullStopStartsNothing", ".5", {}},
    {"DollarEndsInput", "A$", {Id("A")}},
    {"LongNumber", "0123456789 007", {Num("0123456789"), Num("007")}},
    // Operators.
    {"OneCharOperators",
     "+-*/=(),;:",
     {Tk(TK_PLUS), Tk(TK_MINUS), Tk(TK_MULT), Tk(TK_DIV), Tk(TK_EQ), Tk(TK_LPAREN), Tk(TK_RPAREN),
      Tk(TK_COMMA), Tk(TK_SEMICOLON), Tk(TK_COLON)}},
    {"TwoCharOperators", ">=<=<>", {Tk(TK_GE), Tk(TK_LE), Tk(TK_NE)}},
    {"GreaterThenLess", "><", {Tk(TK_GT), Tk(TK_LT)}},
    {"EqualsThenCompare", "=< =>", {Tk(TK_EQ), Tk(TK_LT), Tk(TK_EQ), Tk(TK_GT)}},
    {"CompareBetweenIdents", "X<=Y", {Id("X"), Tk(TK_LE), Id("Y")}},
    {"CompareAtEnd", "1>", {Num("1"), Tk(TK_GT)}},
    {"LessAtEnd", "1<", {Num("1"), Tk(TK_LT)}},
    {"CompareThenBlank", "< = > =", {Tk(TK_LT), Tk(TK_EQ), Tk(TK_GT), Tk(TK_EQ)}},
    // Blanks and the characters that end the input.
    {"Blanks", " \t\r A \t\r\r 1\t", {Id("A"), Num("1")}},
    {"EmptyText", "", {}},
    {"FormFeedEnds", "A\fB", {Id("A")}},
    {"VerticalTabEnds", "A\vB", {Id("A")}},
    {"HighByteEnds",
     "A\x80"
     "B",
     {Id("A")}},
    {"ByteFFEnds", "\xff", {}},
    {"KeywordThenHighByte", "PRINT\xc3\xa9", {Tk(TK_PRINT)}},
    {"NumberThenHighByte", "12\xb0", {Num("12")}},
    {"ZeroByteEnds", "1\0 2"s, {Num("1")}},
    {"ControlEnds", "1\x01 2", {Num("1")}},
    {"DeleteEnds", "1\x7f 2", {Num("1")}},
    // String literals.
    {"StringWithColon", "PRINT \"A:B\"", {Tk(TK_PRINT), Str("\"A:B\"")}},
    {"EmptyString", "\"\"", {Str("\"\"")}},
    {"StringKeepsEverything", "\"REM \x80\f'x\"1", {Str("\"REM \x80\f'x\""), Num("1")}},
    {"StringAcrossLines", "\"A\nB\"\n", {Str("\"A\nB\""), Tk(TK_LF)}},
    {"StringWithZero", "\"A\0B\"X"s, {Str("\"A\0B\""s), Id("X")}},
    {"StringsBackToBack", "\"A\"\"B\"", {Str("\"A\""), Str("\"B\"")}},
    {"UnterminatedString", "PRINT \"AB\n", {Tk(TK_PRINT)}},
    {"UnterminatedWithZero", "\"A\0B"s, {}},
    {"LoneQuoteAtEnd", "X\"", {Id("X")}},
    // Line ends.
    {"CrLfLines",
     "10 END\r\n20 END\r\n",
     {Num("10"), Tk(TK_END), Tk(TK_LF), Num("20"), Tk(TK_END), Tk(TK_LF)}},
    {"EmptyLines", "\n\r\n", {Tk(TK_LF), Tk(TK_LF)}},
    {"LastLineWithoutLf", "10 END", {Num("10"), Tk(TK_END)}},
    // A UTF-8 byte order mark is skipped at the very start of the text only.
    {"ByteOrderMarkSkipped",
     "\xEF\xBB\xBF"
     "10 END\n",
     {Num("10"), Tk(TK_END), Tk(TK_LF)}},
    {"ByteOrderMarkAlone", "\xEF\xBB\xBF", {}},
    {"SecondByteOrderMarkEnds",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "10",
     {}},
    {"ByteOrderMarkAfterBlankEnds",
     " \xEF\xBB\xBF"
     "10",
     {}},
    {"ByteOrderMarkInLineEnds",
     "10\xEF\xBB\xBF"
     "END",
     {Num("10")}},
    {"PartOfAByteOrderMarkEnds",
     "\xEF\xBB"
     "10",
     {}},
    {"ByteOrderMarkInString", "\"\xEF\xBB\xBF\"", {Str("\"\xEF\xBB\xBF\"")}},
    // Pool limits: 62 characters per text, 255 bytes in all.
    {"Ident62Stored", Chars(62, 'A'), {Id(Chars(62, 'A'))}},
    {"Ident63Refused", Chars(63, 'A'), {Tk(TK_OVERFLOW)}},
    {"LongIdentRefusedAndConsumed", Chars(300, 'A') + " X", {Tk(TK_OVERFLOW), Id("X")}},
    {"KeywordPrefixedLongIdent", "PRINT" + Chars(58, 'A'), {Tk(TK_OVERFLOW)}},
    {"Number62Stored", Chars(62, '7'), {Num(Chars(62, '7'))}},
    {"Number63Refused", Chars(63, '7') + "+", {Tk(TK_OVERFLOW), Tk(TK_PLUS)}},
    {"String60Stored", Quoted(60), {Str(Quoted(60))}},
    {"String61Refused", Quoted(61) + "1", {Tk(TK_OVERFLOW), Num("1")}},
    {"PoolFull",
     Texts252() + " XYZ XY Z 1 \"\"",
     {Id(Chars(62, 'A')), Id(Chars(62, 'B')), Id(Chars(62, 'C')), Id(Chars(62, 'D')),
      Tk(TK_OVERFLOW), Id("XY"), Tk(TK_OVERFLOW), Tk(TK_OVERFLOW), Tk(TK_OVERFLOW)}},
    {"FullPoolStillScansKeywords",
     Texts252() + " XY PRINT Z\n",
     {Id(Chars(62, 'A')), Id(Chars(62, 'B')), Id(Chars(62, 'C')), Id(Chars(62, 'D')), Id("XY"),
      Tk(TK_PRINT), Tk(TK_OVERFLOW), Tk(TK_LF)}},
};

class ScanCaseTest : public ScanTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanCaseTest, Tokens) {
  const ScanCase &c = GetParam();
  Load(c.input);
  std::vector<Token> expect = c.expect;
  expect.push_back(Tk(TK_EOF));
  EXPECT_EQ(ScanAll(), expect);
}

INSTANTIATE_TEST_SUITE_P(Re2c, ScanCaseTest, ::testing::ValuesIn(kScanCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every keyword in upper, lower and mixed case, and every keyword path left
// early, late or by a character that continues an identifier.
TEST_F(ScanTest, EveryKeyword) {
  const std::pair<const char *, int> keywords[] = {
      {"IF", TK_IF},       {"THEN", TK_THEN},     {"GOTO", TK_GOTO}, {"ELSE", TK_ELSE},
      {"FOR", TK_FOR},     {"TO", TK_TO},         {"NEXT", TK_NEXT}, {"PRINT", TK_PRINT},
      {"GOSUB", TK_GOSUB}, {"RETURN", TK_RETURN}, {"CLS", TK_CLS},   {"PSET", TK_PSET},
      {"LINE", TK_LINE},   {"CIRCLE", TK_CIRCLE}, {"DIM", TK_DIM},   {"RND", TK_RND},
      {"REM", TK_REM},     {"END", TK_END},       {"MOD", TK_MOD},   {"NOT", TK_NOT},
      {"AND", TK_AND},     {"OR", TK_OR},         {"XOR", TK_XOR},
  };
  for (const auto &[word, code] : keywords) {
    SCOPED_TRACE(word);
    std::string lower = word, mixed = word;
    for (std::size_t i = 0; i < lower.size(); i++) {
      lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    const std::string prefix(word, std::strlen(word) - 1);
    Load(std::string(word) + " " + lower + "\t" + mixed + "(" + word + "\x80");
    EXPECT_EQ(ScanAll(), (std::vector<Token>{Tk(code), Tk(code), Tk(code), Tk(TK_LPAREN), Tk(code),
                                             Tk(TK_EOF)}));
    Load(prefix + " " + word + "Q " + lower + "9 " + mixed + "_ " + word + ". " + "Q" + word);
    EXPECT_EQ(ScanAll(),
              (std::vector<Token>{Id(prefix), Id(word + "Q"s), Id(lower + "9"), Id(mixed + "_"),
                                  Id(word + "."s), Id("Q"s + word), Tk(TK_EOF)}));
  }
}

// ---------------------------------------------------------------------------
// Cursor and yylval.

TEST_F(ScanTest, YylvalKeepsLastTextAcrossOtherTokens) {
  Load("AB\n+ PRINT " + Chars(63, 'C') + " \"x");
  ASSERT_EQ(yylex(), TK_IDENT);
  char *const text = yylval;
  for (int code : {TK_LF, TK_PLUS, TK_PRINT, TK_OVERFLOW, TK_EOF}) {
    EXPECT_EQ(yylex(), code);
    EXPECT_EQ(yylval, text);
  }
  EXPECT_STREQ(text, "AB");
}

TEST_F(ScanTest, YyoldMarksTokenStartAfterBlanks) {
  Load("  \t12 >=");
  EXPECT_EQ(yylex(), TK_NUMBER);
  EXPECT_EQ(yyold, text_.get() + 3);
  EXPECT_EQ(yyin, text_.get() + 5);
  EXPECT_EQ(yylex(), TK_GE);
  EXPECT_EQ(yyold, text_.get() + 6);
  EXPECT_EQ(yyin, text_.get() + 8);
}

// The end of the text is never passed: the cursor stays on the final zero,
// however often yylex is called, also after an unterminated string.
TEST_F(ScanTest, CursorStopsAtEndOfText) {
  for (const std::string &input : {""s, "X"s, "\"open"s, "\""s, "A \"\0"s}) {
    SCOPED_TRACE(input);
    Load(input);
    while (yylex() != TK_EOF) {
    }
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(yyin, yyend);
      EXPECT_EQ(yylex(), TK_EOF);
    }
    EXPECT_EQ(yyend, text_.get() + input.size());
  }
}

// A character that begins no token is consumed; only the final zero stays.
TEST_F(ScanTest, CharacterThatBeginsNoTokenIsConsumed) {
  Load("A$B");
  EXPECT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(yylex(), TK_EOF);
  EXPECT_EQ(yyin, text_.get() + 2);
}

// ---------------------------------------------------------------------------
// Token text pool.

TEST_F(ScanTest, InitEmptiesWholePool) {
  Re2c.bufCnt = 77;
  std::memset(Re2c.buf, 'Z', sizeof Re2c.buf);
  Load("A");
  EXPECT_EQ(Re2c.bufCnt, 0);
  for (char byte : Re2c.buf) ASSERT_EQ(byte, 0);
  EXPECT_EQ(yyin, text_.get());
}

TEST_F(ScanTest, PoolFillsTo255AndRefusesWithoutChange) {
  Load(Texts252() + " XYZ XY Z");
  for (int i = 0; i < 4; i++) ASSERT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(Re2c.bufCnt, 252);
  EXPECT_EQ(yylex(), TK_OVERFLOW);  // would need bytes 252..255
  EXPECT_EQ(Re2c.bufCnt, 252);
  ASSERT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(Re2c.bufCnt, 255);
  EXPECT_EQ(yylval, Re2c.buf + 252);
  char *const last = yylval;
  EXPECT_EQ(yylex(), TK_OVERFLOW);
  EXPECT_EQ(Re2c.bufCnt, 255);
  EXPECT_EQ(yylval, last);
  EXPECT_STREQ(last, "XY");
  EXPECT_EQ(Re2c.buf[255], 0);  // never used
}

TEST_F(ScanTest, ClearKeepsOldTextAndRestartsAtFront) {
  Load("LONGNAME\nAB");
  ASSERT_EQ(yylex(), TK_IDENT);
  char *const old = yylval;
  ASSERT_EQ(yylex(), TK_LF);
  Re2cBufClear();
  EXPECT_EQ(Re2c.bufCnt, 0);
  EXPECT_EQ(yylval, old);
  EXPECT_STREQ(old, "LONGNAME");
  ASSERT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(yylval, Re2c.buf);
  EXPECT_STREQ(Re2c.buf, "AB");
  EXPECT_STREQ(Re2c.buf + 3, "GNAME");  // the rest of the old text is left alone
}

TEST_F(ScanTest, ClearedFullPoolTakesTextsAgain) {
  Load(Texts252() + " XY Z Z");
  for (int i = 0; i < 5; i++) ASSERT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(yylex(), TK_OVERFLOW);
  Re2cBufClear();
  EXPECT_EQ(yylex(), TK_IDENT);
  EXPECT_EQ(yylval, Re2c.buf);
}

// ---------------------------------------------------------------------------
// Line skip after REM.

TEST_F(ScanTest, SkipLFRestsOnLineFeed) {
  Load("10 REM\n20");
  for (int code : {TK_NUMBER, TK_REM}) ASSERT_EQ(yylex(), code);
  const char *const lf = yyin;
  Re2cSkipLF();
  EXPECT_EQ(yyin, lf);
  EXPECT_EQ(yylex(), TK_LF);
  EXPECT_EQ(yylex(), TK_NUMBER);
}

TEST_F(ScanTest, SkipLFSkipsRestOfLineUnscanned) {
  Load("10 REM A:\"B$ \x80 " + Chars(300, 'Q') + "\n20 END\n");
  for (int code : {TK_NUMBER, TK_REM}) ASSERT_EQ(yylex(), code);
  const std::uint16_t used = Re2c.bufCnt;
  Re2cSkipLF();
  EXPECT_EQ(*yyin, '\n');
  EXPECT_EQ(Re2c.bufCnt, used);
  EXPECT_EQ(ScanAll(),
            (std::vector<Token>{Tk(TK_LF), Num("20"), Tk(TK_END), Tk(TK_LF), Tk(TK_EOF)}));
}

TEST_F(ScanTest, SkipLFOnLastLineStopsAtEnd) {
  Load("10 REM no line feed");
  for (int code : {TK_NUMBER, TK_REM}) ASSERT_EQ(yylex(), code);
  Re2cSkipLF();
  EXPECT_EQ(yyin, yyend);
  EXPECT_EQ(yylex(), TK_EOF);
  Re2cSkipLF();
  EXPECT_EQ(yyin, yyend);
}

TEST_F(ScanTest, SkipLFStopsAtZeroByte) {
  Load("REM A\0B\n"s);
  ASSERT_EQ(yylex(), TK_REM);
  Re2cSkipLF();
  EXPECT_EQ(yyin, text_.get() + 5);
  EXPECT_EQ(yylex(), TK_EOF);
}

// ---------------------------------------------------------------------------
// Token names and the loading contract.

TEST(Re2cTokenName, NamesEveryCodeAndNothingElse) {
  EXPECT_STREQ(Re2cTokenName(TK_EOF), "end of input");
  EXPECT_STREQ(Re2cTokenName(258), "TK_IF");
  EXPECT_STREQ(Re2cTokenName(TK_PRINT), "TK_PRINT");
  EXPECT_STREQ(Re2cTokenName(TK_XOR), "TK_XOR");
  EXPECT_STREQ(Re2cTokenName(300), "TK_OVERFLOW");
  for (int code : {-1, 1, 10, 257, 301, 1000}) EXPECT_EQ(Re2cTokenName(code), nullptr) << code;
}

TEST(Re2cInitDeathTest, TextMustEndWithZero) {
  const char text[] = {'1', '0', 'X'};
  EXPECT_DEATH(Re2cInit(text, 2), "text\\[size\\] == 0");
}

}  // namespace
