// Writing an animated GIF, with giflib (which allocates its own state).
#include "picture_gif.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "check.h"
#include "host.h"
#include "picture.h"
#include "raster.h"

static_assert(PICTURE_DELAY_MS >= 20 && PICTURE_DELAY_MAX_MS / 10 <= 65535, "delays");
static_assert(RASTER_MAX_WIDTH * PICTURE_SCALE_MAX <= 65535 &&
                  RASTER_MAX_HEIGHT * PICTURE_SCALE_MAX <= 65535,
              "a GIF's sides are 16-bit");

// ---- the palette
//
// Every channel of a colour of the table is 0, 107 or 255 (five-bit 0, 13
// or 31), which its two top bits tell apart: 0, 1 and 3. So six bits name
// a colour's R G B, and a table of 64 turns a pixel into its index.

static constexpr unsigned PictureGifKey(const std::uint8_t *rgba) {
  return static_cast<unsigned>((rgba[0] >> 6) << 4 | (rgba[1] >> 6) << 2 | (rgba[2] >> 6));
}

static constexpr std::uint8_t PictureGifChannel(unsigned v) {
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));  // as the rasteriser widens
}

struct PictureGifPalette {
  GifColorType colors[8];
  std::uint8_t index[64];  // by PictureGifKey; the lowest index of equal colours
};

static constexpr PictureGifPalette PictureGifPaletteMake() {
  PictureGifPalette p{};
  for (int c = 7; c >= 0; c--) {
    const std::uint16_t w = BasicColor[c];
    const std::uint8_t rgba[4] = {PictureGifChannel((w >> 10) & 31u),
                                  PictureGifChannel((w >> 5) & 31u), PictureGifChannel(w & 31u),
                                  255};
    p.colors[c] = GifColorType{rgba[0], rgba[1], rgba[2]};
    p.index[PictureGifKey(rgba)] = static_cast<std::uint8_t>(c);
  }
  return p;
}

static constexpr PictureGifPalette PICTURE_GIF_PALETTE = PictureGifPaletteMake();

// Two colours of the table with the same key are the same colour.
static constexpr bool PictureGifKeysApart() {
  for (int a = 0; a < 8; a++) {
    for (int b = 0; b < 8; b++) {
      const GifColorType &ca = PICTURE_GIF_PALETTE.colors[a];
      const GifColorType &cb = PICTURE_GIF_PALETTE.colors[b];
      const std::uint8_t ra[4] = {ca.Red, ca.Green, ca.Blue, 255};
      const std::uint8_t rb[4] = {cb.Red, cb.Green, cb.Blue, 255};
      const bool same = ca.Red == cb.Red && ca.Green == cb.Green && ca.Blue == cb.Blue;
      if ((PictureGifKey(ra) == PictureGifKey(rb)) != same) return false;
    }
  }
  return true;
}
static_assert(PictureGifKeysApart(), "the top two bits of each channel tell the colours apart");

// ---- the record

struct PictureGifRecord {
  GifFileType *gif;  // null while no animation is begun
  int fd;
  const volatile std::sig_atomic_t *stop;
  int scale;
  int delayCs;
  int width, height;  // the canvas
  long frames;        // written so far
  int failed;
  int dropped;  // nothing more goes to the file
  char why[200];
  // Bytes for the file, handed on when full and after every frame.
  std::uint8_t out[1 << 16];
  int outCnt;
  ColorMapObject map;
  GifColorType colors[8];
  // The frame before, one colour index per canvas pixel.
  std::uint8_t prev[RASTER_MAX_WIDTH * RASTER_MAX_HEIGHT];
  GifPixelType row[RASTER_MAX_WIDTH * PICTURE_SCALE_MAX];
};

static PictureGifRecord PictureGif;

int PictureGifDelayGet(long ms) {
  long cs = ms >= PICTURE_DELAY_MAX_MS ? PICTURE_DELAY_MAX_MS / 10 : (ms + 5) / 10;
  return static_cast<int>(cs < 2 ? 2 : cs);
}

static void PictureGifFail(const char *why) {
  if (PictureGif.failed) return;
  PictureGif.failed = 1;
  std::snprintf(PictureGif.why, sizeof PictureGif.why, "%s", why);
}

// giflib's error, unless the file's own came first.
static void PictureGifFailGif() {
  PictureGifFail(GifErrorString(PictureGif.gif != nullptr ? PictureGif.gif->Error : 0));
}

static int PictureGifFlush() {
  if (PictureGif.stop != nullptr && *PictureGif.stop != 0) {
    PictureGifFail("stopped");
    return 0;
  }
  const std::uint8_t *p = PictureGif.out;
  int left = PictureGif.outCnt;
  PictureGif.outCnt = 0;
  while (left > 0) {
    const ssize_t n = write(PictureGif.fd, p, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      PictureGifFail(n < 0 ? std::strerror(errno) : "nothing written");
      return 0;
    }
    p += n;
    left -= static_cast<int>(n);
  }
  return 1;
}

// giflib's output function.
static int PictureGifWrite(GifFileType *, const GifByteType *bytes, int count) {
  if (PictureGif.dropped || PictureGif.failed) return PictureGif.dropped ? count : 0;
  for (int done = 0; done < count;) {
    if (PictureGif.outCnt == static_cast<int>(sizeof PictureGif.out) && !PictureGifFlush()) {
      return 0;
    }
    int n = static_cast<int>(sizeof PictureGif.out) - PictureGif.outCnt;
    if (n > count - done) n = count - done;
    std::memcpy(PictureGif.out + PictureGif.outCnt, bytes + done, static_cast<std::size_t>(n));
    PictureGif.outCnt += n;
    done += n;
  }
  return count;
}

void PictureGifBegin(int fd, int scale, long delayMs, const volatile std::sig_atomic_t *stop) {
  BASIC_ASSERT(PictureGif.gif == nullptr);
  BASIC_ASSERT(scale >= 1 && scale <= PICTURE_SCALE_MAX);
  PictureGif.fd = fd;
  PictureGif.stop = stop;
  PictureGif.scale = scale;
  PictureGif.delayCs = PictureGifDelayGet(delayMs);
  PictureGif.width = Raster.width;
  PictureGif.height = Raster.height;
  PictureGif.frames = 0;
  PictureGif.failed = 0;
  PictureGif.dropped = 0;
  PictureGif.why[0] = '\0';
  PictureGif.outCnt = 0;
  int err = 0;
  PictureGif.gif = EGifOpen(nullptr, PictureGifWrite, &err);
  if (PictureGif.gif == nullptr) {
    PictureGifFail(GifErrorString(err));
    return;
  }
  std::memcpy(PictureGif.colors, PICTURE_GIF_PALETTE.colors, sizeof PictureGif.colors);
  PictureGif.map.ColorCount = 8;
  PictureGif.map.BitsPerPixel = 3;
  PictureGif.map.SortFlag = false;
  PictureGif.map.Colors = PictureGif.colors;
  EGifSetGifVersion(PictureGif.gif, true);
  // Loop forever: the application extension NETSCAPE2.0, sub-block 1 with
  // the loop count 0.
  static const GifByteType loop[3] = {1, 0, 0};
  if (EGifPutScreenDesc(PictureGif.gif, PictureGif.width * scale, PictureGif.height * scale, 8, 0,
                        &PictureGif.map) == GIF_ERROR ||
      EGifPutExtensionLeader(PictureGif.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(PictureGif.gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(PictureGif.gif, 3, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(PictureGif.gif) == GIF_ERROR) {
    PictureGifFailGif();
  }
}

int PictureGifIsOpen() { return PictureGif.gif != nullptr && !PictureGif.failed; }

long PictureGifGetFrameCnt() { return PictureGif.frames; }

// Takes the canvas into `prev` and returns the rectangle where it differs
// from what was there, [x0, x1] x [y0, y1]; x1 < x0 when nowhere.
static void PictureGifChange(int *x0, int *y0, int *x1, int *y1) {
  const int w = PictureGif.width, h = PictureGif.height;
  *x0 = w;
  *y0 = h;
  *x1 = -1;
  *y1 = -1;
  for (int y = 0; y < h; y++) {
    const std::uint8_t *src = &Raster.pixels[static_cast<std::size_t>(y) * w * 4];
    std::uint8_t *dst = &PictureGif.prev[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; x++, src += 4) {
      const std::uint8_t c = PICTURE_GIF_PALETTE.index[PictureGifKey(src)];
      if (c == dst[x] && PictureGif.frames > 0) continue;
      dst[x] = c;
      if (x < *x0) *x0 = x;
      if (x > *x1) *x1 = x;
      if (y < *y0) *y0 = y;
      *y1 = y;
    }
  }
}

void PictureGifFrame() {
  if (!PictureGifIsOpen() || PictureGif.dropped) return;
  BASIC_ASSERT(Raster.width == PictureGif.width && Raster.height == PictureGif.height);
  int x0, y0, x1, y1;
  PictureGifChange(&x0, &y0, &x1, &y1);
  const bool one = x1 < x0;  // unchanged: one picture pixel, as it was
  if (one) x0 = x1 = y0 = y1 = 0;
  const int s = PictureGif.scale;
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = PictureGif.delayCs;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const std::size_t extLen = EGifGCBToExtension(&gcb, ext);
  const int left = x0 * s, top = y0 * s;
  const int width = one ? 1 : (x1 - x0 + 1) * s;
  const int height = one ? 1 : (y1 - y0 + 1) * s;
  if (EGifPutExtension(PictureGif.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext) ==
          GIF_ERROR ||
      EGifPutImageDesc(PictureGif.gif, left, top, width, height, false, nullptr) == GIF_ERROR) {
    PictureGifFailGif();
    return;
  }
  for (int y = y0; y <= y1; y++) {
    if (PictureGif.stop != nullptr && *PictureGif.stop != 0) {
      PictureGifFail("stopped");
      return;
    }
    const std::uint8_t *src = &PictureGif.prev[static_cast<std::size_t>(y) * PictureGif.width];
    GifPixelType *dst = PictureGif.row;
    for (int x = x0; x <= x1; x++) {
      for (int k = 0; k < s; k++) *dst++ = src[x];
    }
    for (int k = 0; k < (one ? 1 : s); k++) {
      if (EGifPutLine(PictureGif.gif, PictureGif.row, width) == GIF_ERROR) {
        PictureGifFailGif();
        return;
      }
    }
  }
  PictureGif.frames++;
  PictureGifFlush();  // in the file as it ends
}

static void PictureGifClose() {
  int err = 0;
  if (EGifCloseFile(PictureGif.gif, &err) == GIF_ERROR) PictureGifFail(GifErrorString(err));
  PictureGif.gif = nullptr;
}

int PictureGifEnd(char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  if (PictureGif.gif != nullptr) {
    PictureGifClose();  // the trailer, through PictureGifWrite
    if (!PictureGif.failed) PictureGifFlush();
  } else if (!PictureGif.failed) {
    PictureGifFail("no animation begun");
  }
  if (PictureGif.failed) std::snprintf(why, whySize, "%s", PictureGif.why);
  return !PictureGif.failed;
}

void PictureGifDrop() {
  PictureGif.dropped = 1;
  if (PictureGif.gif != nullptr) PictureGifClose();
  PictureGif.outCnt = 0;
}
