// The virtual stack machine: one global record holding the compiled word
// code, the interned texts and variable storage, the variable table, the
// line address table and the typed operand stack, plus the emitters the
// compiler fills the code buffer with and the slice-wise execution loop.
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
// The instruction set: the one definition of every opcode.
//
//   X(number, NAME, emitter suffix, operand shape, stack effect)
//
// The stack effect is the most entries the instruction leaves on the stack
// beyond those it found (negative when it only takes entries). No
// instruction adds more than one entry at any moment: the stack guard below
// relies on it, and the growth of a combined step follows from the column.
//
// Operand shapes: NONE (no operand word), JUMP (a code index emitted as the
// placeholder 0 and patched later), LINE (the BASIC line number, recorded in
// the line address table), NUM (a number), TEXT (the work address of an
// interned text).
#define VSM_OPCODES(X)             \
  X(1, END, End, NONE, 0)          \
  X(2, NEXT, Next, NONE, -1)       \
  X(3, RETURN, Return, NONE, -2)   \
  X(4, CLS, Cls, NONE, -1)         \
  X(5, GOSUB, Gosub, NONE, 1)      \
  X(6, GOTO, Goto, NONE, -1)       \
  X(7, RND, Rnd, NONE, 0)          \
  X(8, BEQ, Beq, JUMP, 0)          \
  X(9, JMP, Jmp, JUMP, 0)          \
  X(10, PSET, Pset, NONE, -3)      \
  X(11, LINE, Line, NONE, -5)      \
  X(12, CIRCLE, Circle, NONE, -4)  \
  X(13, FORINIT, ForInit, NONE, 0) \
  X(14, FOR, For, JUMP, 0)         \
  X(15, PRINT, Print, NONE, -1)    \
  X(16, PRINTLF, PrintLf, NONE, 0) \
  X(17, VAR, Var, NONE, -2)        \
  X(18, ARRAY, Array, NONE, -3)    \
  X(19, DIM, Dim, NONE, -2)        \
  X(20, ADR, Adr, LINE, 0)         \
  X(21, GT, Gt, NONE, -2)          \
  X(22, GE, Ge, NONE, -2)          \
  X(23, LT, Lt, NONE, -2)          \
  X(24, LE, Le, NONE, -2)          \
  X(25, NE, Ne, NONE, -2)          \
  X(26, EQ, Eq, NONE, -2)          \
  X(27, PLUS, Plus, NONE, -1)      \
  X(28, MINUS, Minus, NONE, -1)    \
  X(29, MULT, Mult, NONE, -1)      \
  X(30, DIV, Div, NONE, -1)        \
  X(31, MOD, Mod, NONE, -1)        \
  X(32, PUSHNUM, PushNum, NUM, 1)  \
  X(33, PUSHVAR, PushVar, TEXT, 1) \
  X(34, PUSHSTR, PushStr, TEXT, 1) \
  X(35, PUSHARRAY, PushArray, TEXT, 1)

enum : Word {
#define VSM_OPCODE_ENUM(num, name, fn, shape, effect) OP_##name = num,
  VSM_OPCODES(VSM_OPCODE_ENUM)
#undef VSM_OPCODE_ENUM
};

inline constexpr int VSM_OP_COUNT = 35;  // opcodes 1..35; 0 and >35 illegal

enum VsmShape { VSM_SHAPE_NONE, VSM_SHAPE_JUMP, VSM_SHAPE_LINE, VSM_SHAPE_NUM, VSM_SHAPE_TEXT };

struct VsmOpInfo {
  const char *name;  // "OP_END", ...; nullptr for a number that is no opcode
  VsmShape shape;
  int effect;  // the most entries it adds to the stack (negative: the fewest it takes)
};

// Indexed by opcode number, 0 to VSM_OP_COUNT.
// clang-format off
inline constexpr VsmOpInfo VsmOpTable[VSM_OP_COUNT + 1] = {
    {nullptr, VSM_SHAPE_NONE, 0},
#define VSM_OPCODE_INFO(num, name, fn, shape, effect) {"OP_" #name, VSM_SHAPE_##shape, effect},
    VSM_OPCODES(VSM_OPCODE_INFO)
#undef VSM_OPCODE_INFO
};
// clang-format on

#define VSM_OPCODE_EFFECT_CHECK(num, name, fn, shape, effect) \
  static_assert(effect <= 1, "OP_" #name " adds more than one entry");
VSM_OPCODES(VSM_OPCODE_EFFECT_CHECK)
#undef VSM_OPCODE_EFFECT_CHECK

// Number of operand words that follow the opcode (0 or 1).
constexpr int VsmOpOperandCnt(Word op) {
  return op >= 1 && op <= VSM_OP_COUNT && VsmOpTable[op].shape != VSM_SHAPE_NONE;
}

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
};

extern VsmRecord Vsm;

// ---------------------------------------------------------------------------
// Lifecycle and mode.

void VsmInit();      // zero the whole record: MODE_INIT, all tables empty
void VsmReset();     // after a successful parse: switch to MODE_EXEC
int VsmIsExecEnd();  // 1 unless the machine is in MODE_EXEC
void VsmDebugCodeBuf();
void VsmDebugWorkBuf();
void VsmDebugAdrBuf();

// ---------------------------------------------------------------------------
// Code buffer.

void VsmCodeAdd(unsigned word);  // append the low 16 bits; dropped when full

#define VSM_DECLARE_NONE(fn) void VsmCodeAdd##fn();
#define VSM_DECLARE_JUMP(fn) void VsmCodeAdd##fn();
#define VSM_DECLARE_LINE(fn) void VsmCodeAdd##fn(Word line);
#define VSM_DECLARE_NUM(fn) void VsmCodeAdd##fn(unsigned value);
#define VSM_DECLARE_TEXT(fn) void VsmCodeAdd##fn(const char *text);
#define VSM_DECLARE_EMITTER(num, name, fn, shape, effect) VSM_DECLARE_##shape(fn)
VSM_OPCODES(VSM_DECLARE_EMITTER)
#undef VSM_DECLARE_EMITTER

void VsmCodePatchBeq(Word index);
void VsmCodePatchJmp(Word index);
void VsmCodePatchFor(Word index);
Word VsmCodeGetCnt();
int VsmCodeIsFull();
int VsmCodeIsLost();  // 1 when a word was dropped since VsmInit

// ---------------------------------------------------------------------------
// Work buffer. Storage blocks never take word 1998, and no allocation ever
// takes ADR_ERR. An allocation that does not fit returns ADR_ERR, writes
// nothing and sets workCnt to VSM_WORK_SIZE: the buffer counts as full from
// then on, and the count never wraps.

Word VsmWorkAddStr(const char *text);
Word VsmWorkAddVar(Word count);
int VsmWorkIsReg(const char *text);
Word VsmWrokGetAdr(const char *text);
int VsmWorkIsFull();

// Variable table.

Word VsmVarReg(Word name, Word size);
Word VsmVarAdd(Word name);
Word VsmVarGetAdr(Word name, Word kind);
Word VsmVarGetSize(Word name, Word kind);
int VsmVarIsReg(Word name, Word kind);
int VsmVarIsFull();

// Line address table.

void VsmAdrAdd(Word line, Word pc);
Word VsmAdrGetPc(Word line);
int VsmAdrIsPc(Word line);
int VsmAdrIsFull();

// ---------------------------------------------------------------------------
// Operand stack.

void VsmStackPush(Word type, Word value);
Word VsmStackPop();
Word VsmStackPopNum();
const char *VsmStackPopStr();
Word VsmStackPopAdr();
Word VsmStackGetTopType();
Word VsmStackGetTopNum();
int VsmStackIsFull();

// ---------------------------------------------------------------------------
// Execution: one slice of at most VSM_SLICE instructions; MODE_EXEC only.
// VsmExec runs the decoded stream, combined steps included. VsmExecPlain is
// the definition it must agree with in every field above but `steps`: the
// base instructions one at a time, straight from the code buffer.

void VsmExec();
void VsmExecPlain();

// The plain loop for a part of a slice, for hosts that run a program
// instruction by instruction: the slice has run `done` instructions so far
// (0 to VSM_SLICE - 1), and this call runs at most `count` more of it,
// stopping earlier where the slice or the run ends. Returns the number of
// instructions run, the one that stopped the run included (a guard that
// trips and the end of the code run none). VsmExecPlain is
// VsmExecPlainPart(0, VSM_SLICE).
int VsmExecPlainPart(int done, int count);

// With the build option BASIC_VSM_COUNT (VSM_COUNT=1), the number of base
// instructions both loops have run since the process started; the counting
// build prints it to standard error at exit. Always 0 otherwise.
unsigned long long VsmGetCount();

// ---------------------------------------------------------------------------
// Human-readable dumps for tests and debugging. They write into the caller's
// buffer of `size` bytes, truncating the text to size - 1 characters and
// always zero-terminating it (nothing is written when size is 0 or less),
// return the number of characters stored, and never print.
//
// VsmDumpCode: one line per instruction, from index 0 to codeCnt, all numbers
// in unsigned decimal:
//   "<index> <NAME>\n"            an opcode without operand, e.g. "4 OP_PLUS"
//   "<index> <NAME> <operand>\n"  an opcode with its operand, e.g. "0 OP_ADR 10"
//   "<index> <NAME>\n"            also an operand opcode whose operand was lost
//                                 at the end of the code
//   "<index> ILLEGAL <word>\n"    a word that is no opcode, e.g. "7 ILLEGAL 0"
// VsmDumpAdr: "<line> <pc>\n" per line address entry, in table order.

//
// VsmDumpSteps: one line per code index from 0 to codeCnt, the step that runs
// there: "<index> <step> <count>\n", where the step is the opcode name
// without its prefix for a base instruction ("4 PLUS 1"), the names of the
// covered instructions joined by '+' for a combined step
// ("2 PUSHNUM+PUSHVAR+VAR 3"), "ILLEGAL" for a word that is no opcode and
// "END-OF-CODE" where the run ends (count 0).

int VsmDumpCode(char *out, int size);
int VsmDumpSteps(char *out, int size);
int VsmDumpAdr(char *out, int size);
