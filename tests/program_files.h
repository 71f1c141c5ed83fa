// The BASIC programs of the sources, for tests that take every one of them:
// those of the program tests and the examples, each with its text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ProgramFile {
  std::string path;  // from the top of the sources
  std::string text;
};

inline std::vector<ProgramFile> ProgramFiles() {
  namespace fs = std::filesystem;
  std::vector<ProgramFile> files;
  for (const char *dir : {"tests/programs", "examples"}) {
    for (const auto &entry : fs::recursive_directory_iterator(fs::path(BASIC_SOURCE_DIR) / dir)) {
      if (entry.path().extension() != ".bas") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files.push_back({fs::relative(entry.path(), BASIC_SOURCE_DIR).string(),
                       std::string(std::istreambuf_iterator<char>(in), {})});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const ProgramFile &a, const ProgramFile &b) { return a.path < b.path; });
  return files;
}
