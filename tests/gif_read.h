// Reading an animated GIF with giflib for the tests: every frame as it is
// shown, the whole screen in 8-bit R G B after the frame's rectangle is
// drawn over what the frames before left (the disposal "leave in place";
// the other disposals are read and reported, not applied), with the facts
// of each frame and of the file that the tests check.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct GifReadFrame {
  int left, top, width, height;  // the rectangle the frame stores
  int delayCs;                   // -1: no graphic control block
  int disposal;
  std::vector<std::uint8_t> rgb;  // the screen once it is drawn
};

struct GifReadFile {
  int width = 0, height = 0;
  int loops = -1;  // the NETSCAPE2.0 loop count, -1 when it has none
  std::vector<std::uint8_t> palette;  // R G B of each colour of the global map
  std::vector<GifReadFrame> frames;
  std::string error;  // why it could not be read; empty when it was
};

inline GifReadFile GifRead(const char *path) {
  GifReadFile file;
  int err = 0;
  GifFileType *gif = DGifOpenFileName(path, &err);
  if (gif == nullptr) {
    file.error = std::string("can't open ") + path + ": " + GifErrorString(err);
    return file;
  }
  if (DGifSlurp(gif) == GIF_ERROR) {
    file.error = std::string("can't decode ") + path + ": " + GifErrorString(gif->Error);
    DGifCloseFile(gif, &err);
    return file;
  }
  file.width = gif->SWidth;
  file.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int c = 0; c < gif->SColorMap->ColorCount; c++) {
      const GifColorType &k = gif->SColorMap->Colors[c];
      file.palette.insert(file.palette.end(), {k.Red, k.Green, k.Blue});
    }
  }
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(file.width) * file.height * 3, 0);
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage &image = gif->SavedImages[i];
    for (int e = 0; e + 1 < image.ExtensionBlockCount; e++) {
      const ExtensionBlock &app = image.ExtensionBlocks[e];
      const ExtensionBlock &sub = image.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 &&
          sub.Bytes[0] == 1) {
        file.loops = sub.Bytes[1] | sub.Bytes[2] << 8;
      }
    }
    GifReadFrame frame{image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width,
                       image.ImageDesc.Height, -1, 0, {}};
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      frame.delayCs = gcb.DelayTime;
      frame.disposal = gcb.DisposalMode;
    }
    const ColorMapObject *map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < frame.height; y++) {
      for (int x = 0; x < frame.width; x++) {
        const int sx = frame.left + x, sy = frame.top + y;
        if (sx >= file.width || sy >= file.height) continue;
        const int c = image.RasterBits[y * frame.width + x];
        if (map == nullptr || c >= map->ColorCount) {
          file.error = "a pixel outside the colour map";
          continue;
        }
        std::uint8_t *p = &screen[(static_cast<std::size_t>(sy) * file.width + sx) * 3];
        p[0] = map->Colors[c].Red;
        p[1] = map->Colors[c].Green;
        p[2] = map->Colors[c].Blue;
      }
    }
    frame.rgb = screen;
    file.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &err);
  return file;
}
