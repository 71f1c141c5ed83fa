// The picture program `basic-draw [options] PROGRAM.bas PICTURE.png`: runs
// the program exactly as `basic` does, printing the same bytes, on a host
// that also draws into a canvas, and writes the canvas as a PNG picture
// when the program has ended, stopped on a run-time error or at the slice
// limit. After any other end whatever is at the picture's path stays as it
// was.
#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "host.h"
#include "main.h"
#include "picture.h"
#include "raster.h"

static const char MAIN_DRAW_USAGE[] =
    "usage: basic-draw [--size WxH] [--scale N] [--slices N] PROGRAM.bas PICTURE.png\n";

static const char MAIN_DRAW_HELP[] =
    "Runs a BASIC program as basic does, printing the same output, and writes\n"
    "what it drew as a PNG picture once it has stopped: at its end, on a\n"
    "run-time error or at the --slices limit. A program that does not compile,\n"
    "a failed write of its output or a signal leaves the picture's path as it\n"
    "was.\n"
    "\n"
    "  --size WxH   the canvas, each side 1 to 1024 pixels (default 320x200)\n"
    "  --scale N    each canvas pixel as N x N pixels of the picture, 1 to 16\n"
    "               (default 1)\n"
    "  --slices N   stop the program after N slices of 50 instructions, write\n"
    "               the picture and say on standard error where it stopped\n"
    "  --           the end of the options\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "PROGRAM.bas may be -, the program on standard input; PICTURE.png may not.\n"
    "\n"
    "Exit status: 0 the program ran to its end, 1 a wrong command line, a\n"
    "program that can't be read or a picture that can't be written, 2 the\n"
    "program did not compile, 3 it stopped on a run-time error, 4 it stopped\n"
    "at the --slices limit. The manual: man basic-draw.\n";

struct MainDrawOptions {
  int width = RASTER_WIDTH, height = RASTER_HEIGHT;
  int scale = 1;
  long slices = -1;  // no limit
  const char *program = nullptr;
  const char *picture = nullptr;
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
    // The options with a value: --name VALUE or --name=VALUE.
    const char *names[] = {"--size", "--scale", "--slices"};
    int which = -1;
    const char *value = nullptr;
    for (int n = 0; n < 3; n++) {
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
    } else {
      if (!MainDrawNumber(value, nullptr, 1, LONG_MAX, &a)) {
        return MainDrawFail("--slices wants a number from 1 up", value);
      }
      opt->slices = a;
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

int main(int argc, char **argv) {
  MainInit("basic-draw");
  MainDrawOptions opt;
  int status = 1;
  if (!MainDrawArgsRead(argc, argv, &opt, &status)) return status;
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
  BasicInit(text, size);
  // As basic: the output flushed, a compile error located, a stop without
  // a report explained, the run's exit status.
  status = MainEnd(MainRun(opt.slices));
  if (status != 0 && status != 3 && status != 4) {
    PictureDrop();
    return status;
  }
  // A signal during the write abandons it and ends the process.
  const int written = PictureWrite(opt.scale, MainSignalFlag(), why, sizeof why);
  MainRemoveOnSignal(nullptr);
  MainSignalCheck();
  if (!written) {
    std::fprintf(stderr, "basic-draw: can't write the picture '%s': %s\n", opt.picture, why);
    return 1;
  }
  return status;
}
