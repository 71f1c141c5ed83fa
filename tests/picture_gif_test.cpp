// The animated GIF: written frame by frame as a run's frames end, read back
// with giflib, every frame shown must be exactly the canvas of that frame
// (scaled), and the file must say what the writer promises: the palette,
// the delay, the disposal, the loop, and only the changed rectangle.
#include "picture_gif.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "gif_read.h"
#include "host_run.h"
#include "host.h"
#include "picture.h"
#include "raster.h"

namespace {

int Scale = 1;
std::vector<std::vector<std::uint8_t>> Shown;  // each frame's canvas, scaled, R G B

void ShownAdd() {
  const int w = Raster.width * Scale, h = Raster.height * Scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const std::uint8_t *p = &Raster.pixels[((y / Scale) * Raster.width + x / Scale) * 4];
      std::memcpy(&rgb[(static_cast<std::size_t>(y) * w + x) * 3], p, 3);
    }
  }
  Shown.push_back(std::move(rgb));
}

void FrameBoth() {
  ShownAdd();
  PictureGifFrame();
}

struct Written {
  GifReadFile file;
  long long frames;  // the run's frames
  int ok;
  std::string why;
};

std::string TempPath() {
  const char *dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/picture_gif_test.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

off_t FileSize(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs `source` on a `width` x `height` canvas to its end, or for `slices`
// slices, writing its frames as a GIF at `scale` with `delayMs`.
Written WriteRun(const std::string &source, int width, int height, int scale, long delayMs = 20,
                 long slices = -1) {
  RasterInit(width, height);
  Scale = scale;
  Shown.clear();
  const std::string path = TempPath();
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_GE(fd, 0);
  PictureGifBegin(fd, scale, delayMs);
  BasicHostRecord host = BasicPictureHost;
  host.drawFrame = FrameBoth;
  HostRun(host, source, slices);
  Written w;
  char why[256];
  w.ok = PictureGifEnd(why, sizeof why);
  w.why = why;
  close(fd);
  w.frames = BasicGetFrameCnt();
  w.file = GifRead(path.c_str());
  std::remove(path.c_str());
  return w;
}

// Every frame shown is the canvas of that frame.
void ExpectFramesShown(const Written &w) {
  ASSERT_TRUE(w.ok) << w.why;
  ASSERT_EQ(w.file.error, "");
  ASSERT_EQ(w.file.frames.size(), Shown.size());
  EXPECT_EQ(static_cast<long long>(Shown.size()), w.frames);
  for (std::size_t k = 0; k < Shown.size(); k++) {
    EXPECT_TRUE(w.file.frames[k].rgb == Shown[k]) << "frame " << k;
  }
}

// A ball that moves and bounces, a line that turns: many frames that
// differ in small rectangles, some in none.
const char BOUNCE[] =
    "10 X = 3 : Y = 2 : U = 1 : V = 1\n"
    "20 FOR T = 1 TO 40\n"
    "30 CLS 0 : LINE (0, 0)-(19, 0), 7 : CIRCLE (X, Y), 2, 5\n"
    "40 X = X + U : Y = Y + V\n"
    "50 IF X > 16 THEN U = 0 - 1\n"
    "60 IF X < 3 THEN U = 1\n"
    "70 IF Y > 9 THEN V = 0 - 1\n"
    "80 IF Y < 3 THEN V = 1\n"
    "90 NEXT\n";

TEST(PictureGifTest, EveryFrameShownIsTheFrameOfTheRule) {
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    const Written w = WriteRun(BOUNCE, 20, 12, scale);
    ExpectFramesShown(w);
    EXPECT_EQ(w.frames, 40);  // the 39 CLS after drawing, and the end
    EXPECT_EQ(w.file.width, 20 * scale);
    EXPECT_EQ(w.file.height, 12 * scale);
  }
}

TEST(PictureGifTest, TheFileSaysPaletteDelayDisposalAndLoop) {
  const Written w = WriteRun(BOUNCE, 20, 12, 1);
  ASSERT_EQ(w.file.error, "");
  std::vector<std::uint8_t> palette;
  for (int c = 0; c < 8; c++) {
    std::uint8_t rgba[4];
    RasterColorGet(static_cast<std::uint16_t>(c), rgba);
    palette.insert(palette.end(), rgba, rgba + 3);
  }
  EXPECT_EQ(w.file.palette, palette);
  EXPECT_EQ(w.file.loops, 0);  // forever
  for (const GifReadFrame &f : w.file.frames) {
    EXPECT_EQ(f.delayCs, 2);
    EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
  }
}

// The first frame is the whole canvas; a later one the rectangle that
// changed, scaled; an unchanged one a single picture pixel.
TEST(PictureGifTest, OnlyTheChangedRectangleIsStored) {
  const std::string source =
      "10 PSET (1, 1), 7 : CLS 0\n"                          // the pixel
      "20 PSET (1, 1), 7 : CLS 0\n"                          // the same again
      "30 PSET (3, 2), 2 : PSET (5, 1), 2 : CLS 0\n"         // two pixels
      "40 PSET (0, 0), 1 : CLS 0\n"                          // the corner alone
      "50 PSET (0, 0), 0 - 8 : CLS 0\n"                      // all black: the corner
      "60 PSET (0, 0), 9\n";                                 // red (9 is 1) in the corner
  const Written w = WriteRun(source, 8, 4, 2);
  ExpectFramesShown(w);
  ASSERT_EQ(w.file.frames.size(), 6u);
  struct Rect {
    int left, top, width, height;
  };
  const Rect want[] = {{0, 0, 16, 8}, {0, 0, 1, 1}, {2, 2, 10, 4},
                       {0, 0, 12, 6}, {0, 0, 2, 2}, {0, 0, 2, 2}};
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(k);
    const GifReadFrame &f = w.file.frames[static_cast<std::size_t>(k)];
    EXPECT_EQ(f.left, want[k].left);
    EXPECT_EQ(f.top, want[k].top);
    EXPECT_EQ(f.width, want[k].width);
    EXPECT_EQ(f.height, want[k].height);
  }
}

// Yellow 5 and yellow 6 are one colour: a frame that changes one to the
// other is unchanged. Every colour word reaches the right entry.
TEST(PictureGifTest, EveryColourIsExact) {
  const Written w = WriteRun(
      "10 FOR C = 0 TO 15 : PSET (C, 0), C : PSET (C, 1), 65535 - C : NEXT\n"
      "20 CLS 5 : PSET (0, 0), 7 : CLS 6 : PSET (0, 0), 7\n",
      16, 2, 1);
  ExpectFramesShown(w);
  ASSERT_EQ(w.file.frames.size(), 3u);
  EXPECT_EQ(w.file.frames[2].width, 1);  // the yellow of 6 is the yellow of 5
}

TEST(PictureGifTest, DelaysAreHundredthsOfASecond) {
  struct Delay {
    long ms;
    int cs;
  };
  const Delay delays[] = {{0, 2},     {1, 2},      {20, 2},        {24, 2},       {25, 3},
                          {30, 3},    {1000, 100}, {654344, 65434}, {655350, 65535}};
  for (const Delay &d : delays) EXPECT_EQ(PictureGifDelayGet(d.ms), d.cs) << d.ms;
  const Written w = WriteRun("10 PSET (0, 0), 7 : CLS 0\n", 2, 2, 1, 1000);
  ASSERT_EQ(w.file.frames.size(), 2u);
  EXPECT_EQ(w.file.frames[0].delayCs, 100);
  EXPECT_EQ(w.file.frames[1].delayCs, 100);
}

// A run stopped in the middle of a frame ends with that canvas; a run that
// never draws is one frame.
TEST(PictureGifTest, StoppedAndUndrawnRuns) {
  const Written stopped =
      WriteRun("10 FOR I = 0 TO 9 : CLS 0 : PSET (I, 0), 7 : PSET (I, 1), 2 : NEXT\n20 GOTO 20\n",
               10, 2, 1, 20, 3);
  ExpectFramesShown(stopped);
  const Written plain = WriteRun("10 PRINT 1\n", 5, 3, 4);
  ExpectFramesShown(plain);
  ASSERT_EQ(plain.file.frames.size(), 1u);
  EXPECT_EQ(plain.file.frames[0].width, 20);
}

// A write that fails is reported at the end, with the system's reason, and
// the run goes on.
TEST(PictureGifTest, WriteErrorsAreReportedAtTheEnd) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  RasterInit(RASTER_MAX_WIDTH, RASTER_MAX_HEIGHT);
  PictureGifBegin(full, 1, 20);
  EXPECT_TRUE(PictureGifIsOpen());
  std::mt19937 noise(19);
  for (int y = 0; y < RASTER_MAX_HEIGHT; y++) {
    for (int x = 0; x < RASTER_MAX_WIDTH; x++) {
      RasterPset(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                 static_cast<std::uint16_t>(noise()));
    }
  }
  PictureGifFrame();  // far more than the writer's buffer holds
  EXPECT_FALSE(PictureGifIsOpen());
  char why[256];
  EXPECT_EQ(PictureGifEnd(why, sizeof why), 0);
  EXPECT_STREQ(why, "No space left on device");
  close(full);

  const std::string path = TempPath();
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  // Each frame is in the file as it ends; a dropped animation gets
  // nothing more, not even the trailer (the last byte stays the frame's
  // block terminator 0, not ';').
  RasterInit(4, 4);
  PictureGifBegin(fd, 1, 20);
  const off_t begun = FileSize(path);
  PictureGifFrame();
  const off_t framed = FileSize(path);
  EXPECT_GT(framed, begun);
  RasterPset(1, 1, 7);
  PictureGifFrame();
  EXPECT_GT(FileSize(path), framed);
  const off_t both = FileSize(path);
  PictureGifDrop();
  close(fd);
  EXPECT_EQ(PictureGifGetFrameCnt(), 2);
  EXPECT_EQ(FileSize(path), both);
  std::FILE *fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  std::fseek(fp, -1, SEEK_END);
  EXPECT_EQ(std::fgetc(fp), 0);
  std::fclose(fp);
  std::remove(path.c_str());
}

}  // namespace
