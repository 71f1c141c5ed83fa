// STUB: replaced by the real generator driver.
#include <cstdio>
int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    std::FILE *f = std::fopen(argv[i], "w");
    if (!f) return 1;
    std::fputs("// stub\n", f);
    std::fclose(f);
  }
  return 0;
}
