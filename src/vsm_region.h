// Regions: the straight-line statements and the jumps between them,
// compiled when the run starts into small programs of micro-operations on
// values, and run by a function of their own that the fast loop enters at
// a block's first instruction.
//
// A block is the code from one place where control may arrive (a line
// start, a jump target, the instruction after a jump) up to the next such
// place, the first control transfer, or the first instruction it does not
// know (PRINT, DIM, RND, END, a computed GOTO, ...). Its statements are
// assignments to scalars and elements of expressions made of numbers,
// scalars, elements (to any nesting) and the eleven operators; they are
// computed on a value stack of the region's own, not on the machine's
// typed stack. A block ends in a transfer that links it to the next block:
// the next instruction, GOTO and GOSUB of a line in the table, the jumps
// of IF and ELSE, NEXT, the FOR limit test, FOR's start and RETURN; or it
// exits to the fast loop.
//
// Exactness: a block runs only when the run has room for all of its
// instructions, the stack for its growth, and every scalar and array it
// names exists; the machine's state at its end is what its instructions
// one by one leave, `line` included (written when the region is left). A
// statement that would stop (a division by zero, an element store outside
// the array, a frame of the wrong kind) is not started: the region returns
// at its first instruction, and the fast loop runs the step there, which
// stops exactly.
#pragma once

#include <cstdint>

#include "vsm_record.h"

// The operators the micro-operations compute, each in three forms: with
// both operands on the value stack (_S), with a number (_K) or a scalar
// (_V) as its right operand.
#define VSM_UOP_OPERATORS(Y) \
  Y(GT) Y(GE) Y(LT) Y(LE) Y(NE) Y(EQ) Y(PLUS) Y(MINUS) Y(MULT) Y(DIV) Y(MOD)

// The micro-operations: the one table.
//   X(NAME, pops, pushes, ref, operator, what it does)
// pops and pushes count values of the value stack; ref is what `p` points
// at: NONE, SCALAR (the value word of the scalar named `k`) or ARRAY (the
// first element of the array named `k`, whose size `k2` then holds);
// operator is the machine operator
// that it computes, 0 for none. The rows from TO on end a block.
// clang-format off
#define VSM_UOP_OPERATOR_ROWS(o)                                                               \
  X(o##_S, 2, !VsmOpIsCompare(OP_##o), NONE, OP_##o, "L op R, both popped")                    \
  X(o##_K, 1, !VsmOpIsCompare(OP_##o), NONE, OP_##o, "L op k, L popped")                       \
  X(o##_V, 1, !VsmOpIsCompare(OP_##o), SCALAR, OP_##o, "L op the scalar, L popped")
#define VSM_UOPS(X)                                                                             \
  X(NUM, 0, 1, NONE, 0, "pushes k")                                                             \
  X(VAR, 0, 1, SCALAR, 0, "pushes the scalar")                                                  \
  X(ELEM, 1, 1, ARRAY, 0, "the element at the index popped, the scratch word outside")         \
  VSM_UOP_OPERATORS(VSM_UOP_OPERATOR_ROWS)                                                      \
  X(DIVP_K, 1, 1, NONE, OP_DIV, "L / 2^k2, signed, rounded toward zero (k = 2^k2)")             \
  X(MODP_K, 1, 1, NONE, OP_MOD, "L MOD 2^k2, signed, the sign of L (k = 2^k2)")                 \
  X(STORE, 1, 0, SCALAR, 0, "stores the value popped in the scalar")                           \
  X(ASTORE, 2, 0, ARRAY, 0, "stores the value popped at the index popped; stops outside")      \
  X(TO, 0, 0, NONE, 0, "goes on at k (the next block, GOTO, ELSE's jump)")                      \
  X(IF, 0, 0, NONE, 0, "sets the flag from the comparison; goes on at k when it is 1, else k2")\
  X(FORINIT, 1, 0, SCALAR, 0, "stores the start popped, opens the loop frame; goes on at k")   \
  X(FORTEST_K, 0, 0, NONE, 0, "the FOR limit test against k: leaves to k2 or marks, to the body")\
  X(FORTEST_V, 0, 0, SCALAR, 0, "the FOR limit test against the scalar")                       \
  X(NEXT, 0, 0, NONE, 0, "steps the loop on top; goes on at its limit test")                   \
  X(GOSUB, 0, 0, NONE, 0, "pushes the frame returning to k2; goes on at k")                    \
  X(RETURN, 0, 0, NONE, 0, "pops the frame on top; goes on at its return point")               \
  X(EXIT, 0, 0, NONE, 0, "leaves the region at k")
// clang-format on

enum VsmUopRef { VSM_UREF_NONE, VSM_UREF_SCALAR, VSM_UREF_ARRAY };

enum VsmUopCode : std::uint8_t {
#define X(name, pops, pushes, ref, op, what) VSM_UOP_##name,
  VSM_UOPS(X)
#undef X
      VSM_UOP_COUNT
};

struct VsmUopInfo {
  const char *name;
  int pops;
  int pushes;
  VsmUopRef ref;
  Word op;
  const char *what;
};

inline constexpr VsmUopInfo VsmUopTable[VSM_UOP_COUNT] = {
#define X(name, pops, pushes, ref, op, what) {#name, pops, pushes, VSM_UREF_##ref, op, what},
    VSM_UOPS(X)
#undef X
};

struct VsmBlock;

// One micro-operation. `k` is a number, a name (the work address the
// reference resolves) or a code index; `k2` a second code index; `to` and
// `to2` the entries at those two code indices (nullptr for none); `stmt`
// the statement it belongs to, in the region's table of statements.
struct VsmUop {
  VsmUopCode op;
  Word k;
  Word k2;
  std::int16_t stmt;
  Word *p;  // the scalar's value word or the array's entry, once resolved
  const VsmBlock *to;
  const VsmBlock *to2;
};
static_assert(sizeof(VsmUop) == 32 || sizeof(void *) != 8);

// A statement: its first instruction, the instructions of its run of
// statements that come before it, and the line start that comes last
// before it in the run (-1 for none, `lineDone` being where it is).
struct VsmRegionStmt {
  std::int16_t pc;
  std::int16_t done;
  std::int16_t lineDone;
  std::int32_t line;
};

// A run of statements, compiled into consecutive micro-operations, goes
// from one place where control arrives to its first transfer; it may be
// entered at every place where control arrives in it. An entry: its code
// index, the instructions from it to the run's end (`need`: the same, or
// more than any run has while a name of it is not known to exist), the
// most entries the machine's stack grows by before one of them starts,
// its first micro-operation, the instructions of the run before it, and
// the line the run leaves (-1: the one it was entered with).
struct alignas(32) VsmBlock {
  const VsmUop *first;
  std::int32_t need;
  std::int32_t line;
  std::int32_t count;
  std::int16_t growth;  // in bytes of the stack: those of two words per entry
  std::int16_t pc;
  std::int16_t done;
};
static_assert(sizeof(VsmBlock) == 32 || sizeof(void *) != 8);
inline constexpr std::int32_t VSM_REGION_PENDING = 1 << 30;

// The tables, made by VsmRegionBuild, with their counts in use.
inline constexpr int VSM_REGION_UOPS = 2 * VSM_CODE_SIZE;
inline constexpr int VSM_REGION_BLOCKS = VSM_CODE_SIZE;
inline constexpr int VSM_REGION_STMTS = VSM_CODE_SIZE;
inline constexpr int VSM_REGION_DEPTH = 60;  // values an expression may hold at once
struct VsmRegionTables {
  int uopCnt;
  VsmUop uop[VSM_REGION_UOPS];
  int blockCnt;
  VsmBlock block[VSM_REGION_BLOCKS];
  int stmtCnt;
  VsmRegionStmt stmt[VSM_REGION_STMTS];
  std::int16_t at[VSM_CODE_SIZE + 1];  // the block starting at each code index, -1 for none
};
extern VsmRegionTables VsmRegions;

// Whether VsmStepDecode builds regions (on by default; the tests of the
// combined steps alone turn it off).
extern bool VsmRegionsOn;

// Builds the regions of the decoded code and marks their entries in the
// stream (handler VSM_STEP_REGION); called by VsmStepDecode.
void VsmRegionBuild();

// What a run of the region left: the stack top, the code index to go on
// at, the instructions left, and whether the step at pc must run in place
// of the region there (it declined to, or a statement there would stop).
struct VsmRegionOut {
  Word *sp;
  std::int32_t pc;
  std::int32_t left;
};
inline constexpr std::int32_t VSM_REGION_UNDER = 0x10000;  // added to pc

// Runs the region from the block at pc, `left` instructions at the most.
VsmRegionOut VsmRegionRun(Word *sp, int pc, int left, Word *guard);
