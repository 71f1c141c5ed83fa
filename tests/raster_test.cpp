// The rasteriser: colours, exact pixel sets of small shapes, clipping that
// draws exactly the pixels of the plain walks, writes that stay inside the
// canvas, and the bound on the steps an operation walks.
#include "raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Word = std::uint16_t;

Word W(int v) { return static_cast<Word>(v); }

// The canvas as rows of '#' (a pixel of colour 7) and '.' (black), one
// blank between rows; '?' for any other colour.
std::string Picture() {
  std::string s;
  for (int y = 0; y < Raster.height; y++) {
    if (y > 0) s += ' ';
    for (int x = 0; x < Raster.width; x++) {
      const std::uint8_t *p = &Raster.pixels[(y * Raster.width + x) * 4];
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
      s += white ? '#' : black ? '.' : '?';
    }
  }
  return s;
}

// ---- the plain walks, exactly as the drawing statements define them,
// plotting into a mask of the canvas whatever falls on it.

struct Mask {
  int w, h;
  std::vector<char> on;
  Mask(int width, int height) : w(width), h(height), on(static_cast<std::size_t>(width * height)) {}
  void Plot(long long x, long long y) {
    if (x >= 0 && x < w && y >= 0 && y < h) on[static_cast<std::size_t>(y * w + x)] = 1;
  }
};

void PlainLine(Mask &m, int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy, x = x1, y = y1;
  for (;;) {
    m.Plot(x, y);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void PlainCircle(Mask &m, int cx, int cy, int r) {
  int x = r, y = 0, d = 1 - r;
  while (x >= y) {
    m.Plot(cx + x, cy + y), m.Plot(cx - x, cy + y), m.Plot(cx + x, cy - y), m.Plot(cx - x, cy - y);
    m.Plot(cx + y, cy + x), m.Plot(cx - y, cy + x), m.Plot(cx + y, cy - x), m.Plot(cx - y, cy - x);
    y += 1;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      x -= 1;
      d += 2 * (y - x) + 1;
    }
  }
}

// One drawing operation with signed arguments.
struct Shape {
  enum Kind { PSET, LINE, CIRCLE } kind;
  int a, b, c, d;  // PSET (a, b); LINE (a, b)-(c, d); CIRCLE (a, b), c
};

void Draw(const Shape &s, Word colour) {
  switch (s.kind) {
    case Shape::PSET:
      RasterPset(W(s.a), W(s.b), colour);
      break;
    case Shape::LINE:
      RasterLine(W(s.a), W(s.b), W(s.c), W(s.d), colour);
      break;
    case Shape::CIRCLE:
      RasterCircle(W(s.a), W(s.b), W(s.c), colour);
      break;
  }
}

Mask Plain(const Shape &s, int w, int h) {
  Mask m(w, h);
  switch (s.kind) {
    case Shape::PSET:
      m.Plot(s.a, s.b);
      break;
    case Shape::LINE:
      PlainLine(m, s.a, s.b, s.c, s.d);
      break;
    case Shape::CIRCLE:
      if (s.c >= 0) PlainCircle(m, s.a, s.b, s.c);
      break;
  }
  return m;
}

std::string Describe(const Shape &s) {
  const char *names[] = {"PSET", "LINE", "CIRCLE"};
  return std::string(names[s.kind]) + " " + std::to_string(s.a) + " " + std::to_string(s.b) + " " +
         std::to_string(s.c) + " " + std::to_string(s.d) + " on " + std::to_string(Raster.width) +
         "x" + std::to_string(Raster.height);
}

// Draws the shape in white on a black canvas and compares every pixel with
// the plain walk; names the first pixel that differs.
void ExpectSameAsPlain(const Shape &s) {
  RasterReset();
  Draw(s, 7);
  const Mask m = Plain(s, Raster.width, Raster.height);
  for (int y = 0; y < Raster.height; y++) {
    for (int x = 0; x < Raster.width; x++) {
      const bool drawn = Raster.pixels[(y * Raster.width + x) * 4] == 255;
      if (drawn != (m.on[static_cast<std::size_t>(y * Raster.width + x)] != 0)) {
        ADD_FAILURE() << Describe(s) << ": pixel (" << x << ", " << y << ") is "
                      << (drawn ? "drawn" : "not drawn") << ", the plain walk says otherwise";
        return;
      }
    }
  }
}

TEST(RasterColorTest, PaletteAndWidening) {
  struct Case {
    Word c;
    std::uint8_t r, g, b;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {1, 255, 0, 0},
      {2, 0, 0, 255},
      {3, 107, 0, 107},
      {4, 0, 107, 0},
      {5, 255, 255, 0},
      {6, 255, 255, 0},
      {7, 255, 255, 255},
      {8, 0, 0, 0},
      {9, 255, 0, 0},
      {65535, 255, 255, 255},  // c & 7
      {W(0 - 5), 107, 0, 107},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.c);
    std::uint8_t rgba[4];
    RasterColorGet(k.c, rgba);
    EXPECT_EQ(rgba[0], k.r);
    EXPECT_EQ(rgba[1], k.g);
    EXPECT_EQ(rgba[2], k.b);
    EXPECT_EQ(rgba[3], 255);
  }
}

TEST(RasterCanvasTest, InitResetAndCls) {
  RasterInit(3, 2);
  EXPECT_EQ(Raster.width, 3);
  EXPECT_EQ(Raster.height, 2);
  EXPECT_EQ(Picture(), "... ...");
  for (int k = 0; k < 3 * 2; k++) EXPECT_EQ(Raster.pixels[k * 4 + 3], 255);  // opaque
  std::memset(Raster.pixels + 3 * 2 * 4, 0xA5, 16);
  RasterCls(7);
  EXPECT_EQ(Picture(), "### ###");
  EXPECT_EQ(Raster.pixels[3 * 2 * 4], 0xA5);  // nothing past the canvas in use
  RasterCls(15);                              // 15 & 7
  EXPECT_EQ(Picture(), "### ###");
  RasterReset();
  EXPECT_EQ(Picture(), "... ...");
  RasterInit(RASTER_MAX_WIDTH, RASTER_MAX_HEIGHT);
  RasterCls(2);
  const std::uint8_t *last = &Raster.pixels[(RASTER_MAX_WIDTH * RASTER_MAX_HEIGHT - 1) * 4];
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[2], 255);
  EXPECT_EQ(last[3], 255);
}

// Small shapes and their exact pixels.
TEST(RasterShapeTest, ExactPixels) {
  struct Case {
    const char *name;
    int w, h;
    Shape s;
    const char *picture;
  };
  const Case cases[] = {
      // Points, in and out.
      {"pset", 3, 2, {Shape::PSET, 2, 1, 0, 0}, "... ..#"},
      {"pset left of the canvas", 3, 2, {Shape::PSET, -1, 1, 0, 0}, "... ..."},
      {"pset below", 3, 2, {Shape::PSET, 0, 2, 0, 0}, "... ..."},
      {"pset 65535 is -1", 3, 2, {Shape::PSET, 65535, 0, 0, 0}, "... ..."},
      // Lines along the axes, the diagonals, a point.
      {"horizontal", 5, 3, {Shape::LINE, 1, 1, 4, 1}, "..... .#### ....."},
      {"horizontal back", 5, 3, {Shape::LINE, 3, 2, 0, 2}, "..... ..... ####."},
      {"vertical", 3, 4, {Shape::LINE, 1, 3, 1, 1}, "... .#. .#. .#."},
      {"diagonal", 4, 4, {Shape::LINE, 0, 0, 3, 3}, "#... .#.. ..#. ...#"},
      {"anti-diagonal", 4, 4, {Shape::LINE, 3, 0, 0, 3}, "...# ..#. .#.. #..."},
      {"point", 3, 3, {Shape::LINE, 1, 1, 1, 1}, "... .#. ..."},
      // The eight octants from the centre of a 9 x 9 canvas.
      {"shallow right down",
       9,
       5,
       {Shape::LINE, 4, 2, 8, 3},
       "......... ......... ....##... ......### ........."},
      {"shallow right up",
       9,
       5,
       {Shape::LINE, 4, 2, 8, 1},
       "......... ......### ....##... ......... ........."},
      {"shallow left down",
       9,
       5,
       {Shape::LINE, 4, 2, 0, 3},
       "......... ......... ...##.... ###...... ........."},
      {"shallow left up",
       9,
       5,
       {Shape::LINE, 4, 2, 0, 1},
       "......... ###...... ...##.... ......... ........."},
      {"steep down right",
       5,
       9,
       {Shape::LINE, 2, 4, 3, 8},
       "..... ..... ..... ..... ..#.. ..#.. ...#. ...#. ...#."},
      {"steep down left",
       5,
       9,
       {Shape::LINE, 2, 4, 1, 8},
       "..... ..... ..... ..... ..#.. ..#.. .#... .#... .#..."},
      {"steep up right",
       5,
       9,
       {Shape::LINE, 2, 4, 3, 0},
       "...#. ...#. ...#. ..#.. ..#.. ..... ..... ..... ....."},
      {"steep up left",
       5,
       9,
       {Shape::LINE, 2, 4, 1, 0},
       ".#... .#... .#... ..#.. ..#.. ..... ..... ..... ....."},
      // A slope of 2/5, and a line whose ties make its way back differ.
      {"slope 2/5", 6, 3, {Shape::LINE, 0, 0, 5, 2}, "##.... ..##.. ....##"},
      {"ties forward", 5, 2, {Shape::LINE, 0, 0, 4, 1}, "##... ..###"},
      {"ties backward", 5, 2, {Shape::LINE, 4, 1, 0, 0}, "###.. ...##"},
      // Lines crossing the edges: the walk enters on its way.
      {"across left and right", 5, 3, {Shape::LINE, -2, 1, 6, 1}, "..... ##### ....."},
      {"across top and bottom", 3, 4, {Shape::LINE, 1, -3, 1, 7}, ".#. .#. .#. .#."},
      {"steep, enters at the top",
       5,
       5,
       {Shape::LINE, 0, -4, 2, 8},
       ".#... .#... .#... .#... .#..."},
      {"shallow, enters at the left",
       5,
       5,
       {Shape::LINE, -4, 0, 8, 2},
       "..... ##### ..... ..... ....."},
      {"diagonal through two corners", 4, 4, {Shape::LINE, -3, -3, 7, 7}, "#... .#.. ..#. ...#"},
      {"misses a corner", 4, 4, {Shape::LINE, -6, 0, 0, -6}, ".... .... .... ...."},
      {"ends before the canvas", 4, 2, {Shape::LINE, -9, 1, -1, 1}, ".... ...."},
      // The extremes.
      {"longest diagonal", 3, 3, {Shape::LINE, -32768, -32768, 32767, 32767}, "#.. .#. ..#"},
      {"longest row", 3, 2, {Shape::LINE, 32767, 1, -32768, 1}, "... ###"},
      {"longest column", 2, 3, {Shape::LINE, 1, -32768, 1, 32767}, ".# .# .#"},
      {"longest anti-diagonal", 3, 3, {Shape::LINE, 32767, -32767, -32767, 32767}, "#.. ... ..."},
      {"words above 32767", 3, 3, {Shape::LINE, 65535, 65535, 2, 2}, "#.. .#. ..#"},
      // Circles.
      {"radius 0", 3, 3, {Shape::CIRCLE, 1, 1, 0, 0}, "... .#. ..."},
      {"radius 1", 3, 3, {Shape::CIRCLE, 1, 1, 1, 0}, ".#. #.# .#."},
      {"radius 2", 5, 5, {Shape::CIRCLE, 2, 2, 2, 0}, ".###. #...# #...# #...# .###."},
      {"radius 5",
       11,
       11,
       {Shape::CIRCLE, 5, 5, 5, 0},
       "...#####... ..#.....#.. .#.......#. #.........# #.........# #.........# "
       "#.........# #.........# .#.......#. ..#.....#.. ...#####..."},
      {"negative radius", 3, 3, {Shape::CIRCLE, 1, 1, -1, 0}, "... ... ..."},
      {"radius 65535 is -1", 3, 3, {Shape::CIRCLE, 1, 1, 65535, 0}, "... ... ..."},
      {"across every edge", 5, 5, {Shape::CIRCLE, 2, 2, 3, 0}, "#...# ..... ..... ..... #...#"},
      {"centre off the canvas", 4, 3, {Shape::CIRCLE, -2, 1, 2, 0}, "#... #... #..."},
      {"largest, edge in the first column",
       2,
       4,
       {Shape::CIRCLE, -32767, 1, 32767, 0},
       "#. #. #. #."},
      {"largest, edge in the top row", 4, 2, {Shape::CIRCLE, 2, 32767, 32767, 0}, "#### ...."},
      {"largest, around the canvas", 4, 4, {Shape::CIRCLE, 2, 2, 32767, 0}, ".... .... .... ...."},
      {"far away", 4, 4, {Shape::CIRCLE, -32768, -32768, 32767, 0}, ".... .... .... ...."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    RasterInit(k.w, k.h);
    Draw(k.s, 7);
    EXPECT_EQ(Picture(), k.picture);
  }
}

// Every operation draws in its colour and changes no other pixel.
TEST(RasterShapeTest, ColourAndOverdraw) {
  RasterInit(4, 3);
  RasterCls(1);
  RasterLine(0, 1, 3, 1, 7);
  RasterPset(1, 1, 2);
  std::uint8_t red[4], white[4], blue[4], px[4];
  RasterColorGet(1, red);
  RasterColorGet(7, white);
  RasterColorGet(2, blue);
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 4; x++) {
      std::memcpy(px, &Raster.pixels[(y * 4 + x) * 4], 4);
      const std::uint8_t *want = y != 1 ? red : x == 1 ? blue : white;
      EXPECT_EQ(std::memcmp(px, want, 4), 0) << x << ", " << y;
    }
  }
}

// Every line with both ends near a small canvas, and every circle around
// it, draws exactly the pixels of the plain walk that fall on the canvas.
TEST(RasterClipTest, AllSmallShapesNearTheCanvas) {
  RasterInit(7, 5);
  for (int x1 = -5; x1 <= 11; x1++) {
    for (int y1 = -5; y1 <= 9; y1++) {
      for (int x2 = -5; x2 <= 11; x2++) {
        for (int y2 = -5; y2 <= 9; y2++) {
          ExpectSameAsPlain({Shape::LINE, x1, y1, x2, y2});
          if (HasFailure()) return;
        }
      }
    }
  }
  for (int cx = -14; cx <= 20; cx++) {
    for (int cy = -14; cy <= 18; cy++) {
      for (int r = 0; r <= 14; r++) {
        ExpectSameAsPlain({Shape::CIRCLE, cx, cy, r, 0});
        if (HasFailure()) return;
      }
    }
  }
}

// Shapes that fit on the largest canvas, where clipping cuts nothing.
TEST(RasterClipTest, WholeShapesOnALargeCanvas) {
  RasterInit(RASTER_MAX_WIDTH, RASTER_MAX_HEIGHT);
  std::mt19937 gen(1);
  std::uniform_int_distribution<int> coord(0, RASTER_MAX_WIDTH - 1);
  for (int n = 0; n < 150 && !HasFailure(); n++) {
    ExpectSameAsPlain({Shape::LINE, coord(gen), coord(gen), coord(gen), coord(gen)});
    const int cx = coord(gen), cy = coord(gen);
    int r =
        std::min(std::min(cx, cy), std::min(RASTER_MAX_WIDTH - 1 - cx, RASTER_MAX_HEIGHT - 1 - cy));
    ExpectSameAsPlain({Shape::CIRCLE, cx, cy, r, 0});
  }
}

// Random shapes of every size, most of them near or across the canvas:
// the clipped operations draw what the plain walks draw on the canvas.
TEST(RasterClipTest, RandomShapesAcrossTheCanvas) {
  std::mt19937 gen(2);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> near(-400, 700);
  std::uniform_int_distribution<int> pick(0, 2);
  const int sizes[][2] = {{320, 200}, {37, 23}, {1, 1}, {1, 9}, {64, 1}};
  for (const auto &size : sizes) {
    RasterInit(size[0], size[1]);
    for (int n = 0; n < 300 && !HasFailure(); n++) {
      auto coord = [&] { return pick(gen) == 0 ? any(gen) : near(gen); };
      ExpectSameAsPlain({Shape::LINE, coord(), coord(), coord(), coord()});
      // Circles: small ones near the canvas, and large ones whose outline
      // passes over it (the centre one radius away from a canvas point).
      const int r = pick(gen) == 0 ? near(gen) & 1023 : any(gen) & 32767;
      const int px = near(gen) % size[0], py = near(gen) % size[1];
      const int cx = std::clamp(px + (pick(gen) - 1) * r, -32768, 32767);
      const int cy = std::clamp(py + (pick(gen) - 1) * r, -32768, 32767);
      ExpectSameAsPlain({Shape::CIRCLE, cx, cy, r, 0});
      ExpectSameAsPlain({Shape::CIRCLE, coord(), coord(), any(gen), 0});
    }
  }
}

// Any 16-bit arguments write only into the canvas in use, in the colours
// of the palette, and no operation walks more than a few times
// width + height steps.
TEST(RasterClipTest, RandomWordsStayInsideAndCostLittle) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> word(0, 65535);
  const int sizes[][2] = {{320, 200}, {50, 30}, {1, 1}, {1024, 1024}};
  for (const auto &size : sizes) {
    const int w = size[0], h = size[1];
    RasterInit(w, h);
    const std::size_t used = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::memset(Raster.pixels + used, 0xA5, sizeof Raster.pixels - used);
    for (int n = 0; n < 3000; n++) {
      const Word a = W(word(gen)), b = W(word(gen)), c = W(word(gen)), d = W(word(gen));
      const Word e = W(word(gen));
      const long long before = Raster.steps;
      switch (n % 3) {
        case 0:
          RasterPset(a, b, c);
          break;
        case 1:
          RasterLine(a, b, c, d, e);
          break;
        case 2:
          RasterCircle(a, b, c, d);
          break;
      }
      ASSERT_LE(Raster.steps - before, 2LL * (w + h) + 8)
          << "operation " << n % 3 << " " << a << " " << b << " " << c << " " << d;
    }
    for (std::size_t k = used; k < sizeof Raster.pixels; k++) {
      ASSERT_EQ(Raster.pixels[k], 0xA5) << "written past the canvas at byte " << k;
    }
    for (std::size_t k = 0; k < used; k += 4) {
      ASSERT_EQ(Raster.pixels[k + 3], 255);
      const std::uint8_t v[3] = {Raster.pixels[k], Raster.pixels[k + 1], Raster.pixels[k + 2]};
      for (std::uint8_t ch : v) ASSERT_TRUE(ch == 0 || ch == 107 || ch == 255);
    }
  }
}

// The extremes walk little too: the longest lines and the largest circles
// across a canvas.
TEST(RasterClipTest, ExtremesCostLittle) {
  RasterInit(320, 200);
  const Shape shapes[] = {
      {Shape::LINE, -32768, -32768, 32767, 32767}, {Shape::LINE, 32767, 100, -32768, 101},
      {Shape::LINE, 160, -32768, 161, 32767},      {Shape::LINE, -32768, 32767, 32767, -32768},
      {Shape::CIRCLE, 160, 100, 32767, 0},         {Shape::CIRCLE, -32000, 100, 32200, 0},
      {Shape::CIRCLE, 160, 32767, 32700, 0},       {Shape::CIRCLE, 32767, 32767, 32767, 0},
  };
  for (const Shape &s : shapes) {
    const long long before = Raster.steps;
    ExpectSameAsPlain(s);
    EXPECT_LE(Raster.steps - before, 2LL * (320 + 200) + 8) << Describe(s);
  }
}

}  // namespace
