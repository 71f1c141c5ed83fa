// The console program `basic [options] FILE`: loads the file, compiles it
// and runs it on the console host.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "basic_list.h"
#include "main.h"

namespace {

constexpr const char MAIN_BASIC_USAGE[] =
    "usage: basic [--check] [--slices N] [--no-warnings | --strict] [--code [--steps] | --trace "
    "[--trace-limit N]] [--] FILE\n";

constexpr const char MAIN_BASIC_HELP[] =
    "Compiles the BASIC program in FILE and, if it compiled, runs it; what the\n"
    "program prints goes to standard output. FILE - reads the program from\n"
    "standard input. Options come before FILE; -- ends them.\n"
    "  --check      compile only: status 0 if the program compiled, 2 if not\n"
    "  --slices N   stop the program after N slices of 50 instructions\n"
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
    "  --help       this text\n"
    "  --version    the version\n"
    "Exit status: 0 the program ran to its end, 1 the command line is wrong or\n"
    "FILE can't be read, 2 the program did not compile (or has a warning, with\n"
    "--strict), 3 it stopped on a run-time error, 4 it stopped at the --slices\n"
    "limit. The manual: man basic.\n";

// A wrong command line: "err argc" on standard output as always, the
// problem (if any is named) and the usage line on standard error.
int MainBasicFail(const char *what, const char *value) {
  std::printf("err argc");
  if (what != nullptr) std::fprintf(stderr, "basic: %s '%s'\n", what, value);
  std::fputs(MAIN_BASIC_USAGE, stderr);
  return 1;
}

// A decimal number from `least` up, digits only; 1 when it is one.
int MainBasicCountRead(const char *text, long least, long *out) {
  long v = 0;
  if (*text == '\0') return 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || v > (LONG_MAX - 9) / 10) return 0;
    v = v * 10 + (*p - '0');
  }
  if (v < least) return 0;
  *out = v;
  return 1;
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
  if (MainTraceCnt >= MainTraceLimit) {
    std::fprintf(stderr, "basic: trace stopped after %ld lines\n", MainTraceCnt);
    return 0;
  }
  MainTraceCnt++;
  std::fprintf(stderr, "%s\n", text);
  return 1;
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
  long slices = -1;
  int k = 1;
  for (; k < argc; k++) {
    const char *arg = argv[k];
    if (std::strcmp(arg, "--") == 0) {
      k++;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;  // FILE, or - for standard input
    if (std::strcmp(arg, "--help") == 0) {
      std::fputs(MAIN_BASIC_USAGE, stdout);
      std::fputs(MAIN_BASIC_HELP, stdout);
      return MainEnd(0);
    }
    if (std::strcmp(arg, "--version") == 0) {
      MainPrintVersion();
      return MainEnd(0);
    }
    if (std::strcmp(arg, "--check") == 0) {
      check = true;
    } else if (std::strcmp(arg, "--code") == 0) {
      code = true;
    } else if (std::strcmp(arg, "--steps") == 0) {
      steps = true;
    } else if (std::strcmp(arg, "--trace") == 0) {
      trace = true;
    } else if (std::strcmp(arg, "--no-warnings") == 0) {
      noWarnings = true;
    } else if (std::strcmp(arg, "--strict") == 0) {
      strict = true;
    } else if (MainBasicIsOption(arg, "--slices")) {
      const char *value = MainBasicValue(argc, argv, &k, 8);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicCountRead(value, 1, &slices)) {
        return MainBasicFail("--slices wants a number from 1 up:", value);
      }
    } else if (MainBasicIsOption(arg, "--trace-limit")) {
      const char *value = MainBasicValue(argc, argv, &k, 13);
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicCountRead(value, 0, &MainTraceLimit)) {
        return MainBasicFail("--trace-limit wants a number from 0 up:", value);
      }
      traceLimit = true;
    } else {
      return MainBasicFail("unknown option", arg);
    }
  }
  if (argc - k != 1) return MainBasicFail(nullptr, nullptr);
  if (code && trace) return MainBasicFail("--code runs nothing, so this can't go with it:", "--trace");
  if (steps && !code) return MainBasicFail("this option goes with --code:", "--steps");
  if (traceLimit && !trace) return MainBasicFail("this option goes with --trace:", "--trace-limit");
  if (noWarnings && strict) {
    return MainBasicFail("--strict prints the warnings as errors, so this can't go with it:",
                         "--no-warnings");
  }
  MainWarnSet(strict ? MAIN_WARN_STRICT : noWarnings ? MAIN_WARN_NONE : MAIN_WARN_SHOW);
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(argv[k], &text, &size)) return 1;
  BasicInit(text, size);  // the buffer lives until the process ends
  if (code) {
    if (!MainParse()) return MainEnd(2);
    const int len = BasicListCode(MainListing, sizeof MainListing, steps);
    std::fwrite(MainListing, 1, static_cast<std::size_t>(len), stdout);
    return MainEnd(0);
  }
  if (check) return MainEnd(MainParse() ? 0 : 2);
  if (trace) BasicTraceSet(MainTraceLine);
  return MainEnd(MainRun(slices));
}
