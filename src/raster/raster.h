// The rasteriser: one fixed-size canvas and the four drawing operations,
// shared by every host that draws. No heap: the canvas is a global record
// as large as the largest size, of which `width` x `height` pixels are in
// use.
//
// The operations take the machine's 16-bit words as the host services get
// them. Coordinates and the radius are read as signed (0 - 5 is -5); the
// origin is the top left pixel, x grows to the right and y downwards. A
// colour word c selects BasicColor[c & 7]. Whatever falls outside the
// canvas is clipped, and no operation but CLS costs more than a few times
// width + height steps, whatever its arguments.
#pragma once

#include <cstdint>

inline constexpr int RASTER_MAX_WIDTH = 1024;  // largest canvas, fixed at compile time
inline constexpr int RASTER_MAX_HEIGHT = 1024;
inline constexpr int RASTER_WIDTH = 320;  // the default canvas
inline constexpr int RASTER_HEIGHT = 200;

struct RasterRecord {
  int width, height;  // the canvas in use, 1..MAX each (0 x 0 before it is first set)
  // Rows of `width` pixels, top row first, each pixel R G B A with A = 255:
  // the layout a browser's image data takes as it is.
  std::uint8_t pixels[RASTER_MAX_WIDTH * RASTER_MAX_HEIGHT * 4];
  // The steps that LINE and CIRCLE walked since the last RasterInit: what
  // the tests of the cost bound count.
  long long steps;
};

extern RasterRecord Raster;

// Sets the size (each side 1..MAX, checked), clears the canvas to opaque
// black and the step count to 0.
void RasterInit(int width, int height);
// Opaque black at the current size: the state of a new canvas (a host's
// reset hook). A canvas that was never sized gets the default size.
void RasterReset();

// The R G B A bytes (A = 255) of colour word c: BasicColor[c & 7], each
// five-bit field v widened to eight bits as (v << 3) | (v >> 2).
void RasterColorGet(std::uint16_t c, std::uint8_t rgba[4]);

// The four operations, with the host services' signatures so that a host
// can plug them in. CLS fills the canvas; PSET sets one pixel; LINE draws
// both ends and the integer walk between them; CIRCLE draws the outline of
// the midpoint walk, radius 0 being one pixel and a negative radius nothing.
void RasterCls(std::uint16_t c);
void RasterPset(std::uint16_t x, std::uint16_t y, std::uint16_t c);
void RasterLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                std::uint16_t c);
void RasterCircle(std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c);

// The last frame that ended (host.h), kept apart from the canvas for a host
// that shows whole frames while the program draws on: the canvas copied as
// it was, `width` x `height` pixels as in Raster (0 x 0 while none was
// kept). In a file of its own, so that a host that never keeps a frame
// does not carry its 4 MiB.
struct RasterFrameRecord {
  int width, height;
  std::uint8_t pixels[RASTER_MAX_WIDTH * RASTER_MAX_HEIGHT * 4];
};

extern RasterFrameRecord RasterFrame;

// Copies the canvas in use into RasterFrame: a host's drawFrame service.
void RasterFrameKeep();
// Copies RasterFrame back into the canvas, which must have the same size:
// the canvas as that frame ended, for a picture of it.
void RasterFrameRestore();
