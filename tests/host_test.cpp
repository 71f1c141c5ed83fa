// The frame rule of the host seam: which runs end which frames, and what
// the canvas is when each ends, on a 4 x 2 canvas written as digits.
#include "host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "console_capture.h"
#include "host_run.h"
#include "picture.h"
#include "raster.h"

namespace {

// The canvas as one digit per pixel, the lowest colour of the table that
// has its R G B A (so 5 for both yellows), rows parted by one blank.
std::string CanvasText() {
  std::string s;
  for (int y = 0; y < Raster.height; y++) {
    if (y > 0) s += ' ';
    for (int x = 0; x < Raster.width; x++) {
      char digit = '?';
      for (int c = 7; c >= 0; c--) {
        std::uint8_t rgba[4];
        RasterColorGet(static_cast<std::uint16_t>(c), rgba);
        if (std::memcmp(&Raster.pixels[(y * Raster.width + x) * 4], rgba, 4) == 0) {
          digit = static_cast<char>('0' + c);
        }
      }
      s += digit;
    }
  }
  return s;
}

std::vector<std::string> Frames;  // what the recording host was told
long long FrameCntSeen;           // BasicGetFrameCnt() when it was told

void RecordFrame() {
  Frames.push_back(CanvasText());
  FrameCntSeen = BasicGetFrameCnt();
}

BasicHostRecord RecordingHost() {
  BasicHostRecord host = BasicPictureHost;
  host.drawFrame = RecordFrame;
  return host;
}

struct FrameRun {
  std::vector<std::string> frames;
  long long cnt;  // BasicGetFrameCnt() at the end
  int status;
};

// Compiles and runs `source` on `host` for at most `slices` slices (all
// when negative), then ends the run as a host does.
FrameRun RunFrames(const std::string &source, long slices = -1,
              const BasicHostRecord &host = RecordingHost()) {
  RasterInit(4, 2);
  Frames.clear();
  HostRun(host, source, slices);
  BasicRunEnd();  // a second end ends nothing
  return FrameRun{Frames, BasicGetFrameCnt(), BasicGetStatus()};
}

using Frames_ = std::vector<std::string>;

struct FrameCase {
  const char *what;
  const char *source;
  long slices;
  Frames_ frames;
  int status;
};

// "7000 0000": the pixel (0, 0) white on black.
const FrameCase FRAME_CASES[] = {
    {"nothing drawn: the black canvas", "10 PRINT 1\n", -1, {"0000 0000"}, 0},
    {"does not compile: the new canvas", "10 CLS 7 : PSET (0, 0), 1\n20 PRINT (\n", -1,
     {"0000 0000"}, 2},
    {"CLS alone only clears", "10 CLS 2\n", -1, {"2222 2222"}, 0},
    {"CLS after CLS only clears", "10 CLS 1 : CLS 2 : CLS 3\n", -1, {"3333 3333"}, 0},
    {"CLS : PSET : CLS, the pixel then the cleared canvas",
     "10 CLS 1 : PSET (1, 1), 7 : CLS 2\n", -1, {"1111 1711", "2222 2222"}, 0},
    {"a CLS as the last statement", "10 PSET (0, 0), 7\n20 CLS 3\n", -1,
     {"7000 0000", "3333 3333"}, 0},
    {"CLS after a frame ended only clears", "10 PSET (0, 0), 7 : CLS 1 : CLS 2\n", -1,
     {"7000 0000", "2222 2222"}, 0},
    {"PSET off the canvas draws", "10 PSET (500, 500), 7 : CLS 1\n", -1,
     {"0000 0000", "1111 1111"}, 0},
    {"LINE off the canvas draws", "10 LINE (0 - 9, 0 - 9)-(0 - 9, 9), 7 : CLS 1\n", -1,
     {"0000 0000", "1111 1111"}, 0},
    {"CIRCLE of negative radius draws", "10 CIRCLE (1, 1), 0 - 1, 7 : CLS 4\n", -1,
     {"0000 0000", "4444 4444"}, 0},
    {"each drawing statement", "10 LINE (0, 0)-(3, 0), 5 : CLS 0\n20 CIRCLE (3, 1), 0, 2 : CLS 0\n",
     -1, {"5555 0000", "0000 0002", "0000 0000"}, 0},
    {"an error in the middle of a frame ends the run's last frame",
     "10 PSET (0, 0), 7 : CLS 0 : PSET (1, 1), 7\n20 X = 1 / 0\n30 CLS 1\n", -1,
     {"7000 0000", "0000 0700"}, 3},
    {"a stop without a report ends it too", "10 PSET (3, 0), 7 : RETURN\n", -1,
     {"0007 0000"}, 3},
    {"a slice limit in the middle of a frame: its canvas as far as it got",
     "10 PSET (0, 0), 7 : CLS 1 : PSET (1, 1), 7\n20 GOTO 20\n", 5, {"7000 0000", "1111 1711"},
     -1},
};

TEST(FrameRuleTest, FramesOfTrickyRuns) {
  for (const FrameCase &c : FRAME_CASES) {
    SCOPED_TRACE(c.what);
    const FrameRun run = RunFrames(c.source, c.slices);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.cnt, static_cast<long long>(run.frames.size()));
    EXPECT_EQ(run.frames, c.frames);
  }
}

// The host is told after the frame is counted, so its count is the frame's
// number; a slice limit anywhere ends exactly the frames ended so far and
// then the canvas as it is.
TEST(FrameRuleTest, EverySliceLimitEndsOneLastFrame) {
  const std::string loop = "10 FOR I = 0 TO 3 : CLS 0 : PSET (I, 0), 7 : NEXT\n";
  const FrameRun whole = RunFrames(loop);
  ASSERT_EQ(whole.frames, (Frames_{"7000 0000", "0700 0000", "0070 0000", "0007 0000"}));
  EXPECT_EQ(FrameCntSeen, 4);
  for (long slices = 1; slices < 8; slices++) {
    SCOPED_TRACE(slices);
    const FrameRun part = RunFrames(loop, slices);
    ASSERT_GE(part.frames.size(), 1u);
    // Every frame but the last is one of the whole run's, in order; the
    // last is the canvas where the run stopped.
    for (std::size_t k = 0; k + 1 < part.frames.size(); k++) {
      EXPECT_EQ(part.frames[k], whole.frames[k]);
    }
    EXPECT_EQ(FrameCntSeen, static_cast<long long>(part.frames.size()));
  }
}

// The console host draws nothing and ignores frames, but the rule counts
// the same frames on it; so does a host without the service.
TEST(FrameRuleTest, TheConsoleCountsTheSameFrames) {
  const std::string source = "10 FOR I = 1 TO 5 : CLS 0 : PSET (I, I), 7 : NEXT : CLS 0\n";
  const FrameRun picture = RunFrames(source);
  const FrameRun console = RunFrames(source, -1, BasicConsoleHost);
  BasicHostRecord silent = BasicPictureHost;
  silent.drawFrame = nullptr;
  const FrameRun none = RunFrames(source, -1, silent);
  EXPECT_EQ(picture.cnt, 6);
  EXPECT_EQ(console.cnt, 6);
  EXPECT_TRUE(console.frames.empty());
  EXPECT_EQ(none.cnt, 6);
  EXPECT_TRUE(none.frames.empty());
}

// A new run starts the rule afresh: nothing drawn, no frame ended.
TEST(FrameRuleTest, EveryRunStartsAFreshCount) {
  RunFrames("10 PSET (0, 0), 7\n20 GOTO 20\n", 3);  // stopped with a drawing pending
  const FrameRun next = RunFrames("10 CLS 1\n");
  EXPECT_EQ(next.frames, (Frames_{"1111 1111"}));
  EXPECT_EQ(next.cnt, 1);
}

// RasterFrameKeep as a host's service keeps the last frame apart from the
// canvas that the program goes on drawing.
TEST(FrameRuleTest, TheKeptFrameIsTheLastThatEnded) {
  RasterInit(4, 2);
  BasicHostRecord host = BasicPictureHost;
  host.drawFrame = RasterFrameKeep;
  BasicHost = host;
  const std::string source = "10 PSET (0, 0), 7 : CLS 0 : PSET (1, 0), 7 : CLS 2 : PSET (2, 1), 7\n";
  ConsoleCaptureBegin();
  BasicInit(source.c_str(), source.size());
  ASSERT_TRUE(BasicParse());
  while (!BasicIsEnd()) BasicExec();
  ConsoleCaptureEnd();
  BasicHost = BasicConsoleHost;
  EXPECT_EQ(BasicGetFrameCnt(), 2);
  EXPECT_EQ(CanvasText(), "2222 2272");
  ASSERT_EQ(RasterFrame.width, 4);
  ASSERT_EQ(RasterFrame.height, 2);
  std::uint8_t white[4], black[4];
  RasterColorGet(7, white);
  RasterColorGet(0, black);
  EXPECT_EQ(std::memcmp(&RasterFrame.pixels[1 * 4], white, 4), 0);  // "0700 0000"
  EXPECT_EQ(std::memcmp(&RasterFrame.pixels[0], black, 4), 0);
  EXPECT_EQ(std::memcmp(&RasterFrame.pixels[6 * 4], black, 4), 0);
}

}  // namespace
