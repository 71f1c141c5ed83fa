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
// instructions, the stack for the growth of the block that grows it most,
// and every scalar and array it names exists; the machine's state at its
// end is what its instructions one by one leave, `line` included (written
// when the region is left). A statement that would stop (a division by
// zero, an element store outside the array, a frame of the wrong kind) is
// not started: the region returns at its first instruction, and the fast
// loop runs the step there, which stops exactly.
#pragma once

#include <cstdint>

#include "vsm_record.h"

// The operators the micro-operations compute: arithmetic into a value,
// comparisons into the flag of an IF.
#define VSM_UOP_CALCS(Y) Y(PLUS) Y(MINUS) Y(MULT) Y(DIV) Y(MOD)
#define VSM_UOP_CMPS(Y) Y(GT) Y(GE) Y(LT) Y(LE) Y(NE) Y(EQ)

// The micro-operations: the one table. Each works on up to three operands,
// A, B and D, each a word: a number kept in the micro-operation, the value
// word of a scalar, or a value of the region's own (the values of an
// expression that its statement computes on the way).
//   X(NAME, reads, writes, operator, link, what it does)
// reads and writes count the operands read and written; operator is the
// machine operator it computes, 0 for none. link says whether the row ends
// a block, a transfer of control, and which of its code indices the
// builder links to the entries there: STAYS (the block goes on after it),
// LEAVES (it ends the block; where it goes is found as it runs), K (`to`
// is the entry at k), K2 (`to` at k2) or BOTH (`to` at k, `to2` at k2).
// A new micro-operation: its row here, its label in VsmRegionRun, what
// compiles to it in ParseStatement, its listing in VsmListUop, and a program
// in the region row test (the README's map lists them).
// clang-format off
#define VSM_UOP_CALC_ROW(o) X(o, 2, 1, OP_##o, STAYS, "D = A op B; stops on a division by zero")
#define VSM_UOP_CMP_ROW(o) X(IF_##o, 2, 0, OP_##o, BOTH, "IF A op B: the flag, then k when it is 1, else k2")
#define VSM_UOPS(X)                                                                              \
  X(MOV, 1, 1, 0, STAYS, "D = A")                                                                \
  X(ELEM, 1, 1, 0, STAYS, "D = element B of array A, the scratch word outside it")               \
  VSM_UOP_CALCS(VSM_UOP_CALC_ROW)                                                                \
  X(DIVP, 1, 1, OP_DIV, STAYS, "D = A / 2^k, signed, rounded toward zero")                       \
  X(MODP, 1, 1, OP_MOD, STAYS, "D = A MOD 2^k, signed, with the sign of A")                      \
  X(ASTORE, 2, 0, 0, STAYS, "element B of array A = D; stops outside the array")                 \
  X(TO, 0, 0, 0, K, "goes on at k (the next block, GOTO, ELSE's jump)")                          \
  VSM_UOP_CMPS(VSM_UOP_CMP_ROW)                                                                  \
  X(FORINIT, 1, 1, 0, K2, "D = A, the loop frame opened; goes on at k2")                         \
  X(FORTEST, 1, 0, 0, BOTH, "the FOR limit test against A: leaves to k2, or marks and goes to the body")\
  X(GOTO, 1, 0, 0, LEAVES, "goes on at line A; stops when it is not in the table")               \
  X(NEXT, 0, 0, 0, LEAVES, "steps the loop on top; goes on at its limit test")                   \
  X(GOSUB, 0, 0, 0, K, "pushes the frame returning to k2; goes on at k")                         \
  X(RETURN, 0, 0, 0, LEAVES, "pops the frame on top; goes on at its return point")               \
  X(EXIT, 0, 0, 0, LEAVES, "leaves the region at k")
// clang-format on

enum VsmUopCode : std::uint8_t {
#define X(name, reads, writes, op, link, what) VSM_UOP_##name,
  VSM_UOPS(X)
#undef X
      VSM_UOP_COUNT
};

// How a micro-operation ends its block and what the builder links for it.
enum VsmUopLink : std::uint8_t {
  VSM_ULINK_STAYS,
  VSM_ULINK_LEAVES,
  VSM_ULINK_K,
  VSM_ULINK_K2,
  VSM_ULINK_BOTH,
};

struct VsmUopInfo {
  const char *name;
  int reads;
  int writes;
  Word op;
  VsmUopLink link;
  const char *what;
};

inline constexpr VsmUopInfo VsmUopTable[VSM_UOP_COUNT] = {
#define X(name, reads, writes, op, link, what) {#name, reads, writes, op, VSM_ULINK_##link, what},
    VSM_UOPS(X)
#undef X
};

// Whether the micro-operation ends its block: a transfer of control.
constexpr bool VsmUopEnds(VsmUopCode op) { return VsmUopTable[op].link != VSM_ULINK_STAYS; }

struct VsmBlock;

// The kinds of an operand.
enum VsmUopRef : std::uint8_t {
  VSM_UREF_NONE,    // unused
  VSM_UREF_NUM,     // the number n[i], kept in the micro-operation
  VSM_UREF_SCALAR,  // the scalar named n[i]
  VSM_UREF_ARRAY,   // the array named n[i]: p[i] is its first element
  VSM_UREF_VALUE,   // value n[i] of an expression
};

// One micro-operation: operands A, B and D (i = 0, 1, 2), each of kind
// ref[i] with its number or name in n[i] and its word at p[i] (nullptr for
// a name not found yet); `size` the size of array A once found; `k` and
// `k2` code indices or a shift, `to` and `to2` the entries at those two
// code indices (a block of the table `out` where none starts); `stmt` the
// statement it belongs to, in the region's table of statements.
struct VsmUop {
  VsmUopCode op;
  VsmUopRef ref[3];
  std::int16_t stmt;
  Word n[3];
  Word size;
  Word k;
  Word k2;
  Word *p[3];
  const void *go;  // the runner's code for op, where its dispatch is threaded
  const VsmBlock *to;
  const VsmBlock *to2;
};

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
  unsigned runs;  // the calls of VsmRegionRun, for the tests
  int growth;     // the most a block grows the stack by, in bytes
  int uopCnt;
  VsmUop uop[VSM_REGION_UOPS];
  int blockCnt;
  VsmBlock block[VSM_REGION_BLOCKS];
  int stmtCnt;
  VsmRegionStmt stmt[VSM_REGION_STMTS];
  std::int16_t at[VSM_CODE_SIZE + 1];  // the block starting at each code index, -1 for none
  // For a code index where no block starts, the empty block that leaves
  // the region there; and the block entered at each code index, one of
  // those or the entry there, so that no transfer tests for none.
  VsmBlock out[VSM_CODE_SIZE + 1];
  VsmUop outUop[VSM_CODE_SIZE + 1];
  const VsmBlock *entry[VSM_CODE_SIZE + 1];
  Word value[VSM_REGION_DEPTH];        // the values of an expression, by depth
};
extern VsmRegionTables VsmRegions;

// Whether VsmStepDecode builds regions (on by default; the tests of the
// combined steps alone turn it off).
extern bool VsmRegionsOn;

// Builds the regions of the decoded code and marks their entries in the
// stream (handler VSM_STEP_REGION); called by VsmStepDecode.
void VsmRegionBuild();

// What a run of the region left: the stack top, the instructions left,
// the code index to go on at, and whether the step at pc must run in place
// of the region there (`under`: it declined to, or a statement there would
// stop). Sixteen bytes, so that it comes back in two registers.
struct VsmRegionOut {
  Word *sp;
  std::uint16_t pc;
  bool under;
  std::int32_t left;
};
static_assert(VSM_CODE_SIZE <= UINT16_MAX && (sizeof(VsmRegionOut) == 16 || sizeof(void *) != 8));

// Runs the region from the block at pc, `left` instructions at the most,
// with the stack's guard `guard` (VsmCpu). Called with no stack, it only
// hands VsmRegionThread its table of labels.
VsmRegionOut VsmRegionRun(Word *sp, int pc, int left, Word *guard);

// Looks for the names of block `block` that were not found yet, as the
// runner does on entering it: true when all are found now (its `need` is
// then its instructions).
bool VsmRegionResolve(int block);

// Writes into every micro-operation the place of the runner's code for its
// op (`go`); VsmRegionBuild calls it, and so must what changes an op.
void VsmRegionThread();
