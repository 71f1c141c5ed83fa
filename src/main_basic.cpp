// The console program `basic FILE`: loads the file, compiles it and runs
// it on the console host.
#include <cstddef>
#include <cstdio>

#include "basic.h"
#include "main.h"

int main(int argc, char **argv) {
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
  MainRun(-1);
  return 0;  // the buffer lives until the process ends
}
