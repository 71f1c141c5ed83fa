// The picture program `basic-draw [options] PROGRAM.bas PICTURE.png`: runs
// the program exactly as `basic` does, printing the same bytes, on a host
// that also draws into a canvas, and writes the canvas as a PNG picture
// when the program has ended, stopped on a run-time error or at the slice
// limit; for a PICTURE.gif it writes every frame (host.h) as an animated
// GIF, frame by frame while the program runs. After any other end whatever
// is at the picture's path stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>  // strcasecmp

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>  // std::size

#include "basic.h"
#include "host.h"
#include "main.h"
#include "picture.h"
#include "picture_gif.h"
#include "raster.h"

static const char MAIN_DRAW_USAGE[] =
    "usage: basic-draw [--size WxH] [--scale N] [--slices N] [--delay MS] [--frames N] "
    "[--format png|gif] [--engine regions|steps|plain] [--no-warnings | --strict] PROGRAM.bas "
    "PICTURE.png|.gif\n";

static const char MAIN_DRAW_HELP[] =
    "Runs a BASIC program as basic does, printing the same output, and writes\n"
    "what it drew as a PNG picture once it has stopped: at its end, on a\n"
    "run-time error or at the --slices or --frames limit. A picture whose name\n"
    "ends in .gif is an animation of every frame instead: a CLS after drawing\n"
    "ends a frame, and so does the end of the run. A program that does not\n"
    "compile, a failed write of its output or a signal leaves the picture's\n"
    "path as it was, and an existing file that is no PNG or GIF picture is\n"
    "never replaced.\n"
    "\n"
    "  --size WxH   the canvas, each side 1 to 1024 pixels (default 320x200)\n"
    "  --scale N    each canvas pixel as N x N pixels of the picture, 1 to 16\n"
    "               (default 1)\n"
    "  --slices N   stop the program after N slices of 50 instructions, write\n"
    "               the picture and say on standard error where it stopped\n"
    "  --delay MS   the time between the frames of a GIF, in steps of 10 ms,\n"
    "               at least 20 (default 20); a GIF only\n"
    "  --frames N   stop the program at the end of the slice in which its Nth\n"
    "               frame ended, that frame being the picture's last, and say\n"
    "               where it stopped (default 10000 for a GIF, else none)\n"
    "  --format F   write the picture as F, png or gif, whatever its name\n"
    "               (which must else end in .png or .gif)\n"
    "  --engine E   the loop that runs the program, as basic's --engine: regions\n"
    "               (the default), steps or plain; the same output and picture\n"
    "  --no-warnings  print no warnings (the mistakes that pass in silence,\n"
    "               which standard error gets after the program compiled)\n"
    "  --strict     the warnings as errors: a program with one does not run,\n"
    "               nothing is written, and the status is 2\n"
    "  --           the end of the options\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "PROGRAM.bas may be -, the program on standard input; PICTURE.png may not.\n"
    "\n"
    "Exit status: 0 the program ran to its end, 1 a wrong command line, a\n"
    "program that can't be read or a picture that can't be written, 2 the\n"
    "program did not compile (or has a warning, with --strict), 3 it stopped\n"
    "on a run-time error, 4 it stopped at the --slices or --frames limit. The\n"
    "manual: man basic-draw.\n";

// The picture's formats, named by --format and by the name's ending
// (".png", in any case), indexed by the format's number; 0 is none.
constexpr int MAIN_DRAW_PNG = 1;
constexpr int MAIN_DRAW_GIF = 2;
constexpr const char *MAIN_DRAW_FORMATS[] = {nullptr, "png", "gif"};
constexpr int MAIN_DRAW_FORMAT_CNT = static_cast<int>(std::size(MAIN_DRAW_FORMATS));
static_assert(MAIN_DRAW_FORMAT_CNT == 3 && MAIN_DRAW_GIF == MAIN_DRAW_FORMAT_CNT - 1, "formats");

struct MainDrawOptions {
  int width = RASTER_WIDTH, height = RASTER_HEIGHT;
  int scale = 1;
  long slices = -1;  // no limit
  long delay = -1;   // not given: PICTURE_DELAY_MS
  long frames = -1;  // the default of the picture's kind
  int format = 0;    // not given: the name's
  int engine = -1;   // not given: the default
  const char *program = nullptr;
  const char *picture = nullptr;
  int warn = MAIN_WARN_SHOW;
};

// A wrong command line: the problem, if `what` names one (with the value
// if there is one), and the usage on standard error. Returns 0.
static int MainDrawFail(const char *what, const char *value) {
  if (what != nullptr && value != nullptr) {
    std::fprintf(stderr, "basic-draw: %s: '%s'\n", what, value);
  } else if (what != nullptr) {
    std::fprintf(stderr, "basic-draw: %s\n", what);
  }
  std::fputs(MAIN_DRAW_USAGE, stderr);
  return 0;
}

// A decimal number from lo to hi, digits only, read up to `end` (the end
// of the text when null); 1 when it is one. With hi MAIN_COUNT_MAX (no
// bound of the option's own) a number above it is MAIN_COUNT_LARGE, so
// that the bound is told.
static int MainDrawNumber(const char *text, const char *end, long lo, long hi, long *out) {
  long v = 0;
  const int read = MainCountRead(text, end, &v);
  if (read == MAIN_COUNT_LARGE && hi == MAIN_COUNT_MAX) return MAIN_COUNT_LARGE;
  if (read != 1 || v < lo || v > hi) return 0;
  *out = v;
  return 1;
}

// The format whose name `text` is (in any case when `anyCase`); 0 for
// none.
static int MainDrawFormatFind(const char *text, bool anyCase) {
  for (int f = 1; f < MAIN_DRAW_FORMAT_CNT; f++) {
    const int same = anyCase ? strcasecmp(text, MAIN_DRAW_FORMATS[f])
                             : std::strcmp(text, MAIN_DRAW_FORMATS[f]);
    if (same == 0) return f;
  }
  return 0;
}

// The format that the picture's name ends in: ".png" or ".gif", in any
// case; 0 for neither.
static int MainDrawFormatOfName(const char *path) {
  const char *dot = std::strrchr(path, '.');
  return dot != nullptr ? MainDrawFormatFind(dot + 1, true) : 0;
}

// 1 when the picture would go where the program's output goes: "-",
// /dev/stdout, or the very file that standard output is, unless that is a
// device (/dev/null as both takes nothing from the output).
static int MainDrawIsStdout(const char *path) {
  if (std::strcmp(path, "-") == 0 || std::strcmp(path, "/dev/stdout") == 0) return 1;
  struct stat out, pic;
  return fstat(STDOUT_FILENO, &out) == 0 && !S_ISCHR(out.st_mode) && stat(path, &pic) == 0 &&
         out.st_dev == pic.st_dev && out.st_ino == pic.st_ino;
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
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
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
    const char *names[] = {"--size",   "--scale",  "--slices", "--delay",
                           "--frames", "--format", "--engine"};
    int which = -1;
    const char *value = nullptr;
    for (int n = 0; n < static_cast<int>(std::size(names)); n++) {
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
    int read = 0;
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
      if ((read = MainDrawNumber(value, nullptr, 1, MAIN_COUNT_MAX, &a)) != 1) {
        if (read == MAIN_COUNT_LARGE) MainCountLargePrint("--slices", value);
        return MainDrawFail(read == 0 ? "--slices wants a number from 1 up" : nullptr, value);
      }
      opt->slices = a;
    } else if (which == 3) {
      if (!MainDrawNumber(value, nullptr, 0, PICTURE_DELAY_MAX_MS, &a)) {
        return MainDrawFail("--delay wants milliseconds from 0 to 655350", value);
      }
      opt->delay = a;
    } else if (which == 4) {
      if ((read = MainDrawNumber(value, nullptr, 1, MAIN_COUNT_MAX, &a)) != 1) {
        if (read == MAIN_COUNT_LARGE) MainCountLargePrint("--frames", value);
        return MainDrawFail(read == 0 ? "--frames wants a number from 1 up" : nullptr, value);
      }
      opt->frames = a;
    } else if (which == 5) {
      opt->format = MainDrawFormatFind(value, false);
      if (opt->format == 0) return MainDrawFail("--format wants png or gif", value);
    } else {
      opt->engine = MainEngineFind(value);
      if (opt->engine < 0) {
        char wants[96];
        std::snprintf(wants, sizeof wants, "--engine wants %s", MainEngineNames());
        return MainDrawFail(wants, value);
      }
    }
  }
  if (fileCnt < 2) {
    return MainDrawFail(fileCnt == 0 ? "no program and no picture given" : "no picture given",
                        nullptr);
  }
  opt->program = files[0];
  opt->picture = files[1];
  if (MainDrawIsStdout(opt->picture)) {
    return MainDrawFail("the picture can't go to standard output, which the program prints to",
                        opt->picture);
  }
  struct stat a, b;
  if (stat(opt->program, &a) == 0 && stat(opt->picture, &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    return MainDrawFail("the picture would replace the program", opt->picture);
  }
  // The picture's format is asked for, by --format or by the name: a
  // name such as notes.txt or out.jpg is a slip, not a wish for a PNG.
  if (opt->format == 0) opt->format = MainDrawFormatOfName(opt->picture);
  if (opt->format == 0) {
    return MainDrawFail("the picture's name must end in .png or .gif (or --format says which)",
                        opt->picture);
  }
  if (opt->delay >= 0 && opt->format != MAIN_DRAW_GIF) {
    return MainDrawFail("this option goes with a GIF picture", "--delay");
  }
  if (opt->delay < 0) opt->delay = PICTURE_DELAY_MS;
  return 1;
}

// The run's frames, for an animation and for the --frames limit.
struct MainDrawFrameRecord {
  long limit;  // the run stops at the end of the slice in which this many
               // frames have ended; -1: no limit
  bool gif;    // every frame goes to the animation
  bool full;   // that many have ended: the frames after the last are dropped,
               // the end of the run's one too
};

static MainDrawFrameRecord MainDrawFrames;

// The picture host's drawFrame service. The frame that reaches the limit
// is the picture's last, as the CLS that ended it found the canvas: the
// animation's last frame, or kept for the PNG while the slice goes on
// drawing; the stop names that CLS's line.
static void MainDrawFrame() {
  if (MainDrawFrames.full) return;
#ifdef BASIC_GIF
  if (MainDrawFrames.gif) PictureGifFrame();
#endif
  if (BasicGetFrameCnt() == MainDrawFrames.limit) {
    MainDrawFrames.full = true;
    if (!MainDrawFrames.gif) RasterFrameKeep();
    MainRunStop(MainDrawFrames.limit, "frame", BasicGetLine());
  }
}

// Puts the animation in place, its last frame written: as PictureWrite.
// A failed write of the frames names the file they went to.
static int MainDrawGifEnd(char *why, std::size_t whySize) {
#ifdef BASIC_GIF
  char gifWhy[256];
  if (PictureGifEnd(gifWhy, sizeof gifWhy)) return PictureStreamEnd(MainSignalFlag(), why, whySize);
  std::snprintf(why, whySize, "%s: %s", PictureStreamNameGet(), gifWhy);
#else
  std::snprintf(why, whySize, "no GIF in this build");
#endif
  PictureDrop();
  return 0;
}

int main(int argc, char **argv) {
  MainInit("basic-draw");
  MainDrawOptions opt;
  int status = 1;
  if (!MainDrawArgsRead(argc, argv, &opt, &status)) return status;
  MainWarnSet(opt.warn);
  MainDrawFrames.gif = opt.format == MAIN_DRAW_GIF;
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
  char why[PICTURE_WHY_SIZE];
  const int opened = PictureOpen(opt.picture, why, sizeof why);
  if (opened == PICTURE_NOT_PICTURE) {
    std::fprintf(stderr, "basic-draw: %s: not a picture; refusing to replace it\n", opt.picture);
    return 1;
  }
  if (!opened) {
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
  if (opt.engine >= 0) BasicEngineSet(opt.engine);
  BasicInit(text, size);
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
  // From here on a signal interrupts the picture's write, and says so.
  MainSignalWritingSet(opt.picture);
  // The end of the run ends its last frame, the canvas as it is now;
  // after the --frames limit there is none, and a PNG shows the frame
  // that reached it.
  MainDrawFrames.limit = -1;
  BasicRunEnd();
  if (MainDrawFrames.full && !MainDrawFrames.gif) RasterFrameRestore();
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
