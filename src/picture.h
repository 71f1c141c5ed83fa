// The picture host: prints exactly as the console host and draws into the
// rasteriser's canvas, which it writes as a PNG picture after the run.
#pragma once

#include <cstddef>

#include "host.h"

// Console printing, drawing with the Raster operations, reset hook
// RasterReset. The canvas keeps the size given to RasterInit.
extern const BasicHostRecord BasicPictureHost;

inline constexpr int PICTURE_SCALE_MAX = 16;  // --scale of basic-draw

// Writes the canvas as an 8-bit RGB PNG picture to `path`, each canvas
// pixel as `scale` x `scale` pixels (1..PICTURE_SCALE_MAX). The picture is
// written to a new file in the same folder and renamed to `path` only once
// it is complete, so a failed write leaves the old file as it was. Returns
// 1, or 0 with the reason in `why` (at most whySize - 1 characters).
// Needs libpng, which may allocate while it writes.
int PicturePngWrite(const char *path, int scale, char *why, std::size_t whySize);
