// The picture program `basic-draw [options] PROGRAM.bas PICTURE.png`: runs
// the program exactly as `basic` does, printing the same bytes, on a host
// that also draws into a canvas, and writes the canvas as a PNG picture
// when the program has stopped or did not compile.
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
    "what it drew as a PNG picture once it stops (also after an error, and the\n"
    "empty canvas when it does not compile).\n"
    "\n"
    "  --size WxH   the canvas, each side 1 to 1024 pixels (default 320x200)\n"
    "  --scale N    each canvas pixel as N x N pixels of the picture, 1 to 16\n"
    "               (default 1)\n"
    "  --slices N   stop the program after N slices of 50 instructions, write\n"
    "               the picture and say on standard error where it stopped\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "PROGRAM.bas may be -, the program on standard input.\n"
    "\n"
    "Exit status: 0 the program ran to its end (or to the --slices limit),\n"
    "1 a wrong command line, a program that can't be read or a picture that\n"
    "can't be written, 2 the program did not compile, 3 it stopped on a\n"
    "run-time error. The manual is the README of the sources.\n";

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
      *status = MainEnd("basic-draw", 0);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      MainPrintVersion("basic-draw");
      *status = MainEnd("basic-draw", 0);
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
  struct stat a, b;
  if (stat(opt->program, &a) == 0 && stat(opt->picture, &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    return MainDrawFail("the picture would replace the program", opt->picture);
  }
  return 1;
}

int main(int argc, char **argv) {
  MainDrawOptions opt;
  int status = 1;
  if (!MainDrawArgsRead(argc, argv, &opt, &status)) return status;
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(opt.program, &text, &size)) {
    std::printf("err filename");  // as basic says it; no picture
    return 1;
  }
  RasterInit(opt.width, opt.height);
  BasicHost = BasicPictureHost;
  BasicInit(text, size);
  const int run = MainRun(opt.slices);
  // Termination signals wait while the picture is written; one that came
  // meanwhile ends the process in MainEnd, with the picture in place.
  char why[256];
  const int written = PicturePngWrite(opt.picture, opt.scale, why, sizeof why);
  // As basic: the output flushed, a stop without a report explained, the
  // run's exit status; a stop at the slice limit is what the user asked for.
  status = MainEnd("basic-draw", run < 0 ? 0 : run);
  if (run < 0) {
    std::fprintf(stderr, "basic-draw: stopped after %ld slices, in line %d\n", opt.slices,
                 BasicGetLine());
  }
  if (!written) {
    std::fprintf(stderr, "basic-draw: can't write the picture '%s': %s\n", opt.picture, why);
    return 1;
  }
  return status;
}
