// The program entry's services.
#include "main.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "basic.h"

// At most the size measured by seeking is stored, even if the file grew
// meanwhile.
int MainLoad(const char *path, char **text, std::size_t *size) {
  std::FILE *fp = std::fopen(path, "rb");
  if (fp == nullptr) return 0;
  char *buf = nullptr;
  long end = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0 && (end = std::ftell(fp)) >= 0 && end < LONG_MAX &&
      std::fseek(fp, 0, SEEK_SET) == 0) {
    // The extra zeroed byte ends the text even if fewer bytes arrive than measured; an empty file
    // still gets a one-byte buffer and counts as loaded.
    buf = static_cast<char *>(std::calloc(static_cast<std::size_t>(end) + 1, 1));
  }
  std::size_t cnt = 0;
  if (buf != nullptr) {
    int c;
    while (cnt < static_cast<std::size_t>(end) && (c = std::fgetc(fp)) != EOF) {
      buf[cnt++] = static_cast<char>(c);
    }
    // fgetc returns EOF for a read error too, so only this test tells a failure from a file that
    // shrank.
    if (std::ferror(fp)) {
      std::free(buf);
      buf = nullptr;
    }
  }
  std::fclose(fp);
  *text = buf;
  *size = cnt;
  return buf != nullptr;
}

int MainRun(long maxSlices) {
  if (BasicParse()) {
    // A negative limit never stops the loop; 0 compiles but runs no slice.
    for (long n = 0; !BasicIsEnd() && (maxSlices < 0 || n < maxSlices); n++) BasicExec();
  }
  return BasicGetStatus();
}
