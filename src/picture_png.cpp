// Writing the canvas as a PNG picture, with libpng.
//
// The picture goes to a new file beside the target, which is synced and
// renamed over the target only when it is complete; on any failure the new
// file is removed. Termination signals wait while this runs, so that an
// interrupt can't leave the new file behind.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "picture.h"
#include "raster.h"

static_assert(PICTURE_SCALE_MAX >= 1 && PICTURE_SCALE_MAX <= 64, "scale");

struct PictureRecord {
  char reason[200];  // why libpng stopped
  // One row of the picture, R G B A; libpng drops the A.
  std::uint8_t row[RASTER_MAX_WIDTH * PICTURE_SCALE_MAX * 4];
};

static PictureRecord Picture;

static void PicturePngError(png_structp png, png_const_charp message) {
  const int err = errno;
  if (std::strcmp(message, "Write Error") == 0 && err != 0) {
    std::snprintf(Picture.reason, sizeof Picture.reason, "%s", std::strerror(err));
  } else {
    std::snprintf(Picture.reason, sizeof Picture.reason, "%s", message);
  }
  png_longjmp(png, 1);
}

static void PicturePngWarning(png_structp, png_const_charp) {}

// Writes the canvas to the open file; 1 on success, 0 with Picture.reason.
static int PicturePngEncode(std::FILE *fp, int scale) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PicturePngError, PicturePngWarning);
  if (png == nullptr) {
    std::snprintf(Picture.reason, sizeof Picture.reason, "out of memory");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  const int width = Raster.width, height = Raster.height;
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width * scale),
               static_cast<png_uint_32>(height * scale), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; y++) {
    const std::uint8_t *src = &Raster.pixels[static_cast<std::size_t>(y) * width * 4];
    const std::uint8_t *row = src;
    if (scale > 1) {
      std::uint8_t *dst = Picture.row;
      for (int x = 0; x < width; x++, src += 4) {
        for (int k = 0; k < scale; k++, dst += 4) std::memcpy(dst, src, 4);
      }
      row = Picture.row;
    }
    for (int k = 0; k < scale; k++) png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

// The new file's name: the target's with ".NUMBER.tmp" added, in the same
// folder. O_EXCL: never an existing file.
static int PictureTempOpen(const char *path, char *temp, std::size_t size) {
  for (int n = 0; n < 100; n++) {
    const int len =
        std::snprintf(temp, size, "%s.%ld-%d.tmp", path, static_cast<long>(getpid()), n);
    if (len < 0 || static_cast<std::size_t>(len) >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

static int PictureWrite(const char *path, int scale, char *why, std::size_t whySize) {
  char temp[4096];
  const int fd = PictureTempOpen(path, temp, sizeof temp);
  if (fd < 0) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    return 0;
  }
  std::FILE *fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    close(fd);
    unlink(temp);
    return 0;
  }
  errno = 0;
  int ok = PicturePngEncode(fp, scale);
  if (!ok) std::snprintf(why, whySize, "%s", Picture.reason);
  if (ok && (std::fflush(fp) != 0 || fsync(fd) != 0)) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    ok = 0;
  }
  if (std::fclose(fp) != 0 && ok) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    ok = 0;
  }
  if (ok && std::rename(temp, path) != 0) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    ok = 0;
  }
  if (!ok) unlink(temp);
  return ok;
}

int PicturePngWrite(const char *path, int scale, char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  if (scale < 1 || scale > PICTURE_SCALE_MAX) {
    std::snprintf(why, whySize, "scale %d out of range", scale);
    return 0;
  }
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  sigaddset(&stops, SIGQUIT);
  sigprocmask(SIG_BLOCK, &stops, &before);
  const int ok = PictureWrite(path, scale, why, whySize);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ok;
}
