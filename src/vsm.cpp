// The virtual stack machine: record, code buffer and emitters, work buffer,
// variable and line address tables, typed operand stack and the execution
// loop.
#include "vsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "check.h"
#include "host.h"
#include "rand.h"

VsmRecord Vsm;

// The largest index an allocation may end at: interned entries may take word
// 1998 (their last word is at most this), storage blocks may not (the word
// after a block is at most this). Neither ever takes ADR_ERR.
static constexpr int VSM_WORK_LAST = ADR_ERR - 1;

static_assert(ADR_ERR == VSM_WORK_SIZE - 1);
static_assert(VSM_CODE_SIZE <= INT16_MAX && VSM_WORK_SIZE <= INT16_MAX);
static_assert(VSM_STACK_SIZE % 2 == 0, "stack entries are two words");
static_assert(sizeof(VsmVar) == 4 * sizeof(Word) && sizeof(VsmAdr) == 2 * sizeof(Word));

// The opcode table must list every opcode under its own number.
static constexpr bool VsmOpTableIsDense() {
  int expected = 1;
#define VSM_OPCODE_CHECK(num, name, fn, shape) \
  if (num != expected++) return false;
  VSM_OPCODES(VSM_OPCODE_CHECK)
#undef VSM_OPCODE_CHECK
  return expected == VSM_OP_COUNT + 1;
}
static_assert(VsmOpTableIsDense(), "opcodes must be numbered 1 to VSM_OP_COUNT in order");

// ---------------------------------------------------------------------------
// Lifecycle and mode.

void VsmInit() { std::memset(&Vsm, 0, sizeof Vsm); }

static void VsmExecDecode();

void VsmReset() {
  VsmDebugCodeBuf();
  VsmDebugWorkBuf();
  VsmDebugAdrBuf();
  VsmExecDecode();
  Vsm.mode = MODE_EXEC;
}

int VsmIsExecEnd() { return Vsm.mode != MODE_EXEC; }

// Diagnostic hooks: each walks its table up to the count in use and leaves
// no trace, neither output nor a change of state.
void VsmDebugCodeBuf() {
  for (int i = 0; i < Vsm.codeCnt; i++) static_cast<void>(Vsm.codeBuf[i]);
}

void VsmDebugWorkBuf() {
  for (int i = 0; i < Vsm.workCnt; i++) static_cast<void>(Vsm.workBuf[i]);
}

void VsmDebugAdrBuf() {
  for (int i = 0; i < Vsm.adrCnt; i++) static_cast<void>(Vsm.adrBuf[i]);
}

// ---------------------------------------------------------------------------
// Code buffer.

void VsmCodeAdd(unsigned word) {
  if (VsmCodeIsFull()) {
    Vsm.codeLost = 1;
    return;
  }
  Vsm.codeBuf[Vsm.codeCnt++] = static_cast<Word>(word);
}

// One emitter per opcode, shaped by its operand: none, a jump placeholder, the
// line number (recorded first, so the pair names the OP_ADR word itself), a
// number, or the work address of a text interned even when no code word fits.
#define VSM_DEFINE_NONE(op, fn) \
  void VsmCodeAdd##fn() { VsmCodeAdd(op); }
#define VSM_DEFINE_JUMP(op, fn) \
  void VsmCodeAdd##fn() {       \
    VsmCodeAdd(op);             \
    VsmCodeAdd(0);              \
  }
#define VSM_DEFINE_LINE(op, fn)       \
  void VsmCodeAdd##fn(Word line) {    \
    VsmAdrAdd(line, VsmCodeGetCnt()); \
    VsmCodeAdd(op);                   \
    VsmCodeAdd(line);                 \
  }
#define VSM_DEFINE_NUM(op, fn)          \
  void VsmCodeAdd##fn(unsigned value) { \
    VsmCodeAdd(op);                     \
    VsmCodeAdd(value);                  \
  }
#define VSM_DEFINE_TEXT(op, fn)           \
  void VsmCodeAdd##fn(const char *text) { \
    const Word adr = VsmWorkAddStr(text); \
    VsmCodeAdd(op);                       \
    VsmCodeAdd(adr);                      \
  }
#define VSM_DEFINE_EMITTER(num, name, fn, shape) VSM_DEFINE_##shape(OP_##name, fn)
VSM_OPCODES(VSM_DEFINE_EMITTER)
#undef VSM_DEFINE_EMITTER
#undef VSM_DEFINE_NONE
#undef VSM_DEFINE_JUMP
#undef VSM_DEFINE_LINE
#undef VSM_DEFINE_NUM
#undef VSM_DEFINE_TEXT

// The placeholder at `index` gets the index of the next word to be emitted
// (VSM_CODE_SIZE once the buffer is full). The three differ only in name.
static void VsmCodePatch(Word index) {
  BASIC_ASSERT(index < VSM_CODE_SIZE);
  Vsm.codeBuf[index] = static_cast<Word>(Vsm.codeCnt);
}

void VsmCodePatchBeq(Word index) { VsmCodePatch(index); }
void VsmCodePatchJmp(Word index) { VsmCodePatch(index); }
void VsmCodePatchFor(Word index) { VsmCodePatch(index); }

Word VsmCodeGetCnt() { return static_cast<Word>(Vsm.codeCnt); }

int VsmCodeIsFull() { return Vsm.codeCnt >= VSM_CODE_SIZE; }

int VsmCodeIsLost() { return Vsm.codeLost; }

// ---------------------------------------------------------------------------
// Work buffer.

// An allocation that does not fit leaves the buffer full for good.
static Word VsmWorkFail() {
  Vsm.workCnt = VSM_WORK_SIZE;
  return ADR_ERR;
}

// Address of the interned entry equal to `text`, or -1. An entry is a length
// word n and n payload words whose bytes hold the text and at least two zero
// bytes, so comparing at most 2n bytes stops inside the payload and matches
// only the identical text.
static int VsmWorkFind(const char *text) {
  for (int adr = 0; adr < Vsm.workStrCnt; adr += Vsm.workBuf[adr] + 1) {
    const char *payload = reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]);
    if (std::strncmp(text, payload, 2 * std::size_t{Vsm.workBuf[adr]}) == 0) return adr;
  }
  return -1;
}

Word VsmWorkAddStr(const char *text) {
  const std::size_t len = std::strlen(text);
  const std::size_t n = (len + 1) / 2 + 1;  // payload words
  const int found = VsmWorkFind(text);
  if (found >= 0) return static_cast<Word>(found);
  if (static_cast<std::size_t>(Vsm.workCnt) + n > std::size_t{VSM_WORK_LAST}) return VsmWorkFail();
  BASIC_ASSERT(Vsm.workStrCnt == Vsm.workCnt);  // no storage below the new entry
  const Word adr = static_cast<Word>(Vsm.workCnt);
  Vsm.workBuf[adr] = static_cast<Word>(n);
  std::memcpy(&Vsm.workBuf[adr + 1], text, len);  // the rest of the payload is zero
  Vsm.workCnt = static_cast<std::int16_t>(adr + n + 1);
  Vsm.workStrCnt = Vsm.workCnt;
  return adr;
}

Word VsmWorkAddVar(Word count) {
  if (Vsm.workCnt + count > VSM_WORK_LAST) return VsmWorkFail();
  const Word adr = static_cast<Word>(Vsm.workCnt);
  Vsm.workCnt = static_cast<std::int16_t>(adr + count);
  return adr;
}

int VsmWorkIsReg(const char *text) { return VsmWorkFind(text) >= 0; }

Word VsmWrokGetAdr(const char *text) {
  const int adr = VsmWorkFind(text);
  if (adr >= 0) return static_cast<Word>(adr);
  BASIC_ASSERT(0 && "VsmWrokGetAdr Err!");
  return ADR_ERR;
}

int VsmWorkIsFull() { return Vsm.workCnt >= VSM_WORK_SIZE; }

// Address of element `index` of a block at `adr`; the scratch word when it
// would lie outside the buffer (only for an array whose storage failed).
static Word VsmWorkGetElem(Word adr, Word index) {
  const int elem = adr + index;
  return elem < VSM_WORK_SIZE ? static_cast<Word>(elem) : ADR_ERR;
}

// ---------------------------------------------------------------------------
// Variable table.

// The index slot of a name and kind, or nullptr for a pair that no compiled
// program produces (a kind other than the two, a name outside the buffer).
static Word *VsmVarSlot(Word name, Word kind) {
  const unsigned k = kind - VAR_SCALAR;
  if (k > 1 || name >= VSM_WORK_SIZE) return nullptr;
  return &Vsm.varIndex[k][name];
}

// The first entry of that name and kind, or nullptr.
static const VsmVar *VsmVarFind(Word name, Word kind) {
  if (const Word *slot = VsmVarSlot(name, kind)) {
    return *slot != 0 ? &Vsm.varBuf[*slot - 1] : nullptr;
  }
  for (int i = 0; i < Vsm.varCnt; i++) {
    const VsmVar &var = Vsm.varBuf[i];
    if (var.name == name && var.kind == kind) return &var;
  }
  return nullptr;
}

Word VsmVarReg(Word name, Word size) {
  if (VsmVarIsFull()) return ADR_ERR;
  const int index = Vsm.varCnt++;
  VsmVar &var = Vsm.varBuf[index];
  var.kind = size == 1 ? VAR_SCALAR : VAR_ARRAY;
  var.size = size;
  var.name = name;
  var.adr = VsmWorkAddVar(size);
  Word *slot = VsmVarSlot(name, var.kind);
  if (slot != nullptr && *slot == 0) *slot = static_cast<Word>(index + 1);
  return var.adr;
}

Word VsmVarAdd(Word name) {
  const VsmVar *var = VsmVarFind(name, VAR_SCALAR);
  return var != nullptr ? var->adr : VsmVarReg(name, 1);
}

Word VsmVarGetAdr(Word name, Word kind) {
  const VsmVar *var = VsmVarFind(name, kind);
  if (var != nullptr) return var->adr;
  BASIC_ASSERT(0 && "VsmVarGetAdr Err!");
  return ADR_ERR;
}

Word VsmVarGetSize(Word name, Word kind) {
  const VsmVar *var = VsmVarFind(name, kind);
  if (var != nullptr) return var->size;
  BASIC_ASSERT(0 && "VsmVarGetSize Err!");
  return ADR_ERR;
}

int VsmVarIsReg(Word name, Word kind) { return VsmVarFind(name, kind) != nullptr; }

int VsmVarIsFull() { return Vsm.varCnt >= VSM_VAR_SIZE; }

// Element `index` of the array `name`: the scratch word for a name without
// an array or an index outside it.
static inline Word VsmVarReadElem(Word name, Word index) {
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  if (array == nullptr || index >= array->size) return Vsm.workBuf[ADR_ERR];
  return Vsm.workBuf[VsmWorkGetElem(array->adr, index)];
}

// ---------------------------------------------------------------------------
// Line address table.

// First slot of a line number's probe sequence in adrHash.
static unsigned VsmAdrSlot(Word line) {
  return (line * 2654435761u) >> (32 - 9) & (VSM_ADR_HASH - 1);
}
static_assert(VSM_ADR_HASH == 1 << 9);

// The first entry of that line, or nullptr: a repeated line resolves to its
// earliest occurrence, the one the index keeps.
static const VsmAdr *VsmAdrFind(Word line) {
  for (unsigned slot = VsmAdrSlot(line);; slot = (slot + 1) & (VSM_ADR_HASH - 1)) {
    const Word index = Vsm.adrHash[slot];
    if (index == 0) return nullptr;
    if (Vsm.adrBuf[index - 1].line == line) return &Vsm.adrBuf[index - 1];
  }
}

void VsmAdrAdd(Word line, Word pc) {
  if (VsmAdrIsFull()) return;
  const int index = Vsm.adrCnt++;
  Vsm.adrBuf[index] = VsmAdr{line, pc};
  // The table holds at most half as many entries as there are slots, so the
  // probe always meets an empty slot.
  for (unsigned slot = VsmAdrSlot(line);; slot = (slot + 1) & (VSM_ADR_HASH - 1)) {
    Word &entry = Vsm.adrHash[slot];
    if (entry == 0) {
      entry = static_cast<Word>(index + 1);
      return;
    }
    if (Vsm.adrBuf[entry - 1].line == line) return;  // an earlier entry wins
  }
}

Word VsmAdrGetPc(Word line) {
  const VsmAdr *adr = VsmAdrFind(line);
  if (adr != nullptr) return adr->pc;
  BASIC_ASSERT(0 && "VsmAdrGetPc Err!");
  return 0;
}

int VsmAdrIsPc(Word line) { return VsmAdrFind(line) != nullptr; }

int VsmAdrIsFull() { return Vsm.adrCnt >= VSM_ADR_SIZE; }

// ---------------------------------------------------------------------------
// Operand stack: entries of a value word with its tag word on top.

void VsmStackPush(Word type, Word value) {
  if (VsmStackIsFull()) return;
  Vsm.stackBuf[Vsm.stackCnt] = value;
  Vsm.stackBuf[Vsm.stackCnt + 1] = type;
  Vsm.stackCnt += 2;
}

Word VsmStackPop() {
  BASIC_ASSERT(Vsm.stackCnt > 0);
  return Vsm.stackBuf[--Vsm.stackCnt];
}

// A number, the value of a scalar, or an array element whose index entry lies
// below the reference. A missing array or an index outside it reads the
// scratch word; a scalar read for the first time is created.
Word VsmStackPopNum() {
  const Word type = VsmStackPop();
  const Word value = VsmStackPop();
  switch (type) {
    case TYPE_NUM:
      return value;
    case TYPE_VAR:
      return Vsm.workBuf[VsmVarAdd(value)];
    case TYPE_ARRAY:
      return VsmVarReadElem(value, VsmStackPopNum());
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
      return 0;
  }
}

// The characters of an interned string, which start after its length word.
// A string that could not be interned (ADR_ERR) is the empty text.
const char *VsmStackPopStr() {
  const Word type = VsmStackPop();
  const Word adr = VsmStackPop();
  if (type != TYPE_STR) {
    BASIC_ASSERT(0 && "VsmStackPopStr Err!");
    return "";
  }
  if (adr >= ADR_ERR) return "";
  return reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]);
}

// The value word's address of a scalar, created on first use.
Word VsmStackPopAdr() {
  BASIC_ASSERT(Vsm.stackCnt >= 2);
  const Word type = VsmStackPop();
  const Word name = VsmStackPop();
  if (type != TYPE_VAR) {
    BASIC_ASSERT(0 && "VsmStackPopAdr Err!");
    return ADR_ERR;
  }
  return VsmVarAdd(name);
}

Word VsmStackGetTopType() {
  return Vsm.stackCnt > 0 ? Vsm.stackBuf[Vsm.stackCnt - 1] : Word{TYPE_NONE};
}

Word VsmStackGetTopNum() { return Vsm.stackCnt > 1 ? Vsm.stackBuf[Vsm.stackCnt - 2] : 1; }

// Room for one more entry. The last two words stay unused, so at most 49
// entries fit; the execution loop stops before an instruction that starts
// with 49, and as no instruction adds more than one entry, no push made by
// an instruction is ever refused.
int VsmStackIsFull() { return Vsm.stackCnt + 2 > VSM_STACK_SIZE - 1; }

// ---------------------------------------------------------------------------
// Execution.
//
// The slice keeps the program counter and the stack top in locals and stores
// them back into the record whenever it returns. Nothing it calls reads
// either: variable registration, the host services and the error report work
// on the tables, the output and `line` only.

namespace {

// The number of words below which the stack may start an instruction: at 98
// words no room for one more entry would remain.
constexpr int VSM_STACK_GUARD = VSM_STACK_SIZE - 2;

// The hot state of one slice. It is only ever handed to functions that are
// inlined into the loop, so that it lives in registers.
struct VsmCpu {
  Word *sp;     // one past the top word of the stack
  int pc;       // next code word
  Word *guard;  // the three table guards in one: an instruction may start
                // only while sp is below it
};

// The guard for the current tables: the stack's own limit, or the bottom of
// the stack, so that any sp trips it, once the work buffer or the variable
// table is full. Only registering a variable can fill either while the
// program runs, so it is recomputed after each registration.
inline Word *VsmExecGuard() {
  const bool full = Vsm.workCnt >= VSM_WORK_SIZE || Vsm.varCnt >= VSM_VAR_SIZE;
  return Vsm.stackBuf + (full ? 0 : VSM_STACK_GUARD);
}

// The value word of a scalar, created on first use.
[[gnu::always_inline]] inline Word &VsmExecScalar(VsmCpu &cpu, Word name) {
  const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[0][name] : 0;
  if (index != 0) return Vsm.workBuf[Vsm.varBuf[index - 1].adr];
  const Word adr = VsmVarAdd(name);
  cpu.guard = VsmExecGuard();
  return Vsm.workBuf[adr];
}

// A number popped from the stack whose top is `sp`, and the new top.
struct VsmPop {
  Word value;
  Word *sp;
};

// The pop of an array element, out of line: its index entry lies below the
// reference and may itself be an element, to any depth. Scalars it creates
// on the way are caught by the caller's guard update.
[[gnu::noinline]] VsmPop VsmExecElem(Word *sp, Word name) {
  sp -= 2;
  Word index = sp[0];
  switch (sp[1]) {
    case TYPE_NUM:
      break;
    case TYPE_VAR:
      index = Vsm.workBuf[VsmVarAdd(index)];
      break;
    case TYPE_ARRAY: {
      const VsmPop inner = VsmExecElem(sp, index);
      index = inner.value;
      sp = inner.sp;
      break;
    }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
  }
  return VsmPop{VsmVarReadElem(name, index), sp};
}

// Pops a number: the typed pop of the stack, with the common cases inline.
[[gnu::always_inline]] inline Word VsmExecNum(VsmCpu &cpu) {
  cpu.sp -= 2;
  const Word value = cpu.sp[0];
  switch (cpu.sp[1]) {
    case TYPE_NUM:
      return value;
    case TYPE_VAR:
      return VsmExecScalar(cpu, value);
    case TYPE_ARRAY:
      // A number or scalar index inline, a nested element out of line.
      switch (cpu.sp[-1]) {
        case TYPE_NUM:
          cpu.sp -= 2;
          return VsmVarReadElem(value, cpu.sp[0]);
        case TYPE_VAR:
          cpu.sp -= 2;
          return VsmVarReadElem(value, VsmExecScalar(cpu, cpu.sp[0]));
        default: {
          const VsmPop elem = VsmExecElem(cpu.sp, value);
          cpu.sp = elem.sp;
          cpu.guard = VsmExecGuard();
          return elem.value;
        }
      }
    default:
      BASIC_ASSERT(0 && "VsmStackPopNum Err!");
      return 0;
  }
}

[[gnu::always_inline]] inline void VsmExecPush(VsmCpu &cpu, Word type, Word value) {
  cpu.sp[0] = value;
  cpu.sp[1] = type;
  cpu.sp += 2;
}

// Pops the address of a scalar's value word: compiled code presents only
// TYPE_VAR entries here.
[[gnu::always_inline]] inline Word VsmExecAdr(VsmCpu &cpu) {
  cpu.sp -= 2;
  if (cpu.sp[1] != TYPE_VAR) {
    BASIC_ASSERT(0 && "VsmStackPopAdr Err!");
    return ADR_ERR;
  }
  return static_cast<Word>(&VsmExecScalar(cpu, cpu.sp[0]) - Vsm.workBuf);
}

// A loop frame's variable address came from an address pop and so lies
// inside the buffer.
inline Word &VsmExecFrameVar(Word adr) {
  BASIC_ASSERT(adr < VSM_WORK_SIZE);
  return Vsm.workBuf[adr];
}

// The operators with two operands: the comparisons, which leave flag 1 when
// the relation does not hold so that OP_BEQ skips the THEN part, and the
// arithmetic, which pushes its result.
#define VSM_EXEC_OPERATORS(X) \
  X(GT)                       \
  X(GE)                       \
  X(LT)                       \
  X(LE)                       \
  X(NE)                       \
  X(EQ)                       \
  X(PLUS)                     \
  X(MINUS)                    \
  X(MULT)                     \
  X(DIV)                      \
  X(MOD)

// Applies operator `op` to L and R; VsmExecOperate pops L itself, R having
// been popped by the caller before. Ordering tests are unsigned; sums, differences and
// products wrap to 16 bits (the product taken unsigned, as two words
// multiplied as int can overflow); division and remainder are signed,
// rounded toward zero, computed in int so that -32768 / -1 gives 32768,
// whose low 16 bits are -32768 again. Returns false for a division by zero.
[[gnu::always_inline]] inline bool VsmExecApply(VsmCpu &cpu, Word op, Word l, Word r) {
  unsigned result = 0;
  switch (op) {
    case OP_GT:
      Vsm.flag = !(l > r);
      return true;
    case OP_GE:
      Vsm.flag = !(l >= r);
      return true;
    case OP_LT:
      Vsm.flag = !(l < r);
      return true;
    case OP_LE:
      Vsm.flag = !(l <= r);
      return true;
    case OP_NE:
      Vsm.flag = !(l != r);
      return true;
    case OP_EQ:
      Vsm.flag = !(l == r);
      return true;
    case OP_PLUS:
      result = l + r;
      break;
    case OP_MINUS:
      result = l - r;
      break;
    case OP_MULT:
      result = std::uint32_t{l} * r;
      break;
    case OP_DIV:
    case OP_MOD: {
      const int sr = static_cast<std::int16_t>(r);
      const int sl = static_cast<std::int16_t>(l);
      if (sr == 0) return false;
      result = static_cast<unsigned>(op == OP_DIV ? sl / sr : sl % sr);
      break;
    }
  }
  VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(result));
  return true;
}

[[gnu::always_inline]] inline bool VsmExecOperate(VsmCpu &cpu, Word op, Word r) {
  return VsmExecApply(cpu, op, VsmExecNum(cpu), r);
}

// The FOR limit test, with the limit popped by the caller: leaves the loop
// through the exit target when the variable exceeds the limit (unsigned), so
// that the loop's entries are gone, or keeps the frame and steps over the
// operand. The limit is read anew before every pass.
[[gnu::always_inline]] inline void VsmExecFor(VsmCpu &cpu, const Word *code, Word limit) {
  const Word adr = VsmExecNum(cpu);
  const Word start = VsmExecNum(cpu);
  if (VsmExecFrameVar(adr) > limit) {
    cpu.pc = code[cpu.pc];
    return;
  }
  VsmExecPush(cpu, TYPE_NUM, start);
  VsmExecPush(cpu, TYPE_NUM, adr);
  VsmExecPush(cpu, TYPE_FOR, 0);
  cpu.pc++;
}

}  // namespace

// Pairs run by one handler: a number (NUM) or a scalar (VAR) pushed for the
// instruction right after it, when that instruction pops it first: as the
// right operand of an operator, the FOR limit, a PRINT item, or (a scalar
// only) the target of an assignment; and an array reference pushed for the
// element store after it. The pair does exactly what the two
// instructions do one after the other, guards and slice count included: it
// runs as a pair only when the second may start within this slice, and
// otherwise runs the push alone.
#define VSM_EXEC_FUSED(X) \
  X(NUM, GT)              \
  X(NUM, GE)              \
  X(NUM, LT)              \
  X(NUM, LE)              \
  X(NUM, NE)              \
  X(NUM, EQ)              \
  X(NUM, PLUS)            \
  X(NUM, MINUS)           \
  X(NUM, MULT)            \
  X(NUM, DIV)             \
  X(NUM, MOD)             \
  X(NUM, FOR)             \
  X(NUM, PRINT)           \
  X(VAR, GT)              \
  X(VAR, GE)              \
  X(VAR, LT)              \
  X(VAR, LE)              \
  X(VAR, NE)              \
  X(VAR, EQ)              \
  X(VAR, PLUS)            \
  X(VAR, MINUS)           \
  X(VAR, MULT)            \
  X(VAR, DIV)             \
  X(VAR, MOD)             \
  X(VAR, FOR)             \
  X(VAR, PRINT)           \
  X(VAR, VAR)             \
  X(ARRAY, ARRAY)

// Triples run by one handler: two pushes, each of a number or a scalar, and
// the operator that pops both, under the same rule as the pairs. The right
// operand is resolved first, as the operator pops it first.
#define VSM_EXEC_TRIPLE_OPERANDS(X) \
  X(NUM, NUM)                       \
  X(NUM, VAR)                       \
  X(VAR, NUM)                       \
  X(VAR, VAR)
#define VSM_EXEC_TRIPLE_OPERATORS(X, l, r) \
  X(l, r, GT)                              \
  X(l, r, GE)                              \
  X(l, r, LT)                              \
  X(l, r, LE)                              \
  X(l, r, NE)                              \
  X(l, r, EQ)                              \
  X(l, r, PLUS)                            \
  X(l, r, MINUS)                           \
  X(l, r, MULT)                            \
  X(l, r, DIV)                             \
  X(l, r, MOD)

// clang-format off
enum : std::uint8_t {
  VSM_EXEC_FUSED_BEFORE = VSM_OP_COUNT,
#define VSM_EXEC_FUSED_ENUM(push, next) VSM_EXEC_##push##_##next,
  VSM_EXEC_FUSED(VSM_EXEC_FUSED_ENUM)
#undef VSM_EXEC_FUSED_ENUM
#define VSM_EXEC_TRIPLE_ENUM(l, r, name) VSM_EXEC_##l##_##r##_##name,
#define VSM_EXEC_TRIPLE_ENUMS(l, r) VSM_EXEC_TRIPLE_OPERATORS(VSM_EXEC_TRIPLE_ENUM, l, r)
  VSM_EXEC_TRIPLE_OPERANDS(VSM_EXEC_TRIPLE_ENUMS)
#undef VSM_EXEC_TRIPLE_ENUMS
#undef VSM_EXEC_TRIPLE_ENUM
  VSM_EXEC_OP_END  // one past the last handler
};
// clang-format on

// The handler of a triple of the two pushes at i and i + 2, or 0.
static std::uint8_t VsmExecDecodeTriple(bool leftNum, bool rightNum, Word op) {
  switch (op) {
#define VSM_EXEC_DECODE_TRIPLE(name)                                                \
  case OP_##name:                                                                   \
    return leftNum ? (rightNum ? VSM_EXEC_NUM_NUM_##name : VSM_EXEC_NUM_VAR_##name) \
                   : (rightNum ? VSM_EXEC_VAR_NUM_##name : VSM_EXEC_VAR_VAR_##name);
    VSM_EXEC_OPERATORS(VSM_EXEC_DECODE_TRIPLE)
#undef VSM_EXEC_DECODE_TRIPLE
    default:
      return 0;
  }
}

// Fills execOp for the code as it stands. Every index is decoded, operand
// words included, so that the loop behaves alike wherever pc lands. A pair
// starts at a push whose consumer lies inside the code with its own operand
// (FOR has one); an opcode that is no instruction gets the handler 0.
static void VsmExecDecode() {
  const int cnt = Vsm.codeCnt;
  const Word *code = Vsm.codeBuf;
  for (int i = 0; i < cnt; i++) {
    const Word op = code[i];
    std::uint8_t handler = op <= VSM_OP_COUNT ? static_cast<std::uint8_t>(op) : 0;
    const bool num = op == OP_PUSHNUM;
    const Word triple = i + 4 < cnt && (code[i + 2] == OP_PUSHNUM || code[i + 2] == OP_PUSHVAR)
                            ? VsmExecDecodeTriple(num, code[i + 2] == OP_PUSHNUM, code[i + 4])
                            : 0;
    if ((op == OP_PUSHNUM || op == OP_PUSHVAR) && triple != 0) {
      handler = static_cast<std::uint8_t>(triple);
    } else if ((op == OP_PUSHNUM || op == OP_PUSHVAR) && i + 2 < cnt) {
      const Word next = code[i + 2];
      switch (next) {
#define VSM_EXEC_DECODE_CASE(name)                               \
  case OP_##name:                                                \
    if (OP_##name != OP_FOR || i + 3 < cnt) {                    \
      handler = num ? VSM_EXEC_NUM_##name : VSM_EXEC_VAR_##name; \
    }                                                            \
    break;
        VSM_EXEC_OPERATORS(VSM_EXEC_DECODE_CASE)
        VSM_EXEC_DECODE_CASE(FOR)
        VSM_EXEC_DECODE_CASE(PRINT)
#undef VSM_EXEC_DECODE_CASE
        case OP_VAR:
          if (!num) handler = VSM_EXEC_VAR_VAR;
          break;
        default:
          break;
      }
    } else if (op == OP_PUSHARRAY && i + 2 < cnt && code[i + 2] == OP_ARRAY) {
      handler = VSM_EXEC_ARRAY_ARRAY;
    }
    Vsm.execOp[i] = handler;
  }
}

// The dispatch: with GNU C++, each instruction ends by fetching the next and
// jumping through a table of labels (one indirect jump per instruction
// site, which branch predictors follow far better than the single jump of
// a switch); otherwise a plain switch in a loop. The case bodies are the
// same either way:
//   VSM_CASE(NAME)  starts the code of OP_NAME;
//   VSM_NEXT()      goes on with the next instruction of the slice;
//   VSM_STOP(m)     ends the run in mode m without a report;
//   VSM_FAIL(text)  ends the run in MODE_ERR with the report text;
//   VSM_HALT(why)   ends it in MODE_ERR without a report, recording why.
// Before each instruction VSM_FETCH makes the tests of the slice: the three
// table guards, then the end of the code; then it fetches the opcode.
// -DVSM_THREADED=0 selects the switch on any compiler.
#ifndef VSM_THREADED
#ifdef __GNUC__
#define VSM_THREADED 1
#else
#define VSM_THREADED 0
#endif
#endif
#if VSM_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

void VsmExec() {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  VsmCpu cpu{Vsm.stackBuf + Vsm.stackCnt, Vsm.pc, VsmExecGuard()};
  const Word *const code = Vsm.codeBuf;
  // pc is a code index, never negative in compiled code; comparing it
  // unsigned keeps a stray jump target from reading outside the code.
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  // Only an opcode fetched from the last code word can lack its operand, and
  // only if that word is one of the opcodes with an operand. Then fetches
  // from there take the slow path at `end`.
  const bool lastCut = codeCnt > 0 && VsmOpOperandCnt(code[codeCnt - 1]);
  const unsigned fastEnd = codeCnt - lastCut;
  const char *error = nullptr;  // report of a run-time error
  Word mode = MODE_EXEC;        // the mode the slice ends in
  int slice = 0;                // instructions started in this slice
  std::uint8_t op;              // the handler of the instruction at pc
  Word operand;                 // the pushed operand of a pair

#define VSM_FETCH()                                         \
  do {                                                      \
    if (cpu.sp >= cpu.guard) goto guard;                    \
    if (static_cast<unsigned>(cpu.pc) >= fastEnd) goto end; \
    op = Vsm.execOp[cpu.pc++];                              \
  } while (0)
#define VSM_STOP(m) \
  do {              \
    mode = (m);     \
    goto stop;      \
  } while (0)
#define VSM_FAIL(text) \
  do {                 \
    error = (text);    \
    goto stop;         \
  } while (0)
#define VSM_HALT(why)   \
  do {                  \
    Vsm.stop = (why);   \
    VSM_STOP(MODE_ERR); \
  } while (0)

#if VSM_THREADED
  // clang-format off
  static const void *const jump[VSM_EXEC_OP_END] = {
      &&op_ILLEGAL,
#define VSM_OPCODE_LABEL(num, name, fn, shape) &&op_##name,
      VSM_OPCODES(VSM_OPCODE_LABEL)
#undef VSM_OPCODE_LABEL
#define VSM_EXEC_FUSED_LABEL(push, next) &&op_##push##_##next,
      VSM_EXEC_FUSED(VSM_EXEC_FUSED_LABEL)
#undef VSM_EXEC_FUSED_LABEL
#define VSM_EXEC_TRIPLE_LABEL(l, r, name) &&op_##l##_##r##_##name,
#define VSM_EXEC_TRIPLE_LABELS(l, r) VSM_EXEC_TRIPLE_OPERATORS(VSM_EXEC_TRIPLE_LABEL, l, r)
      VSM_EXEC_TRIPLE_OPERANDS(VSM_EXEC_TRIPLE_LABELS)
#undef VSM_EXEC_TRIPLE_LABELS
#undef VSM_EXEC_TRIPLE_LABEL
  };
  // clang-format on
#define VSM_DISPATCH() goto *jump[op]
#define VSM_SWITCH
#define VSM_CASE(name) op_##name:
#define VSM_FUSED_CASE(push, next) op_##push##_##next:
#define VSM_TRIPLE_CASE(l, r, name) op_##l##_##r##_##name:
#define VSM_NEXT()                       \
  do {                                   \
    if (++slice == VSM_SLICE) goto stop; \
    VSM_FETCH();                         \
    VSM_DISPATCH();                      \
  } while (0)
  VSM_FETCH();
  VSM_DISPATCH();
  {
#else
#define VSM_SWITCH switch (op)
#define VSM_CASE(name) case OP_##name:
#define VSM_FUSED_CASE(push, next) case VSM_EXEC_##push##_##next:
#define VSM_TRIPLE_CASE(l, r, name) case VSM_EXEC_##l##_##r##_##name:
#define op_ILLEGAL default
#define VSM_NEXT() continue
  for (; slice < VSM_SLICE; slice++) {
    VSM_FETCH();
#endif
    // An opcode with an operand finds pc at its operand word and either
    // steps over it or jumps.
    VSM_SWITCH {
      VSM_CASE(END) { VSM_STOP(MODE_END); }

      // The frame tests pop the marker first; on an empty stack they stop
      // the run just as on a frame of the wrong kind.
      VSM_CASE(NEXT) {
        if (cpu.sp < Vsm.stackBuf + 2) {
          VSM_HALT(VSM_STOP_NEXT);
        }
        cpu.sp -= 2;
        if (cpu.sp[1] != TYPE_FOR) {
          VSM_HALT(VSM_STOP_NEXT_GOSUB);
        }
        const Word adr = VsmExecNum(cpu);
        const Word start = VsmExecNum(cpu);
        VsmExecFrameVar(adr)++;
        cpu.pc = start;
        VsmExecPush(cpu, TYPE_NUM, start);
        VsmExecPush(cpu, TYPE_NUM, adr);
        VSM_NEXT();
      }

      VSM_CASE(RETURN) {
        if (cpu.sp < Vsm.stackBuf + 2) {
          VSM_HALT(VSM_STOP_RETURN);
        }
        cpu.sp -= 2;
        if (cpu.sp[1] != TYPE_GOSUB) {
          VSM_HALT(VSM_STOP_RETURN_FOR);
        }
        cpu.pc = VsmExecNum(cpu);
        VSM_NEXT();
      }

      VSM_CASE(CLS) {
        BasicDrawCls(VsmExecNum(cpu));
        VSM_NEXT();
      }

      VSM_CASE(GOSUB) {
        const Word line = VsmExecNum(cpu);
        const VsmAdr *target = VsmAdrFind(line);
        if (target == nullptr) {
          Vsm.stopLine = line;
          VSM_HALT(VSM_STOP_GOSUB);
        }
        VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(cpu.pc));
        VsmExecPush(cpu, TYPE_GOSUB, 0);
        cpu.pc = target->pc;
        VSM_NEXT();
      }

      VSM_CASE(GOTO) {
        const Word line = VsmExecNum(cpu);
        const VsmAdr *target = VsmAdrFind(line);
        if (target == nullptr) {
          Vsm.stopLine = line;
          VSM_HALT(VSM_STOP_GOTO);
        }
        cpu.pc = target->pc;
        VSM_NEXT();
      }

      VSM_CASE(RND) {
        VsmExecPush(cpu, TYPE_NUM, BasicGetRand(VsmExecNum(cpu)));
        VSM_NEXT();
      }

      VSM_CASE(BEQ) {
        cpu.pc = Vsm.flag == 1 ? code[cpu.pc] : cpu.pc + 1;
        VSM_NEXT();
      }

      VSM_CASE(JMP) {
        cpu.pc = code[cpu.pc];
        VSM_NEXT();
      }

      // The drawing calls take their arguments in source order, the last
      // popped first.
      VSM_CASE(PSET) {
        const Word c = VsmExecNum(cpu);
        const Word b = VsmExecNum(cpu);
        const Word a = VsmExecNum(cpu);
        BasicDrawPset(a, b, c);
        VSM_NEXT();
      }

      VSM_CASE(LINE) {
        const Word e = VsmExecNum(cpu);
        const Word d = VsmExecNum(cpu);
        const Word c = VsmExecNum(cpu);
        const Word b = VsmExecNum(cpu);
        const Word a = VsmExecNum(cpu);
        BasicDrawLine(a, b, c, d, e);
        VSM_NEXT();
      }

      VSM_CASE(CIRCLE) {
        const Word d = VsmExecNum(cpu);
        const Word c = VsmExecNum(cpu);
        const Word b = VsmExecNum(cpu);
        const Word a = VsmExecNum(cpu);
        BasicDrawCircle(a, b, c, d);
        VSM_NEXT();
      }

      // The loop frame keeps the index of the limit expression, which follows
      // here, and the variable's address; OP_FOR adds the marker on top.
      VSM_CASE(FORINIT) {
        const Word adr = VsmExecAdr(cpu);
        Vsm.workBuf[adr] = VsmExecNum(cpu);
        VsmExecPush(cpu, TYPE_NUM, static_cast<Word>(cpu.pc));
        VsmExecPush(cpu, TYPE_NUM, adr);
        VSM_NEXT();
      }

      VSM_CASE(FOR) {
        VsmExecFor(cpu, code, VsmExecNum(cpu));
        VSM_NEXT();
      }

      VSM_CASE(PRINT) {
        switch (cpu.sp > Vsm.stackBuf ? cpu.sp[-1] : Word{TYPE_NONE}) {
          case TYPE_NUM:
          case TYPE_VAR:
          case TYPE_ARRAY:
            BasicDrawNum(VsmExecNum(cpu));
            VSM_NEXT();
          case TYPE_STR: {
            cpu.sp -= 2;
            const Word adr = cpu.sp[0];
            // A string that could not be interned (ADR_ERR) is the empty text.
            BasicDrawStr(adr < ADR_ERR ? reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1])
                                       : "");
            VSM_NEXT();
          }
          default:
            VSM_HALT(VSM_STOP_PRINT);
        }
      }

      VSM_CASE(PRINTLF) {
        BasicDrawLf();
        VSM_NEXT();
      }

      VSM_CASE(VAR) {
        const Word adr = VsmExecAdr(cpu);
        Vsm.workBuf[adr] = VsmExecNum(cpu);
        VSM_NEXT();
      }

      // All four pops come before the tests.
      VSM_CASE(ARRAY) {
        cpu.sp -= 2;
        operand = cpu.sp[0];  // the array's name
        // The rest is shared with the pair, which pushed no reference.
      array_store:
        const Word value = VsmExecNum(cpu);
        const Word index = VsmExecNum(cpu);
        const VsmVar *array = VsmVarFind(operand, VAR_ARRAY);
        if (array == nullptr) {
          VSM_FAIL("Array Reg err!");
        }
        if (index >= array->size) {
          VSM_FAIL("Array Size err!");
        }
        Vsm.workBuf[VsmWorkGetElem(array->adr, index)] = value;
        VSM_NEXT();
      }

      // A size of 1 registers a scalar, not an array (the kind follows the
      // size); a failed allocation is caught by the guard before the next
      // instruction.
      VSM_CASE(DIM) {
        cpu.sp -= 2;
        const Word name = cpu.sp[0];
        const Word size = VsmExecNum(cpu);
        if (VsmVarIsReg(name, VAR_ARRAY)) {
          VSM_FAIL("Dim err!\n");
        }
        VsmVarReg(name, size);
        cpu.guard = VsmExecGuard();
        VSM_NEXT();
      }

      VSM_CASE(ADR) {
        Vsm.line = static_cast<std::int16_t>(code[cpu.pc++]);
        VSM_NEXT();
      }

#define VSM_EXEC_OPERATOR_CASE(name)                      \
  VSM_CASE(name)                                          \
  if (!VsmExecOperate(cpu, OP_##name, VsmExecNum(cpu))) { \
    VSM_FAIL("Division by zero!");                        \
  }                                                       \
  VSM_NEXT();
      VSM_EXEC_OPERATORS(VSM_EXEC_OPERATOR_CASE)
#undef VSM_EXEC_OPERATOR_CASE

      VSM_CASE(PUSHNUM) {
      push_NUM:  // a push of a pair or triple that runs alone
        VsmExecPush(cpu, TYPE_NUM, code[cpu.pc++]);
        VSM_NEXT();
      }
      VSM_CASE(PUSHVAR) {
      push_VAR:  // a push of a pair or triple that runs alone
        VsmExecPush(cpu, TYPE_VAR, code[cpu.pc++]);
        VSM_NEXT();
      }

      // The pairs: pc is at the push's operand and the consumer follows it.
      // The consumer meets the tests of its start here; its own pop of the
      // pushed entry becomes a read of the number or the scalar, which
      // comes first just as the pop would.
#define VSM_EXEC_PAIR_START(push)                                          \
  if (slice + 1 >= VSM_SLICE || cpu.sp + 2 >= cpu.guard) goto push_##push; \
  slice++;                                                                 \
  operand = code[cpu.pc];                                                  \
  cpu.pc += 2;
#define VSM_EXEC_PAIR_VALUE_NUM(x) (x)
#define VSM_EXEC_PAIR_VALUE_VAR(x) VsmExecScalar(cpu, (x))
#define VSM_EXEC_PAIR_OPERATOR(push, name)                                    \
  VSM_FUSED_CASE(push, name)                                                  \
  VSM_EXEC_PAIR_START(push)                                                   \
  if (!VsmExecOperate(cpu, OP_##name, VSM_EXEC_PAIR_VALUE_##push(operand))) { \
    VSM_FAIL("Division by zero!");                                            \
  }                                                                           \
  VSM_NEXT();
#define VSM_EXEC_PAIR_OTHERS(push)                            \
  VSM_FUSED_CASE(push, FOR)                                   \
  VSM_EXEC_PAIR_START(push)                                   \
  VsmExecFor(cpu, code, VSM_EXEC_PAIR_VALUE_##push(operand)); \
  VSM_NEXT();                                                 \
  VSM_FUSED_CASE(push, PRINT)                                 \
  VSM_EXEC_PAIR_START(push)                                   \
  BasicDrawNum(VSM_EXEC_PAIR_VALUE_##push(operand));          \
  VSM_NEXT();
#define VSM_EXEC_PAIR_NUM(name) VSM_EXEC_PAIR_OPERATOR(NUM, name)
#define VSM_EXEC_PAIR_VAR(name) VSM_EXEC_PAIR_OPERATOR(VAR, name)
      VSM_EXEC_OPERATORS(VSM_EXEC_PAIR_NUM)
      VSM_EXEC_OPERATORS(VSM_EXEC_PAIR_VAR)
      VSM_EXEC_PAIR_OTHERS(NUM)
      VSM_EXEC_PAIR_OTHERS(VAR)
      VSM_FUSED_CASE(VAR, VAR) {
        VSM_EXEC_PAIR_START(VAR)
        Word &var = VsmExecScalar(cpu, operand);
        var = VsmExecNum(cpu);
        VSM_NEXT();
      }
      VSM_FUSED_CASE(ARRAY, ARRAY) {
        VSM_EXEC_PAIR_START(ARRAY)
        goto array_store;
      }

      // The triples: pc is at the first push's operand, the second push's
      // operand two words on, and the operator after that.
#define VSM_EXEC_TRIPLE(l, r, name)                                                \
  VSM_TRIPLE_CASE(l, r, name)                                                      \
  if (slice + 2 >= VSM_SLICE || cpu.sp + 4 >= cpu.guard) goto push_##l;            \
  slice += 2;                                                                      \
  {                                                                                \
    const Word right = VSM_EXEC_PAIR_VALUE_##r(code[cpu.pc + 2]);                  \
    const Word left = VSM_EXEC_PAIR_VALUE_##l(code[cpu.pc]);                       \
    cpu.pc += 4;                                                                   \
    if (!VsmExecApply(cpu, OP_##name, left, right)) VSM_FAIL("Division by zero!"); \
  }                                                                                \
  VSM_NEXT();
#define VSM_EXEC_TRIPLES(l, r) VSM_EXEC_TRIPLE_OPERATORS(VSM_EXEC_TRIPLE, l, r)
      VSM_EXEC_TRIPLE_OPERANDS(VSM_EXEC_TRIPLES)
#undef VSM_EXEC_TRIPLES
#undef VSM_EXEC_TRIPLE
#undef VSM_EXEC_PAIR_START
#undef VSM_EXEC_PAIR_VALUE_NUM
#undef VSM_EXEC_PAIR_VALUE_VAR
#undef VSM_EXEC_PAIR_OPERATOR
#undef VSM_EXEC_PAIR_OTHERS
#undef VSM_EXEC_PAIR_NUM
#undef VSM_EXEC_PAIR_VAR
      VSM_CASE(PUSHSTR) {
        VsmExecPush(cpu, TYPE_STR, code[cpu.pc++]);
        VSM_NEXT();
      }
      VSM_CASE(PUSHARRAY) {
      push_ARRAY:  // the push of a pair that runs alone
        VsmExecPush(cpu, TYPE_ARRAY, code[cpu.pc++]);
        VSM_NEXT();
      }

    op_ILLEGAL:  // an opcode that is no instruction
      VSM_FAIL("Illigal opCode!");
    }
  }
  goto stop;  // the slice is over

guard:  // the three table guards, told apart only once one of them trips
  error = Vsm.workCnt >= VSM_WORK_SIZE               ? "WorkBuf Full!"
          : cpu.sp >= Vsm.stackBuf + VSM_STACK_GUARD ? "StackBuf Full!"
                                                     : "VarBuf Full!";
  goto stop;
end:  // the end of the code, or an opcode whose operand was cut off by a
      // full code buffer: fetched, then the run ends as if the code ended
  if (static_cast<unsigned>(cpu.pc) < codeCnt) cpu.pc++;
  mode = MODE_END;
stop:
  Vsm.pc = static_cast<std::int16_t>(cpu.pc);
  Vsm.stackCnt = static_cast<std::int16_t>(cpu.sp - Vsm.stackBuf);
  if (error != nullptr) {
    BasicDrawErrStr(error, Vsm.line);
    Vsm.stop = VSM_STOP_REPORT;
    mode = MODE_ERR;
  }
  Vsm.mode = mode;
}

#undef VSM_FETCH
#undef VSM_STOP
#undef VSM_FAIL
#undef VSM_HALT
#undef VSM_DISPATCH
#undef VSM_SWITCH
#undef VSM_CASE
#undef VSM_FUSED_CASE
#undef VSM_TRIPLE_CASE
#undef VSM_NEXT
#if VSM_THREADED
#pragma GCC diagnostic pop
#else
#undef op_ILLEGAL
#endif

// ---------------------------------------------------------------------------
// Dumps.

// Appends `text` at out[len], keeping room for the terminator; returns the new
// length.
static int VsmDumpPut(char *out, int size, int len, const char *text) {
  const int n = std::min(static_cast<int>(std::strlen(text)), size - 1 - len);
  std::memcpy(out + len, text, static_cast<std::size_t>(n));
  out[len + n] = '\0';
  return len + n;
}

int VsmDumpCode(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char line[48];
  for (int i = 0; i < Vsm.codeCnt && len < size - 1;) {
    const Word op = Vsm.codeBuf[i];
    if (op < 1 || op > VSM_OP_COUNT) {
      std::snprintf(line, sizeof line, "%d ILLEGAL %u\n", i, unsigned{op});
      i += 1;
    } else if (VsmOpOperandCnt(op) && i + 1 < Vsm.codeCnt) {
      std::snprintf(line, sizeof line, "%d %s %u\n", i, VsmOpTable[op].name,
                    unsigned{Vsm.codeBuf[i + 1]});
      i += 2;
    } else {
      std::snprintf(line, sizeof line, "%d %s\n", i, VsmOpTable[op].name);
      i += 1;
    }
    len = VsmDumpPut(out, size, len, line);
  }
  return len;
}

int VsmDumpAdr(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char line[32];
  for (int i = 0; i < Vsm.adrCnt && len < size - 1; i++) {
    std::snprintf(line, sizeof line, "%u %u\n", unsigned{Vsm.adrBuf[i].line},
                  unsigned{Vsm.adrBuf[i].pc});
    len = VsmDumpPut(out, size, len, line);
  }
  return len;
}
