// Writing the canvas as a PNG picture, with libpng.
//
// A picture that replaces a file goes to a new file beside it, created
// before the run, which is synced and renamed over the target only when it
// is complete; on any failure, and when a signal comes while it is
// written, the new file is removed. A target that is no regular file (a
// device, a FIFO) is written in place.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture.h"
#include "raster.h"

static_assert(PICTURE_SCALE_MAX >= 1 && PICTURE_SCALE_MAX <= 64, "scale");

inline constexpr int PICTURE_PATH_SIZE = PATH_MAX + 32;  // room for the temporary suffix
static_assert(PICTURE_WHY_SIZE > PICTURE_PATH_SIZE + 64, "a reason names a path");
// Where the spool file of a target written in place is made (tmpfile).
inline constexpr const char PICTURE_SPOOL_FOLDER[] = P_tmpdir;
// How long a FIFO without a reader is waited for between two looks at the
// stop flag.
inline constexpr long PICTURE_FIFO_WAIT_NS = 10'000'000;

struct PictureRecord {
  char target[PICTURE_PATH_SIZE];  // the file the picture replaces or is written into
  char temp[PICTURE_PATH_SIZE];    // the temporary file beside it, "" when written in place
  int fd = -1;                     // the temporary file, open for writing; -1 when none
  std::FILE *spool;                // for a target written in place, its picture until then
  bool stopped;                    // the last write was abandoned by the stop flag
  char reason[200];                // why libpng stopped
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

// The new file's name: the target's with ".PID-NUMBER.tmp" added, in the
// same folder. O_EXCL: never an existing file.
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

// Follows the symbolic links from `path` to the file they lead to, which
// may not exist yet (a dangling link names a new file). 1 with the result
// in `out`, or 0 with errno.
static int PictureLinkResolve(const char *path, char *out, std::size_t size) {
  if (realpath(path, out) != nullptr) return 1;
  if (errno != ENOENT) return 0;
  char cur[PICTURE_PATH_SIZE];
  std::snprintf(cur, sizeof cur, "%s", path);
  for (int depth = 0; depth < 40; depth++) {
    struct stat st {};
    if (lstat(cur, &st) != 0) {
      if (errno != ENOENT) return 0;
      std::snprintf(out, size, "%s", cur);
      return 1;
    }
    if (!S_ISLNK(st.st_mode)) {
      errno = ENOENT;  // a folder on the way that realpath did not find
      return 0;
    }
    char link[PICTURE_PATH_SIZE];
    const ssize_t len = readlink(cur, link, sizeof link - 1);
    if (len < 0) return 0;
    link[len] = '\0';
    char next[PICTURE_PATH_SIZE];
    const char *slash = std::strrchr(cur, '/');
    int n = 0;
    if (link[0] == '/' || slash == nullptr) {
      n = std::snprintf(next, sizeof next, "%s", link);
    } else {
      n = std::snprintf(next, sizeof next, "%.*s/%s", static_cast<int>(slash - cur), cur, link);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof next) {
      errno = ENAMETOOLONG;
      return 0;
    }
    std::memcpy(cur, next, static_cast<std::size_t>(n) + 1);
  }
  errno = ELOOP;
  return 0;
}

// A failure told by errno, as "PART: reason", PART being the part of the
// picture's path that failed. Returns 0.
static int PictureFail(const char *part, char *why, std::size_t whySize) {
  std::snprintf(why, whySize, "%s: %s", part, std::strerror(errno));
  return 0;
}

// The same for `path` that can't be reached or made: when the way to it is
// at fault (a folder missing, a file where a folder should be, a folder
// that can't be searched, a loop of links), PART is the first folder on
// the way that is; else `part`.
static int PictureFailOnWay(const char *path, const char *part, char *why, std::size_t whySize) {
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR || err == EACCES || err == ELOOP) {
    for (const char *slash = std::strchr(path + 1, '/'); slash != nullptr;
         slash = std::strchr(slash + 1, '/')) {
      if (slash[-1] == '/') continue;  // a//b
      char folder[PICTURE_PATH_SIZE];
      std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
      struct stat st {};
      if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || access(folder, X_OK) != 0) {
        errno = err;
        return PictureFail(folder, why, whySize);
      }
    }
  }
  errno = err;
  return PictureFail(part, why, whySize);
}

// The folder that `path` names a file in: "out" for "out/house.png", "."
// for "house.png", "/" for "/house.png".
static void PictureFolderGet(const char *path, char *out, std::size_t size) {
  const char *end = std::strrchr(path, '/');
  if (end == nullptr) {
    std::snprintf(out, size, ".");
    return;
  }
  while (end > path && end[-1] == '/') end--;
  if (end == path) {
    std::snprintf(out, size, "/");
    return;
  }
  std::snprintf(out, size, "%.*s", static_cast<int>(end - path), path);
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
  Picture.fd = -1;
  Picture.temp[0] = '\0';
  struct stat st {};
  bool exists = lstat(path, &st) == 0;
  if (!exists && errno != ENOENT) return PictureFailOnWay(path, path, why, whySize);
  if (std::strlen(path) >= sizeof Picture.target) {
    errno = ENAMETOOLONG;
    return PictureFail(path, why, whySize);
  }
  std::snprintf(Picture.target, sizeof Picture.target, "%s", path);
  if (exists && S_ISLNK(st.st_mode)) {
    if (!PictureLinkResolve(path, Picture.target, sizeof Picture.target)) {
      return PictureFailOnWay(path, path, why, whySize);
    }
    exists = stat(Picture.target, &st) == 0;
    if (!exists && errno != ENOENT) {
      return PictureFailOnWay(Picture.target, Picture.target, why, whySize);
    }
  }
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return PictureFail(Picture.target, why, whySize);
  }
  if (exists && S_ISSOCK(st.st_mode)) {
    errno = ENXIO;  // what opening it would say after the run
    return PictureFail(Picture.target, why, whySize);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // Written in place after the run.
    if (access(Picture.target, W_OK) != 0) {
      return PictureFailOnWay(Picture.target, Picture.target, why, whySize);
    }
    return 1;
  }
  if (exists) {
    const int replaceable = PictureIsReplaceable(Picture.target, st.st_size);
    if (replaceable < 0) return PictureFailOnWay(Picture.target, Picture.target, why, whySize);
    if (replaceable == 0) return PICTURE_NOT_PICTURE;
  }
  Picture.fd = PictureTempOpen(Picture.target, Picture.temp, sizeof Picture.temp);
  if (Picture.fd < 0) {
    Picture.temp[0] = '\0';
    // The temporary file is made in the target's folder.
    char folder[PICTURE_PATH_SIZE];
    PictureFolderGet(Picture.target, folder, sizeof folder);
    return PictureFailOnWay(Picture.target, errno == ENAMETOOLONG ? Picture.target : folder, why,
                            whySize);
  }
  // The picture that replaces a file keeps its permission bits.
  if (exists && fchmod(Picture.fd, st.st_mode & 07777) != 0) {
    const int err = errno;
    PictureDrop();
    errno = err;
    return PictureFail(Picture.target, why, whySize);
  }
  return 1;
}

const char *PictureTempGet() { return Picture.temp[0] != '\0' ? Picture.temp : nullptr; }

void PictureDrop() {
  if (Picture.fd >= 0) close(Picture.fd);
  Picture.fd = -1;
  if (Picture.spool != nullptr) std::fclose(Picture.spool);
  Picture.spool = nullptr;
  if (Picture.temp[0] != '\0') unlink(Picture.temp);
  Picture.temp[0] = '\0';
}

// Opens a target that is no regular file for writing, without creating or
// truncating it. A FIFO without a reader is waited for, looking at the stop
// flag every few milliseconds.
static int PictureInPlaceOpen(const volatile std::sig_atomic_t *stop) {
  for (;;) {
    const int fd = open(Picture.target, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
    if (stat(Picture.target, &st) != 0 || !S_ISFIFO(st.st_mode)) {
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
  const bool inPlace = Picture.temp[0] == '\0';
  const int fd = inPlace ? PictureInPlaceOpen(stop) : Picture.fd;
  Picture.fd = -1;
  if (fd < 0) {
    if (!Picture.stopped) PictureFailOnWay(Picture.target, Picture.target, why, whySize);
    PictureDrop();
    return 0;
  }
  std::FILE *fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    PictureFail(Picture.target, why, whySize);
    close(fd);
    PictureDrop();
    return 0;
  }
  errno = 0;
  int ok = PicturePngEncode(fp, scale, stop);
  if (!ok && !Picture.stopped) {
    std::snprintf(why, whySize, "%s: %s", Picture.target, Picture.reason);
  }
  if (ok && (std::fflush(fp) != 0 || (!inPlace && fsync(fd) != 0))) {
    ok = PictureFail(Picture.target, why, whySize);
  }
  if (std::fclose(fp) != 0 && ok) ok = PictureFail(Picture.target, why, whySize);
  if (ok && *stop != 0) {
    Picture.stopped = true;
    ok = 0;
  }
  if (ok && !inPlace && std::rename(Picture.temp, Picture.target) != 0) {
    ok = PictureFail(Picture.target, why, whySize);
  }
  if (ok) Picture.temp[0] = '\0';
  PictureDrop();
  return ok;
}

int PictureStreamGet(char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  if (Picture.fd >= 0) return Picture.fd;
  if (Picture.spool == nullptr) Picture.spool = std::tmpfile();
  if (Picture.spool == nullptr) {
    PictureFail(PICTURE_SPOOL_FOLDER, why, whySize);
    return -1;
  }
  return fileno(Picture.spool);
}

const char *PictureStreamNameGet() {
  return Picture.spool != nullptr ? PICTURE_SPOOL_FOLDER : Picture.target;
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
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = write(fd, Picture.row + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return 0;
      done += n;
    }
  }
}

int PictureStreamEnd(const volatile std::sig_atomic_t *stop, char *why, std::size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  Picture.stopped = false;
  int ok = 1;
  if (Picture.spool != nullptr) {
    const int fd = PictureInPlaceOpen(stop);
    if (fd < 0 || !PictureSpoolCopy(fd, stop)) {
      ok = Picture.stopped ? 0 : PictureFailOnWay(Picture.target, Picture.target, why, whySize);
    }
    if (fd >= 0 && close(fd) != 0 && ok) ok = PictureFail(Picture.target, why, whySize);
  } else if (Picture.fd >= 0) {
    if (fsync(Picture.fd) != 0) ok = PictureFail(Picture.target, why, whySize);
    if (close(Picture.fd) != 0 && ok) ok = PictureFail(Picture.target, why, whySize);
    Picture.fd = -1;
    if (ok && *stop != 0) {
      Picture.stopped = true;
      ok = 0;
    }
    if (ok && std::rename(Picture.temp, Picture.target) != 0) {
      ok = PictureFail(Picture.target, why, whySize);
    }
    if (ok) Picture.temp[0] = '\0';
  } else {
    std::snprintf(why, whySize, "no picture file open");
    ok = 0;
  }
  PictureDrop();
  return ok;
}
