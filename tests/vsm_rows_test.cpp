// Every row of the table of combined steps, proven from the table itself:
// for each row a program that compiles to exactly the row's sequence (read
// back through VsmDumpSteps), run with operand values that tell apart the
// operators of its family, at every offset within a slice, the fast loop
// against the plain loop after every slice; and a proof that the row ran as
// one step: with the base handler at its index replaced by the end of the
// code, the run still agrees with the plain loop, and with the step itself
// replaced, the run ends right there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "basic.h"
#include "console.h"
#include "host.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_fields.h"
#include "vsm_snippets.h"
#include "vsm_steps.h"

namespace {

class VsmRowsTest : public testing::Test {
 protected:
  void SetUp() override { BasicHost = TextHost; }
  void TearDown() override { BasicHost = BasicConsoleHost; }
};

std::string RowText;

bool Load(const std::string &program) {
  RowText = program;
  BasicInit(RowText.c_str(), RowText.size());
  return BasicParse() == 1;
}

// Where the run replaces a handler by the end of the code.
struct Poison {
  int index;     // -1: none
  bool handler;  // the step's handler, else its base handler
};

// The output and the compared fields after each slice, as one text each.
std::vector<std::string> RunSlices(bool plain, const std::string &program, Poison poison) {
  std::vector<std::string> states;
  if (!Load(program)) return states;
  if (poison.index >= 0) {
    VsmStep &step = Vsm.steps[poison.index];
    (poison.handler ? step.handler : step.single) = VSM_STEP_END_OF_CODE;
  }
  TextHostOut.clear();
  for (int slice = 0; slice < 2000 && !VsmIsExecEnd(); slice++) {
    plain ? VsmExecPlain() : VsmExec();
    std::string state = TextHostOut;
    for (const VsmField &f : VsmFields(Vsm)) {
      state.append(static_cast<const char *>(f.data), f.size);
    }
    states.push_back(state);
  }
  return states;
}

// The index of row k on its line: the last index there where the decoder
// chose it, -1 for none.
int RowIndex(int k, int rowLine) {
  int first = -1, last = Vsm.codeCnt;
  for (int e = 0; e < Vsm.adrCnt; e++) {
    if (Vsm.adrBuf[e].line == rowLine && first < 0) first = Vsm.adrBuf[e].pc;
    if (Vsm.adrBuf[e].line > rowLine && first >= 0) {
      last = Vsm.adrBuf[e].pc;
      break;
    }
  }
  int found = -1;
  for (int i = first < 0 ? Vsm.codeCnt : first; i < last; i++) {
    if (Vsm.steps[i].combined == VSM_STEP_FIRST + k) found = i;
  }
  return found;
}

// The line of the dump at index i.
std::string DumpLine(int i) {
  static char out[1 << 16];
  VsmDumpSteps(out, sizeof out);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(std::to_string(i) + " ", 0) == 0) return line;
  }
  return "";
}

// What the dump must show for row k at index i: the row's sequence, the
// pushes as the code has them.
std::string RowLine(int k, int i) {
  const VsmStepInfo &row = VsmStepTable[k];
  std::string names;
  for (int t = 0, j = i; t < row.count; t++) {
    const Word want = row.seq[t];
    const Word op =
        want == VSM_PUSH && (Vsm.codeBuf[j] == OP_PUSHNUM || Vsm.codeBuf[j] == OP_PUSHVAR)
            ? Vsm.codeBuf[j]
            : want;
    names +=
        std::string(t > 0 ? "+" : "") + (op <= VSM_OP_COUNT ? VsmOpTable[op].name + 3 : "PUSH");
    j += 1 + VsmOpOperandCnt(op);
  }
  return std::to_string(i) + " " + names + " " + std::to_string(row.count);
}

// The name of every row, and so of every handler of a combined step
// (VSM_STEP_<name>) and of its label in the fast loop (step_<name>), in the
// table's order. A new step family or operator: its rows' names here.
TEST(VsmRowsTableTest, Names) {
  const char *names =
      "L_ASET3_PLUS L_ASET3_MINUS L_ASET3_MULT L_ASET3_DIV L_ASET3_MOD ASET3_PLUS "
      "ASET3_MINUS ASET3_MULT ASET3_DIV ASET3_MOD L_ASETX_PLUS L_ASETX_MINUS "
      "L_ASETX_MULT L_ASETX_DIV L_ASETX_MOD ASETX_PLUS ASETX_MINUS ASETX_MULT "
      "ASETX_DIV ASETX_MOD L_RETURN L_SET3_PLUS L_SET3_MINUS L_SET3_MULT "
      "L_SET3_DIV L_SET3_MOD SET3_PLUS SET3_MINUS SET3_MULT SET3_DIV "
      "SET3_MOD SET2_PLUS SET2_MINUS SET2_MULT SET2_DIV SET2_MOD "
      "L_SET1 SET1 L_IF_GT L_IF_GE L_IF_LT L_IF_LE "
      "L_IF_NE L_IF_EQ IF_GT IF_GE IF_LT IF_LE "
      "IF_NE IF_EQ L_IFELEM_GT L_IFELEM_GE L_IFELEM_LT L_IFELEM_LE "
      "L_IFELEM_NE L_IFELEM_EQ IFELEM_GT IFELEM_GE IFELEM_LT IFELEM_LE "
      "IFELEM_NE IFELEM_EQ L_ASET ASET L_GOTO GOTO "
      "L_GOSUB GOSUB L_NEXT NEXT L_QUAD_PLUS_PLUS L_QUAD_PLUS_MINUS "
      "L_QUAD_PLUS_MULT L_QUAD_PLUS_DIV L_QUAD_PLUS_MOD L_QUAD_MINUS_PLUS L_QUAD_MINUS_MINUS "
      "L_QUAD_MINUS_MULT "
      "L_QUAD_MINUS_DIV L_QUAD_MINUS_MOD L_QUAD_MULT_PLUS L_QUAD_MULT_MINUS L_QUAD_MULT_MULT "
      "L_QUAD_MULT_DIV "
      "L_QUAD_MULT_MOD L_QUAD_DIV_PLUS L_QUAD_DIV_MINUS L_QUAD_DIV_MULT L_QUAD_DIV_DIV "
      "L_QUAD_DIV_MOD "
      "L_QUAD_MOD_PLUS L_QUAD_MOD_MINUS L_QUAD_MOD_MULT L_QUAD_MOD_DIV L_QUAD_MOD_MOD "
      "QUAD_PLUS_PLUS "
      "QUAD_PLUS_MINUS QUAD_PLUS_MULT QUAD_PLUS_DIV QUAD_PLUS_MOD QUAD_MINUS_PLUS QUAD_MINUS_MINUS "
      "QUAD_MINUS_MULT QUAD_MINUS_DIV QUAD_MINUS_MOD QUAD_MULT_PLUS QUAD_MULT_MINUS QUAD_MULT_MULT "
      "QUAD_MULT_DIV QUAD_MULT_MOD QUAD_DIV_PLUS QUAD_DIV_MINUS QUAD_DIV_MULT QUAD_DIV_DIV "
      "QUAD_DIV_MOD QUAD_MOD_PLUS QUAD_MOD_MINUS QUAD_MOD_MULT QUAD_MOD_DIV QUAD_MOD_MOD "
      "L_TRIPLE_PLUS L_TRIPLE_MINUS L_TRIPLE_MULT L_TRIPLE_DIV L_TRIPLE_MOD TRIPLE_PLUS "
      "TRIPLE_MINUS TRIPLE_MULT TRIPLE_DIV TRIPLE_MOD ELEM_GT ELEM_GE "
      "ELEM_LT ELEM_LE ELEM_NE ELEM_EQ ELEM_PLUS ELEM_MINUS "
      "ELEM_MULT ELEM_DIV ELEM_MOD ELEMX_GT ELEMX_GE ELEMX_LT "
      "ELEMX_LE ELEMX_NE ELEMX_EQ ELEMX_PLUS ELEMX_MINUS ELEMX_MULT "
      "ELEMX_DIV ELEMX_MOD PAIR_GT PAIR_GE PAIR_LT PAIR_LE "
      "PAIR_NE PAIR_EQ PAIR_PLUS PAIR_MINUS PAIR_MULT PAIR_DIV "
      "PAIR_MOD FOR PRINT PRINTSTR STORE ARRAY ";
  std::string all;
  for (int k = 0; k < VSM_STEP_COUNT; k++) all += std::string(VsmStepTable[k].name) + " ";
  EXPECT_EQ(all, names);
  EXPECT_EQ(VSM_STEP_ROOM, 48);  // handlers still free in the byte
}

// The value sets tell apart every two operators of a kind, both on the
// operands A and B and on B and C (the inner operator of QUAD): some set
// gives the two different results (a division by zero counting as one).
TEST(VsmRowsTableTest, ValuesTellOperatorsApart) {
  const auto value = [](const char *text) {
    const int n = std::atoi(text[0] == '0' && text[1] == ' ' ? text + 4 : text);
    return static_cast<Word>(text[0] == '0' && text[1] == ' ' ? -n : n);
  };
  const auto eval = [](Word op, Word l, Word r) -> long {
    const int sl = static_cast<std::int16_t>(l), sr = static_cast<std::int16_t>(r);
    switch (op) {
      case OP_GT:
        return l > r;
      case OP_GE:
        return l >= r;
      case OP_LT:
        return l < r;
      case OP_LE:
        return l <= r;
      case OP_NE:
        return l != r;
      case OP_EQ:
        return l == r;
      case OP_PLUS:
        return static_cast<Word>(l + r);
      case OP_MINUS:
        return static_cast<Word>(l - r);
      case OP_MULT:
        return static_cast<Word>(l * r);
      case OP_DIV:
        return sr == 0 ? -1 : static_cast<Word>(sl / sr);
      default:
        return sr == 0 ? -1 : static_cast<Word>(sl % sr);
    }
  };
  for (Word x = 1; x <= VSM_OP_COUNT; x++) {
    for (Word y = x + 1; y <= VSM_OP_COUNT; y++) {
      const bool calc = VsmOpIsCalc(x) && VsmOpIsCalc(y);
      if (!calc && !(VsmOpIsCompare(x) && VsmOpIsCompare(y))) continue;
      for (int place = 0; place < 2; place++) {
        bool apart = false;
        for (const VsmSnippetValues &v : VsmSnippetValueSets) {
          const Word l = value(place == 0 ? v.a : v.b), r = value(place == 0 ? v.b : v.c);
          apart = apart || eval(x, l, r) != eval(y, l, r);
        }
        EXPECT_TRUE(apart) << VsmOpTable[x].name << " " << VsmOpTable[y].name << " place " << place;
      }
    }
  }
}

TEST_F(VsmRowsTest, EveryRowProven) {
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    const VsmStepInfo &row = VsmStepTable[k];
    SCOPED_TRACE(row.name);
    int rowLine = 0;
    if (VsmSnippet(k, VsmSnippetValueSets[0], 0, &rowLine).empty()) {
      ADD_FAILURE() << "no snippet for the family of " << row.name;
      continue;
    }
    bool failed = false;
    for (int v = 0; v < VSM_SNIPPET_VALUE_SETS && !failed; v++) {
      int provenAt = -1;
      for (int shift = 0; shift < VSM_SLICE && !failed; shift++) {
        const std::string program = VsmSnippet(k, VsmSnippetValueSets[v], shift, &rowLine);
        SCOPED_TRACE(program);
        if (!Load(program)) {
          ADD_FAILURE() << "the snippet does not compile";
          failed = true;
          break;
        }
        const int i = RowIndex(k, rowLine);
        if (i < 0) {
          ADD_FAILURE() << "the snippet does not compile to the row's sequence";
          failed = true;
          break;
        }
        if (v == 0 && shift == 0) {
          EXPECT_EQ(DumpLine(i), RowLine(k, i));
        }
        const std::vector<std::string> plain = RunSlices(true, program, {-1, false});
        const std::vector<std::string> fast = RunSlices(false, program, {-1, false});
        if (plain != fast) {
          ADD_FAILURE() << "the loops differ with values " << v << " at shift " << shift;
          failed = true;
          break;
        }
        if (provenAt >= 0) continue;
        // Never the base handler at i: whenever the row was reached it ran
        // as one step. And reached: the row's own handler ends the run there.
        if (RunSlices(false, program, {i, false}) != plain) continue;
        RunSlices(false, program, {i, true});
        if (Vsm.mode == MODE_END && Vsm.pc == i + 1) provenAt = shift;
      }
      if (!failed) {
        EXPECT_GE(provenAt, 0) << "never ran as one step with values " << v;
      }
    }
  }
}

}  // namespace
