// The virtual stack machine: code buffer and emitters, work buffer and
// interning, variable and line address tables, the typed operand stack, and
// word code built with the emitters and run with VsmExec.
#include "vsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "rand.h"
#include "text_host.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers.

// Work address of an interned text; the text must have been interned.
Word Name(const char *text) { return VsmWrokGetAdr(text); }

// Current value of a scalar; the scalar must exist.
Word Scalar(const char *name) { return Vsm.workBuf[VsmVarGetAdr(Name(name), VAR_SCALAR)]; }

// Interns distinct texts until exactly `target` work words are in use. An
// entry of w words holds a text of 2 * (w - 2) bytes; entries of 10 words go
// first, then one entry of the 3 to 12 words left.
void InternUpTo(int target) {
  ASSERT_GE(target - Vsm.workCnt, 3);
  for (int k = 0; Vsm.workCnt < target; k++) {
    const int left = target - Vsm.workCnt;
    const int words = left >= 13 ? 10 : left;
    char text[32];
    if (words == 10) {
      std::snprintf(text, sizeof text, "%016d", k);
    } else {
      std::memset(text, 'z', sizeof text);
      text[2 * (words - 2)] = '\0';
    }
    ASSERT_NE(VsmWorkAddStr(text), ADR_ERR);
  }
  ASSERT_EQ(Vsm.workCnt, target);
}

// Statement builders in the shapes the compiler emits.
void Print() {  // the expression's code comes first
  VsmCodeAddPrint();
  VsmCodeAddPrintLf();
}
void PrintNum(unsigned value) {
  VsmCodeAddPushNum(value);
  Print();
}
void PrintVar(const char *name) {
  VsmCodeAddPushVar(name);
  Print();
}
void Assign(const char *name, unsigned value) {
  VsmCodeAddPushNum(value);
  VsmCodeAddPushVar(name);
  VsmCodeAddVar();
}
Word PlaceholderIndex() { return static_cast<Word>(VsmCodeGetCnt() - 1); }
// IF <condition code> THEN: returns the OP_BEQ placeholder.
Word Then() {
  VsmCodeAddBeq();
  return PlaceholderIndex();
}
// FOR name = <start code> TO <limit code>: call ForInit after the start,
// ForTest after the limit, Next at the end with ForTest's result.
void ForInit(const char *name) {
  VsmCodeAddPushVar(name);
  VsmCodeAddForInit();
}
Word ForTest() {
  VsmCodeAddFor();
  return PlaceholderIndex();
}
void Next(Word forIndex) {
  VsmCodeAddNext();
  VsmCodePatchFor(forIndex);
}

class VsmTest : public testing::Test {
 protected:
  void SetUp() override { VsmInit(); }

  // Switches to execution and runs slice after slice until the machine
  // leaves MODE_EXEC (at most `maxSlices` calls); returns what was printed.
  std::string Run(int maxSlices = 10000) {
    VsmReset();
    ConsoleCaptureBegin();
    slices = 0;
    while (slices < maxSlices && !VsmIsExecEnd()) {
      VsmExec();
      slices++;
    }
    return ConsoleCaptureEnd();
  }

  // One VsmExec call with its output.
  std::string Slice() {
    ConsoleCaptureBegin();
    VsmExec();
    return ConsoleCaptureEnd();
  }

  int slices = 0;
};

using VsmCodeTest = VsmTest;
using VsmWorkTest = VsmTest;
using VsmVarTest = VsmTest;
using VsmAdrTest = VsmTest;
using VsmStackTest = VsmTest;
using VsmExecTest = VsmTest;
using VsmExecArrayTest = VsmTest;
using VsmDeathTest = VsmTest;

// ---------------------------------------------------------------------------
// Instruction set.

// A number outside 1 to VSM_OP_COUNT has no row.
TEST(VsmOpTableTest, NumbersOutsideTheTableAreNoOpcodes) {
  EXPECT_EQ(VsmOpTable[0].name, nullptr);
  for (Word op : {0, VSM_OP_COUNT + 1, 65535}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(VsmOpIsLegal(op));
    EXPECT_EQ(VsmOpOperandCnt(op), 0);
    EXPECT_FALSE(VsmOpCallsHost(op));
  }
  for (Word op = 1; op <= VSM_OP_COUNT; op++) {
    EXPECT_EQ(std::strncmp(VsmOpTable[op].name, "OP_", 3), 0) << op;
  }
}

// A program that runs every opcode, each at least once with nothing on the
// stack but what it takes (a statement at the top level): every kind of
// entry it takes (an element among them), every way a jump may go, every
// host service. The subroutine of line 100 follows the END. A new opcode:
// a statement for it here.
void EveryOpcodeProgram() {
  VsmCodeAddAdr(10);  // DIM A(4)
  VsmCodeAddPushNum(4);
  VsmCodeAddPushArray("A");
  VsmCodeAddDim();
  VsmCodeAddAdr(20);  // A(1) = 5
  VsmCodeAddPushNum(1);
  VsmCodeAddPushNum(5);
  VsmCodeAddPushArray("A");
  VsmCodeAddArray();
  VsmCodeAddAdr(30);
  Assign("X", 7);
  // Y = 17 op 5 for every arithmetic operator, and Y = A(1) + X.
  for (Word op = 1; op <= VSM_OP_COUNT; op++) {
    if (!VsmOpIsCalc(op)) continue;
    VsmCodeAddPushNum(17);
    VsmCodeAddPushNum(5);
    VsmCodeAdd(op);
    VsmCodeAddPushVar("Y");
    VsmCodeAddVar();
  }
  VsmCodeAddPushNum(1);
  VsmCodeAddPushArray("A");
  VsmCodeAddPushVar("X");
  VsmCodeAddPlus();
  VsmCodeAddPushVar("Y");
  VsmCodeAddVar();
  // IF X op 7 THEN PRINT for every comparison: taken for some, not for
  // the others.
  VsmCodeAddAdr(40);
  for (Word op = 1; op <= VSM_OP_COUNT; op++) {
    if (!VsmOpIsCompare(op)) continue;
    VsmCodeAddPushVar("X");
    VsmCodeAddPushNum(7);
    VsmCodeAdd(op);
    const Word then = Then();
    VsmCodeAddPrintLf();
    VsmCodePatchBeq(then);
  }
  VsmCodeAddAdr(50);  // PRINT 3, "S", A(1)
  PrintNum(3);
  VsmCodeAddPushStr("\"S\"");
  Print();
  VsmCodeAddPushNum(1);
  VsmCodeAddPushArray("A");
  Print();
  VsmCodeAddPushNum(10);  // Z = RND(10)
  VsmCodeAddRnd();
  VsmCodeAddPushVar("Z");
  VsmCodeAddVar();
  // CLS 0 : PSET (1, 2), 3 : LINE (1, 2)-(3, 4), 5 : CIRCLE (1, 2), 3, 4
  for (int pops : {1, 3, 5, 4}) {
    for (int k = 1; k <= pops; k++) VsmCodeAddPushNum(static_cast<unsigned>(k));
    if (pops == 1) VsmCodeAddCls();
    if (pops == 3) VsmCodeAddPset();
    if (pops == 5) VsmCodeAddLine();
    if (pops == 4) VsmCodeAddCircle();
  }
  VsmCodeAddPushNum(60);  // GOTO 60, past a line that never runs
  VsmCodeAddGoto();
  VsmCodeAddAdr(55);
  VsmCodeAddPrintLf();
  VsmCodeAddAdr(60);  // FOR I = 1 TO 2 : NEXT
  VsmCodeAddPushNum(1);
  ForInit("I");
  VsmCodeAddPushNum(2);
  const Word loop = ForTest();
  Next(loop);
  VsmCodeAddAdr(70);  // GOSUB 100
  VsmCodeAddPushNum(100);
  VsmCodeAddGosub();
  VsmCodeAddJmp();  // the jump of an ELSE, over a line that never runs
  const Word over = PlaceholderIndex();
  VsmCodeAddPrintLf();
  VsmCodePatchJmp(over);
  VsmCodeAddAdr(90);
  VsmCodeAddEnd();
  VsmCodeAddAdr(100);
  VsmCodeAddReturn();
}

// Every opcode, run instruction by instruction, changes the stack as its
// row says: it takes `pops` entries at the most (an element counting as
// its reference alone, except the array that ARRAY and DIM take by name),
// never more than the stack holds and all of them at least once, leaves
// `pushes` at the most and all of them at least once, and touches nothing
// below what it takes. An arithmetic instruction leaves a number, and an
// operator takes values. It leaves pc elsewhere than at the next
// instruction only when its row says it jumps (and then at least once),
// and calls a host service exactly when its row says so.
TEST_F(VsmExecTest, EveryOpcodeChangesTheStackAsItsRowSays) {
  EveryOpcodeProgram();
  ASSERT_EQ(VsmCodeIsLost(), 0);
  VsmReset();
  TextHostOut.clear();
  BasicHost = TextHost;
  struct Seen {
    int runs = 0;
    int mostLeft = -1;    // most entries left beyond those it found below its own
    int leastBelow = 99;  // fewest entries below those it took
    bool jumped = false;
  };
  Seen seen[VSM_OP_COUNT + 1];
  for (int n = 0; n < 10000 && !VsmIsExecEnd(); n++) {
    const int pc = Vsm.pc;
    const Word op = Vsm.codeBuf[pc];
    ASSERT_TRUE(VsmOpIsLegal(op));
    SCOPED_TRACE(VsmOpTable[op].name);
    const std::vector<Word> before(Vsm.stackBuf, Vsm.stackBuf + Vsm.stackCnt);
    const std::size_t printed = TextHostOut.size();
    // The entries it takes, counted from the top.
    const int found = Vsm.stackCnt / 2;
    int below = found;
    for (int k = 0; k < VsmOpPops(op); k++) {
      ASSERT_GT(below, 0) << "takes more entries than the stack holds";
      const Word tag = Vsm.stackBuf[2 * --below + 1];
      const bool byName = k == 0 && (op == OP_ARRAY || op == OP_DIM);
      if (tag == TYPE_ARRAY && !byName) below--;  // the element's index
      if (VsmOpIsCalc(op) || VsmOpIsCompare(op)) {
        EXPECT_TRUE(tag == TYPE_NUM || tag == TYPE_VAR || tag == TYPE_ARRAY) << tag;
      }
    }
    ASSERT_GE(below, 0);
    ASSERT_EQ(VsmExecPlainPart(n % VSM_SLICE, 1), 1);
    ASSERT_NE(Vsm.mode, MODE_ERR) << "stop " << Vsm.stop;
    Seen &s = seen[op];
    s.runs++;
    const int left = Vsm.stackCnt / 2 - below;
    EXPECT_GE(left, 0);
    EXPECT_LE(left, VsmOpTable[op].pushes);
    s.mostLeft = std::max(s.mostLeft, left);
    s.leastBelow = std::min(s.leastBelow, below);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 2 * below, Vsm.stackBuf));
    if (VsmOpIsCalc(op)) {
      EXPECT_EQ(VsmStackGetTopType(), TYPE_NUM);
    }
    const bool jumped = Vsm.mode == MODE_EXEC && Vsm.pc != pc + 1 + VsmOpOperandCnt(op);
    EXPECT_TRUE(!jumped || VsmOpJumps(op)) << "jumps from " << pc << " to " << Vsm.pc;
    s.jumped = s.jumped || jumped;
    EXPECT_EQ(TextHostOut.size() != printed, VsmOpCallsHost(op));
  }
  BasicHost = BasicConsoleHost;
  EXPECT_EQ(Vsm.mode, MODE_END);
  for (Word op = 1; op <= VSM_OP_COUNT; op++) {
    SCOPED_TRACE(VsmOpTable[op].name);
    EXPECT_GT(seen[op].runs, 0);
    EXPECT_EQ(seen[op].mostLeft, VsmOpTable[op].pushes);
    // An array's reference always finds an index or a size below it.
    EXPECT_EQ(seen[op].leastBelow, op == OP_PUSHARRAY ? 1 : 0);
    EXPECT_EQ(seen[op].jumped, VsmOpJumps(op));
  }
}

// What follows from the table's columns: the jumps, the operators, the
// code index operands and the entries each opcode takes.
TEST(VsmOpTableTest, DerivedFacts) {
  int jumps = 0, compares = 0, calcs = 0, targets = 0;
  for (Word op = 0; op <= VSM_OP_COUNT + 1; op++) {
    jumps += VsmOpJumps(op);
    compares += VsmOpIsCompare(op);
    calcs += VsmOpIsCalc(op);
    targets += VsmOpHasTarget(op);
  }
  EXPECT_EQ(jumps, 7);  // NEXT, RETURN, GOSUB, GOTO, BEQ, JMP, FOR
  EXPECT_EQ(compares, 6);
  EXPECT_EQ(calcs, 5);
  EXPECT_EQ(targets, 3);  // BEQ, JMP, FOR
  for (Word op = OP_GT; op <= OP_EQ; op++) EXPECT_TRUE(VsmOpIsCompare(op)) << op;
  for (Word op = OP_PLUS; op <= OP_MOD; op++) EXPECT_TRUE(VsmOpIsCalc(op)) << op;
  EXPECT_EQ(VsmOpPops(OP_NEXT), 3);
  EXPECT_EQ(VsmOpPops(OP_RETURN), 2);
  EXPECT_EQ(VsmOpPops(OP_CIRCLE), 4);
  EXPECT_EQ(VsmOpEffect(OP_PUSHARRAY), 1);
  EXPECT_EQ(VsmOpEffect(OP_FOR), 0);
  EXPECT_EQ(VsmOpEffect(OP_LINE), -5);
  EXPECT_EQ(VsmOpPops(0), 0);
  EXPECT_FALSE(VsmOpJumps(36));
}

// Every emitter stores its own opcode, followed by one operand word exactly
// when the opcode takes one.
TEST_F(VsmCodeTest, EveryEmitterStoresItsOpcode){
#define EMIT_NONE(fn) fn()
#define EMIT_JUMP(fn) fn()
#define EMIT_LINE(fn) fn(7)
#define EMIT_NUM(fn) fn(7)
#define EMIT_TEXT(fn) fn("T")
#define EMIT_CHECK(num, name, fn, shape, ...) \
  {                                                   \
    SCOPED_TRACE(#fn);                                \
    VsmInit();                                        \
    EMIT_##shape(fn);                                 \
    EXPECT_EQ(Vsm.codeBuf[0], num);                   \
    EXPECT_EQ(Vsm.codeCnt, 1 + VsmOpOperandCnt(num)); \
  }
    VSM_OPCODES(EMIT_CHECK)
#undef EMIT_CHECK
#undef EMIT_NONE
#undef EMIT_JUMP
#undef EMIT_LINE
#undef EMIT_NUM
#undef EMIT_TEXT
}

// ---------------------------------------------------------------------------
// Lifecycle.

TEST_F(VsmTest, InitResetAndModes) {
  EXPECT_EQ(Vsm.mode, MODE_INIT);
  EXPECT_EQ(VsmIsExecEnd(), 1);
  EXPECT_EQ(VsmCodeGetCnt(), 0);

  VsmCodeAddAdr(10);
  VsmCodeAddPushStr("\"S\"");
  VsmReset();
  EXPECT_EQ(Vsm.mode, MODE_EXEC);
  EXPECT_EQ(VsmIsExecEnd(), 0);
  EXPECT_EQ(Vsm.pc, 0);
  EXPECT_EQ(Vsm.line, 0);
  EXPECT_EQ(Vsm.flag, 0);
  EXPECT_EQ(Vsm.stackCnt, 0);
  EXPECT_EQ(Vsm.varCnt, 0);
  // What compilation built stays.
  EXPECT_EQ(Vsm.codeCnt, 4);
  EXPECT_EQ(Vsm.workCnt, 4);
  EXPECT_EQ(Vsm.adrCnt, 1);

  // VsmInit brings every byte of the record back to zero.
  Vsm.mode = MODE_ERR;
  Vsm.workBuf[ADR_ERR] = 5;
  Vsm.codeLost = 1;
  VsmInit();
  static const VsmRecord zero{};
  EXPECT_EQ(std::memcmp(&Vsm, &zero, sizeof Vsm), 0);
}

// ---------------------------------------------------------------------------
// Code buffer.

TEST_F(VsmCodeTest, OperandShapes) {
  VsmCodeAddBeq();
  VsmCodeAddPushNum(0x12345);  // low 16 bits
  VsmCodeAdd(70000);
  VsmCodeAddPushVar("X");
  VsmCodeAddPushArray("X");
  VsmCodeAddPushStr("X");  // names and strings share the pool
  const std::vector<Word> expected = {OP_BEQ,       0, OP_PUSHNUM, 0x2345, 4464, OP_PUSHVAR, 0,
                                      OP_PUSHARRAY, 0, OP_PUSHSTR, 0};
  EXPECT_EQ(std::vector<Word>(Vsm.codeBuf, Vsm.codeBuf + Vsm.codeCnt), expected);
  EXPECT_EQ(Vsm.workCnt, 3);
}

TEST_F(VsmCodeTest, AdrRecordsTheIndexOfItsOwnOpcode) {
  for (int i = 0; i < 7; i++) VsmCodeAddPrintLf();
  VsmCodeAddAdr(100);
  EXPECT_EQ(Vsm.adrCnt, 1);
  EXPECT_EQ(Vsm.adrBuf[0].line, 100);
  EXPECT_EQ(Vsm.adrBuf[0].pc, 7);
  EXPECT_EQ(Vsm.codeBuf[7], OP_ADR);
  EXPECT_EQ(Vsm.codeBuf[8], 100);
}

TEST_F(VsmCodeTest, PatchStoresTheCodeCount) {
  for (int i = 0; i < 10; i++) VsmCodeAddPrintLf();
  VsmCodeAddBeq();
  EXPECT_EQ(Vsm.codeBuf[11], 0);
  while (VsmCodeGetCnt() < 20) VsmCodeAddPrintLf();
  VsmCodePatchBeq(11);
  EXPECT_EQ(Vsm.codeBuf[11], 20);
  VsmCodePatchJmp(11);
  VsmCodePatchFor(11);
  EXPECT_EQ(Vsm.codeBuf[11], 20);
}

TEST_F(VsmCodeTest, FullBufferDropsWordsAndRemembersIt) {
  while (VsmCodeGetCnt() < 999) VsmCodeAddPrintLf();
  EXPECT_EQ(VsmCodeIsFull(), 0);
  VsmCodeAddPushNum(5);
  EXPECT_EQ(Vsm.codeBuf[999], OP_PUSHNUM);
  EXPECT_EQ(Vsm.codeCnt, 1000);
  EXPECT_EQ(VsmCodeIsFull(), 1);
  EXPECT_EQ(VsmCodeIsLost(), 1);

  // Nothing more is stored, but texts are still interned and line pairs
  // recorded.
  VsmCodeAddEnd();
  VsmCodeAddPushVar("NEW");
  VsmCodeAddAdr(30);
  EXPECT_EQ(Vsm.codeCnt, 1000);
  EXPECT_EQ(Vsm.codeBuf[999], OP_PUSHNUM);
  EXPECT_EQ(VsmWorkIsReg("NEW"), 1);
  EXPECT_EQ(VsmAdrGetPc(30), 1000);

  // A placeholder patched now targets one past the last code index.
  VsmCodePatchBeq(998);
  EXPECT_EQ(Vsm.codeBuf[998], 1000);
}

TEST_F(VsmCodeTest, ExactlyFullLosesNothing) {
  while (VsmCodeGetCnt() < 998) VsmCodeAddPrintLf();
  VsmCodeAddJmp();
  EXPECT_EQ(VsmCodeIsFull(), 1);
  EXPECT_EQ(VsmCodeIsLost(), 0);
}

// ---------------------------------------------------------------------------
// Dumps.

TEST_F(VsmCodeTest, DumpCode) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(5);
  VsmCodeAddPushVar("X");
  VsmCodeAddVar();
  VsmCodeAdd(0);           // no opcode
  VsmCodeAdd(OP_PUSHNUM);  // its operand lost at the end of the code
  const std::string expected =
      "0 OP_ADR 10\n2 OP_PUSHNUM 5\n4 OP_PUSHVAR 0\n6 OP_VAR\n7 ILLEGAL 0\n8 OP_PUSHNUM\n";
  char out[200];
  EXPECT_EQ(VsmDumpCode(out, sizeof out), static_cast<int>(expected.size()));
  EXPECT_EQ(out, expected);

  // Truncated to size - 1 characters, always terminated.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(VsmDumpCode(out, 5), 4);
  EXPECT_STREQ(out, "0 OP");
  EXPECT_EQ(VsmDumpCode(out, 1), 0);
  EXPECT_STREQ(out, "");
  out[0] = 'x';
  EXPECT_EQ(VsmDumpCode(out, 0), 0);
  EXPECT_EQ(out[0], 'x');
}

TEST_F(VsmCodeTest, DumpAdr) {
  VsmCodeAddAdr(10);
  PrintNum(1);
  VsmCodeAddAdr(65535);
  char out[64];
  EXPECT_EQ(VsmDumpAdr(out, sizeof out), 13);
  EXPECT_STREQ(out, "10 0\n65535 6\n");
  EXPECT_EQ(VsmDumpAdr(out, 4), 3);
  EXPECT_STREQ(out, "10 ");
}

// The road of one program: «10 X = 5 + 2 * 3» and «20 PRINT X».
TEST_F(VsmExecTest, RoadOfOneProgram) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(5);
  VsmCodeAddPushNum(2);
  VsmCodeAddPushNum(3);
  VsmCodeAddMult();
  VsmCodeAddPlus();
  VsmCodeAddPushVar("X");
  VsmCodeAddVar();
  VsmCodeAddAdr(20);
  PrintVar("X");
  char out[512];
  VsmDumpCode(out, sizeof out);
  EXPECT_STREQ(out,
               "0 OP_ADR 10\n2 OP_PUSHNUM 5\n4 OP_PUSHNUM 2\n6 OP_PUSHNUM 3\n8 OP_MULT\n"
               "9 OP_PLUS\n10 OP_PUSHVAR 0\n12 OP_VAR\n13 OP_ADR 20\n15 OP_PUSHVAR 0\n"
               "17 OP_PRINT\n18 OP_PRINTLF\n");
  EXPECT_EQ(Run(), "11 \n");
  EXPECT_EQ(slices, 1);
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Scalar("X"), 11);
  EXPECT_EQ(Vsm.line, 20);
}

// ---------------------------------------------------------------------------
// Work buffer.

TEST_F(VsmWorkTest, InternedEntryLayout) {
  EXPECT_EQ(VsmWorkAddStr("A"), 0);
  EXPECT_EQ(Vsm.workBuf[0], 2);
  EXPECT_EQ(std::memcmp(&Vsm.workBuf[1], "A\0\0\0", 4), 0);
  EXPECT_EQ(Vsm.workCnt, 3);
  EXPECT_EQ(VsmWorkAddStr("A"), 0);
  EXPECT_EQ(Vsm.workCnt, 3);
  EXPECT_EQ(VsmWorkAddStr("AB"), 3);
  EXPECT_EQ(Vsm.workBuf[3], 2);
  EXPECT_EQ(std::memcmp(&Vsm.workBuf[4], "AB\0\0", 4), 0);
  EXPECT_EQ(Vsm.workCnt, 6);
  EXPECT_EQ(VsmWorkAddStr(""), 6);  // length word 1, one zero word
  EXPECT_EQ(Vsm.workBuf[6], 1);
  EXPECT_EQ(Vsm.workBuf[7], 0);
  EXPECT_EQ(Vsm.workCnt, 8);
  EXPECT_EQ(VsmWorkAddStr("ABCD"), 8);  // 4 bytes: length word 3
  EXPECT_EQ(Vsm.workBuf[8], 3);
  EXPECT_EQ(Vsm.workCnt, 12);
  EXPECT_EQ(VsmWrokGetAdr("AB"), 3);
  EXPECT_EQ(VsmWrokGetAdr(""), 6);
}

TEST_F(VsmWorkTest, TextsMatchExactly) {
  const Word upper = VsmWorkAddStr("AB");
  const Word lower = VsmWorkAddStr("ab");
  const Word prefix = VsmWorkAddStr("A");
  const Word longer = VsmWorkAddStr("ABC");
  EXPECT_NE(upper, lower);
  EXPECT_NE(upper, prefix);
  EXPECT_NE(upper, longer);
  EXPECT_NE(prefix, longer);
  EXPECT_EQ(VsmWorkIsReg("AB"), 1);
  EXPECT_EQ(VsmWorkIsReg("Ab"), 0);
  EXPECT_EQ(VsmWorkIsReg("ABCD"), 0);
  EXPECT_EQ(VsmWorkIsReg(""), 0);
}

// The fit test at the end of the buffer: an entry may end at word 1998.
TEST_F(VsmWorkTest, InternAtTheEndOfTheBuffer) {
  struct Case {
    int workCnt;
    const char *text;
    bool fits;
  };
  const Case cases[] = {
      {1996, "AB", true},                      // 1996 + 2 = 1998
      {1996, "ABC", false},                    // needs 4 words
      {1997, "A", false},   {1995, "", true},  // 2 words, the last at 1996
      {1998, "AB", false},  {1998, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.workCnt << " \"" << c.text << "\"");
    VsmInit();
    InternUpTo(c.workCnt);
    const Word adr = VsmWorkAddStr(c.text);
    if (c.fits) {
      EXPECT_EQ(adr, c.workCnt);
      EXPECT_LE(Vsm.workCnt, ADR_ERR);
      EXPECT_EQ(VsmWorkIsFull(), 0);
      EXPECT_EQ(VsmWorkIsReg(c.text), 1);
    } else {
      EXPECT_EQ(adr, ADR_ERR);
      EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
      EXPECT_EQ(VsmWorkIsFull(), 1);
      EXPECT_EQ(VsmWorkIsReg(c.text), 0);
    }
    EXPECT_EQ(Vsm.workBuf[ADR_ERR], 0);
  }
  VsmInit();
  InternUpTo(1996);
  EXPECT_EQ(VsmWorkAddStr("AB"), 1996);
  EXPECT_EQ(Vsm.workCnt, 1999);
}

// After a failed allocation the buffer stays full; texts interned before are
// still found, and the search never takes unwritten words for an entry.
TEST_F(VsmWorkTest, SearchAfterAFailedAllocation) {
  const Word x = VsmWorkAddStr("X");
  InternUpTo(1990);
  EXPECT_EQ(VsmWorkAddStr("a text that does not fit"), ADR_ERR);
  EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
  EXPECT_EQ(VsmWorkAddStr("X"), x);
  EXPECT_EQ(VsmWorkIsReg("Q"), 0);
  EXPECT_EQ(VsmWorkIsReg(""), 0);
  EXPECT_EQ(VsmWorkAddStr("Q"), ADR_ERR);
  EXPECT_EQ(VsmWorkAddStr(""), ADR_ERR);
  EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
  EXPECT_EQ(VsmWorkIsFull(), 1);
}

TEST_F(VsmWorkTest, HugeTextFailsWithoutWrapping) {
  const std::string text(5000, 'a');  // 2501 payload words
  EXPECT_EQ(VsmWorkAddStr(text.c_str()), ADR_ERR);
  EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
}

// Storage blocks may not take word 1998; a failure leaves the buffer full
// and the count never wraps, whatever the count asked for.
TEST_F(VsmWorkTest, StorageAllocation) {
  EXPECT_EQ(VsmWorkAddVar(0), 0);  // takes no word
  EXPECT_EQ(Vsm.workCnt, 0);
  EXPECT_EQ(VsmWorkAddVar(1997), 0);
  EXPECT_EQ(VsmWorkAddVar(1), 1997);
  EXPECT_EQ(Vsm.workCnt, 1998);
  EXPECT_EQ(VsmWorkIsFull(), 0);
  EXPECT_EQ(VsmWorkAddVar(1), ADR_ERR);
  EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
  EXPECT_EQ(VsmWorkIsFull(), 1);

  for (Word count : {Word{1999}, Word{32767}, Word{32768}, Word{65535}}) {
    SCOPED_TRACE(count);
    VsmInit();
    EXPECT_EQ(VsmWorkAddVar(count), ADR_ERR);
    EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
    EXPECT_EQ(VsmWorkAddVar(count), ADR_ERR);
    EXPECT_EQ(Vsm.workCnt, VSM_WORK_SIZE);
  }
}

// ---------------------------------------------------------------------------
// Variable table.

TEST_F(VsmVarTest, KindFollowsSize) {
  VsmWorkAddVar(100);
  struct Case {
    Word size;
    Word kind;
  };
  const Case cases[] = {{1, VAR_SCALAR}, {10, VAR_ARRAY}, {0, VAR_ARRAY}, {2, VAR_ARRAY}};
  Word name = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    const Word before = static_cast<Word>(Vsm.workCnt);
    EXPECT_EQ(VsmVarReg(name, c.size), before);
    EXPECT_EQ(Vsm.workCnt, before + c.size);
    const VsmVar &var = Vsm.varBuf[Vsm.varCnt - 1];
    EXPECT_EQ(var.kind, c.kind);
    EXPECT_EQ(var.size, c.size);
    EXPECT_EQ(var.name, name);
    EXPECT_EQ(var.adr, before);
    EXPECT_EQ(VsmVarIsReg(name, c.kind), 1);
    EXPECT_EQ(VsmVarGetSize(name, c.kind), c.size);
    name++;
  }
}

TEST_F(VsmVarTest, ScalarOnFirstUse) {
  const Word adr = VsmVarAdd(7);
  EXPECT_EQ(Vsm.varCnt, 1);
  EXPECT_EQ(Vsm.workBuf[adr], 0);
  EXPECT_EQ(VsmVarAdd(7), adr);
  EXPECT_EQ(Vsm.varCnt, 1);
  EXPECT_EQ(VsmVarGetAdr(7, VAR_SCALAR), adr);
}

TEST_F(VsmVarTest, ScalarAndArrayOfOneName) {
  const Word array = VsmVarReg(7, 5);
  const Word scalar = VsmVarAdd(7);
  EXPECT_EQ(Vsm.varCnt, 2);
  EXPECT_EQ(array, 0);
  EXPECT_EQ(scalar, 5);
  EXPECT_EQ(VsmVarGetAdr(7, VAR_ARRAY), array);
  EXPECT_EQ(VsmVarGetAdr(7, VAR_SCALAR), scalar);
  EXPECT_EQ(VsmVarIsReg(8, VAR_SCALAR), 0);
}

TEST_F(VsmVarTest, FullTable) {
  for (Word name = 0; name < VSM_VAR_SIZE; name++) VsmVarAdd(name);
  EXPECT_EQ(VsmVarIsFull(), 1);
  const std::int16_t workCnt = Vsm.workCnt;
  EXPECT_EQ(VsmVarReg(500, 3), ADR_ERR);
  EXPECT_EQ(VsmVarAdd(501), ADR_ERR);  // a new scalar lives in the scratch word
  EXPECT_EQ(Vsm.varCnt, VSM_VAR_SIZE);
  EXPECT_EQ(Vsm.workCnt, workCnt);
  EXPECT_EQ(VsmVarIsReg(500, VAR_ARRAY), 0);
  EXPECT_EQ(VsmVarAdd(199), 199);  // existing ones are still found
}

TEST_F(VsmVarTest, RegisteredWithoutStorage) {
  VsmWorkAddVar(1998);
  EXPECT_EQ(VsmVarReg(7, 5), ADR_ERR);
  EXPECT_EQ(Vsm.varCnt, 1);
  EXPECT_EQ(VsmVarGetAdr(7, VAR_ARRAY), ADR_ERR);
  EXPECT_EQ(VsmWorkIsFull(), 1);
}

// ---------------------------------------------------------------------------
// Line address table.

TEST_F(VsmAdrTest, FirstEntryWinsAndFullTableDrops) {
  VsmAdrAdd(30, 12);
  VsmAdrAdd(30, 20);
  EXPECT_EQ(VsmAdrIsPc(30), 1);
  EXPECT_EQ(VsmAdrGetPc(30), 12);
  EXPECT_EQ(VsmAdrIsPc(31), 0);
  for (Word line = 1; Vsm.adrCnt < VSM_ADR_SIZE; line++) VsmAdrAdd(line, line);
  EXPECT_EQ(VsmAdrIsFull(), 1);
  VsmAdrAdd(9999, 5);
  EXPECT_EQ(Vsm.adrCnt, VSM_ADR_SIZE);
  EXPECT_EQ(VsmAdrIsPc(9999), 0);
}

// ---------------------------------------------------------------------------
// Operand stack.

TEST_F(VsmStackTest, PushPopAndTop) {
  EXPECT_EQ(VsmStackGetTopType(), TYPE_NONE);
  EXPECT_EQ(VsmStackGetTopNum(), 1);
  VsmStackPush(TYPE_NUM, 7);
  EXPECT_EQ(VsmStackGetTopType(), TYPE_NUM);
  EXPECT_EQ(VsmStackGetTopNum(), 7);
  EXPECT_EQ(VsmStackPop(), TYPE_NUM);
  EXPECT_EQ(VsmStackPop(), 7);
  EXPECT_EQ(Vsm.stackCnt, 0);
}

TEST_F(VsmStackTest, HoldsFortyNineEntries) {
  for (int i = 0; i < 48; i++) VsmStackPush(TYPE_NUM, static_cast<Word>(i));
  EXPECT_EQ(VsmStackIsFull(), 0);
  VsmStackPush(TYPE_NUM, 48);
  EXPECT_EQ(Vsm.stackCnt, 98);
  EXPECT_EQ(VsmStackIsFull(), 1);
  VsmStackPush(TYPE_STR, 49);
  EXPECT_EQ(Vsm.stackCnt, 98);
  EXPECT_EQ(VsmStackGetTopNum(), 48);
  EXPECT_EQ(Vsm.stackBuf[98], 0);
  EXPECT_EQ(Vsm.stackBuf[99], 0);
}

TEST_F(VsmStackTest, ScalarsResolveWhenPopped) {
  const Word i = VsmWorkAddStr("I");
  VsmStackPush(TYPE_NUM, 9);
  VsmStackPush(TYPE_VAR, i);
  EXPECT_EQ(VsmStackPopNum(), 0);  // created with the value 0
  EXPECT_EQ(Vsm.stackCnt, 2);
  EXPECT_EQ(VsmVarIsReg(i, VAR_SCALAR), 1);

  VsmStackPush(TYPE_VAR, i);
  const Word adr = VsmStackPopAdr();
  VsmStackPush(TYPE_VAR, i);
  EXPECT_EQ(VsmStackPopAdr(), adr);
  Vsm.workBuf[adr] = 42;
  VsmStackPush(TYPE_VAR, i);
  EXPECT_EQ(VsmStackPopNum(), 42);
  EXPECT_EQ(Vsm.varCnt, 1);
}

class VsmArrayReadTest : public VsmTest {
 protected:
  void SetUp() override {
    VsmTest::SetUp();
    a = VsmWorkAddStr("A");
    b = VsmWorkAddStr("B");
    idx = VsmWorkAddStr("I");
    const Word adr = VsmVarReg(a, 5);
    for (Word k = 0; k < 5; k++) Vsm.workBuf[adr + k] = static_cast<Word>(10 + k);
    Vsm.workBuf[ADR_ERR] = 77;
  }
  // A(index): the index entry, then the reference.
  Word Read(Word name, Word index) {
    VsmStackPush(TYPE_NUM, index);
    VsmStackPush(TYPE_ARRAY, name);
    return VsmStackPopNum();
  }
  Word a = 0, b = 0, idx = 0;
};

TEST_F(VsmArrayReadTest, InsideAndOutside) {
  EXPECT_EQ(Read(a, 0), 10);
  EXPECT_EQ(Read(a, 4), 14);
  EXPECT_EQ(Read(a, 5), 77);
  EXPECT_EQ(Read(a, 65535), 77);
  EXPECT_EQ(Read(b, 0), 77);  // no array of that name
  EXPECT_EQ(Vsm.stackCnt, 0);
  EXPECT_EQ(Vsm.varCnt, 1);  // a read registers no array
}

TEST_F(VsmArrayReadTest, IndexVariableIsRegisteredEvenWithoutArray) {
  VsmStackPush(TYPE_VAR, idx);
  VsmStackPush(TYPE_ARRAY, b);
  EXPECT_EQ(VsmStackPopNum(), 77);
  EXPECT_EQ(Vsm.stackCnt, 0);
  EXPECT_EQ(VsmVarIsReg(idx, VAR_SCALAR), 1);
}

// A(B(1)): the number 1, then B, then A; B(1) holds 3.
TEST_F(VsmArrayReadTest, NestedReference) {
  const Word adr = VsmVarReg(b, 2);
  Vsm.workBuf[adr + 1] = 3;
  VsmStackPush(TYPE_NUM, 1);
  VsmStackPush(TYPE_ARRAY, b);
  VsmStackPush(TYPE_ARRAY, a);
  EXPECT_EQ(VsmStackPopNum(), 13);
  EXPECT_EQ(Vsm.stackCnt, 0);
}

// An array whose storage failed has its elements in the scratch word: no
// read leaves the work buffer.
TEST_F(VsmArrayReadTest, ArrayWithoutStorageReadsTheScratchWord) {
  VsmWorkAddVar(static_cast<Word>(VSM_WORK_SIZE - 2 - Vsm.workCnt));
  const Word c = 1000;  // a name
  ASSERT_EQ(VsmVarReg(c, 5), ADR_ERR);
  for (Word k = 0; k < 5; k++) EXPECT_EQ(Read(c, k), 77);
}

TEST_F(VsmStackTest, Strings) {
  const Word odd = VsmWorkAddStr("\"ABC\"");
  const Word even = VsmWorkAddStr("\"AB\"");
  VsmStackPush(TYPE_STR, odd);
  VsmStackPush(TYPE_STR, even);
  const char *text = VsmStackPopStr();
  EXPECT_STREQ(text, "\"AB\"");
  EXPECT_EQ(text, reinterpret_cast<const char *>(&Vsm.workBuf[even + 1]));
  EXPECT_STREQ(VsmStackPopStr(), "\"ABC\"");
  // A string that could not be interned is the empty text, not what lies
  // after the scratch word.
  Vsm.workBuf[ADR_ERR] = 'x';
  Vsm.varCnt = 0x4141;
  VsmStackPush(TYPE_STR, ADR_ERR);
  EXPECT_STREQ(VsmStackPopStr(), "");
  EXPECT_EQ(Vsm.stackCnt, 0);
}

// ---------------------------------------------------------------------------
// Execution: slices and guards.

TEST_F(VsmExecTest, EmptyCodeEndsAtOnce) {
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(slices, 1);
  EXPECT_EQ(Vsm.mode, MODE_END);
}

TEST_F(VsmExecTest, HundredTwentyInstructionsTakeThreeSlices) {
  for (Word line = 1; line <= 120; line++) VsmCodeAddAdr(line);
  VsmReset();
  EXPECT_EQ(Slice(), "");
  EXPECT_EQ(Vsm.mode, MODE_EXEC);
  EXPECT_EQ(Vsm.line, 50);
  EXPECT_EQ(Vsm.pc, 100);
  Slice();
  EXPECT_EQ(Vsm.mode, MODE_EXEC);
  EXPECT_EQ(Vsm.line, 100);
  Slice();
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.line, 120);
}

TEST_F(VsmExecTest, FiftyInstructionsTakeTwoSlices) {
  for (Word line = 1; line <= 50; line++) VsmCodeAddAdr(line);
  VsmReset();
  Slice();
  EXPECT_EQ(Vsm.mode, MODE_EXEC);
  EXPECT_EQ(Vsm.pc, 100);
  Slice();
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.pc, 100);
  EXPECT_EQ(Vsm.line, 50);
}

TEST_F(VsmExecTest, EndStopsTheSlice) {
  VsmCodeAddAdr(10);
  PrintNum(1);
  VsmCodeAddEnd();
  PrintNum(2);
  EXPECT_EQ(Run(), "1 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.pc, 7);  // just past OP_END
}

// The instruction that would start with 49 entries on the stack does not run.
TEST_F(VsmExecTest, StackFullAtFortyNineEntries) {
  for (int i = 1; i <= 48; i++) VsmCodeAddPushNum(static_cast<unsigned>(i));
  Print();
  EXPECT_EQ(Run(), "48 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);

  VsmInit();
  for (int i = 1; i <= 49; i++) VsmCodeAddPushNum(static_cast<unsigned>(i));
  Print();
  EXPECT_EQ(Run(), "StackBuf Full! in 0 ");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
  EXPECT_EQ(Vsm.stackCnt, 98);
  EXPECT_EQ(Vsm.pc, 98);  // PRINT was not executed
}

// A push and the instruction consuming it (or two pushes and their
// operator) run as one step only when every instruction of the step may
// start: a slice ends after exactly 50 instructions wherever the step
// falls, and a guard trips before the very instruction it would trip
// before one by one.
TEST_F(VsmExecTest, PushesAndConsumersCountOneByOne) {
  // f leading OP_ADRs shift the steps across the slice boundary in every
  // phase; then
  // triples (PUSHNUM, PUSHVAR, PLUS), pairs (PUSHNUM, PRINT) and stores
  // (PUSHVAR, VAR), each instruction two words long or one.
  for (int f = 0; f < 7; f++) {
    SCOPED_TRACE(f);
    VsmInit();
    for (int i = 0; i < f; i++) VsmCodeAddAdr(1);
    std::vector<int> starts;  // code index of every instruction
    auto emit = [&starts](auto emitter) {
      starts.push_back(VsmCodeGetCnt());
      emitter();
    };
    for (int i = 0; i < f; i++) starts.push_back(2 * i);
    for (int k = 0; k < 12; k++) {
      emit([] { VsmCodeAddPushNum(1); });
      emit([] { VsmCodeAddPushVar("S"); });
      emit([] { VsmCodeAddPlus(); });
      emit([] { VsmCodeAddPushVar("S"); });
      emit([] { VsmCodeAddVar(); });
      emit([] { VsmCodeAddPushNum(7); });
      emit([] { VsmCodeAddPrint(); });
    }
    VsmReset();
    const std::size_t total = starts.size();
    for (std::size_t done = 50; done < total; done += 50) {
      Slice();
      ASSERT_EQ(Vsm.mode, MODE_EXEC) << "after " << done << " instructions";
      ASSERT_EQ(Vsm.pc, starts[done]) << "after " << done << " instructions";
    }
    Slice();
    EXPECT_EQ(Vsm.mode, MODE_END);
    EXPECT_EQ(Vsm.stackCnt, 0);
    EXPECT_EQ(Vsm.workBuf[VsmVarGetAdr(VsmWrokGetAdr("S"), VAR_SCALAR)], 12);
  }
}

TEST_F(VsmExecTest, StackGuardTripsInsideASequence) {
  // With 47 entries on the stack the first push of a triple runs (94 words),
  // the second too (96), and the operator would start with 49 entries.
  for (int extra = 0; extra < 3; extra++) {
    SCOPED_TRACE(extra);
    VsmInit();
    VsmCodeAddAdr(10);
    VsmCodeAddPushNum(1);
    VsmCodeAddPushNum(2);
    VsmCodeAddPlus();
    VsmCodeAddPrint();
    VsmReset();
    for (int i = 0; i < 46 + extra; i++) VsmStackPush(TYPE_NUM, 0);
    const int before = Vsm.stackCnt;
    EXPECT_EQ(Slice(), extra == 0 ? "3 " : "StackBuf Full! in 10 ");
    // The run stops before the instruction that would start with 98 words.
    const int pushed = (98 - before) / 2;
    EXPECT_EQ(Vsm.pc, extra == 0 ? 8 : 2 + 2 * pushed);
  }
}

// The guards come before the end test: a program that fills the stack with
// its last instruction is reported, not ended.
TEST_F(VsmExecTest, GuardsComeBeforeTheEnd) {
  for (int i = 1; i <= 49; i++) VsmCodeAddPushNum(static_cast<unsigned>(i));
  EXPECT_EQ(Run(), "StackBuf Full! in 0 ");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
}

// «10 GOSUB 10» recurses until the stack is full.
TEST_F(VsmExecTest, RecursionFillsTheStack) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(10);
  VsmCodeAddGosub();
  EXPECT_EQ(Run(), "StackBuf Full! in 10 ");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
  EXPECT_EQ(Vsm.stackCnt, 98);
}

TEST_F(VsmExecTest, WorkBufferFullStopsBeforeTheFirstInstruction) {
  InternUpTo(1990);
  VsmCodeAddAdr(10);
  VsmCodeAddPushStr("\"a string that does not fit\"");  // ADR_ERR
  VsmCodeAddPrint();
  EXPECT_EQ(Vsm.codeBuf[3], ADR_ERR);
  EXPECT_EQ(Run(), "WorkBuf Full! in 0 ");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
  EXPECT_EQ(Vsm.pc, 0);
}

// The 200th variable is created by its instruction; the guard stops the
// next one.
TEST_F(VsmExecTest, VariableTableFull) {
  VsmCodeAddAdr(10);
  for (int i = 0; i < 201; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "V%d", i);
    VsmCodeAddPushVar(name);
    VsmCodeAddPrint();
  }
  std::string expected;
  for (int i = 0; i < 200; i++) expected += "0 ";
  EXPECT_EQ(Run(), expected + "VarBuf Full! in 10 ");
  EXPECT_EQ(Vsm.varCnt, 200);
  EXPECT_EQ(Vsm.mode, MODE_ERR);
}

TEST_F(VsmExecTest, GuardOrder) {
  VsmCodeAddEnd();
  VsmReset();
  Vsm.workCnt = VSM_WORK_SIZE;
  Vsm.stackCnt = 98;
  Vsm.varCnt = VSM_VAR_SIZE;
  EXPECT_EQ(Slice(), "WorkBuf Full! in 0 ");
  Vsm.mode = MODE_EXEC;
  Vsm.workCnt = 0;
  EXPECT_EQ(Slice(), "StackBuf Full! in 0 ");
  Vsm.mode = MODE_EXEC;
  Vsm.stackCnt = 0;
  EXPECT_EQ(Slice(), "VarBuf Full! in 0 ");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
}

TEST_F(VsmExecTest, IllegalOpcodes) {
  for (unsigned op : {0u, 36u, 65535u}) {
    SCOPED_TRACE(op);
    VsmInit();
    PrintNum(1);
    VsmCodeAdd(op);
    PrintNum(2);
    EXPECT_EQ(Run(), "1 \nIlligal opCode! in 0 ");
    EXPECT_EQ(Vsm.mode, MODE_ERR);
  }
  VsmInit();
  VsmCodeAddAdr(10);
  VsmCodeAdd(0);
  EXPECT_EQ(Run(), "Illigal opCode! in 10 ");
}

// An operand opcode as the last code word has no operand to fetch: the run
// ends as if the code had ended, also at the very end of the buffer.
TEST_F(VsmExecTest, MissingOperandEndsTheRun) {
  PrintNum(1);
  VsmCodeAdd(OP_PUSHNUM);
  EXPECT_EQ(Run(), "1 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.stackCnt, 0);

  VsmInit();
  VsmCodeAddPushNum(1);
  VsmCodeAddCls();
  while (VsmCodeGetCnt() < 999) VsmCodeAddAdr(10);
  VsmCodeAddPushNum(5);
  ASSERT_EQ(VsmCodeIsLost(), 1);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.stackCnt, 0);
  EXPECT_EQ(Vsm.pc, 1000);
}

// A stray jump outside the code ends the run, whatever its sign.
TEST_F(VsmExecTest, JumpOutsideTheCodeEnds) {
  for (unsigned target : {5u, 999u, 32768u, 65535u}) {
    SCOPED_TRACE(target);
    VsmInit();
    VsmCodeAddJmp();
    Vsm.codeBuf[1] = static_cast<Word>(target);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Vsm.mode, MODE_END);
  }
}

// ---------------------------------------------------------------------------
// Execution: arithmetic and comparisons.

TEST_F(VsmExecTest, Arithmetic) {
  struct Case {
    unsigned l;
    void (*op)();
    unsigned r;
    const char *printed;
  };
  const Case cases[] = {
      {32767, VsmCodeAddPlus, 1, "-32768 \n"},
      {65535, VsmCodeAddPlus, 1, "0 \n"},
      {0, VsmCodeAddMinus, 1, "-1 \n"},
      {0, VsmCodeAddMinus, 32768, "-32768 \n"},
      {300, VsmCodeAddMult, 300, "24464 \n"},
      {65535, VsmCodeAddMult, 65535, "1 \n"},
      {32768, VsmCodeAddMult, 2, "0 \n"},
      {65529, VsmCodeAddDiv, 2, "-3 \n"},     // (0 - 7) / 2
      {7, VsmCodeAddDiv, 65534, "-3 \n"},     // 7 / (0 - 2)
      {65529, VsmCodeAddDiv, 65534, "3 \n"},  // (0 - 7) / (0 - 2)
      {32768, VsmCodeAddDiv, 65535, "-32768 \n"},
      {100, VsmCodeAddDiv, 7, "14 \n"},
      {7, VsmCodeAddMod, 65534, "1 \n"},   // 7 MOD (0 - 2)
      {65529, VsmCodeAddMod, 2, "-1 \n"},  // (0 - 7) MOD 2
      {32768, VsmCodeAddMod, 65535, "0 \n"},
      {100, VsmCodeAddMod, 7, "2 \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " op " << c.r);
    VsmInit();
    VsmCodeAddPushNum(c.l);
    VsmCodeAddPushNum(c.r);
    c.op();
    Print();
    EXPECT_EQ(Run(), c.printed);
    EXPECT_EQ(Vsm.stackCnt, 0);
  }
}

TEST_F(VsmExecTest, DivisionByZero) {
  for (void (*op)() : {VsmCodeAddDiv, VsmCodeAddMod}) {
    VsmInit();
    VsmCodeAddAdr(10);
    PrintNum(5);
    VsmCodeAddPushNum(1);
    VsmCodeAddPushNum(0);
    op();
    Print();
    EXPECT_EQ(Run(), "5 \nDivision by zero! in 10 ");
    EXPECT_EQ(Vsm.mode, MODE_ERR);
  }
}

TEST_F(VsmExecTest, ComparisonsSetTheNegatedFlag) {
  struct Case {
    unsigned l;
    void (*op)();
    unsigned r;
    int flag;  // 0 when the relation holds
  };
  const Case cases[] = {
      {2, VsmCodeAddGt, 1, 0},     {1, VsmCodeAddGt, 2, 1}, {1, VsmCodeAddGt, 1, 1},
      {65535, VsmCodeAddGt, 0, 0},  // 0 - 1 > 0: unsigned
      {1, VsmCodeAddGe, 1, 0},     {0, VsmCodeAddGe, 1, 1}, {65535, VsmCodeAddGe, 1, 0},
      {1, VsmCodeAddLt, 2, 0},     {2, VsmCodeAddLt, 2, 1}, {65535, VsmCodeAddLt, 0, 1},
      {2, VsmCodeAddLe, 2, 0},     {3, VsmCodeAddLe, 2, 1}, {32768, VsmCodeAddLe, 32767, 1},
      {1, VsmCodeAddNe, 2, 0},     {2, VsmCodeAddNe, 2, 1}, {2, VsmCodeAddEq, 2, 0},
      {65535, VsmCodeAddEq, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " rel " << c.r);
    VsmInit();
    VsmCodeAddPushNum(c.l);
    VsmCodeAddPushNum(c.r);
    c.op();
    Run();
    EXPECT_EQ(Vsm.flag, c.flag);
    EXPECT_EQ(Vsm.stackCnt, 0);
  }
}

// IF l > r THEN PRINT 1 ELSE PRINT 2, and the same without ELSE.
TEST_F(VsmExecTest, IfThenElse) {
  struct Case {
    unsigned l, r;
    bool withElse;
    const char *printed;
  };
  const Case cases[] = {
      {2, 1, true, "1 \n3 \n"},
      {1, 2, true, "2 \n3 \n"},
      {2, 1, false, "1 \n3 \n"},
      {1, 2, false, "3 \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " > " << c.r << (c.withElse ? " else" : ""));
    VsmInit();
    VsmCodeAddAdr(10);
    VsmCodeAddPushNum(c.l);
    VsmCodeAddPushNum(c.r);
    VsmCodeAddGt();
    const Word beq = Then();
    PrintNum(1);
    if (c.withElse) {
      VsmCodeAddJmp();
      const Word jmp = PlaceholderIndex();
      VsmCodePatchBeq(beq);
      PrintNum(2);
      VsmCodePatchJmp(jmp);
    } else {
      VsmCodePatchBeq(beq);
    }
    VsmCodeAddAdr(20);
    PrintNum(3);
    EXPECT_EQ(Run(), c.printed);
    EXPECT_EQ(Vsm.mode, MODE_END);
  }
}

// ---------------------------------------------------------------------------
// Execution: variables, loops and subroutines.

// X = Y pops the variable (the top entry) before the value below it, so a
// new X is registered before a new Y.
TEST_F(VsmExecTest, AssignmentPopsTheVariableFirst) {
  Assign("Y", 3);
  VsmCodeAddPushVar("Y");
  VsmCodeAddPushVar("X");
  VsmCodeAddVar();  // X = Y
  VsmCodeAddPushVar("Z");
  VsmCodeAddPushVar("W");
  VsmCodeAddVar();  // W = Z, both new
  PrintVar("X");
  EXPECT_EQ(Run(), "3 \n");
  EXPECT_EQ(Scalar("Y"), 3);
  ASSERT_EQ(Vsm.varCnt, 4);
  EXPECT_EQ(Vsm.varBuf[2].name, Name("W"));
  EXPECT_EQ(Vsm.varBuf[3].name, Name("Z"));
}

// FOR I = start TO limit : PRINT I : NEXT : PRINT 0
TEST_F(VsmExecTest, ForLoops) {
  struct ForCase {
    unsigned start, limit;
    const char *printed;
    Word after;  // the loop variable after the loop
  };
  const ForCase cases[] = {
      {1, 3, "1 \n2 \n3 \n0 \n", 4},
      {5, 1, "0 \n", 5},
      {65535, 1, "0 \n", 65535},  // FOR I = 0 - 1 TO 1: 65535 > 1
      {7, 7, "7 \n0 \n", 8},
  };
  for (const ForCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " TO " << c.limit);
    VsmInit();
    VsmCodeAddAdr(10);
    VsmCodeAddPushNum(c.start);
    ForInit("I");
    VsmCodeAddPushNum(c.limit);
    const Word exit = ForTest();
    PrintVar("I");
    Next(exit);
    PrintNum(0);
    EXPECT_EQ(Run(), c.printed);
    EXPECT_EQ(Vsm.mode, MODE_END);
    EXPECT_EQ(Scalar("I"), c.after);
    EXPECT_EQ(Vsm.stackCnt, 0);  // a finished loop leaves no frame
  }
}

// FOR I = 1 TO N : PRINT I : N = 2 : NEXT, with N = 5: the limit is read
// again before every pass.
TEST_F(VsmExecTest, ForReadsTheLimitOnEveryPass) {
  VsmCodeAddAdr(10);
  Assign("N", 5);
  VsmCodeAddPushNum(1);
  ForInit("I");
  VsmCodeAddPushVar("N");
  const Word exit = ForTest();
  PrintVar("I");
  Assign("N", 2);
  Next(exit);
  EXPECT_EQ(Run(), "1 \n2 \n");
  EXPECT_EQ(Scalar("I"), 3);
}

// FOR I = 65534 TO 65535 : PRINT I : IF I = 1 THEN END : NEXT — the limit
// test never ends the loop; the variable wraps to 0.
TEST_F(VsmExecTest, ForWithLimit65535Wraps) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(65534);
  ForInit("I");
  VsmCodeAddPushNum(65535);
  const Word exit = ForTest();
  PrintVar("I");
  VsmCodeAddPushVar("I");
  VsmCodeAddPushNum(1);
  VsmCodeAddEq();
  const Word beq = Then();
  VsmCodeAddEnd();
  VsmCodePatchBeq(beq);
  Next(exit);
  EXPECT_EQ(Run(), "-2 \n-1 \n0 \n1 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
}

// J = 5 : FOR I = J TO 6 : PRINT I : NEXT — the loop variable is the top
// entry, the start value the one below it.
TEST_F(VsmExecTest, ForInitPopsTheLoopVariableFirst) {
  Assign("J", 5);
  VsmCodeAddPushVar("J");
  ForInit("I");
  VsmCodeAddPushNum(6);
  const Word exit = ForTest();
  PrintVar("I");
  Next(exit);
  EXPECT_EQ(Run(), "5 \n6 \n");
  EXPECT_EQ(Scalar("I"), 7);
  EXPECT_EQ(Scalar("J"), 5);
}

// «10 GOSUB 100 : PRINT 1», «20 END», «100 PRINT 2 : RETURN»
TEST_F(VsmExecTest, ReturnContinuesWithinTheCallingLine) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(100);
  VsmCodeAddGosub();
  PrintNum(1);
  VsmCodeAddAdr(20);
  VsmCodeAddEnd();
  VsmCodeAddAdr(100);
  PrintNum(2);
  VsmCodeAddReturn();
  EXPECT_EQ(Run(), "2 \n1 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.stackCnt, 0);
}

// An error in the rest of the calling line names the line of the RETURN.
TEST_F(VsmExecTest, ErrorAfterReturnNamesTheReturnLine) {
  VsmCodeAddAdr(10);
  VsmCodeAddPushNum(100);
  VsmCodeAddGosub();
  VsmCodeAddPushNum(1);
  VsmCodeAddPushNum(0);
  VsmCodeAddDiv();
  VsmCodeAddAdr(100);
  VsmCodeAddReturn();
  EXPECT_EQ(Run(), "Division by zero! in 100 ");
}

// «5 GOTO 2 * 5», «10 PRINT 1 : END», «10 PRINT 2»: the first line 10.
TEST_F(VsmExecTest, GotoTakesTheFirstEntryOfALine) {
  VsmCodeAddAdr(5);
  VsmCodeAddPushNum(2);
  VsmCodeAddPushNum(5);
  VsmCodeAddMult();
  VsmCodeAddGoto();
  PrintNum(9);
  VsmCodeAddAdr(10);
  PrintNum(1);
  VsmCodeAddEnd();
  VsmCodeAddAdr(10);
  PrintNum(2);
  EXPECT_EQ(Run(), "1 \n");
  EXPECT_EQ(Vsm.line, 10);
}

TEST_F(VsmExecTest, JumpsToMissingLinesStopSilently) {
  for (void (*op)() : {VsmCodeAddGoto, VsmCodeAddGosub}) {
    VsmInit();
    VsmCodeAddAdr(10);
    PrintNum(1);
    VsmCodeAddPushNum(99);
    op();
    PrintNum(2);
    EXPECT_EQ(Run(), "1 \n");
    EXPECT_EQ(Vsm.mode, MODE_ERR);
    EXPECT_EQ(Vsm.stackCnt, 0);
  }
}

// RETURN and NEXT need their own frame on top; a frame of the other kind or
// none at all stops the run without a report.
TEST_F(VsmExecTest, FrameMismatchStopsSilently) {
  struct Case {
    const char *what;
    void (*build)();
  };
  const Case cases[] = {
      {"RETURN in FOR",
       [] {
         VsmCodeAddPushNum(1);
         ForInit("I");
         VsmCodeAddPushNum(3);
         ForTest();
         VsmCodeAddReturn();
       }},
      {"NEXT in GOSUB",
       [] {
         VsmCodeAddPushNum(30);
         VsmCodeAddGosub();
         VsmCodeAddAdr(30);
         VsmCodeAddNext();
       }},
      {"RETURN without GOSUB", [] { VsmCodeAddReturn(); }},
      {"NEXT without FOR", [] { VsmCodeAddNext(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VsmInit();
    VsmCodeAddAdr(10);
    c.build();
    PrintNum(1);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Vsm.mode, MODE_ERR);
  }
}

// ---------------------------------------------------------------------------
// Execution: printing and the host.

TEST_F(VsmExecTest, PrintForms) {
  VsmCodeAddPushStr("\"HI\"");
  VsmCodeAddPrint();
  VsmCodeAddPushNum(65535);
  VsmCodeAddPrint();
  Assign("X", 32768);
  VsmCodeAddPushVar("X");
  VsmCodeAddPrint();
  VsmCodeAddPushStr("\"A\nB\"");
  Print();
  EXPECT_EQ(Run(), "\"HI\" -1 -32768 \"A\nB\" \n");
}

TEST_F(VsmExecTest, StringWithoutRoomPrintsEmpty) {
  VsmCodeAdd(OP_PUSHSTR);
  VsmCodeAdd(ADR_ERR);
  Print();
  EXPECT_EQ(Run(), " \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
}

// PRINT with neither a number nor a string on top pops nothing and stops.
TEST_F(VsmExecTest, PrintOfAFrameStopsSilently) {
  VsmCodeAddPrint();
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Vsm.mode, MODE_ERR);

  VsmInit();
  VsmCodeAddPushNum(1);
  ForInit("I");
  VsmCodeAddPushNum(3);
  ForTest();
  VsmCodeAddPrint();
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Vsm.mode, MODE_ERR);
  EXPECT_EQ(Vsm.stackCnt, 6);
}

// CLS, PSET, LINE and CIRCLE take their numbers and print nothing.
TEST_F(VsmExecTest, DrawingStatementsConsumeTheirArguments) {
  struct Case {
    int args;
    void (*op)();
  };
  const Case cases[] = {
      {1, VsmCodeAddCls}, {3, VsmCodeAddPset}, {5, VsmCodeAddLine}, {4, VsmCodeAddCircle}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    VsmInit();
    VsmCodeAddPushNum(9);  // below the arguments, stays
    for (int i = 0; i < c.args; i++) VsmCodeAddPushNum(static_cast<unsigned>(i + 1));
    c.op();
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Vsm.mode, MODE_END);
    EXPECT_EQ(Vsm.stackCnt, 2);
    EXPECT_EQ(VsmStackGetTopNum(), 9);
  }
}

// RND(1) is always 0 but draws; RND(0) is 0 and draws nothing; RND(10)
// takes the next draw modulo 10.
TEST_F(VsmExecTest, Rnd) {
  for (unsigned n : {1u, 1u, 1u, 1u, 1u, 0u, 10u}) {
    VsmCodeAddPushNum(n);
    VsmCodeAddRnd();
    VsmCodeAddPrint();
  }
  BasicRandInit();
  for (int i = 0; i < 5; i++) BasicRandNext();
  const int expected = BasicRandNext() % 10;
  BasicRandInit();
  EXPECT_EQ(Run(), "0 0 0 0 0 0 " + std::to_string(expected) + " ");
}

// ---------------------------------------------------------------------------
// Execution: arrays.

// DIM name(size)
void Dim(const char *name, unsigned size) {
  VsmCodeAddPushNum(size);
  VsmCodeAddPushArray(name);
  VsmCodeAddDim();
}
// name(index) = value
void Store(const char *name, unsigned index, unsigned value) {
  VsmCodeAddPushNum(index);
  VsmCodeAddPushNum(value);
  VsmCodeAddPushArray(name);
  VsmCodeAddArray();
}
// PRINT name(index)
void PrintElem(const char *name, unsigned index) {
  VsmCodeAddPushNum(index);
  VsmCodeAddPushArray(name);
  Print();
}

TEST_F(VsmExecArrayTest, StoreAndRead) {
  VsmCodeAddAdr(10);
  Dim("A", 5);
  Store("A", 4, 44);
  Store("A", 0, 40);
  PrintElem("A", 4);
  PrintElem("A", 0);
  PrintElem("A", 5);  // outside: the scratch word
  PrintElem("B", 0);  // no array: the scratch word
  EXPECT_EQ(Run(), "44 \n40 \n0 \n0 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
}

TEST_F(VsmExecArrayTest, Errors) {
  struct Case {
    const char *what;
    void (*build)();
    const char *printed;
  };
  const Case cases[] = {
      {"index at the size",
       [] {
         Dim("A", 5);
         Store("A", 5, 1);
       },
       "Array Size err! in 10 "},
      {"negative index",
       [] {
         Dim("A", 5);
         Store("A", 65535, 1);
       },
       "Array Size err! in 10 "},
      {"no DIM", [] { Store("A", 0, 1); }, "Array Reg err! in 10 "},
      {"DIM of size 1 is a scalar",
       [] {
         Dim("V", 1);
         Store("V", 0, 1);
       },
       "Array Reg err! in 10 "},
      {"DIM of size 0",
       [] {
         Dim("A", 0);
         Store("A", 0, 1);
       },
       "Array Size err! in 10 "},
      {"second DIM",
       [] {
         Dim("A", 5);
         Dim("A", 5);
       },
       "Dim err!\n in 10 "},
      {"DIM A(0 - 1)", [] { Dim("A", 65535); }, "WorkBuf Full! in 10 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VsmInit();
    VsmCodeAddAdr(10);
    c.build();
    PrintNum(7);
    EXPECT_EQ(Run(), c.printed);
    EXPECT_EQ(Vsm.mode, MODE_ERR);
    EXPECT_EQ(Vsm.stackCnt, 0);  // all pops happen before the tests
    EXPECT_LE(Vsm.workCnt, VSM_WORK_SIZE);
  }
}

TEST_F(VsmExecArrayTest, ScalarAndArrayShareAName) {
  Dim("A", 3);
  Assign("A", 5);
  Store("A", 2, 6);
  VsmCodeAddPushVar("A");
  VsmCodeAddPrint();
  PrintElem("A", 2);
  EXPECT_EQ(Run(), "5 6 \n");
}

// An array whose storage could not be allocated keeps every element in the
// scratch word: no store leaves the work buffer.
TEST_F(VsmExecArrayTest, ArrayWithoutStorageUsesTheScratchWord) {
  Store("A", 3, 9);
  PrintElem("A", 4);
  VsmReset();
  // Register the array while the buffer counts as full, then lift the count
  // again, so that the array without storage is in use before any guard.
  const std::int16_t workCnt = Vsm.workCnt;
  Vsm.workCnt = VSM_WORK_SIZE;
  ASSERT_EQ(VsmVarReg(Name("A"), 5), ADR_ERR);
  Vsm.workCnt = workCnt;
  EXPECT_EQ(Slice(), "9 \n");
  EXPECT_EQ(Vsm.mode, MODE_END);
  EXPECT_EQ(Vsm.workBuf[ADR_ERR], 9);
  EXPECT_EQ(Vsm.workCnt, workCnt);
  EXPECT_EQ(Vsm.varCnt, 1);
}

// ---------------------------------------------------------------------------
// Consistency checks that only internal faults reach.

TEST_F(VsmDeathTest, LookupMisses) {
  EXPECT_DEATH(VsmWrokGetAdr("X"), "VsmWrokGetAdr Err!");
  EXPECT_DEATH(VsmVarGetAdr(0, VAR_SCALAR), "VsmVarGetAdr Err!");
  EXPECT_DEATH(VsmVarGetSize(0, VAR_ARRAY), "VsmVarGetSize Err!");
  EXPECT_DEATH(VsmAdrGetPc(10), "VsmAdrGetPc Err!");
}

TEST_F(VsmDeathTest, StackPops) {
  EXPECT_DEATH(VsmStackPop(), "Vsm.stackCnt > 0");
  VsmStackPush(TYPE_FOR, 0);
  EXPECT_DEATH(VsmStackPopNum(), "VsmStackPopNum Err!");
  EXPECT_DEATH(VsmStackPopStr(), "VsmStackPopStr Err!");
  VsmStackPush(TYPE_NUM, 0);
  VsmStackPush(TYPE_ARRAY, 0);
  EXPECT_DEATH(VsmStackPopAdr(), "VsmStackPopAdr Err!");
  Vsm.stackCnt = 1;
  EXPECT_DEATH(VsmStackPopAdr(), "Vsm.stackCnt >= 2");
}

TEST_F(VsmDeathTest, ExecOutsideExecMode) {
  EXPECT_DEATH(VsmExec(), "Vsm.mode == MODE_EXEC");
  VsmReset();
  VsmExec();
  ASSERT_EQ(Vsm.mode, MODE_END);
  EXPECT_DEATH(VsmExec(), "Vsm.mode == MODE_EXEC");
}

}  // namespace
