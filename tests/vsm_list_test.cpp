// The machine as a person reads it: instructions, stack entries and texts
// in the forms that the listing, the trace and the page share, on code and
// stacks that compiled programs rarely or never show.
#include "vsm_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "vsm.h"
#include "vsm_chunks.h"
#include "vsm_regions.h"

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

std::string Listing(int parts) {
  static char out[1 << 20];
  VsmListCode(out, sizeof out, nullptr, 0, parts);
  return out;
}

// Over the regions corpus: every block is listed once, after the code of
// the line it begins in, with its first code index and what ends it, and
// under it its micro-operations from its first up to the next block's, so
// that every micro-operation is listed once; without those lines the
// listing is the one without regions.
TEST(VsmListRegionsTest, EveryBlockAndMicroOperationOnce) {
  const VsmRegionTables &r = VsmRegions;
  for (const VsmRegionCase &c : VsmRegionCases()) {
    SCOPED_TRACE(c.name + ":\n" + c.program);
    static std::string text;
    ASSERT_TRUE(VsmChunkCompile(c.program, text));
    ASSERT_GT(r.blockCnt, 0);
    std::istringstream in(Listing(VSM_LIST_REGIONS));
    std::string plain;
    std::vector<int> seen(static_cast<std::size_t>(r.blockCnt), 0);
    int uops = 0;
    int lineStart = -1;            // the code index of the line's ADR
    int lastIndex = -1;            // of the last instruction line
    const VsmUop *next = nullptr;  // the micro-operation the next indented line shows
    const VsmUop *stop = nullptr;  // the block's end
    for (std::string line; std::getline(in, line);) {
      if (line[0] == 'B') {
        int e = -1, first = -1, last = -1, n = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "B%d %d..%d%n", &e, &first, &last, &n), 3) << line;
        ASSERT_GE(e, 0);
        ASSERT_LT(e, r.blockCnt);
        EXPECT_EQ(seen[static_cast<std::size_t>(e)]++, 0) << line;
        const VsmBlock &blk = r.block[e];
        EXPECT_EQ(first, blk.pc) << line;
        EXPECT_LE(first, last) << line;
        EXPECT_GE(blk.pc, lineStart) << line;
        EXPECT_LE(blk.pc, lastIndex) << line;
        EXPECT_EQ(next, stop) << "the block before it lists all its micro-operations";
        const VsmUop *end = blk.first;
        while (end->op < VSM_UOP_TO) end++;
        const std::string ends = line.substr(static_cast<std::size_t>(n));
        if (e + 1 < r.blockCnt && r.block[e + 1].first <= end) {
          EXPECT_EQ(ends, " runs on into B" + std::to_string(e + 1));
          EXPECT_EQ(last, r.block[e + 1].pc - 1) << line;
          stop = r.block[e + 1].first;
        } else {
          EXPECT_EQ(ends.rfind(std::string(" ends by ") + VsmUopTable[end->op].name + " -> ", 0),
                    0u)
              << line;
          stop = end + 1;
        }
        next = blk.first;
        continue;
      }
      if (line.rfind("  ", 0) == 0) {
        uops++;
        ASSERT_NE(next, nullptr) << line;
        EXPECT_LT(next, stop) << line;
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_EQ(name, VsmUopTable[next->op].name) << line;
        next++;
        continue;
      }
      if (line[0] >= '0' && line[0] <= '9') {
        lastIndex = std::stoi(line);
        // A block comes after all of its line's code.
        EXPECT_EQ(next, stop) << line;
        if (line.find(" ADR ") != std::string::npos) lineStart = lastIndex;
      }
      plain += line + "\n";
    }
    EXPECT_EQ(next, stop);
    EXPECT_EQ(uops, r.uopCnt);
    for (int e = 0; e < r.blockCnt; e++)
      EXPECT_EQ(seen[static_cast<std::size_t>(e)], 1) << "B" << e;
    EXPECT_EQ(plain, Listing(0));
  }
}

}  // namespace
