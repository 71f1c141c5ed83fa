// The console program `basic [options] FILE`: loads the file, compiles it
// and runs it on the console host, or writes it renumbered.
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic.h"
#include "basic_list.h"
#include "basic_steps.h"
#include "console.h"
#include "main.h"
#include "main_file.h"

namespace {

constexpr const char MAIN_BASIC_USAGE[] =
    "usage: basic [--check] [--slices N] [--no-warnings | --strict] [--code [--steps] | --trace "
    "[--trace-limit N]] [--] FILE\n"
    "       basic [--engine regions|steps|plain] [--slices N] [--no-warnings | --strict] [--] "
    "FILE\n"
    "       basic [--code --regions | --trace [--trace-from N] [--trace-lines A[-B]]] [--] FILE\n"
    "       basic [--tokens] [--parse-trace] [--] FILE\n"
    "       basic --renumber [--start N] [--step M] [--in-place] [--] FILE\n"
    "       basic --grammar\n";

constexpr const char MAIN_BASIC_HELP[] =
    "Compiles the BASIC program in FILE and, if it compiled, runs it; what the\n"
    "program prints goes to standard output. FILE - reads the program from\n"
    "standard input. Options come before FILE; -- ends them.\n"
    "  --check      compile only: status 0 if the program compiled, 2 if not\n"
    "  --slices N   stop the program after N slices of 50 instructions\n"
    "  --engine E   the loop that runs the program: regions (the fast loop with\n"
    "               its regions, the default), steps (the fast loop without\n"
    "               them) or plain (the reference loop, one instruction at a\n"
    "               time); each prints the same, only the time differs\n"
    "  --code       print the compiled code instead of running it\n"
    "  --steps      with --code: also the step the fast loop runs at each\n"
    "               instruction\n"
    "  --trace      write each instruction run, with the stack after it, to\n"
    "               standard error\n"
    "  --trace-limit N  at most N lines of trace (100000), then the run goes\n"
    "               on untraced\n"
    "  --no-warnings  print no warnings (the mistakes that pass in silence,\n"
    "               which standard error gets after the program compiled)\n"
    "  --strict     the warnings as errors: a program with one does not run,\n"
    "               standard output stays empty, and the status is 2\n"
    "  --regions    with --code: also the regions of each line, their blocks and\n"
    "               micro-operations\n"
    "  --trace-from N  with --trace: begin the trace at slice N\n"
    "  --trace-lines A[-B]  with --trace: trace only the instructions of the\n"
    "               BASIC lines A to B\n"
    "  --tokens     compile only, and write each token to standard error\n"
    "  --parse-trace  compile only, and write the parser's moves, with the code\n"
    "               they emit and patch, to standard error\n"
    "  --grammar    the parser's rules and states\n"
    "  --renumber   write the program to standard output with its lines\n"
    "               numbered anew, and the GOTO and GOSUB to them changed to\n"
    "               match; nothing else of the text changes\n"
    "  --start N    with --renumber: the first line's new number (10)\n"
    "  --step M     with --renumber: how far apart the new numbers are (10)\n"
    "  --in-place   with --renumber: replace FILE instead\n"
    "  --opcodes    the machine's instructions, one a row, tab-separated: number,\n"
    "               name, operand, pops, pushes and what it does\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "Exit status: 0 the program ran to its end, 1 the command line is wrong or\n"
    "FILE can't be read (or replaced), 2 the program did not compile (or has a\n"
    "warning, with --strict; or can't be renumbered, with --renumber), 3 it\n"
    "stopped on a run-time error, 4 it stopped at the --slices limit. The\n"
    "manual: man basic.\n";

// A wrong command line: "err argc" on standard output as always, the
// problem (if any is named, with the value if there is one) and the usage
// line on standard error. Returns the exit status, 1.
int MainBasicFail(const char *what, const char *value) {
  MainFail("err argc");
  if (what != nullptr && value != nullptr) {
    std::fprintf(stderr, "basic: %s '%s'\n", what, value);
  } else if (what != nullptr) {
    std::fprintf(stderr, "basic: %s\n", what);
  }
  std::fputs(MAIN_BASIC_USAGE, stderr);
  return 1;
}

// Reads the count `value` of `option` into `*out`, from `least` up.
// Returns 0, or the exit status of a wrong command line (MainBasicFail
// with `wants`, or the bound for a count that is too large).
int MainBasicCountGet(const char *option, const char *value, long least, const char *wants,
                      long *out) {
  long v = 0;
  const int read = MainCountRead(value, nullptr, &v);
  if (read == MAIN_COUNT_LARGE) {
    MainCountLargePrint(option, value);
    return MainBasicFail(nullptr, nullptr);
  }
  if (read == 0 || v < least) return MainBasicFail(wants, value);
  *out = v;
  return 0;
}

// The value of the option `arg` ("--name VALUE" or "--name=VALUE", `len`
// being the length of "--name"), or nullptr when it has none.
const char *MainBasicValue(int argc, char **argv, int *k, std::size_t len) {
  const char *arg = argv[*k];
  if (arg[len] == '=') return arg + len + 1;
  return *k + 1 < argc ? argv[++*k] : nullptr;
}

// True when `arg` is the option `name`, alone or with "=VALUE".
bool MainBasicIsOption(const char *arg, const char *name) {
  const std::size_t len = std::strlen(name);
  return std::strncmp(arg, name, len) == 0 && (arg[len] == '\0' || arg[len] == '=');
}

constexpr long MAIN_TRACE_LIMIT = 100000;  // lines of trace by default

// The listing: a line for every code word at the most, each numbered line
// with its source text, and the tables.
char MainListing[1 << 20];

long MainTraceLimit = MAIN_TRACE_LIMIT;
long MainTraceCnt;

// Writes one line of trace to standard error; at the limit the note
// instead, and the trace ends.
int MainTraceLine(const char *text) {
  BasicConsoleLineEnd();
  if (MainTraceCnt >= MainTraceLimit) {
    std::fprintf(stderr, "basic: trace stopped after %ld lines\n", MainTraceCnt);
    return 0;
  }
  MainTraceCnt++;
  std::fprintf(stderr, "%s\n", text);
  return 1;
}

// The table of the machine's instructions: a header row, then one row per
// opcode, the columns separated by tabs.
void MainBasicOpcodes() {
  std::printf("NUMBER\tNAME\tOPERAND\tPOPS\tPUSHES\tSENTENCE\n");
  for (int op = 1; op <= BasicOpcodeGetCnt(); op++) {
    std::printf("%d\t%s\t%s\t%d\t%d\t%s\n", op, BasicOpcodeGetName(op), BasicOpcodeGetOperand(op),
                BasicOpcodeGetPops(op), BasicOpcodeGetPushes(op), BasicOpcodeGetSentence(op));
  }
}

// "A" or "A-B", line numbers from 0 to 65535 with A not above B; 1 when
// it is one of those.
int MainBasicLinesRead(const char *text, long *first, long *last) {
  const char *dash = std::strchr(text, '-');
  if (MainCountRead(text, dash, first) != 1) return 0;
  if (dash == nullptr) {
    *last = *first;
  } else if (MainCountRead(dash + 1, nullptr, last) != 1) {
    return 0;
  }
  return *first <= *last && *last <= 0xFFFF;
}

// A line number from `least` to 65535 on the command line (--start N);
// 1 when `text` is one, with its value in `*out`.
int MainBasicNumberGet(const char *text, long least, long *out) {
  long v = 0;
  if (MainCountRead(text, nullptr, &v) != 1 || v < least || v > 0xFFFF) return 0;
  *out = v;
  return 1;
}

// The file that --in-place replaces, static so that a signal removes its
// temporary file.
MainFileRecord MainBasicFile;

// Replaces the file at `path` with the `len` bytes at `data`, as a
// picture replaces one (main_file.h). Returns the exit status: 0, or 1
// after saying why it could not.
int MainBasicReplace(const char *path, const char *data, std::size_t len) {
  MainFileRecord *file = &MainBasicFile;
  char why[MAIN_FILE_WHY_SIZE];
  MainSignalsCatch();
  struct stat st {};
  const int exists = MainFileTargetGet(file, path, &st, why, sizeof why);
  int ok = exists > 0 && S_ISREG(st.st_mode);
  if (exists == 0) {
    errno = ENOENT;  // gone since it was read
    MainFileFail(file->target, why, sizeof why);
  } else if (exists > 0 && !ok) {
    std::snprintf(why, sizeof why, "%.*s: not a regular file", static_cast<int>(sizeof why) - 32,
                  file->target);
  }
  if (ok) ok = MainFileTempOpen(file, &st, why, sizeof why);
  if (ok) {
    // From here on a signal removes the temporary file, and says so.
    MainRemoveOnSignal(file->temp);
    MainSignalWritingSet(path);
    ok = MainFileWriteAll(file->fd, data, len) || MainFileFail(file->target, why, sizeof why);
    if (ok) ok = MainFileClose(file, why, sizeof why);
    bool stopped = false;
    if (ok) ok = MainFilePut(file, MainSignalFlag(), &stopped, why, sizeof why);
    MainFileDrop(file);
    MainRemoveOnSignal(nullptr);
    MainSignalCheck();
  }
  if (ok) return 0;
  std::fprintf(stderr, "basic: can't replace '%s': %s\n", path, why);
  return 1;
}

// --renumber: the program renumbered on standard output, or in place of
// the file at `path` (one already numbered so is left alone); a refusal
// on standard error, located as a compile error is, with status 2.
// Returns the exit status.
int MainBasicRenumber(const char *path, const char *text, std::size_t size, long start, long step,
                      bool inPlace) {
  // A number grows by 4 bytes at the most, and takes 2 bytes of the text
  // at the least, with the blank or the line end that parts it from the
  // next.
  const std::size_t room = 3 * size + 64;
  char *out = static_cast<char *>(std::malloc(room));
  if (out == nullptr) {
    std::fprintf(stderr, "basic: %s: %s\n", path, std::strerror(ENOMEM));
    return 1;
  }
  std::size_t len = 0;
  int status = 0;
  if (!BasicRenumber(text, size, static_cast<int>(start), static_cast<int>(step), out, room,
                     &len)) {
    BasicErrorPlace place;
    char why[640];
    BasicGetRenumberError(&place, why, sizeof why);
    MainPlacePrint(place, "", why);
    status = 2;
  } else if (inPlace) {
    if (len != size || std::memcmp(out, text, size) != 0) status = MainBasicReplace(path, out, len);
  } else {
    constexpr std::size_t MAIN_BASIC_PART = std::size_t{1} << 30;  // a console write's bytes
    for (std::size_t done = 0; done < len; done += MAIN_BASIC_PART) {
      const std::size_t part = len - done < MAIN_BASIC_PART ? len - done : MAIN_BASIC_PART;
      BasicConsoleWrite(out + done, static_cast<int>(part));
    }
    status = MainEnd(0);
  }
  std::free(out);
  return status;
}

// The compiler's steps that were asked for, on standard error.
bool MainStepTokens = false;
bool MainStepMoves = false;

void MainStepPrint(const BasicStep *step) {
  if (step->kind == BASIC_STEP_ERROR) return;  // MainEnd tells where it is
  if (step->kind == BASIC_STEP_TOKEN ? MainStepTokens : MainStepMoves) {
    std::fprintf(stderr, "%s\n", step->line);
  }
}

}  // namespace

int main(int argc, char **argv) {
  MainInit("basic");
  bool check = false;
  bool code = false;
  bool steps = false;
  bool trace = false;
  bool traceLimit = false;
  bool noWarnings = false;
  bool strict = false;
  bool grammar = false;
  bool renumber = false;
  bool inPlace = false;
  long start = -1;  // -1: not given, 10
  long step = -1;
  long slices = -1;
  int engine = -1;  // -1: not given, the regions
  // The first of --code and --trace, neither of which goes with --check.
  const char *checkWith = nullptr;
  bool regions = false;
  long traceFrom = 0;
  long lineFirst = -1;
  long lineLast = -1;
  int k = 1;
  for (; k < argc; k++) {
    const char *arg = argv[k];
    if (std::strcmp(arg, "--") == 0) {
      k++;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;  // FILE, or - for standard input
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(MAIN_BASIC_USAGE, stdout);
      std::fputs(MAIN_BASIC_HELP, stdout);
      return MainEnd(0);
    }
    if (std::strcmp(arg, "--version") == 0) {
      MainPrintVersion();
      return MainEnd(0);
    }
    if (std::strcmp(arg, "--opcodes") == 0) {
      MainBasicOpcodes();
      return MainEnd(0);
    }
    if (std::strcmp(arg, "--check") == 0) {
      check = true;
    } else if (std::strcmp(arg, "--code") == 0) {
      code = true;
      if (checkWith == nullptr) checkWith = arg;
    } else if (std::strcmp(arg, "--steps") == 0) {
      steps = true;
    } else if (std::strcmp(arg, "--trace") == 0) {
      trace = true;
      if (checkWith == nullptr) checkWith = arg;
    } else if (std::strcmp(arg, "--no-warnings") == 0) {
      noWarnings = true;
    } else if (std::strcmp(arg, "--strict") == 0) {
      strict = true;
    } else if (MainBasicIsOption(arg, "--slices")) {
      const char *value = MainBasicValue(argc, argv, &k, 8);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      const int fail =
          MainBasicCountGet("--slices", value, 1, "--slices wants a number from 1 up:", &slices);
      if (fail != 0) return fail;
    } else if (MainBasicIsOption(arg, "--engine")) {
      const char *value = MainBasicValue(argc, argv, &k, 8);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      engine = MainEngineFind(value);
      if (engine < 0) {
        char wants[96];
        std::snprintf(wants, sizeof wants, "--engine wants %s:", MainEngineNames());
        return MainBasicFail(wants, value);
      }
    } else if (MainBasicIsOption(arg, "--trace-limit")) {
      const char *value = MainBasicValue(argc, argv, &k, 13);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      const int fail = MainBasicCountGet("--trace-limit", value, 0,
                                         "--trace-limit wants a number from 0 up:", &MainTraceLimit);
      if (fail != 0) return fail;
      traceLimit = true;
    } else if (std::strcmp(arg, "--regions") == 0) {
      regions = true;
    } else if (MainBasicIsOption(arg, "--trace-from")) {
      const char *value = MainBasicValue(argc, argv, &k, 12);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      const int fail = MainBasicCountGet("--trace-from", value, 1,
                                         "--trace-from wants a number from 1 up:", &traceFrom);
      if (fail != 0) return fail;
    } else if (MainBasicIsOption(arg, "--trace-lines")) {
      const char *value = MainBasicValue(argc, argv, &k, 13);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicLinesRead(value, &lineFirst, &lineLast)) {
        return MainBasicFail(
            "--trace-lines wants a line number A or A-B, from 0 to 65535, A not above B:", value);
      }
    } else if (std::strcmp(arg, "--grammar") == 0) {
      grammar = true;
    } else if (std::strcmp(arg, "--renumber") == 0) {
      renumber = true;
    } else if (MainBasicIsOption(arg, "--start")) {
      const char *value = MainBasicValue(argc, argv, &k, 7);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicNumberGet(value, 0, &start)) {
        return MainBasicFail("--start wants a number from 0 to 65535:", value);
      }
    } else if (MainBasicIsOption(arg, "--step")) {
      const char *value = MainBasicValue(argc, argv, &k, 6);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicNumberGet(value, 1, &step)) {
        return MainBasicFail("--step wants a number from 1 to 65535:", value);
      }
    } else if (std::strcmp(arg, "--in-place") == 0) {
      inPlace = true;
    } else if (std::strcmp(arg, "--tokens") == 0) {
      MainStepTokens = true;
    } else if (std::strcmp(arg, "--parse-trace") == 0) {
      MainStepMoves = true;
    } else {
      return MainBasicFail("unknown option", arg);
    }
  }
  // The grammar is the program's own: it takes no FILE, and compiles none.
  if (grammar) {
    if (noWarnings || strict || renumber || engine >= 0) {
      return MainBasicFail("--grammar compiles nothing, so this can't go with it:",
                           strict       ? "--strict"
                           : noWarnings ? "--no-warnings"
                           : renumber   ? "--renumber"
                                        : "--engine");
    }
    std::fputs(BasicGetGrammar(), stdout);
    return MainEnd(0);
  }
  if (argc == k) return MainBasicFail("no FILE given (use - to read standard input)", nullptr);
  if (argc - k != 1) return MainBasicFail(nullptr, nullptr);
  if (check && checkWith != nullptr) {
    return MainBasicFail("--check runs nothing, so this can't go with it:", checkWith);
  }
  if (code && trace) return MainBasicFail("--code runs nothing, so this can't go with it:", "--trace");
  // The engine is the loop that runs the program: only a run has one, and
  // the trace's is the plain loop (the slices before --trace-from run on
  // the default engine).
  if (engine >= 0 && (check || code)) {
    return MainBasicFail(check ? "--check runs nothing, so this can't go with it:"
                               : "--code runs nothing, so this can't go with it:",
                         "--engine");
  }
  if (engine >= 0 && trace) {
    return MainBasicFail("--trace runs the plain loop, so this can't go with it:", "--engine");
  }
  if (steps && !code) return MainBasicFail("this option goes with --code:", "--steps");
  if (traceLimit && !trace) return MainBasicFail("this option goes with --trace:", "--trace-limit");
  if (regions && !code) return MainBasicFail("this option goes with --code:", "--regions");
  if (traceFrom > 0 && !trace) {
    return MainBasicFail("this option goes with --trace:", "--trace-from");
  }
  if (lineFirst >= 0 && !trace) {
    return MainBasicFail("this option goes with --trace:", "--trace-lines");
  }
  const bool compileSteps = MainStepTokens || MainStepMoves;
  if (!renumber && (start >= 0 || step >= 0 || inPlace)) {
    return MainBasicFail("this option goes with --renumber:", start >= 0  ? "--start"
                                                              : step >= 0 ? "--step"
                                                                          : "--in-place");
  }
  // The program is written renumbered: nothing runs, no warning is shown.
  if (renumber && (check || code || trace || slices >= 0 || engine >= 0 || compileSteps)) {
    return MainBasicFail("--renumber runs nothing, so this can't go with it:",
                         check            ? "--check"
                         : code           ? "--code"
                         : trace          ? "--trace"
                         : slices >= 0    ? "--slices"
                         : engine >= 0    ? "--engine"
                         : MainStepTokens ? "--tokens"
                                          : "--parse-trace");
  }
  if (renumber && (noWarnings || strict)) {
    return MainBasicFail("--renumber prints no warnings, so this can't go with it:",
                         strict ? "--strict" : "--no-warnings");
  }
  if (inPlace && std::strcmp(argv[k], "-") == 0) {
    return MainBasicFail("--in-place replaces FILE, which standard input is not:", "-");
  }
  if (compileSteps && (check || code || trace || slices >= 0 || engine >= 0)) {
    return MainBasicFail("--tokens and --parse-trace only compile, so this can't go with them:",
                         check         ? "--check"
                         : code        ? "--code"
                         : trace       ? "--trace"
                         : slices >= 0 ? "--slices"
                                       : "--engine");
  }
  // The compiler's own steps are shown as they come; no warning follows.
  if (compileSteps && (noWarnings || strict)) {
    return MainBasicFail("--tokens and --parse-trace print no warnings, so this can't go with them:",
                         strict ? "--strict" : "--no-warnings");
  }
  if (noWarnings && strict) {
    return MainBasicFail("--strict prints the warnings as errors, so this can't go with it:",
                         "--no-warnings");
  }
  MainWarnSet(strict ? MAIN_WARN_STRICT : noWarnings ? MAIN_WARN_NONE : MAIN_WARN_SHOW);
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(argv[k], &text, &size)) return 1;
  if (renumber) {
    return MainBasicRenumber(argv[k], text, size, start < 0 ? 10 : start, step < 0 ? 10 : step,
                             inPlace);
  }
  if (engine >= 0) BasicEngineSet(engine);
  BasicInit(text, size);  // the buffer lives until the process ends
  if (compileSteps) {
    BasicStepsSet(MainStepPrint);
    return MainEnd(BasicParse() ? 0 : 2);
  }
  if (code) {
    if (!MainParse()) return MainEnd(2);
    const int len =
        BasicListCode(MainListing, sizeof MainListing,
                      (steps ? BASIC_LIST_STEPS : 0) | (regions ? BASIC_LIST_REGIONS : 0));
    std::fwrite(MainListing, 1, static_cast<std::size_t>(len), stdout);
    return MainEnd(0);
  }
  if (check) return MainEnd(MainParse() ? 0 : 2);
  if (trace) BasicTraceSet(MainTraceLine);
  if (trace) {
    // Each line of output goes out at its line feed, among the trace's.
    BasicConsoleLineSet(1);
    if (traceFrom > 0) BasicTraceFrom(traceFrom);
    if (lineFirst >= 0) BasicTraceLines(static_cast<int>(lineFirst), static_cast<int>(lineLast));
  }
  return MainEnd(MainRun(slices));
}
