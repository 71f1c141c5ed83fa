// The console program `basic FILE`: loads the file, compiles it and runs
// it on the console host.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "basic.h"
#include "main.h"

namespace {

constexpr const char MAIN_BASIC_USAGE[] =
    "usage: basic FILE\n"
    "Compiles the BASIC program in FILE and, if it compiled, runs it; what the\n"
    "program prints goes to standard output. FILE - reads the program from\n"
    "standard input.\n"
    "  basic --help     this text\n"
    "  basic --version  the version\n"
    "Exit status: 0 the program ran to its end, 1 the command line is wrong or\n"
    "FILE can't be read, 2 the program did not compile, 3 it stopped on a\n"
    "run-time error. The manual is the README of the sources.\n";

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
  if (argc != 2) {
    std::printf("err argc");
    return 1;
  }
  char *text = nullptr;
  std::size_t size = 0;
  if (!MainLoad(argv[1], &text, &size)) {
    std::printf("err filename");
    return 1;
  }
  BasicInit(text, size);
  return MainEnd("basic", MainRun(-1));  // the buffer lives until the process ends
}
