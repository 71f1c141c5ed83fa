// The machine as a person reads it: instructions, stack entries and texts
// in the forms that the listing, the trace and the page share, on code and
// stacks that compiled programs rarely or never show.
#include "vsm_list.h"

#include <gtest/gtest.h>

#include <string>

#include "vsm.h"

namespace {

std::string Instr(int index) {
  char out[300];
  VsmListInstr(out, sizeof out, index);
  return out;
}

std::string Entry(int entry) {
  char out[300];
  VsmListStackEntry(out, sizeof out, entry);
  return out;
}

class VsmListTest : public ::testing::Test {
 protected:
  void SetUp() override { VsmInit(); }
};

TEST_F(VsmListTest, Operands) {
  VsmCodeAddPushNum(65535);  // 0: signed
  VsmCodeAddPushNum(32767);  // 2
  VsmCodeAddPushVar("ab");   // 4: @0
  VsmCodeAddPushStr("\"a\\b\tc\x01\"");  // 6: @3, escaped
  VsmCodeAddBeq();           // 8: an unpatched target
  VsmCodeAddAdr(40000);      // 10: the line number as written
  VsmCodeAddPlus();          // 12
  VsmCodeAdd(0);             // 13: no opcode
  VsmCodeAdd(36);            // 14
  VsmCodeAddFor();           // 15: the operand cut off below
  Vsm.codeCnt = 16;
  const struct {
    int index;
    const char *want;
  } cases[] = {
      {0, "0 PUSHNUM -1"},
      {2, "2 PUSHNUM 32767"},
      {4, "4 PUSHVAR ab @0"},
      {6, "6 PUSHSTR \"a\\\\b\\tc\\x01\" @3"},
      {8, "8 BEQ 0"},
      {10, "10 ADR 40000"},
      {12, "12 PLUS"},
      {13, "13 ILLEGAL 0"},
      {14, "14 ILLEGAL 36"},
      {15, "15 FOR (no operand)"},
      {16, ""},
      {-1, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Instr(c.index), c.want) << c.index;
  EXPECT_EQ(VsmListInstrSize(0), 2);
  EXPECT_EQ(VsmListInstrSize(12), 1);
  EXPECT_EQ(VsmListInstrSize(15), 1);
}

TEST_F(VsmListTest, TextsThatAreNoEntry) {
  VsmWorkAddStr("X");  // @0, three words
  char out[16];
  EXPECT_EQ(VsmListText(out, sizeof out, 0), 1);
  EXPECT_STREQ(out, "X");
  for (Word adr : {Word{1}, Word{2}, Word{3}, ADR_ERR}) {
    VsmListText(out, sizeof out, adr);
    EXPECT_STREQ(out, "?") << adr;
  }
  // Truncated to the buffer, always terminated.
  VsmWorkAddStr("\"a long string\"");
  EXPECT_EQ(VsmListText(out, 5, 3), 4);
  EXPECT_STREQ(out, "\"a l");
}

TEST_F(VsmListTest, StackEntries) {
  VsmWorkAddStr("A");
  VsmWorkAddStr("\"HI\"");
  VsmStackPush(TYPE_NUM, 65535);
  VsmStackPush(TYPE_VAR, 0);
  VsmStackPush(TYPE_ARRAY, 0);
  VsmStackPush(TYPE_STR, 3);
  VsmStackPush(TYPE_FOR, 0);
  VsmStackPush(TYPE_GOSUB, 0);
  VsmStackPush(9, 5);  // no tag
  const char *want[] = {"NUM -1", "VAR A", "ARRAY A", "STR \"HI\"", "FOR", "GOSUB", "? 5"};
  for (int e = 0; e < 7; e++) EXPECT_EQ(Entry(e), want[e]) << e;
  EXPECT_EQ(Entry(7), "");
  char out[128];
  VsmListStack(out, sizeof out);
  EXPECT_STREQ(out, "NUM -1, VAR A, ARRAY A, STR \"HI\", FOR, GOSUB, ? 5");
  EXPECT_STREQ(VsmListTypeName(TYPE_NONE), "NONE");
  EXPECT_STREQ(VsmListTypeName(0), "?");
  EXPECT_STREQ(VsmListTypeName(8), "?");
}

}  // namespace
