// Program entry: check the command line, load the source file into one
// zero-terminated buffer, compile it and run it slice after slice.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "basic.h"

// Load the whole file into a zero-filled buffer one byte longer than the
// size measured by seeking, so that a zero byte ends the text. At most that
// many bytes are stored even if the file grew meanwhile. Returns nullptr
// when the file can't be opened, measured or read (a directory included).
static char *MainLoad(const char *path, std::size_t *size) {
  std::FILE *fp = std::fopen(path, "rb");
  if (fp == nullptr) return nullptr;
  char *text = nullptr;
  long end = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0 && (end = std::ftell(fp)) >= 0 && end < LONG_MAX &&
      std::fseek(fp, 0, SEEK_SET) == 0) {
    text = static_cast<char *>(std::calloc(static_cast<std::size_t>(end) + 1, 1));
  }
  std::size_t cnt = 0;
  if (text != nullptr) {
    int c;
    while (cnt < static_cast<std::size_t>(end) && (c = std::fgetc(fp)) != EOF) {
      text[cnt++] = static_cast<char>(c);
    }
    if (std::ferror(fp)) {
      std::free(text);
      text = nullptr;
    }
  }
  std::fclose(fp);
  *size = cnt;
  return text;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::printf("err argc");
    return 1;
  }
  std::size_t size = 0;
  char *text = MainLoad(argv[1], &size);
  if (text == nullptr) {
    std::printf("err filename");
    return 1;
  }
  BasicInit(text, size);
  if (BasicParse()) {
    while (!BasicIsEnd()) BasicExec();
  }
  return 0;  // the buffer lives until the process ends
}
