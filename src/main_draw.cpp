// The picture program `basic-draw [options] PROGRAM.bas PICTURE.png`: runs
// the program exactly as `basic` does, printing the same bytes, on a host
// that also draws into a canvas, and writes the canvas as a PNG picture
// when the program has ended, stopped on a run-time error or at the slice
// limit; for a PICTURE.gif it writes every frame (host.h) as an animated
// GIF, frame by frame while the program runs. After any other end whatever
// is at the picture's path stays as it was.
#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "host.h"
#include "main.h"
#include "picture.h"
#include "picture_gif.h"
#include "raster.h"

static const char MAIN_DRAW_USAGE[] =
    "usage: basic-draw [--size WxH] [--scale N] [--slices N] [--delay MS] [--frames N] "
    "[--no-warnings | --strict] PROGRAM.bas PICTURE.png|.gif\n";

static const char MAIN_DRAW_HELP[] =
    "Runs a BASIC program as basic does, printing the same output, and writes\n"
    "what it drew as a PNG picture once it has stopped: at its end, on a\n"
    "run-time error or at the --slices or --frames limit. A picture whose name\n"
    "ends in .gif is an animation of every frame instead: a CLS after drawing\n"
    "ends a frame, and so does the end of the run. A program that does not\n"
    "compile, a failed write of its output or a signal leaves the picture's\n"
    "path as it was.\n"
    "\n"
    "  --size WxH   the canvas, each side 1 to 1024 pixels (default 320x200)\n"
    "  --scale N    each canvas pixel as N x N pixels of the picture, 1 to 16\n"
    "               (default 1)\n"
    "  --slices N   stop the program after N slices of 50 instructions, write\n"
    "               the picture and say on standard error where it stopped\n"
    "  --delay MS   the time between the frames of a GIF, in steps of 10 ms,\n"
    "               at least 20 (default 20)\n"
    "  --frames N   stop the program once N - 1 frames have ended (at the end\n"
    "               of that slice), the last frame being the canvas then, and\n"
    "               say where it stopped (default 10000 for a GIF, else none)\n"
    "  --no-warnings  print no warnings (the mistakes that pass in silence,\n"
    "               which standard error gets after the program compiled)\n"
    "  --strict     the warnings as errors: a program with one does not run,\n"
    "               nothing is written, and the status is 2\n"
    "  --           the end of the options\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "PROGRAM.bas may be -, the program on standard input; PICTURE.png may not.\n"
    "\n"
    "Exit status: 0 the program ran to its end, 1 a wrong command line, a\n"
    "program that can't be read or a picture that can't be written, 2 the\n"
    "program did not compile (or has a warning, with --strict), 3 it stopped\n"
    "on a run-time error, 4 it stopped at the --slices or --frames limit. The\n"
    "manual: man basic-draw.\n";

struct MainDrawOptions {
  int width = RASTER_WIDTH, height = RASTER_HEIGHT;
  int scale = 1;
  long slices = -1;  // no limit
  long delay = PICTURE_DELAY_MS;
  long frames = -1;  // the default of the picture's kind
  const char *program = nullptr;
  const char *picture = nullptr;
  int warn = MAIN_WARN_SHOW;
};

static int MainDrawFail(const char *what, const char *value) {
  if (value != nullptr) {
    std::fprintf(stderr, "basic-draw: %s: '%s'\n", what, value);
  } else {
    std::fprintf(stderr, "basic-draw: %s\n", what);
  }
  std::fputs(MAIN_DRAW_USAGE, stderr);
  return 0;
}

// A decimal number from lo to hi, digits only, read up to `end` (the end
// of the text when null); 1 when it is one.
static int MainDrawNumber(const char *text, const char *end, long lo, long hi, long *out) {
  if (end == nullptr) end = text + std::strlen(text);
  if (text == end) return 0;
  long v = 0;
  for (const char *p = text; p < end; p++) {
    if (*p < '0' || *p > '9') return 0;
    if (v > (LONG_MAX - 9) / 10) return 0;
    v = v * 10 + (*p - '0');
  }
  if (v < lo || v > hi) return 0;
  *out = v;
  return 1;
}

// Reads the command line. Returns 1 to go on, 0 when the run ends here
// with `*status` (help, version, a wrong command line).
static int MainDrawArgsRead(int argc, char **argv, MainDrawOptions *opt, int *status) {
  const char *files[2];
  int fileCnt = 0;
  bool optionsEnd = false;
  *status = 1;
  for (int k = 1; k < argc; k++) {
    const char *arg = argv[k];
    if (optionsEnd || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      if (fileCnt == 2) return MainDrawFail("one program and one picture, no more", arg);
      files[fileCnt++] = arg;
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnd = true;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0) {
      std::fputs(MAIN_DRAW_USAGE, stdout);
      std::fputs(MAIN_DRAW_HELP, stdout);
      *status = MainEnd(0);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      MainPrintVersion();
      *status = MainEnd(0);
      return 0;
    }
    if (std::strcmp(arg, "--no-warnings") == 0 || std::strcmp(arg, "--strict") == 0) {
      const int warn = arg[2] == 's' ? MAIN_WARN_STRICT : MAIN_WARN_NONE;
      if (opt->warn != MAIN_WARN_SHOW && opt->warn != warn) {
        return MainDrawFail("--strict prints the warnings as errors, so --no-warnings can't go "
                            "with it",
                            nullptr);
      }
      opt->warn = warn;
      continue;
    }
    // The options with a value: --name VALUE or --name=VALUE.
    const char *names[] = {"--size", "--scale", "--slices", "--delay", "--frames"};
    int which = -1;
    const char *value = nullptr;
    for (int n = 0; n < 5; n++) {
      const std::size_t len = std::strlen(names[n]);
      if (std::strncmp(arg, names[n], len) == 0 && (arg[len] == '\0' || arg[len] == '=')) {
        which = n;
        value = arg[len] == '=' ? arg + len + 1 : nullptr;
      }
    }
    if (which < 0) return MainDrawFail("unknown option", arg);
    if (value == nullptr) {
      if (k + 1 == argc) return MainDrawFail("this option needs a value", arg);
      value = argv[++k];
    }
    long a = 0, b = 0;
    if (which == 0) {
      const char *x = std::strpbrk(value, "xX");
      if (x == nullptr || !MainDrawNumber(value, x, 1, RASTER_MAX_WIDTH, &a) ||
          !MainDrawNumber(x + 1, nullptr, 1, RASTER_MAX_HEIGHT, &b)) {
        return MainDrawFail("--size wants WxH, each side from 1 to 1024", value);
      }
      opt->width = static_cast<int>(a);
      opt->height = static_cast<int>(b);
    } else if (which == 1) {
      if (!MainDrawNumber(value, nullptr, 1, PICTURE_SCALE_MAX, &a)) {
        return MainDrawFail("--scale wants a number from 1 to 16", value);
      }
      opt->scale = static_cast<int>(a);
    } else if (which == 2) {
      if (!MainDrawNumber(value, nullptr, 1, LONG_MAX, &a)) {
        return MainDrawFail("--slices wants a number from 1 up", value);
      }
      opt->slices = a;
    } else if (which == 3) {
      if (!MainDrawNumber(value, nullptr, 0, PICTURE_DELAY_MAX_MS, &a)) {
        return MainDrawFail("--delay wants milliseconds from 0 to 655350", value);
      }
      opt->delay = a;
    } else {
      if (!MainDrawNumber(value, nullptr, 1, LONG_MAX, &a)) {
        return MainDrawFail("--frames wants a number from 1 up", value);
      }
      opt->frames = a;
    }
  }
  if (fileCnt < 2) {
    return MainDrawFail(fileCnt == 0 ? "no program and no picture given" : "no picture given",
                        nullptr);
  }
  opt->program = files[0];
  opt->picture = files[1];
  if (std::strcmp(opt->picture, "-") == 0) {
    return MainDrawFail("the picture can't go to standard output, which the program prints to",
                        opt->picture);
  }
  struct stat a, b;
  if (stat(opt->program, &a) == 0 && stat(opt->picture, &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    return MainDrawFail("the picture would replace the program", opt->picture);
  }
  return 1;
}

// The run's frames, for an animation and for the --frames limit.
struct MainDrawFrameRecord {
  long limit;  // the run stops once limit - 1 frames have ended; -1: no limit
  bool gif;    // every frame goes to the animation
  bool full;   // limit - 1 have ended: the frames until the run's last are dropped
};

static MainDrawFrameRecord MainDrawFrames;

// The picture host's drawFrame service.
static void MainDrawFrame() {
  if (MainDrawFrames.full) return;
#ifdef BASIC_GIF
  if (MainDrawFrames.gif) PictureGifFrame();
#endif
  if (BasicGetFrameCnt() == MainDrawFrames.limit - 1) {
    MainDrawFrames.full = true;
    MainRunStop(MainDrawFrames.limit, "frame");
  }
}

// Puts the animation in place, its last frame written: as PictureWrite.
static int MainDrawGifEnd(char *why, std::size_t whySize) {
#ifdef BASIC_GIF
  if (PictureGifEnd(why, whySize)) return PictureStreamEnd(MainSignalFlag(), why, whySize);
#else
  std::snprintf(why, whySize, "no GIF in this build");
#endif
  PictureDrop();
  return 0;
}

// 1 when the picture's name ends in ".gif" (in any case).
static int MainDrawIsGif(const char *path) {
  const std::size_t len = std::strlen(path);
  if (len < 4) return 0;
  const char *ext = path + len - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'g' && (ext[2] | 0x20) == 'i' &&
         (ext[3] | 0x20) == 'f';
}

int main(int argc, char **argv) {
  MainInit("basic-draw");
  MainDrawOptions opt;
  int status = 1;
  if (!MainDrawArgsRead(argc, argv, &opt, &status)) return status;
  MainWarnSet(opt.warn);
  MainDrawFrames.gif = MainDrawIsGif(opt.picture);
  MainDrawFrames.limit =
      opt.frames > 0 ? opt.frames : MainDrawFrames.gif ? PICTURE_FRAMES_DEFAULT : -1;
#ifndef BASIC_GIF
  if (MainDrawFrames.gif) {
    std::fprintf(stderr,
                 "basic-draw: can't write the picture '%s': this basic-draw was built without "
                 "giflib, and writes PNG pictures only\n",
                 opt.picture);
    return 1;
  }
#endif
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(opt.program, &text, &size)) return 1;  // as basic says it; no picture
  // A picture that can't be written is refused before the program runs.
  // From here on a signal removes the temporary file before it ends the
  // process.
  MainSignalsCatch();
  char why[256];
  if (!PictureOpen(opt.picture, why, sizeof why)) {
    std::fprintf(stderr, "basic-draw: can't write the picture '%s': %s\n", opt.picture, why);
    return 1;
  }
  MainRemoveOnSignal(PictureTempGet());
  RasterInit(opt.width, opt.height);
  BasicHost = BasicPictureHost;
  BasicHost.drawFrame = MainDrawFrame;
#ifdef BASIC_GIF
  // The frames go to the picture's file as they end.
  if (MainDrawFrames.gif) {
    const int fd = PictureStreamGet(why, sizeof why);
    if (fd < 0) {
      std::fprintf(stderr, "basic-draw: can't write the picture '%s': %s\n", opt.picture, why);
      PictureDrop();
      return 1;
    }
    PictureGifBegin(fd, opt.scale, opt.delay, MainSignalFlag());
  }
#endif
  BasicInit(text, size);
  if (MainDrawFrames.limit == 1) {  // no frame before the last: stop after one slice
    MainDrawFrames.full = true;
    MainRunStop(1, "frame");
  }
  // As basic: the output flushed, a compile error located, a stop without
  // a report explained, the run's exit status.
  status = MainEnd(MainRun(opt.slices));
  if (status != 0 && status != 3 && status != 4) {
#ifdef BASIC_GIF
    if (MainDrawFrames.gif) PictureGifDrop();
#endif
    PictureDrop();
    return status;
  }
  // The end of the run ends its last frame, the canvas as it is now: the
  // last frame of an animation even when frames were dropped before it.
  MainDrawFrames.full = false;
  MainDrawFrames.limit = -1;
  BasicRunEnd();
  // A signal during the write abandons it and ends the process.
  const int written = MainDrawFrames.gif
                          ? MainDrawGifEnd(why, sizeof why)
                          : PictureWrite(opt.scale, MainSignalFlag(), why, sizeof why);
  MainRemoveOnSignal(nullptr);
  MainSignalCheck();
  if (!written) {
    std::fprintf(stderr, "basic-draw: can't write the picture '%s': %s\n", opt.picture, why);
    return 1;
  }
  return status;
}
