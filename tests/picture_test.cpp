// The picture host: prints exactly what the console host prints, draws
// into the canvas, and every run starts from a new canvas.
#include "picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "console_capture.h"
#include "host.h"
#include "raster.h"

namespace {

struct Outcome {
  std::string out;
  std::vector<std::uint8_t> canvas;
};

Outcome RunOn(const BasicHostRecord &host, const std::string &source) {
  BasicHost = host;
  ConsoleCaptureBegin();
  BasicInit(source.c_str(), source.size());
  if (BasicParse()) {
    while (!BasicIsEnd()) BasicExec();
  }
  Outcome run;
  run.out = ConsoleCaptureEnd();
  BasicHost = BasicConsoleHost;
  const std::size_t size = static_cast<std::size_t>(Raster.width * Raster.height * 4);
  run.canvas.assign(Raster.pixels, Raster.pixels + size);
  return run;
}

// The colour word of BasicColor[c] at pixel (x, y) of a canvas copy.
bool IsColour(const Outcome &run, int x, int y, std::uint16_t c) {
  std::uint8_t rgba[4];
  RasterColorGet(c, rgba);
  return std::memcmp(&run.canvas[static_cast<std::size_t>((y * Raster.width + x) * 4)], rgba, 4) ==
         0;
}

// Two different programs and the first again in one process: each prints
// and draws as in a new process, the canvas of the second starting black.
TEST(PictureHostTest, EveryRunStartsOnANewCanvas) {
  RasterInit(RASTER_WIDTH, RASTER_HEIGHT);
  const std::string first = "10 CLS 1 : PSET (0, 0), 7\n20 PRINT RND(100), RND(100), 0 - 32768\n";
  const std::string second =
      "10 LINE (0, 0)-(319, 199), 2\n20 PRINT RND(1000), \"B\"\n30 X = 1 / 0\n";
  const Outcome a = RunOn(BasicPictureHost, first);
  const Outcome b = RunOn(BasicPictureHost, second);
  const Outcome c = RunOn(BasicPictureHost, first);
  EXPECT_EQ(a.out, "83 86 -32768 \n");
  EXPECT_EQ(b.out, "383 \"B\" \nDivision by zero! in 30 ");
  EXPECT_EQ(c.out, a.out);
  EXPECT_TRUE(IsColour(a, 0, 0, 7));
  EXPECT_TRUE(IsColour(a, 1, 0, 1));
  EXPECT_TRUE(IsColour(a, 319, 199, 1));
  EXPECT_TRUE(IsColour(b, 0, 0, 2));
  EXPECT_TRUE(IsColour(b, 319, 199, 2));
  EXPECT_TRUE(IsColour(b, 1, 0, 0));  // not the red of the run before
  EXPECT_TRUE(c.canvas == a.canvas);
  // A program that does not compile leaves the new, black canvas.
  const Outcome d = RunOn(BasicPictureHost, "10 CLS 7\n20 PRINT (\n");
  EXPECT_EQ(d.out, "syntax error in 20 ");
  for (int y = 0; y < Raster.height; y += 7) {
    for (int x = 0; x < Raster.width; x += 7) ASSERT_TRUE(IsColour(d, x, y, 0));
  }
}

// The picture host prints the same bytes as the console host; only the
// picture host draws.
TEST(PictureHostTest, PrintsAsTheConsole) {
  RasterInit(16, 8);
  const std::string source =
      "10 PRINT \"A%d\", 65535, 0 - 32768, 32767, RND(10)\n20 CLS 3 : CIRCLE (8, 4), 3, 7\n"
      "30 DIM A(2) : DIM A(2)\n";
  const Outcome console = RunOn(BasicConsoleHost, source);
  const Outcome picture = RunOn(BasicPictureHost, source);
  EXPECT_EQ(picture.out, console.out);
  EXPECT_EQ(picture.out, "\"A%d\" -1 -32768 32767 3 \nDim err!\n in 30 ");
  EXPECT_TRUE(IsColour(picture, 0, 0, 3));
  EXPECT_TRUE(IsColour(picture, 11, 4, 7));
  EXPECT_TRUE(IsColour(console, 0, 0, 0));  // the console draws nothing
}

}  // namespace
