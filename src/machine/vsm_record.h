// The machine's record and its instruction set: the sizes of the fixed
// tables, the modes, kinds and tags, the one table of the opcodes, the
// record itself, and its lifecycle. Every other file of the machine builds
// on this one; it builds on none of them.
#pragma once

#include <cstdint>

using Word = std::uint16_t;

// ---------------------------------------------------------------------------
// Sizes of the fixed tables.

inline constexpr int VSM_STACK_SIZE = 100;  // words, 49 entries usable
inline constexpr int VSM_CODE_SIZE = 1000;  // code words
inline constexpr int VSM_WORK_SIZE = 2000;  // work words
inline constexpr int VSM_VAR_SIZE = 200;    // variable entries
inline constexpr int VSM_ADR_SIZE = 200;    // line address entries
inline constexpr int VSM_SLICE = 50;        // instructions per VsmExec call
inline constexpr int VSM_ADR_HASH = 512;    // slots of the line number index
static_assert(VSM_ADR_HASH >= 2 * VSM_ADR_SIZE && (VSM_ADR_HASH & (VSM_ADR_HASH - 1)) == 0);

// The scratch word: the last work word, returned by failed allocations.
inline constexpr Word ADR_ERR = VSM_WORK_SIZE - 1;

// ---------------------------------------------------------------------------
// Modes.

enum : Word {
  MODE_INIT = 0,  // code is being built
  MODE_EXEC = 1,  // executing
  MODE_ERR = 2,   // stopped by a run-time error; final
  MODE_END = 3,   // stopped by END or by running off the code; final
};

// Variable kinds.
enum : Word {
  VAR_SCALAR = 2,
  VAR_ARRAY = 3,
};

// Stack entry tags (the word on top of each two-word entry).
enum : Word {
  TYPE_NONE = 1,   // reported for an empty stack, never stored
  TYPE_NUM = 2,    // a number
  TYPE_VAR = 3,    // work address of a scalar's interned name
  TYPE_ARRAY = 4,  // work address of an array's name; index entry below
  TYPE_STR = 5,    // work address of an interned string entry
  TYPE_FOR = 6,    // FOR frame marker
  TYPE_GOSUB = 7,  // GOSUB frame marker
};

// Why a run stopped in MODE_ERR: a reported error, or one of the stops that
// print no report. VSM_STOP_NONE while the run goes on and after END.
//   X(NAME, explanation)   the explanation of a stop without a report
#define VSM_STOPS(X)                                                  \
  X(NONE, "")                                                         \
  X(REPORT, "")                                                       \
  X(NEXT, "NEXT without FOR")                                         \
  X(NEXT_GOSUB, "NEXT in a subroutine without a FOR loop of its own") \
  X(RETURN, "RETURN without GOSUB")                                   \
  X(RETURN_FOR, "RETURN inside a FOR loop that is still running")     \
  X(GOTO, "GOTO %d: line not in the table of jump targets")           \
  X(GOSUB, "GOSUB %d: line not in the table of jump targets")         \
  X(PRINT, "PRINT of an entry that is neither a number nor a string")

enum : Word {
#define VSM_STOP_ENUM(name, text) VSM_STOP_##name,
  VSM_STOPS(VSM_STOP_ENUM)
#undef VSM_STOP_ENUM
};

// The explanation of a stop, with %d for the target line of GOTO and GOSUB.
inline constexpr const char *VsmStopText[] = {
#define VSM_STOP_TEXT(name, text) text,
    VSM_STOPS(VSM_STOP_TEXT)
#undef VSM_STOP_TEXT
};

// ---------------------------------------------------------------------------
// The instruction set: the one definition of every opcode. Everything else
// the machine knows about an opcode (its emitter, its name in the dumps,
// the pops and pushes the combined steps add up, which opcodes jump, which
// call a host service, which operands are code indices, which opcodes are
// operators, and what it does in a sentence for someone learning the
// machine) follows from it.
//
//   X(number, NAME, emitter, operand, pops, pushes, jumps, host, kind, sentence)
//
// Operand: NONE (no operand word), JUMP (a code index, emitted as the
// placeholder 0 and patched by VsmCodePatch), LINE (the BASIC line number,
// recorded in the line address table), NUM (a number), TEXT (the work
// address of an interned text).
// Pops and pushes: the entries the instruction takes and leaves at the
// most (an array element counts as its reference alone). Their difference
// is the most it adds to the stack; no instruction adds more than one entry
// at any moment (a static_assert below): the stack guard relies on it.
// Jumps: 1 when it may set pc to another index than the next instruction.
// Host: 1 when it calls a host service (host.h), which may set the flag that
// ends a run of many slices at the end of its slice (a frame bound reached
// by CLS): the fast loop looks at that flag after these instructions only.
// Kind: BASE, CMP (a comparison: sets the flag from L and R) or CALC
// (arithmetic: pushes a number computed from L and R). L is the entry
// pushed first, R the one on top; a comparison sets `flag` to 0 when it
// holds and to 1 when it does not, and BEQ jumps on 1.
// Sentence: one line of plain text (no tab, no line feed), as `basic
// --opcodes` and hover help show it; it starts in lower case, the name
// being its subject.
// A new opcode: a row here, the pins under the table, its case in
// VsmBaseRun (vsm_base.h), what compiles to it (bison.cpp), a statement
// for it in the opcode test of tests/vsm_test.cpp; README, The machine,
// lists every place.
// clang-format off
#define VSM_OPCODES(X)                                                                               \
  X(1, END, VsmCodeAddEnd, NONE, 0, 0, 0, 0, BASE,                                                   \
    "ends the run")                                                                                  \
  X(2, NEXT, VsmCodeAddNext, NONE, 3, 2, 1, 0, BASE,                                                 \
    "ends a pass of the FOR loop whose frame is on top of the stack: adds 1 to the loop's "          \
    "variable and goes back to the loop's limit test")                                               \
  X(3, RETURN, VsmCodeAddReturn, NONE, 2, 0, 1, 0, BASE,                                             \
    "takes the GOSUB frame off the top of the stack and goes back to the instruction after its "     \
    "GOSUB")                                                                                         \
  X(4, CLS, VsmCodeAddCls, NONE, 1, 0, 0, 1, BASE,                                                   \
    "takes a colour off the stack and clears the screen in it")                                      \
  X(5, GOSUB, VsmCodeAddGosub, NONE, 1, 2, 1, 0, BASE,                                               \
    "takes a line number off the stack, leaves the way back there as a GOSUB frame and jumps "       \
    "to that line")                                                                                  \
  X(6, GOTO, VsmCodeAddGoto, NONE, 1, 0, 1, 0, BASE,                                                 \
    "takes a line number off the stack and jumps to that line")                                      \
  X(7, RND, VsmCodeAddRnd, NONE, 1, 1, 0, 0, BASE,                                                   \
    "takes n off the stack and pushes a random number from 0 to n - 1")                              \
  X(8, BEQ, VsmCodeAddBeq, JUMP, 0, 0, 1, 0, BASE,                                                   \
    "jumps to its operand when the last comparison was false, and goes on with the next "            \
    "instruction when it was true")                                                                  \
  X(9, JMP, VsmCodeAddJmp, JUMP, 0, 0, 1, 0, BASE,                                                   \
    "jumps to its operand")                                                                          \
  X(10, PSET, VsmCodeAddPset, NONE, 3, 0, 0, 1, BASE,                                                \
    "takes x, y and a colour off the stack and draws the point x, y")                                \
  X(11, LINE, VsmCodeAddLine, NONE, 5, 0, 0, 1, BASE,                                                \
    "takes x1, y1, x2, y2 and a colour off the stack and draws the line from x1, y1 to x2, y2")      \
  X(12, CIRCLE, VsmCodeAddCircle, NONE, 4, 0, 0, 1, BASE,                                            \
    "takes x, y, a radius and a colour off the stack and draws the circle around x, y")              \
  X(13, FORINIT, VsmCodeAddForInit, NONE, 2, 2, 0, 0, BASE,                                          \
    "takes a FOR loop's variable and its start value off the stack, stores the value and "           \
    "leaves the loop's frame: where the loop's limit test begins, and the variable")                 \
  X(14, FOR, VsmCodeAddFor, JUMP, 3, 3, 1, 0, BASE,                                                  \
    "takes the limit off the stack: when the loop's variable is above it (unsigned), jumps to "      \
    "its operand, past the loop, and drops the loop's frame; else marks the frame with FOR and "     \
    "goes on into the loop's body")                                                                  \
  X(15, PRINT, VsmCodeAddPrint, NONE, 1, 0, 0, 1, BASE,                                              \
    "takes a number or a string off the stack and prints it, followed by a blank")                   \
  X(16, PRINTLF, VsmCodeAddPrintLf, NONE, 0, 0, 0, 1, BASE,                                          \
    "ends the printed line")                                                                         \
  X(17, VAR, VsmCodeAddVar, NONE, 2, 0, 0, 0, BASE,                                                  \
    "takes a variable and a value off the stack and stores the value in the variable")               \
  X(18, ARRAY, VsmCodeAddArray, NONE, 3, 0, 0, 0, BASE,                                              \
    "takes an array, a value and an index off the stack and stores the value in that element "       \
    "of the array")                                                                                  \
  X(19, DIM, VsmCodeAddDim, NONE, 2, 0, 0, 0, BASE,                                                  \
    "takes an array and its size off the stack and creates the array, its elements numbered "        \
    "from 0 to the size - 1")                                                                        \
  X(20, ADR, VsmCodeAddAdr, LINE, 0, 0, 0, 0, BASE,                                                  \
    "starts a line: its operand is the line's number, which the report of a run-time error "         \
    "names")                                                                                         \
  X(21, GT, VsmCodeAddGt, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them, unsigned: true when the left one is "        \
    "greater than the right one")                                                                    \
  X(22, GE, VsmCodeAddGe, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them, unsigned: true when the left one is "        \
    "greater than the right one or equal to it")                                                     \
  X(23, LT, VsmCodeAddLt, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them, unsigned: true when the left one is "        \
    "less than the right one")                                                                       \
  X(24, LE, VsmCodeAddLe, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them, unsigned: true when the left one is "        \
    "less than the right one or equal to it")                                                        \
  X(25, NE, VsmCodeAddNe, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them: true when they differ")                      \
  X(26, EQ, VsmCodeAddEq, NONE, 2, 0, 0, 0, CMP,                                                     \
    "takes two numbers off the stack and compares them: true when they are equal")                   \
  X(27, PLUS, VsmCodeAddPlus, NONE, 2, 1, 0, 0, CALC,                                                \
    "takes two numbers off the stack and pushes their sum, wrapped to 16 bits")                      \
  X(28, MINUS, VsmCodeAddMinus, NONE, 2, 1, 0, 0, CALC,                                              \
    "takes two numbers off the stack and pushes the left one minus the right one, wrapped to "       \
    "16 bits")                                                                                       \
  X(29, MULT, VsmCodeAddMult, NONE, 2, 1, 0, 0, CALC,                                                \
    "takes two numbers off the stack and pushes their product, wrapped to 16 bits")                  \
  X(30, DIV, VsmCodeAddDiv, NONE, 2, 1, 0, 0, CALC,                                                  \
    "takes two numbers off the stack and pushes the left one divided by the right one, both "        \
    "signed, rounded toward zero")                                                                   \
  X(31, MOD, VsmCodeAddMod, NONE, 2, 1, 0, 0, CALC,                                                  \
    "takes two numbers off the stack and pushes the remainder of the left one divided by the "       \
    "right one, both signed: it has the sign of the left one")                                       \
  X(32, PUSHNUM, VsmCodeAddPushNum, NUM, 0, 1, 0, 0, BASE,                                           \
    "pushes its operand, a number")                                                                  \
  X(33, PUSHVAR, VsmCodeAddPushVar, TEXT, 0, 1, 0, 0, BASE,                                          \
    "pushes the variable that its operand names: the instruction that takes it reads its "           \
    "value, or VAR stores into it")                                                                  \
  X(34, PUSHSTR, VsmCodeAddPushStr, TEXT, 0, 1, 0, 0, BASE,                                          \
    "pushes the string that its operand holds, for PRINT")                                           \
  X(35, PUSHARRAY, VsmCodeAddPushArray, TEXT, 0, 1, 0, 0, BASE,                                      \
    "pushes the array that its operand names: over an index it stands for that element, which "      \
    "the instruction that takes it reads, or ARRAY stores into; DIM takes it over the size")
// clang-format on

enum : Word {
#define VSM_OPCODE_ENUM(num, name, ...) OP_##name = num,
  VSM_OPCODES(VSM_OPCODE_ENUM)
#undef VSM_OPCODE_ENUM
};

// Opcodes 1 to VSM_OP_COUNT; 0 and the numbers above are illegal.
#define VSM_OPCODE_ONE(...) +1
inline constexpr int VSM_OP_COUNT = 0 VSM_OPCODES(VSM_OPCODE_ONE);
#undef VSM_OPCODE_ONE

// The operand kinds, in the order of their names.
#define VSM_SHAPES(X) X(NONE) X(JUMP) X(LINE) X(NUM) X(TEXT)
enum VsmShape {
#define VSM_SHAPE_ENUM(shape) VSM_SHAPE_##shape,
  VSM_SHAPES(VSM_SHAPE_ENUM)
#undef VSM_SHAPE_ENUM
};
// "NONE", ..., indexed by VsmShape.
inline constexpr const char *VsmShapeNames[] = {
#define VSM_SHAPE_NAME(shape) #shape,
    VSM_SHAPES(VSM_SHAPE_NAME)
#undef VSM_SHAPE_NAME
};
enum VsmKind { VSM_KIND_BASE, VSM_KIND_CMP, VSM_KIND_CALC };

struct VsmOpInfo {
  const char *name;  // "OP_END", ...; nullptr for a number that is no opcode
  VsmShape shape;
  int pops;
  int pushes;
  bool jumps;
  bool host;  // calls a host service
  VsmKind kind;
  const char *sentence;  // what it does, for someone learning the machine
};

// Indexed by opcode number, 0 to VSM_OP_COUNT.
// clang-format off
inline constexpr VsmOpInfo VsmOpTable[VSM_OP_COUNT + 1] = {
    {nullptr, VSM_SHAPE_NONE, 0, 0, false, false, VSM_KIND_BASE, nullptr},
#define VSM_OPCODE_INFO(num, name, emit, shape, pops, pushes, jumps, host, kind, sentence) \
  {"OP_" #name, VSM_SHAPE_##shape, pops, pushes, jumps != 0, host != 0, VSM_KIND_##kind, sentence},
    VSM_OPCODES(VSM_OPCODE_INFO)
#undef VSM_OPCODE_INFO
};
// clang-format on

// The opcode table must list every opcode under its own number.
constexpr bool VsmOpTableIsDense() {
  int expected = 1;
#define VSM_OPCODE_CHECK(num, ...) \
  if (num != expected++) return false;
  VSM_OPCODES(VSM_OPCODE_CHECK)
#undef VSM_OPCODE_CHECK
  return expected == VSM_OP_COUNT + 1;
}
static_assert(VsmOpTableIsDense(), "opcodes must be numbered 1 to VSM_OP_COUNT in order");

constexpr bool VsmOpIsLegal(Word op) { return op >= 1 && op <= VSM_OP_COUNT; }

// Number of operand words that follow the opcode (0 or 1).
constexpr int VsmOpOperandCnt(Word op) {
  return VsmOpIsLegal(op) && VsmOpTable[op].shape != VSM_SHAPE_NONE;
}
// Whether the operand is a code index (a jump target).
constexpr bool VsmOpHasTarget(Word op) {
  return VsmOpIsLegal(op) && VsmOpTable[op].shape == VSM_SHAPE_JUMP;
}
// Entries taken, and the most entries added beyond those found.
constexpr int VsmOpPops(Word op) { return VsmOpIsLegal(op) ? VsmOpTable[op].pops : 0; }
constexpr int VsmOpEffect(Word op) {
  return VsmOpIsLegal(op) ? VsmOpTable[op].pushes - VsmOpTable[op].pops : 0;
}
// The instructions that may set pc to any value.
constexpr bool VsmOpJumps(Word op) { return VsmOpIsLegal(op) && VsmOpTable[op].jumps; }
// The instructions that call a host service.
constexpr bool VsmOpCallsHost(Word op) { return VsmOpIsLegal(op) && VsmOpTable[op].host; }
constexpr bool VsmOpIsCompare(Word op) {
  return VsmOpIsLegal(op) && VsmOpTable[op].kind == VSM_KIND_CMP;
}
constexpr bool VsmOpIsCalc(Word op) {
  return VsmOpIsLegal(op) && VsmOpTable[op].kind == VSM_KIND_CALC;
}

// The case labels of the opcodes of one kind, for a switch over opcodes:
// `VSM_OP_CASES(CMP)` is `case OP_GT: case OP_GE: ...` and
// `VSM_OP_CASES(CALC)` the same for arithmetic, following the kind column,
// so that a new operator row needs no list of its own.
#define VSM_OP_CASE_ONE_CMP(num, name, emit, shape, pops, pushes, jumps, host, kind, ...) \
  VSM_OP_CASE_IF_CMP_##kind(name)
#define VSM_OP_CASE_ONE_CALC(num, name, emit, shape, pops, pushes, jumps, host, kind, ...) \
  VSM_OP_CASE_IF_CALC_##kind(name)
#define VSM_OP_CASE_IF_CMP_BASE(name)
#define VSM_OP_CASE_IF_CMP_CMP(name) case OP_##name:
#define VSM_OP_CASE_IF_CMP_CALC(name)
#define VSM_OP_CASE_IF_CALC_BASE(name)
#define VSM_OP_CASE_IF_CALC_CMP(name)
#define VSM_OP_CASE_IF_CALC_CALC(name) case OP_##name:
#define VSM_OP_CASES(kind) VSM_OPCODES(VSM_OP_CASE_ONE_##kind)

#define VSM_OPCODE_EFFECT_CHECK(num, name, emit, shape, pops, pushes, ...) \
  static_assert(pushes - pops <= 1, "OP_" #name " adds more than one entry");
VSM_OPCODES(VSM_OPCODE_EFFECT_CHECK)
#undef VSM_OPCODE_EFFECT_CHECK

// Every sentence is one line that a table can hold as a column: it begins
// with a lower-case letter and has no control character.
constexpr bool VsmOpSentencesArePlain() {
  for (int op = 1; op <= VSM_OP_COUNT; op++) {
    const char *p = VsmOpTable[op].sentence;
    if (*p < 'a' || *p > 'z') return false;
    for (; *p != 0; p++) {
      if (static_cast<unsigned char>(*p) < 32 || *p == 127) return false;
    }
  }
  return true;
}
static_assert(VsmOpSentencesArePlain(), "a sentence is a line of text without control characters");

// A few of the derived facts, pinned (a new opcode changes the count).
static_assert(VSM_OP_COUNT == 35);
static_assert(VsmOpJumps(OP_GOTO) && VsmOpJumps(OP_FOR) && VsmOpJumps(OP_NEXT) &&
              !VsmOpJumps(OP_ADR) && !VsmOpJumps(OP_PRINT));
static_assert(VsmOpIsCompare(OP_GT) && VsmOpIsCompare(OP_EQ) && !VsmOpIsCompare(OP_PLUS) &&
              !VsmOpIsCompare(OP_VAR));
static_assert(VsmOpIsCalc(OP_MOD) && !VsmOpIsCalc(OP_EQ));
static_assert(VsmOpCallsHost(OP_CLS) && VsmOpCallsHost(OP_PRINTLF) && !VsmOpCallsHost(OP_RND) &&
              !VsmOpCallsHost(OP_GOSUB));
static_assert(VsmOpHasTarget(OP_BEQ) && VsmOpHasTarget(OP_FOR) && !VsmOpHasTarget(OP_ADR) &&
              !VsmOpHasTarget(OP_GOTO));
static_assert(VsmOpPops(OP_ARRAY) == 3 && VsmOpPops(OP_LINE) == 5 && VsmOpPops(OP_PUSHNUM) == 0);
static_assert(VsmOpEffect(OP_GOSUB) == 1 && VsmOpEffect(OP_NEXT) == -1 && !VsmOpIsLegal(0) &&
              !VsmOpIsLegal(VSM_OP_COUNT + 1));

// ---------------------------------------------------------------------------
// The machine record.

struct VsmVar {
  Word kind;  // VAR_SCALAR or VAR_ARRAY
  Word size;  // storage words: 1 for a scalar, the element count for an array
  Word name;  // work address of the interned name
  Word adr;   // work address of the first storage word, or ADR_ERR
};

struct VsmAdr {
  Word line;  // BASIC line number
  Word pc;    // code index of the line's OP_ADR word
};

// One entry of the decoded stream: the step that runs when pc is at its code
// index. A step is a base instruction or a combined step covering `count`
// base instructions in a row (see vsm_steps.h); `single` is what runs there
// when the combined step may not run as one. `arg` holds the operand words
// of the covered instructions in order, and `src` where each operand's value
// is read: the operand word itself for a number or a line, the value word of
// a scalar, the entry of an array. A scalar's or an array's is filled in the
// first time the step finds it registered (entries are never moved or
// removed); `pending` has bit k set until src[k] is known, `arrays` bit k
// when operand k names an array. A step with a pending operand runs the
// handler VSM_STEP_RESOLVE, which looks again and, once all are found,
// replaces itself by the combined step. The stream holds addresses inside
// this record: a copy of the record runs only after its own VsmReset.
inline constexpr int VSM_STEP_ARGS = 5;
struct alignas(64) VsmStep {
  std::uint8_t handler;   // what runs: an opcode, a combined step, or the end of the code
  std::uint8_t single;    // the base handler at this index
  std::uint8_t combined;  // the combined step, once `handler` names it (0 for none)
  std::uint8_t count;     // base instructions covered (1 for a base instruction)
  std::uint8_t growth;    // most entries the stack grows by before a covered instruction starts
  std::uint8_t pending;
  std::uint8_t arrays;
  Word arg[VSM_STEP_ARGS];
  Word *src[VSM_STEP_ARGS];
};
static_assert(sizeof(VsmStep) == 64);

struct VsmRecord {
  Word mode;
  std::int16_t pc;    // next code word to fetch
  std::int16_t line;  // line number set by the last OP_ADR
  std::int32_t flag;  // 1 when the last comparison did not hold
  std::int16_t stackCnt;
  Word stackBuf[VSM_STACK_SIZE];
  std::int16_t codeCnt;
  Word codeBuf[VSM_CODE_SIZE];
  std::int16_t workCnt;
  Word workBuf[VSM_WORK_SIZE];
  std::int16_t varCnt;
  VsmVar varBuf[VSM_VAR_SIZE];
  std::int16_t adrCnt;
  VsmAdr adrBuf[VSM_ADR_SIZE];
  // Bookkeeping beyond the tables above.
  Word codeLost;  // 1 once VsmCodeAdd dropped a word because the buffer was full
  // Words taken by interned entries. They form a prefix of the work buffer
  // (texts are interned only while compiling, before any storage exists),
  // and the interning search walks exactly this prefix. It differs from
  // workCnt once storage is allocated or an allocation failed.
  std::int16_t workStrCnt;
  // Lookup indices, kept up to date as entries are added. Entries are never
  // removed or moved, so each index returns exactly what the first-match
  // scan of its table returns.
  //   varIndex[kind - VAR_SCALAR][name]: 1 + the index of the first entry of
  //     that kind and name, 0 when there is none (names are work addresses).
  //   adrHash: open-addressed slots, 1 + the index of the first entry of a
  //     line number, 0 for an empty slot.
  Word varIndex[2][VSM_WORK_SIZE];
  Word adrHash[VSM_ADR_HASH];
  // The execution loop's view of the code, made by VsmReset (the code is
  // not written after it): one step per code index, operand words included,
  // and one more at codeCnt that ends the run.
  VsmStep steps[VSM_CODE_SIZE + 1];
  // Why the run stopped in MODE_ERR (VSM_STOP_...), and for a jump to a
  // line that is not in the table the target line number.
  Word stop;
  Word stopLine;
  // Where it stopped in MODE_ERR: the code index of the instruction that
  // failed, or of the one that a full table kept from running (codeCnt
  // when that was the end of the code); and the report's message
  // ("Division by zero!"), nullptr for a stop without one.
  Word stopPc;
  const char *stopReport;
};

extern VsmRecord Vsm;

#ifndef VSM_WRITES
#define VSM_WRITES 0
#endif

// With VSM_WRITES=1 (the web build), the last store into each work word,
// beside the record, for a host that shows where a value came from; VsmInit
// clears it. While VsmWriteNow is not 0, the stores of VsmBaseRun (VAR,
// ARRAY, FORINIT and NEXT, vsm_base.h) note in the word's entry
// VsmWriteNow, the code index of the storing instruction and the line it
// is in; the host sets VsmWriteNow before each instruction (to its count of
// instructions) and back to 0 after them. The plain loop runs every
// instruction through VsmBaseRun, the fast loop's combined steps do not: a
// host notes only around the plain loop.
struct VsmWriteRecord {
  long long stamp[VSM_WORK_SIZE];  // 0: no store noted
  Word index[VSM_WORK_SIZE];
  std::int16_t line[VSM_WORK_SIZE];
};

#if VSM_WRITES
extern VsmWriteRecord VsmWrites;
extern long long VsmWriteNow;
#endif

// ---------------------------------------------------------------------------
// Lifecycle and mode (VsmReset, which decodes the code, is in vsm_decode.h).

void VsmInit();      // zero the whole record: MODE_INIT, all tables empty
int VsmIsExecEnd();  // 1 unless the machine is in MODE_EXEC
void VsmDebugCodeBuf();
void VsmDebugWorkBuf();
void VsmDebugAdrBuf();
