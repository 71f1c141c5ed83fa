// The console program `basic [options] FILE`: loads the file, compiles it
// and runs it on the console host.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "main.h"

namespace {

constexpr const char MAIN_BASIC_USAGE[] = "usage: basic [--check] [--slices N] [--] FILE\n";

constexpr const char MAIN_BASIC_HELP[] =
    "Compiles the BASIC program in FILE and, if it compiled, runs it; what the\n"
    "program prints goes to standard output. FILE - reads the program from\n"
    "standard input. Options come before FILE; -- ends them.\n"
    "  --check      compile only: status 0 if the program compiled, 2 if not\n"
    "  --slices N   stop the program after N slices of 50 instructions\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "Exit status: 0 the program ran to its end, 1 the command line is wrong or\n"
    "FILE can't be read, 2 the program did not compile, 3 it stopped on a\n"
    "run-time error, 4 it stopped at the --slices limit. The manual: man basic.\n";

// A wrong command line: "err argc" on standard output as always, the
// problem (if any is named) and the usage line on standard error.
int MainBasicFail(const char *what, const char *value) {
  std::printf("err argc");
  if (what != nullptr) std::fprintf(stderr, "basic: %s '%s'\n", what, value);
  std::fputs(MAIN_BASIC_USAGE, stderr);
  return 1;
}

// A decimal number from 1 up, digits only; 1 when it is one.
int MainBasicSlicesRead(const char *text, long *out) {
  long v = 0;
  if (*text == '\0') return 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || v > (LONG_MAX - 9) / 10) return 0;
    v = v * 10 + (*p - '0');
  }
  if (v < 1) return 0;
  *out = v;
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  MainInit("basic");
  bool check = false;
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
    } else if (std::strcmp(arg, "--slices") == 0 || std::strncmp(arg, "--slices=", 9) == 0) {
      const char *value = arg[8] == '=' ? arg + 9 : k + 1 < argc ? argv[++k] : nullptr;
      if (value == nullptr) return MainBasicFail("this option needs a value:", arg);
      if (!MainBasicSlicesRead(value, &slices)) {
        return MainBasicFail("--slices wants a number from 1 up:", value);
      }
    } else {
      return MainBasicFail("unknown option", arg);
    }
  }
  if (argc - k != 1) return MainBasicFail(nullptr, nullptr);
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(argv[k], &text, &size)) return 1;
  BasicInit(text, size);  // the buffer lives until the process ends
  if (check) return MainEnd(BasicParse() ? 0 : 2);
  return MainEnd(MainRun(slices));
}
