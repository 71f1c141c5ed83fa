// The copy of the last frame.
#include <cstddef>
#include <cstring>

#include "raster.h"

RasterFrameRecord RasterFrame;

void RasterFrameKeep() {
  RasterFrame.width = Raster.width;
  RasterFrame.height = Raster.height;
  // Rows are packed at the current width, so one copy takes them all: 320 x 200 is 256000 bytes.
  std::memcpy(RasterFrame.pixels, Raster.pixels,
              static_cast<std::size_t>(Raster.width) * static_cast<std::size_t>(Raster.height) * 4);
}
