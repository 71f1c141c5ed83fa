// Writes the programs of the native code's test in node (tests/web/
// native.mjs) into a folder: the row program of every micro-operation
// with every value set, and the regions corpus, each shifted by 0 to 59
// line starts, as the rows' and the regions' own tests run them.
//
//   native_corpus DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "vsm_regions.h"
#include "vsm_row_programs.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: native_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  const auto write = [&](const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name + ".bas", std::ios::binary) << text << "\n";
    written++;
  };
  for (int shift = 0; shift < 60; shift++) {
    const std::string s = "_s" + std::to_string(shift);
    for (const RowProgram &p : RowPrograms) {
      for (int v = 0; v < VSM_SNIPPET_VALUE_SETS; v++) {
        write(std::string("row_") + p.row + "_v" + std::to_string(v) + s, VsmRegionShifted(shift, RowSource(p, v)));
      }
    }
    for (const VsmRegionCase &c : VsmRegionCases()) write("regions_" + c.name + s, VsmRegionShifted(shift, c.program));
  }
  std::printf("native_corpus: %d programs in %s\n", written, dir.c_str());
  return 0;
}
