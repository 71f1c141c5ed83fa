// The trace with values (basic_list.h: BasicTraceSet), against the plain
// loop's state after each instruction: the values of the scalars on the
// stack, the frames' words named, the notes of what an instruction read and
// wrote and the flag; its windows, from a slice on and by BASIC line,
// against the whole trace. Over every program of the sources, and the exact
// lines of a program that shows every kind of note.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "basic.h"
#include "basic_list.h"
#include "console.h"
#include "host.h"
#include "program_files.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_list.h"
#include "vsm_tables.h"

namespace {

std::vector<std::string> Traced;
std::size_t TraceCap;
bool TraceChecked;    // each line checked against the machine when it comes
std::string Problem;  // the first problem found, with its line

// The number at `text`, signed, and where it ends.
long Number(const std::string &text, std::size_t *at) {
  const char *start = text.c_str() + *at;
  char *end = nullptr;
  const long value = std::strtol(start, &end, 10);
  *at += static_cast<std::size_t>(end - start);
  return value;
}

std::string EntryText(int e) {
  char out[300];
  VsmListStackEntry(out, sizeof out, e);
  return out;
}

std::string Name(Word adr) {
  char out[264];
  VsmListText(out, sizeof out, adr);
  return out;
}

// The first variable of that name and kind now, or nullptr.
const VsmVar *Var(const std::string &name, Word kind) {
  for (int i = 0; i < Vsm.varCnt; i++) {
    if (Vsm.varBuf[i].kind == kind && Name(Vsm.varBuf[i].name) == name) return &Vsm.varBuf[i];
  }
  return nullptr;
}

const VsmVar *Scalar(const std::string &name) { return Var(name, VAR_SCALAR); }
const VsmVar *Array(const std::string &name) { return Var(name, VAR_ARRAY); }

// A note ("N=2", "A(1)=5", "A(7)") against the machine now: the value it
// says, when `values` is set, is the one there.
std::string NoteProblem(const std::string &note, bool values) {
  const std::size_t paren = note.find('(');
  const std::size_t eq = note.find('=');
  if (paren == std::string::npos) {
    const VsmVar *var = Scalar(note.substr(0, eq));
    if (var == nullptr || eq == std::string::npos) return "no such scalar";
    std::size_t at = eq + 1;
    if (values && Number(note, &at) != static_cast<std::int16_t>(Vsm.workBuf[var->adr])) {
      return "another value";
    }
    return "";
  }
  const VsmVar *array = Array(note.substr(0, paren));
  std::size_t at = paren + 1;
  const long index = Number(note, &at);
  const bool inside = array != nullptr && index < array->size;
  if (inside != (eq != std::string::npos)) return "an element shown where there is none, or none";
  if (!inside || !values) return "";
  at = eq + 1;
  return Number(note, &at) == static_cast<std::int16_t>(Vsm.workBuf[array->adr + index])
             ? ""
             : "another value";
}

// The line of the instruction just run at `index` against the machine.
std::string LineProblem(const std::string &line) {
  std::size_t at = line.find(' ') + 1;
  const long index = Number(line, &at);
  char instr[300];
  VsmListInstr(instr, sizeof instr, static_cast<int>(index));
  const std::string head = std::string(instr) + " |";
  if (line.compare(line.find(' ') + 1, head.size(), head) != 0) return "not the instruction";
  at = line.find(' ') + 1 + head.size();
  // The stack: each entry as the machine shows it, and what the trace adds.
  const int cnt = Vsm.stackCnt / 2;
  std::vector<std::string> added(static_cast<std::size_t>(cnt));
  for (int e = 0; e < cnt; e++) {
    const std::string entry = (e > 0 ? ", " : " ") + EntryText(e);
    if (line.compare(at, entry.size(), entry) != 0) return "entry " + std::to_string(e);
    at += entry.size();
    const Word value = Vsm.stackBuf[2 * e];
    const Word tag = Vsm.stackBuf[2 * e + 1];
    if (tag == TYPE_VAR && line.compare(at, 1, "=") == 0) {
      at++;
      const long v = Number(line, &at);
      const VsmVar *var = Scalar(Name(value));
      if (var == nullptr || v != static_cast<std::int16_t>(Vsm.workBuf[var->adr])) {
        return "the value of entry " + std::to_string(e);
      }
      added[static_cast<std::size_t>(e)] = "value";
    } else if (tag == TYPE_VAR && Scalar(Name(value)) != nullptr) {
      return "no value at entry " + std::to_string(e);
    } else if (tag == TYPE_NUM && line.compare(at, 2, " (") == 0) {
      const std::size_t close = line.find(')', at);
      const std::string what = line.substr(at + 2, close - at - 2);
      at = close + 1;
      if (what.rfind("code ", 0) == 0) {
        if (what != "code " + std::to_string(value))
          return "the code of entry " + std::to_string(e);
        added[static_cast<std::size_t>(e)] = "code";
      } else {
        const VsmVar *var = Scalar(what);
        if (var == nullptr || var->adr != value) return "the name of entry " + std::to_string(e);
        added[static_cast<std::size_t>(e)] = "var";
      }
    }
  }
  // Every marked frame has its words named.
  for (int e = 0; e < cnt; e++) {
    const Word tag = Vsm.stackBuf[2 * e + 1];
    if (tag == TYPE_FOR && (added[e - 2] != "code" || added[e - 1] != "var")) return "a FOR frame";
    if (tag == TYPE_GOSUB && added[e - 1] != "code") return "a GOSUB frame";
  }
  // The notes.
  const std::string rest = line.substr(at);
  if (!rest.empty() && rest.rfind(" ; ", 0) != 0) return "after the stack";
  std::vector<std::string> notes;
  std::istringstream in(rest.empty() ? "" : rest.substr(3));
  for (std::string note; std::getline(in, note, ',');) {
    notes.push_back(note[0] == ' ' ? note.substr(1) : note);
  }
  const Word op = Vsm.codeBuf[index];
  const bool flagged = VsmOpIsCompare(op) || op == OP_BEQ || op == OP_FOR;
  if (flagged != (!notes.empty() && notes.back().rfind("flag ", 0) == 0)) return "the flag's note";
  if (flagged) {
    const std::string flag = notes.back();
    notes.pop_back();
    if (op == OP_FOR) {
      const bool body =
          Vsm.pc == index + 2 && Vsm.stackCnt >= 2 && Vsm.stackBuf[Vsm.stackCnt - 1] == TYPE_FOR;
      if (flag != (body ? "flag 0" : "flag 1")) return "FOR's flag";
    } else if (flag != "flag " + std::to_string(Vsm.flag)) {
      return "the flag";
    }
  }
  // What an instruction wrote is its last note; what it read is as it is
  // now unless it also wrote.
  const bool writes = op == OP_VAR || op == OP_FORINIT || op == OP_NEXT || op == OP_ARRAY;
  if (writes && Vsm.mode == MODE_EXEC && op != OP_ARRAY && notes.empty()) return "no write";
  for (std::size_t i = 0; i < notes.size(); i++) {
    const std::string p = NoteProblem(notes[i], !writes || i + 1 == notes.size());
    if (!p.empty()) return "note " + notes[i] + ": " + p;
  }
  return "";
}

int TraceKeep(const char *text) {
  if (Traced.size() >= TraceCap) return 0;
  Traced.push_back(text);
  if (TraceChecked && Problem.empty()) {
    const std::string p = LineProblem(text);
    if (!p.empty()) Problem = p + ": " + text;
  }
  return 1;
}

// Runs the compiled `text` traced, at most `cap` lines and `slices` slices;
// `from` and `lines` set the window (0 and first > last for none).
std::vector<std::string> Trace(const std::string &source, std::size_t cap, long from = 0,
                               int first = 1, int last = 0, bool check = false) {
  static std::string text;
  text = source;
  Traced.clear();
  TraceCap = cap;
  TraceChecked = check;
  TextHostOut.clear();
  BasicHost = TextHost;
  BasicInit(text.c_str(), text.size());
  if (BasicParse()) {
    BasicTraceSet(TraceKeep);
    if (from > 0) BasicTraceFrom(from);
    if (first <= last) BasicTraceLines(first, last);
    static const volatile std::sig_atomic_t flag = 0;
    for (long n = 0; n < 20000 && !BasicIsEnd();) n += BasicExecSlices(256, &flag);
  }
  BasicHost = BasicConsoleHost;
  return Traced;
}

// The line of every code index: that of the OP_ADR last before it.
std::vector<int> LineOfIndex() {
  std::vector<int> lines(static_cast<std::size_t>(Vsm.codeCnt), 0);
  int line = 0;
  for (int i = 0; i < Vsm.codeCnt; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_ADR && VsmListInstrSize(i) == 2) line = Vsm.codeBuf[i + 1];
    lines[static_cast<std::size_t>(i)] = line;
  }
  return lines;
}

int IndexOf(const std::string &line) {
  std::size_t at = line.find(' ') + 1;
  return static_cast<int>(Number(line, &at));
}

long SliceOf(const std::string &line) {
  std::size_t at = 0;
  return Number(line, &at);
}

TEST(BasicTraceTest, EveryLineAgainstTheMachine) {
  for (const ProgramFile &file : ProgramFiles()) {
    SCOPED_TRACE(file.path);
    Problem.clear();
    Trace(file.text, 3000, 0, 1, 0, true);
    EXPECT_EQ(Problem, "");
  }
}

TEST(BasicTraceTest, FromASlice) {
  int windows = 0;
  for (const ProgramFile &file : ProgramFiles()) {
    SCOPED_TRACE(file.path);
    const std::vector<std::string> whole = Trace(file.text, 5000);
    for (const long from : {2L, 7L, 33L}) {
      std::size_t first = 0;
      while (first < whole.size() && SliceOf(whole[first]) < from) first++;
      if (first == whole.size()) break;
      windows++;
      const std::vector<std::string> window = Trace(file.text, whole.size() - first, from);
      ASSERT_EQ(window,
                std::vector<std::string>(whole.begin() + static_cast<long>(first), whole.end()))
          << "from slice " << from;
    }
  }
  EXPECT_GT(windows, 50);
}

TEST(BasicTraceTest, ByLine) {
  int windows = 0;
  for (const ProgramFile &file : ProgramFiles()) {
    SCOPED_TRACE(file.path);
    const std::vector<std::string> whole = Trace(file.text, 5000);
    if (whole.empty()) continue;
    const std::vector<int> lineOf = LineOfIndex();
    // The lines of the second and the third line start: every line with
    // those numbers, the instructions of the ones between included.
    std::vector<int> starts;
    for (int i = 0; i < Vsm.codeCnt; i += VsmListInstrSize(i)) {
      if (Vsm.codeBuf[i] == OP_ADR && VsmListInstrSize(i) == 2)
        starts.push_back(Vsm.codeBuf[i + 1]);
    }
    if (starts.size() < 3) continue;
    const int first = starts[1], last = starts[2];
    std::vector<std::string> want;
    for (const std::string &line : whole) {
      const int of = lineOf[static_cast<std::size_t>(IndexOf(line))];
      if (of >= first && of <= last) want.push_back(line);
    }
    if (want.empty()) continue;
    windows++;
    const std::vector<std::string> window = Trace(file.text, want.size(), 0, first, last);
    ASSERT_EQ(window, want) << "lines " << first << " to " << last;
    // And from a slice on, within those lines.
    const long from = SliceOf(want[want.size() / 2]);
    std::vector<std::string> later;
    for (const std::string &line : want) {
      if (SliceOf(line) >= from) later.push_back(line);
    }
    ASSERT_EQ(Trace(file.text, later.size(), from, first, last), later) << "from slice " << from;
  }
  EXPECT_GT(windows, 50);
}

// Every kind of note: a scalar created by its first read; an element read
// inside and outside its array, at an index that is itself an element,
// and stored to where it was read; the flag of a comparison, BEQ and FOR
// both ways; the words of a loop frame while its limit is computed and of
// a GOSUB frame; and NEXT on a frame of the wrong kind, the last line.
TEST(BasicTraceTest, TheNotesOfAProgram) {
  const std::string program =
      "10 DIM A(2) : A(A(0)) = 5 + Y\n"
      "20 FOR I = 1 TO A(0) - 4 : IF A(9) < I THEN GOSUB 40\n"
      "30 NEXT : END\n"
      "35 FOR J = 1 TO 1\n"
      "40 NEXT\n";
  const std::vector<std::string> want = {
      "1 0 ADR 10 |",
      "1 2 PUSHNUM 2 | NUM 2",
      "1 4 PUSHARRAY A @0 | NUM 2, ARRAY A",
      "1 6 DIM |",
      "1 7 PUSHNUM 0 | NUM 0",
      "1 9 PUSHARRAY A @0 | NUM 0, ARRAY A",
      "1 11 PUSHNUM 5 | NUM 0, ARRAY A, NUM 5",
      "1 13 PUSHVAR Y @3 | NUM 0, ARRAY A, NUM 5, VAR Y",
      "1 15 PLUS | NUM 0, ARRAY A, NUM 5 ; Y=0",
      "1 16 PUSHARRAY A @0 | NUM 0, ARRAY A, NUM 5, ARRAY A",
      "1 18 ARRAY | ; A(0)=0, A(0)=5",
      "1 19 ADR 20 |",
      "1 21 PUSHNUM 1 | NUM 1",
      "1 23 PUSHVAR I @6 | NUM 1, VAR I",
      "1 25 FORINIT | NUM 26 (code 26), NUM 15 (I) ; I=1",
      "1 26 PUSHNUM 0 | NUM 26 (code 26), NUM 15 (I), NUM 0",
      "1 28 PUSHARRAY A @0 | NUM 26 (code 26), NUM 15 (I), NUM 0, ARRAY A",
      "1 30 PUSHNUM 4 | NUM 26 (code 26), NUM 15 (I), NUM 0, ARRAY A, NUM 4",
      "1 32 MINUS | NUM 26 (code 26), NUM 15 (I), NUM 1 ; A(0)=5",
      "1 33 FOR 50 | NUM 26 (code 26), NUM 15 (I), FOR ; I=1, flag 0",
      "1 35 PUSHNUM 9 | NUM 26 (code 26), NUM 15 (I), FOR, NUM 9",
      "1 37 PUSHARRAY A @0 | NUM 26 (code 26), NUM 15 (I), FOR, NUM 9, ARRAY A",
      "1 39 PUSHVAR I @6 | NUM 26 (code 26), NUM 15 (I), FOR, NUM 9, ARRAY A, VAR I=1",
      "1 41 LT | NUM 26 (code 26), NUM 15 (I), FOR ; I=1, A(9), flag 0",
      "1 42 BEQ 47 | NUM 26 (code 26), NUM 15 (I), FOR ; flag 0",
      "1 44 PUSHNUM 40 | NUM 26 (code 26), NUM 15 (I), FOR, NUM 40",
      "1 46 GOSUB | NUM 26 (code 26), NUM 15 (I), FOR, NUM 47 (code 47), GOSUB",
      "1 62 ADR 40 | NUM 26 (code 26), NUM 15 (I), FOR, NUM 47 (code 47), GOSUB",
      "1 64 NEXT | NUM 26 (code 26), NUM 15 (I), FOR, NUM 47",
  };
  EXPECT_EQ(Trace(program, 1000), want);
  // The loop's test leaves: FOR's flag 1, and the frame is gone.
  EXPECT_EQ(Trace("10 FOR I = 2 TO 1 : NEXT\n", 1000).back(), "1 9 FOR 12 | ; I=2, flag 1");
}

}  // namespace
