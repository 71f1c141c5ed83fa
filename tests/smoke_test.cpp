/*
 * Spot-checks the operand counts of opcodes and one name in their table.
 */
#include <gtest/gtest.h>

#include "vsm.h"

TEST(OpTable, OperandCounts) {
  EXPECT_EQ(VsmOpOperandCnt(OP_END), 0);
  EXPECT_EQ(VsmOpOperandCnt(OP_BEQ), 1);
  EXPECT_EQ(VsmOpOperandCnt(OP_PUSHARRAY), 1);
  // 0 is no opcode, yet must count zero operands.
  EXPECT_EQ(VsmOpOperandCnt(0), 0);
  EXPECT_STREQ(VsmOpTable[OP_PRINTLF].name, "OP_PRINTLF");
}
