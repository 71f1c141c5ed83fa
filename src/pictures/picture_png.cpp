// Writing the canvas as a PNG picture, with libpng.
//
// A picture that replaces a file goes to a new file beside it, created
// before the run, which is synced and renamed over the target only when it
// is complete (main_file.h); on any failure, and when a signal comes while
// it is written, the new file is removed. A target that is no regular file
// (a device, a FIFO) is written in place.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main_file.h"
#include "picture.h"
#include "raster.h"

static_assert(PICTURE_SCALE_MAX >= 1 && PICTURE_SCALE_MAX <= 64, "scale");

static_assert(PICTURE_WHY_SIZE >= MAIN_FILE_WHY_SIZE, "a reason names a path");
// Where the spool file of a target written in place is made (tmpfile).
inline constexpr const char PICTURE_SPOOL_FOLDER[] = P_tmpdir;
// How long a FIFO without a reader is waited for between two looks at the
// stop flag.
inline constexpr long PICTURE_FIFO_WAIT_NS = 10'000'000;

struct PictureRecord {
  // The file the picture replaces or is written into (its temporary file
  // "" when written in place).
  MainFileRecord file{{}, {}, -1};
  std::FILE *spool;  // for a target written in place, its picture until then
  bool stopped;      // the last write was abandoned by the stop flag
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

// Writes the canvas to the open file; 1 on success, 0 with Picture.reason,
// or 0 with Picture.stopped once `*stop` is set (tested before every row of
// the canvas).
static int PicturePngEncode(std::FILE *fp, int scale, const volatile std::sig_atomic_t *stop) {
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
    if (*stop != 0) {
      Picture.stopped = true;
      png_destroy_write_struct(&png, &info);
      return 0;
    }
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

// The first bytes of a PNG picture and of the two kinds of GIF picture.
constexpr unsigned char PICTURE_PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char PICTURE_GIF87_SIGNATURE[] = {'G', 'I', 'F', '8', '7', 'a'};
constexpr unsigned char PICTURE_GIF89_SIGNATURE[] = {'G', 'I', 'F', '8', '9', 'a'};

// 1 when the regular file `path` (fully resolved), `size` bytes long, may be
// replaced: it is empty or begins as a PNG or GIF picture does; 0 when it
// doesn't, so that it is no picture; -1 with errno when it can't be read.
static int PictureIsReplaceable(const char *path, off_t size) {
  if (size == 0) return 1;
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char head[sizeof PICTURE_PNG_SIGNATURE];
  ssize_t got;
  do {
    got = read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  const int err = errno;
  close(fd);
  if (got < 0) {
    errno = err;
    return -1;
  }
  const auto begins = [&](const unsigned char *sig, std::size_t len) {
    return static_cast<std::size_t>(got) >= len && std::memcmp(head, sig, len) == 0;
  };
  return begins(PICTURE_PNG_SIGNATURE, sizeof PICTURE_PNG_SIGNATURE) ||
         begins(PICTURE_GIF87_SIGNATURE, sizeof PICTURE_GIF87_SIGNATURE) ||
         begins(PICTURE_GIF89_SIGNATURE, sizeof PICTURE_GIF89_SIGNATURE);
}

int PictureOpen(const char *path, char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  MainFileRecord *file = &Picture.file;
  struct stat st {};
  const int exists = MainFileTargetGet(file, path, &st, why, whySize);
  if (exists < 0) return 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return MainFileFail(file->target, why, whySize);
  }
  if (exists && S_ISSOCK(st.st_mode)) {
    errno = ENXIO;  // what opening it would say after the run
    return MainFileFail(file->target, why, whySize);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // Written in place after the run.
    if (access(file->target, W_OK) != 0) {
      return MainFileFailOnWay(file->target, file->target, why, whySize);
    }
    return 1;
  }
  if (exists) {
    const int replaceable = PictureIsReplaceable(file->target, st.st_size);
    if (replaceable < 0) return MainFileFailOnWay(file->target, file->target, why, whySize);
    if (replaceable == 0) return PICTURE_NOT_PICTURE;
  }
  return MainFileTempOpen(file, exists ? &st : nullptr, why, whySize);
}

const char *PictureTempGet() { return Picture.file.temp[0] != '\0' ? Picture.file.temp : nullptr; }

void PictureDrop() {
  if (Picture.spool != nullptr) std::fclose(Picture.spool);
  Picture.spool = nullptr;
  MainFileDrop(&Picture.file);
}

// Opens a target that is no regular file for writing, without creating or
// truncating it. A FIFO without a reader is waited for, looking at the stop
// flag every few milliseconds.
static int PictureInPlaceOpen(const volatile std::sig_atomic_t *stop) {
  for (;;) {
    const int fd = open(Picture.file.target, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
      }
      return fd;
    }
    if (errno != ENXIO) return -1;
    if (*stop != 0) {
      Picture.stopped = true;
      return -1;
    }
    struct stat st {};
    if (stat(Picture.file.target, &st) != 0 || !S_ISFIFO(st.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    const timespec wait{0, PICTURE_FIFO_WAIT_NS};
    nanosleep(&wait, nullptr);
  }
}

int PictureWrite(int scale, const volatile std::sig_atomic_t *stop, char *why,
                 std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  Picture.stopped = false;
  if (scale < 1 || scale > PICTURE_SCALE_MAX) {
    std::snprintf(why, whySize, "scale %d out of range", scale);
    PictureDrop();
    return 0;
  }
  MainFileRecord *file = &Picture.file;
  const bool inPlace = file->temp[0] == '\0';
  const int fd = inPlace ? PictureInPlaceOpen(stop) : file->fd;
  file->fd = -1;  // the stream closes it
  if (fd < 0) {
    if (!Picture.stopped) MainFileFailOnWay(file->target, file->target, why, whySize);
    PictureDrop();
    return 0;
  }
  std::FILE *fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    MainFileFail(file->target, why, whySize);
    close(fd);
    PictureDrop();
    return 0;
  }
  errno = 0;
  int ok = PicturePngEncode(fp, scale, stop);
  if (!ok && !Picture.stopped) {
    std::snprintf(why, whySize, "%s: %s", file->target, Picture.reason);
  }
  if (ok && (std::fflush(fp) != 0 || (!inPlace && fsync(fd) != 0))) {
    ok = MainFileFail(file->target, why, whySize);
  }
  if (std::fclose(fp) != 0 && ok) ok = MainFileFail(file->target, why, whySize);
  if (ok) ok = MainFilePut(file, stop, &Picture.stopped, why, whySize);
  PictureDrop();
  return ok;
}

int PictureStreamGet(char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  if (Picture.file.fd >= 0) return Picture.file.fd;
  if (Picture.spool == nullptr) Picture.spool = std::tmpfile();
  if (Picture.spool == nullptr) {
    MainFileFail(PICTURE_SPOOL_FOLDER, why, whySize);
    return -1;
  }
  return fileno(Picture.spool);
}

const char *PictureStreamNameGet() {
  return Picture.spool != nullptr ? PICTURE_SPOOL_FOLDER : Picture.file.target;
}

// Copies the spool file into `fd` from its start; 1, or 0 with errno (0
// when stopped).
static int PictureSpoolCopy(int fd, const volatile std::sig_atomic_t *stop) {
  const int from = fileno(Picture.spool);
  if (lseek(from, 0, SEEK_SET) != 0) return 0;
  for (;;) {
    if (*stop != 0) {
      Picture.stopped = true;
      errno = 0;
      return 0;
    }
    const ssize_t got = read(from, Picture.row, sizeof Picture.row);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!MainFileWriteAll(fd, Picture.row, static_cast<std::size_t>(got))) return 0;
  }
}

int PictureStreamEnd(const volatile std::sig_atomic_t *stop, char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  Picture.stopped = false;
  int ok = 1;
  MainFileRecord *file = &Picture.file;
  if (Picture.spool != nullptr) {
    const int fd = PictureInPlaceOpen(stop);
    if (fd < 0 || !PictureSpoolCopy(fd, stop)) {
      ok = Picture.stopped ? 0 : MainFileFailOnWay(file->target, file->target, why, whySize);
    }
    if (fd >= 0 && close(fd) != 0 && ok) ok = MainFileFail(file->target, why, whySize);
  } else if (file->fd >= 0) {
    ok = MainFileClose(file, why, whySize);
    if (ok) ok = MainFilePut(file, stop, &Picture.stopped, why, whySize);
  } else {
    std::snprintf(why, whySize, "no picture file open");
    ok = 0;
  }
  PictureDrop();
  return ok;
}
