// The rasteriser: draws the drawing statements into one RGBA canvas.
// (A stand-in with the final interface until the full rasteriser lands.)
#pragma once

#include <cstdint>

inline constexpr int RASTER_MAX_WIDTH = 1024, RASTER_MAX_HEIGHT = 1024;
inline constexpr int RASTER_WIDTH = 320, RASTER_HEIGHT = 200;  // the default canvas

// pixels: rows of `width` pixels, R G B A with A = 255.
struct RasterRecord {
  int width, height;
  std::uint8_t pixels[RASTER_MAX_WIDTH * RASTER_MAX_HEIGHT * 4];
};

extern RasterRecord Raster;

void RasterInit(int width, int height);
void RasterReset();  // opaque black
void RasterCls(std::uint16_t c);
void RasterPset(std::uint16_t x, std::uint16_t y, std::uint16_t c);
void RasterLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                std::uint16_t c);
void RasterCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c);
