// The copy of the last frame.
#include <cstddef>
#include <cstring>

#include "check.h"
#include "raster.h"

RasterFrameRecord RasterFrame;

// The bytes of the canvas in use.
static std::size_t RasterFrameSize() {
  return static_cast<std::size_t>(Raster.width) * static_cast<std::size_t>(Raster.height) * 4;
}

void RasterFrameKeep() {
  RasterFrame.width = Raster.width;
  RasterFrame.height = Raster.height;
  std::memcpy(RasterFrame.pixels, Raster.pixels, RasterFrameSize());
}

void RasterFrameRestore() {
  BASIC_ASSERT(RasterFrame.width == Raster.width && RasterFrame.height == Raster.height);
  std::memcpy(Raster.pixels, RasterFrame.pixels, RasterFrameSize());
}
