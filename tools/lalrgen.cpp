// lalrgen OUT_TABLES_H OUT_REPORT OUT_REPORT_H: builds the LALR(1) tables of
// the grammar in src/compiler/bison_grammar.h, writes them as a C++ header, a
// readable report of every state and that report again as a C++ header (the
// text that basic --grammar prints), and prints its statistics. It fails (exit status 1) on a
// malformed grammar, on any reduce/reduce conflict, on a state with more
// than one reduction and on any shift/reduce conflict the grammar does not
// list as expected. An output whose content would not change is left
// untouched, so that nothing that depends on it is rebuilt.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "lalr.h"

namespace {

bool LalrGenWrite(const std::string &path, const std::string &content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == content) return true;
  }
  // Written aside and renamed, so that a reader never sees half a file.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lalrgen OUT_TABLES_H OUT_REPORT OUT_REPORT_H\n");
    return 2;
  }
  const LalrGrammar grammar = LalrGrammarFromBison();
  const std::string malformed = LalrGrammarCheck(grammar);
  if (!malformed.empty()) {
    std::fprintf(stderr, "lalrgen: malformed grammar:\n%s", malformed.c_str());
    return 1;
  }
  const LalrAutomaton automaton = LalrBuild(grammar);
  std::printf("lalrgen: %s\n", LalrStatistics(grammar, automaton).c_str());
  // The report is written even when the tables are refused: it shows the
  // states in which the faults lie.
  const std::string report = LalrReport(grammar, automaton);
  if (!LalrGenWrite(argv[2], report)) {
    std::fprintf(stderr, "lalrgen: cannot write %s\n", argv[2]);
    return 1;
  }
  const std::string fault = LalrCheck(grammar, automaton, LalrExpectFromBison());
  if (!fault.empty()) {
    std::fprintf(stderr, "lalrgen: no tables written, see %s:\n%s", argv[2], fault.c_str());
    return 1;
  }
  if (!LalrGenWrite(argv[1], LalrTables(grammar, automaton))) {
    std::fprintf(stderr, "lalrgen: cannot write %s\n", argv[1]);
    return 1;
  }
  if (!LalrGenWrite(argv[3], LalrReportHeader(report))) {
    std::fprintf(stderr, "lalrgen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
