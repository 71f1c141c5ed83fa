// The console host's buffer: every number as the C library prints it,
// items and line ends at the buffer's end, texts longer than the buffer,
// a failed write kept and the output after it dropped, and a failed
// check that still writes what was printed.
#include "console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"
#include "console_capture.h"

namespace {

constexpr int SIZE = BASIC_CONSOLE_SIZE;

// A text whose every byte tells its place: a lost or doubled byte shows.
std::string Pattern(int len) {
  std::string s(static_cast<std::size_t>(len), ' ');
  for (int i = 0; i < len; i++) s[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 23);
  return s;
}

// The first line where two outputs differ, for a short failure message.
std::string FirstDiff(const std::string &want, const std::string &got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) at++;
  const std::size_t from = want.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  return "at byte " + std::to_string(at) + ": expected [" + want.substr(start, 16) + "], got [" +
         got.substr(start, 16) + "]";
}

// Every 16-bit value, and values beyond 16 bits (only the low 16 count),
// printed as "%d " of the signed value, over many buffers.
TEST(ConsoleNumTest, EveryValueAsTheLibraryPrintsIt) {
  std::string want;
  ConsoleCaptureBegin();
  for (int v = -70000; v <= 70000; v++) {
    BasicConsoleDrawNum(v);
    BasicConsoleDrawLf();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d \n", static_cast<std::int16_t>(v));
    want += buf;
  }
  const std::string got = ConsoleCaptureEnd();
  ASSERT_GT(want.size(), 10u * SIZE);
  EXPECT_TRUE(got == want) << FirstDiff(want, got);
}

// One item printed when the buffer holds `fill` bytes, for every fill
// from a few bytes short of the buffer's end to past it, and a marker
// after it: all bytes in order, none lost at the handing over; also while
// line feeds flush, when texts and line ends take another way.
class ConsoleLineTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { BasicConsoleLineSet(GetParam()); }
  void TearDown() override { BasicConsoleLineSet(0); }
};

INSTANTIATE_TEST_SUITE_P(LineFeedsFlush, ConsoleLineTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &info) {
                           return info.param ? "line_feeds_flush" : "buffered";
                         });

TEST_P(ConsoleLineTest, ItemsAtTheBufferEnd) {
  struct Item {
    const char *name;
    void (*print)();
    const char *printed;
  };
  static const std::string text60 = Pattern(60);
  const Item items[] = {
      {"-32768", [] { BasicConsoleDrawNum(-32768); }, "-32768 "},
      {"32767", [] { BasicConsoleDrawNum(32767); }, "32767 "},
      {"0", [] { BasicConsoleDrawNum(0); }, "0 "},
      {"-7", [] { BasicConsoleDrawNum(-7); }, "-7 "},
      {"empty text", [] { BasicConsoleDrawStr(""); }, " "},
      {"text", [] { BasicConsoleDrawStr("ab"); }, "ab "},
      {"60 bytes", [] { BasicConsoleDrawStr(text60.c_str()); }, nullptr},
      {"line feed", [] { BasicConsoleDrawLf(); }, "\n"},
      {"report", [] { BasicConsoleDrawErrStr("Dim err!\n", -12); }, "Dim err!\n in -12 "},
  };
  for (const Item &item : items) {
    const std::string printed = item.printed != nullptr ? item.printed : text60 + " ";
    for (int fill = SIZE - 70; fill <= SIZE + 2; fill++) {
      SCOPED_TRACE(std::string(item.name) + " after " + std::to_string(fill) + " bytes");
      const std::string before = Pattern(fill - 1);  // and its blank
      ConsoleCaptureBegin();
      BasicConsoleDrawStr(before.c_str());
      item.print();
      BasicConsoleDrawStr("x");
      const std::string got = ConsoleCaptureEnd();
      const std::string want = before + " " + printed + "x ";
      ASSERT_TRUE(got == want) << FirstDiff(want, got);
    }
  }
}

// Texts as long as the buffer and longer, printed into an empty buffer and
// one that holds a few bytes.
TEST_P(ConsoleLineTest, TextsLongerThanTheBuffer) {
  for (const int held : {0, 1, 9, SIZE - 1}) {
    for (const int len : {SIZE - 2, SIZE - 1, SIZE, SIZE + 1, 2 * SIZE + 5}) {
      SCOPED_TRACE(std::to_string(len) + " bytes after " + std::to_string(held));
      const std::string text = Pattern(len);
      ConsoleCaptureBegin();
      for (int i = 0; i < held; i++) BasicConsoleDrawLf();
      BasicConsoleDrawStr(text.c_str());
      BasicConsoleDrawNum(-32768);
      const std::string got = ConsoleCaptureEnd();
      const std::string want = std::string(static_cast<std::size_t>(held), '\n') + text + " -32768 ";
      ASSERT_TRUE(got == want) << FirstDiff(want, got);
    }
  }
}

// Standard output on `path` from now on (the descriptor and the stream).
void StdoutTo(const char *path) {
  std::fflush(stdout);
  std::FILE *fp = std::freopen(path, "w", stdout);
  if (fp == nullptr) std::_Exit(100);
}

// A failed write is kept: the flush that follows and every later one
// return its error, and what is printed after it is dropped, also once
// the output could be written again. Run in a child process, since the
// error stays for the process.
TEST(ConsoleErrorDeathTest, TheFirstFailedWriteIsKept) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  char path[] = "/tmp/console_testXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        StdoutTo("/dev/full");
        const std::string text = Pattern(SIZE + 10);
        BasicConsoleDrawStr(text.c_str());  // fills the buffer: the first write
        const int first = BasicConsoleFlush();
        StdoutTo(path);
        BasicConsoleDrawStr("dropped");
        BasicConsoleDrawLf();
        const int second = BasicConsoleFlush();
        std::_Exit(first == ENOSPC && second == ENOSPC ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  std::FILE *fp = std::fopen(path, "r");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(std::fgetc(fp), EOF);  // nothing written after the failure
  std::fclose(fp);
  unlink(path);
}

// A failed consistency check writes what the program printed before its
// report, also what the console still held.
TEST(ConsoleErrorDeathTest, AFailedCheckWritesThePrintedOutput) {
  char path[] = "/tmp/console_testXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_DEATH(
      {
        StdoutTo(path);
        BasicConsoleDrawNum(12);
        BasicConsoleDrawStr("held");
        BASIC_ASSERT(1 + 1 == 3);
      },
      "Assertion `1 \\+ 1 == 3' failed");
  std::FILE *fp = std::fopen(path, "r");
  ASSERT_NE(fp, nullptr);
  char buf[32] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, fp);
  std::fclose(fp);
  unlink(path);
  EXPECT_EQ(std::string(buf, n), "12 held ");
}

// Standard error on the terminal of standard output: a line feed on
// standard error ends the line that standard output left open, once, and
// only when the line was written; what the buffer holds is not written.
TEST(ConsoleLineEndTest, EndsTheOpenLineOnce) {
  const auto err = [](auto step) {
    testing::internal::CaptureStderr();
    step();
    BasicConsoleLineEnd();
    return testing::internal::GetCapturedStderr();
  };
  ConsoleCaptureBegin();
  BasicConsoleDrawLf();
  BasicConsoleFlush();
  BasicConsoleShareSet(1);
  EXPECT_EQ(err([] {}), "") << "after a line feed";
  EXPECT_EQ(err([] {
              BasicConsoleDrawNum(7);
              BasicConsoleFlush();
            }),
            "\n")
      << "after a number written";
  EXPECT_EQ(err([] {}), "") << "the line is ended already";
  EXPECT_EQ(err([] { BasicConsoleDrawStr("A"); }), "") << "an item still in the buffer";
  EXPECT_EQ(err([] {
              BasicConsoleDrawLf();
              BasicConsoleFlush();
            }),
            "")
      << "a line written whole";
  EXPECT_EQ(err([] {
              BasicConsoleWrite("err argc", 8);
              BasicConsoleFlush();
            }),
            "\n")
      << "after a message without a line feed";
  BasicConsoleShareSet(0);
  EXPECT_EQ(err([] {
              BasicConsoleDrawNum(1);
              BasicConsoleFlush();
            }),
            "")
      << "standard error elsewhere";
  BasicConsoleDrawLf();
  EXPECT_EQ(ConsoleCaptureEnd(), "\n7 A \nerr argc1 \n");
}

}  // namespace
