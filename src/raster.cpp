// The rasteriser (stand-in).
#include "raster.h"

#include <cstdlib>

#include "check.h"
#include "host.h"

// Draws points, lines and circles into one global RGBA canvas. Every drawing call ends in
// RasterPlot, which clips and looks up the colour, so the walks may leave the canvas. Until
// RasterInit sets a size, the zeroed canvas is 0 x 0 and nothing is drawn.
RasterRecord Raster;

static void RasterPlot(int x, int y, std::uint16_t c) {
  if (x < 0 || y < 0 || x >= Raster.width || y >= Raster.height) return;
  const std::uint16_t w = BasicColor[c & 7];
  std::uint8_t *p = &Raster.pixels[(y * Raster.width + x) * 4];
  // Five bits widen to eight by repeating the top bits below: 0 stays 0, 16 gives 132, 31 gives
  // 255.
  const int r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
  p[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
  p[1] = static_cast<std::uint8_t>(g << 3 | g >> 2);
  p[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
  p[3] = 255;
}

void RasterInit(int width, int height) {
  BASIC_ASSERT(width > 0 && width <= RASTER_MAX_WIDTH && height > 0 && height <= RASTER_MAX_HEIGHT);
  Raster.width = width;
  Raster.height = height;
  RasterReset();
}

void RasterReset() { RasterCls(0); }

void RasterCls(std::uint16_t c) {
  for (int y = 0; y < Raster.height; y++) {
    for (int x = 0; x < Raster.width; x++) RasterPlot(x, y, c);
  }
}

void RasterPset(std::uint16_t x, std::uint16_t y, std::uint16_t c) { RasterPlot(x, y, c); }

void RasterLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                std::uint16_t c) {
  int x = x1, y = y1;
  const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
  const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    RasterPlot(x, y, c);
    if (x == x2 && y == y2) break;
    // Both tests use the error from before either step, so one pass can move diagonally: (0,0) to
    // (2,1) plots (0,0), (1,1), (2,1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void RasterCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
  int px = r, py = 0, err = 1 - px;
  while (px >= py) {
    RasterPlot(x + px, y + py, c);
    RasterPlot(x - px, y + py, c);
    RasterPlot(x + px, y - py, c);
    RasterPlot(x - px, y - py, c);
    RasterPlot(x + py, y + px, c);
    RasterPlot(x - py, y + px, c);
    RasterPlot(x + py, y - px, c);
    RasterPlot(x - py, y - px, c);
    py++;
    // Needs py already advanced. Radius 2 walks (2,0) and (2,1), then px = 1 falls below py = 2
    // and ends it.
    if (err < 0) {
      err += 2 * py + 1;
    } else {
      px--;
      err += 2 * (py - px) + 1;
    }
  }
}
