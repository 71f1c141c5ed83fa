// The console program `basic FILE`: loads the file, compiles it and runs
// it on the console host.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic.h"
#include "basic_list.h"
#include "main.h"

namespace {

constexpr const char MAIN_BASIC_USAGE[] =
    "usage: basic [--code [--steps] | --trace [--trace-limit N]] FILE\n"
    "Compiles the BASIC program in FILE and, if it compiled, runs it; what the\n"
    "program prints goes to standard output. FILE - reads the program from\n"
    "standard input.\n"
    "  basic --help     this text\n"
    "  basic --version  the version\n"
    "  --code           print the compiled code instead of running it\n"
    "  --steps          with --code: also the step the fast loop runs at each\n"
    "                   instruction\n"
    "  --trace          run it and write each instruction run, with the stack\n"
    "                   after it, to standard error\n"
    "  --trace-limit N  at most N lines of trace (100000), then the run goes on\n"
    "                   untraced\n"
    "Exit status: 0 the program ran to its end, 1 the command line is wrong or\n"
    "FILE can't be read, 2 the program did not compile, 3 it stopped on a\n"
    "run-time error. The manual is the README of the sources.\n";

// What the options ask for.
struct MainBasicArgs {
  int code;
  int steps;
  int trace;
  long traceLimit;
  const char *file;
};

// The options of a run, before FILE. `value` says whether the next word
// is the option's number.
enum MainBasicOpt { MAIN_OPT_CODE, MAIN_OPT_STEPS, MAIN_OPT_TRACE, MAIN_OPT_TRACE_LIMIT };
struct MainBasicOption {
  const char *name;
  MainBasicOpt opt;
  int value;
};
constexpr MainBasicOption MAIN_BASIC_OPTIONS[] = {
    {"--code", MAIN_OPT_CODE, 0},
    {"--steps", MAIN_OPT_STEPS, 0},
    {"--trace", MAIN_OPT_TRACE, 0},
    {"--trace-limit", MAIN_OPT_TRACE_LIMIT, 1},
};

constexpr long MAIN_TRACE_LIMIT = 100000;  // lines of trace by default

// The listing: a line for every code word at the most, each numbered line
// with its source text, and the tables.
char MainListing[1 << 20];

long MainTraceLimit;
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

// A decimal number 0 .. LONG_MAX, digits only.
bool MainParseCount(const char *text, long *value) {
  if (*text < '0' || *text > '9') return false;
  char *end = nullptr;
  errno = 0;
  *value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// Reads the options and FILE. Returns 0 and says why on standard error for
// a wrong command line.
int MainBasicParse(int argc, char **argv, MainBasicArgs *args) {
  *args = MainBasicArgs{0, 0, 0, MAIN_TRACE_LIMIT, nullptr};
  int i = 1;
  for (; i < argc; i++) {
    const MainBasicOption *found = nullptr;
    for (const MainBasicOption &o : MAIN_BASIC_OPTIONS) {
      if (std::strcmp(argv[i], o.name) == 0) found = &o;
    }
    if (found == nullptr) break;
    long value = 0;
    if (found->value && (i + 1 >= argc || !MainParseCount(argv[++i], &value))) {
      std::fprintf(stderr, "basic: %s needs a number\n", found->name);
      return 0;
    }
    switch (found->opt) {
      case MAIN_OPT_CODE:
        args->code = 1;
        break;
      case MAIN_OPT_STEPS:
        args->steps = 1;
        break;
      case MAIN_OPT_TRACE:
        args->trace = 1;
        break;
      case MAIN_OPT_TRACE_LIMIT:
        args->traceLimit = value;
        break;
    }
  }
  if (i + 1 != argc) return 0;
  args->file = argv[i];
  if (args->code && args->trace) {
    std::fprintf(stderr, "basic: --code lists the program and runs nothing: no --trace\n");
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(MAIN_BASIC_USAGE, stdout);
    return MainEnd("basic", 0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    MainPrintVersion("basic");
    return MainEnd("basic", 0);
  }
  MainBasicArgs args;
  if (!MainBasicParse(argc, argv, &args)) {
    std::printf("err argc");
    return 1;
  }
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(args.file, &text, &size)) {
    std::printf("err filename");
    return 1;
  }
  BasicInit(text, size);  // the buffer lives until the process ends
  if (args.code) {
    if (!BasicParse()) return MainEnd("basic", BasicGetStatus());
    const int len = BasicListCode(MainListing, sizeof MainListing, args.steps);
    std::fwrite(MainListing, 1, static_cast<std::size_t>(len), stdout);
    return MainEnd("basic", 0);
  }
  if (args.trace) {
    MainTraceLimit = args.traceLimit;
    BasicTraceSet(MainTraceLine);
  }
  return MainEnd("basic", MainRun(-1));
}
