// The rasteriser.
//
// LINE and CIRCLE draw exactly the pixels of their integer walks that fall
// on the canvas. Neither walks the parts that lie outside: a line starts
// its walk at the first point on the canvas, with the walk's state there
// computed from the point, and stops when it leaves; a circle walks only
// the stretches of its octant whose mirrored points can reach the canvas,
// each started from its computed state.
#include "raster.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "check.h"
#include "host.h"

static_assert(RASTER_MAX_WIDTH >= 1024 && RASTER_MAX_HEIGHT >= 1024, "at least 1024 x 1024");
static_assert(RASTER_WIDTH >= 1 && RASTER_WIDTH <= RASTER_MAX_WIDTH, "default width");
static_assert(RASTER_HEIGHT >= 1 && RASTER_HEIGHT <= RASTER_MAX_HEIGHT, "default height");
// Every coordinate sum below stays within int: a 16-bit value plus a
// canvas side or a 16-bit distance.
static_assert(RASTER_MAX_WIDTH <= 32768 && RASTER_MAX_HEIGHT <= 32768, "sums fit an int");
static_assert(sizeof(int) >= 4 && sizeof(long long) >= 8, "word sizes");

// Zero, so that it takes no room in the program file: 0 x 0 until the
// first RasterInit or RasterReset.
RasterRecord Raster;

// ---- colours

struct RasterColor {
  std::uint8_t rgba[4];
};

static constexpr std::uint8_t RasterColorWiden(unsigned v) {
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

static constexpr RasterColor RasterColorMake(std::uint16_t w) {
  return {{RasterColorWiden((w >> 10) & 31u), RasterColorWiden((w >> 5) & 31u),
           RasterColorWiden(w & 31u), 255}};
}

static constexpr RasterColor RASTER_PALETTE[8] = {
    RasterColorMake(BasicColor[0]), RasterColorMake(BasicColor[1]), RasterColorMake(BasicColor[2]),
    RasterColorMake(BasicColor[3]), RasterColorMake(BasicColor[4]), RasterColorMake(BasicColor[5]),
    RasterColorMake(BasicColor[6]), RasterColorMake(BasicColor[7]),
};
static_assert(RASTER_PALETTE[0].rgba[0] == 0 && RASTER_PALETTE[0].rgba[3] == 255, "opaque black");
static_assert(RASTER_PALETTE[1].rgba[0] == 255 && RASTER_PALETTE[1].rgba[2] == 0, "red");
static_assert(RASTER_PALETTE[2].rgba[2] == 255 && RASTER_PALETTE[2].rgba[0] == 0, "blue");
static_assert(RASTER_PALETTE[7].rgba[0] == 255 && RASTER_PALETTE[7].rgba[1] == 255 &&
                  RASTER_PALETTE[7].rgba[2] == 255,
              "white");

static const std::uint8_t *RasterColorFind(std::uint16_t c) { return RASTER_PALETTE[c & 7].rgba; }

void RasterColorGet(std::uint16_t c, std::uint8_t rgba[4]) {
  std::memcpy(rgba, RasterColorFind(c), 4);
}

// ---- pixels

static void RasterPixelPut(int x, int y, const std::uint8_t *rgba) {
  std::memcpy(&Raster.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Raster.width) +
                              static_cast<std::size_t>(x)) *
                             4],
              rgba, 4);
}

// Clipped: a point off the canvas draws nothing.
static void RasterPixelPlot(int x, int y, const std::uint8_t *rgba) {
  if (x >= 0 && x < Raster.width && y >= 0 && y < Raster.height) RasterPixelPut(x, y, rgba);
}

// One pixel, then copies of what is filled, doubling each time.
void RasterCls(std::uint16_t c) {
  const std::size_t size =
      static_cast<std::size_t>(Raster.width) * static_cast<std::size_t>(Raster.height) * 4;
  if (size == 0) return;
  std::memcpy(Raster.pixels, RasterColorFind(c), 4);
  for (std::size_t done = 4; done < size;) {
    const std::size_t n = done < size - done ? done : size - done;
    std::memcpy(Raster.pixels + done, Raster.pixels, n);
    done += n;
  }
}

void RasterInit(int width, int height) {
  BASIC_ASSERT(width >= 1 && width <= RASTER_MAX_WIDTH);
  BASIC_ASSERT(height >= 1 && height <= RASTER_MAX_HEIGHT);
  Raster.width = width;
  Raster.height = height;
  Raster.steps = 0;
  RasterReset();
}

void RasterReset() {
  if (Raster.width == 0) {
    Raster.width = RASTER_WIDTH;
    Raster.height = RASTER_HEIGHT;
  }
  RasterCls(0);
}

void RasterPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) {
  RasterPixelPlot(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), RasterColorFind(c));
}

// ---- lines
//
// The walk from (x1, y1) to (x2, y2): dx = |x2 - x1|, dy = -|y2 - y1|,
// err = dx + dy; plot (x, y), stop at the end, e2 = 2 err; if e2 >= dy
// then err += dy, x += sx; if e2 <= dx then err += dx, y += sy.
//
// Counted in steps i = |x - x1| and j = |y - y1|, which only grow, the
// walk's error at (i, j) is dx (1 + j) - |dy| (1 + i), and the walk is the
// midpoint line: when dx >= |dy| every step moves x, and after i steps j
// is |dy| i / dx rounded half up; otherwise every step moves y, and after
// j steps i is dx j / |dy| rounded half up. So the first point of the walk
// on the canvas, and the error there, follow from the canvas's bounds.

static long long RasterDivUp(long long num, long long den) { return (num + den - 1) / den; }

// The steps along one axis, from `start` by `step` (+1 or -1) for at most
// `steps` steps, that stay within 0 .. size - 1: [*lo, *hi], empty when
// *lo > *hi.
static void RasterLineSpan(int start, int step, int steps, int size, int *lo, int *hi) {
  int a = step > 0 ? -start : start - (size - 1);
  int b = step > 0 ? size - 1 - start : start;
  *lo = a > 0 ? a : 0;
  *hi = b < steps ? b : steps;
}

void RasterLine(std::uint16_t ax1, std::uint16_t ay1, std::uint16_t ax2, std::uint16_t ay2,
                std::uint16_t c) {
  const int x1 = static_cast<std::int16_t>(ax1), y1 = static_cast<std::int16_t>(ay1);
  const int x2 = static_cast<std::int16_t>(ax2), y2 = static_cast<std::int16_t>(ay2);
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int ady = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int ilo, ihi, jlo, jhi;
  RasterLineSpan(x1, sx, dx, Raster.width, &ilo, &ihi);
  RasterLineSpan(y1, sy, ady, Raster.height, &jlo, &jhi);
  if (ilo > ihi || jlo > jhi) return;

  // The first point of the walk with i >= ilo and j >= jlo.
  long long i, j;
  if (dx >= ady) {
    i = ilo;
    if (jlo > 0) {  // then ady >= jhi >= jlo > 0
      const long long k = RasterDivUp(static_cast<long long>(dx) * (2LL * jlo - 1), 2LL * ady);
      if (k > i) i = k;
    }
    if (i > ihi) return;
    j = dx == 0 ? 0 : (2LL * ady * i + dx) / (2LL * dx);
  } else {
    j = jlo;
    if (ilo > 0) {  // then dx >= ihi >= ilo > 0
      const long long k = RasterDivUp(static_cast<long long>(ady) * (2LL * ilo - 1), 2LL * dx);
      if (k > j) j = k;
    }
    if (j > jhi) return;
    i = (2LL * dx * j + ady) / (2LL * ady);
  }
  if (i > ihi || j > jhi) return;  // the walk passes the canvas by

  const long long start =
      static_cast<long long>(dx) * (1 + j) - static_cast<long long>(ady) * (1 + i);
  BASIC_ASSERT(start >= -2LL * ady && start <= 2LL * dx);  // a point of the walk
  int err = static_cast<int>(start);
  int x = x1 + sx * static_cast<int>(i);
  int y = y1 + sy * static_cast<int>(j);
  const int dy = -ady;
  const std::uint8_t *rgba = RasterColorFind(c);
  for (;; Raster.steps++) {
    BASIC_ASSERT(x >= 0 && x < Raster.width && y >= 0 && y < Raster.height);
    RasterPixelPut(x, y, rgba);
    if (x == x2 && y == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      if (++i > ihi) return;  // left the canvas, for good
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      if (++j > jhi) return;
      err += dx;
      y += sy;
    }
  }
}

// ---- circles
//
// The walk: x = r, y = 0, d = 1 - r; while x >= y: plot (cx +- x, cy +- y)
// and (cx +- y, cy +- x); y += 1; if d < 0 then d += 2 y + 1, else x -= 1
// and d += 2 (y - x) + 1.
//
// At every step d = x^2 - x + y^2 + 2 y + 1 - r^2, and for y > 0 the walk's
// x is the largest x with x^2 - x + y^2 < r^2: its state at any y is known.
// Step y plots only in the rows cy +- y and the columns cx +- y, so only
// the steps whose y puts one of these on the canvas can draw anything: at
// most 2 (width + height) of them.

// The walk's x at step y (0 <= y <= r).
static long long RasterCircleX(long long r, long long y) {
  if (y == 0) return r;
  const long long m = r * r - y * y;  // x^2 - x < m
  if (m <= 0) return 0;
  long long x = static_cast<long long>(0.5 + std::sqrt(static_cast<double>(m) - 0.75));
  while (x > 0 && x * x - x >= m) x--;
  while ((x + 1) * x < m) x++;  // (x + 1)^2 - (x + 1) < m
  return x;
}

struct RasterSpan {
  int lo, hi;
};

void RasterCircle(std::uint16_t acx, std::uint16_t acy, std::uint16_t ar, std::uint16_t c) {
  const int cx = static_cast<std::int16_t>(acx), cy = static_cast<std::int16_t>(acy);
  const int r = static_cast<std::int16_t>(ar);
  if (r < 0) return;
  const int w = Raster.width, h = Raster.height;
  // The steps y that put row cy + y, row cy - y, column cx + y or column
  // cx - y on the canvas, in the order of their first step.
  RasterSpan spans[4] = {
      {-cy, h - 1 - cy}, {cy - (h - 1), cy}, {-cx, w - 1 - cx}, {cx - (w - 1), cx}};
  for (int a = 1; a < 4; a++) {
    for (int b = a; b > 0 && spans[b].lo < spans[b - 1].lo; b--) {
      const RasterSpan t = spans[b];
      spans[b] = spans[b - 1];
      spans[b - 1] = t;
    }
  }
  const std::uint8_t *rgba = RasterColorFind(c);
  int next = 0;  // the first step not walked yet
  for (const RasterSpan &s : spans) {
    const int lo = s.lo > next ? s.lo : next;
    const int hi = s.hi < r ? s.hi : r;
    if (lo > hi) continue;
    long long y = lo;
    long long x = RasterCircleX(r, y);
    long long d = x * x - x + y * y + 2 * y + 1 - static_cast<long long>(r) * r;
    for (; y <= hi && x >= y; Raster.steps++) {
      const int px = static_cast<int>(x), py = static_cast<int>(y);
      RasterPixelPlot(cx + px, cy + py, rgba);
      RasterPixelPlot(cx - px, cy + py, rgba);
      RasterPixelPlot(cx + px, cy - py, rgba);
      RasterPixelPlot(cx - px, cy - py, rgba);
      RasterPixelPlot(cx + py, cy + px, rgba);
      RasterPixelPlot(cx - py, cy + px, rgba);
      RasterPixelPlot(cx + py, cy - px, rgba);
      RasterPixelPlot(cx - py, cy - px, rgba);
      y += 1;
      if (d < 0) {
        d += 2 * y + 1;
      } else {
        x -= 1;
        d += 2 * (y - x) + 1;
      }
    }
    if (x < y) return;  // the walk has ended
    next = hi + 1;
  }
}
