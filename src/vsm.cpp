// The virtual stack machine: record, code buffer and emitters, work buffer,
// variable and line address tables, typed operand stack and the execution
// loop.
#include "vsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic.h"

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

void VsmReset() {
  VsmDebugCodeBuf();
  VsmDebugWorkBuf();
  VsmDebugAdrBuf();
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
    case TYPE_ARRAY: {
      const Word index = VsmStackPopNum();
      const VsmVar *array = VsmVarFind(value, VAR_ARRAY);
      if (array == nullptr || index >= array->size) return Vsm.workBuf[ADR_ERR];
      return Vsm.workBuf[VsmWorkGetElem(array->adr, index)];
    }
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

static void VsmExecStop(Word mode) { Vsm.mode = mode; }

static void VsmExecErr(const char *message) {
  BasicDrawErrStr(message, Vsm.line);
  Vsm.mode = MODE_ERR;
}

// A loop frame's variable address came from VsmStackPopAdr and so lies
// inside the buffer.
static Word &VsmExecFrameVar(Word adr) {
  BASIC_ASSERT(adr < VSM_WORK_SIZE);
  return Vsm.workBuf[adr];
}

void VsmExec() {
  BASIC_ASSERT(Vsm.mode == MODE_EXEC);
  for (std::int16_t slice = 0; slice < VSM_SLICE; slice++) {
    if (VsmWorkIsFull()) return VsmExecErr("WorkBuf Full!");
    if (VsmStackIsFull()) return VsmExecErr("StackBuf Full!");
    if (VsmVarIsFull()) return VsmExecErr("VarBuf Full!");
    // pc is a code index, never negative in compiled code; comparing it
    // unsigned keeps a stray jump target from reading outside the code.
    if (static_cast<Word>(Vsm.pc) >= static_cast<Word>(Vsm.codeCnt)) return VsmExecStop(MODE_END);
    const Word op = Vsm.codeBuf[Vsm.pc++];
    // An operand cut off by a full code buffer: end as if the code ended.
    if (Vsm.pc >= Vsm.codeCnt && VsmOpOperandCnt(op)) return VsmExecStop(MODE_END);

    // An opcode with an operand finds pc at its operand word and either
    // steps over it or jumps.
    switch (op) {
      case OP_END:
        return VsmExecStop(MODE_END);

      case OP_NEXT: {
        if (Vsm.stackCnt < 2) return VsmExecStop(MODE_ERR);
        const Word tag = VsmStackPop();
        VsmStackPop();
        if (tag != TYPE_FOR) return VsmExecStop(MODE_ERR);
        const Word adr = VsmStackPopNum();
        const Word start = VsmStackPopNum();
        VsmExecFrameVar(adr)++;
        Vsm.pc = static_cast<std::int16_t>(start);
        VsmStackPush(TYPE_NUM, start);
        VsmStackPush(TYPE_NUM, adr);
        break;
      }

      case OP_RETURN: {
        if (Vsm.stackCnt < 2) return VsmExecStop(MODE_ERR);
        const Word tag = VsmStackPop();
        VsmStackPop();
        if (tag != TYPE_GOSUB) return VsmExecStop(MODE_ERR);
        Vsm.pc = static_cast<std::int16_t>(VsmStackPopNum());
        break;
      }

      case OP_CLS:
        VsmStackPopNum();
        break;

      case OP_GOSUB: {
        const Word line = VsmStackPopNum();
        if (!VsmAdrIsPc(line)) return VsmExecStop(MODE_ERR);
        VsmStackPush(TYPE_NUM, static_cast<Word>(Vsm.pc));
        VsmStackPush(TYPE_GOSUB, 0);
        Vsm.pc = static_cast<std::int16_t>(VsmAdrGetPc(line));
        break;
      }

      case OP_GOTO: {
        const Word line = VsmStackPopNum();
        if (!VsmAdrIsPc(line)) return VsmExecStop(MODE_ERR);
        Vsm.pc = static_cast<std::int16_t>(VsmAdrGetPc(line));
        break;
      }

      case OP_RND:
        VsmStackPush(TYPE_NUM, BasicGetRand(VsmStackPopNum()));
        break;

      case OP_BEQ:
        Vsm.pc = Vsm.flag == 1 ? static_cast<std::int16_t>(Vsm.codeBuf[Vsm.pc]) : Vsm.pc + 1;
        break;

      case OP_JMP:
        Vsm.pc = static_cast<std::int16_t>(Vsm.codeBuf[Vsm.pc]);
        break;

      case OP_PSET: {
        const Word c = VsmStackPopNum();
        const Word b = VsmStackPopNum();
        const Word a = VsmStackPopNum();
        BasicDrawPset(a, b, c);
        break;
      }

      case OP_LINE: {
        const Word e = VsmStackPopNum();
        const Word d = VsmStackPopNum();
        const Word c = VsmStackPopNum();
        const Word b = VsmStackPopNum();
        const Word a = VsmStackPopNum();
        BasicDrawLine(a, b, c, d, e);
        break;
      }

      case OP_CIRCLE: {
        const Word d = VsmStackPopNum();
        const Word c = VsmStackPopNum();
        const Word b = VsmStackPopNum();
        const Word a = VsmStackPopNum();
        BasicDrawCircle(a, b, c, d);
        break;
      }

      // The loop frame keeps the index of the limit expression, which follows
      // here, and the variable's address; OP_FOR adds the marker on top.
      case OP_FORINIT: {
        const Word adr = VsmStackPopAdr();
        Vsm.workBuf[adr] = VsmStackPopNum();
        VsmStackPush(TYPE_NUM, static_cast<Word>(Vsm.pc));
        VsmStackPush(TYPE_NUM, adr);
        break;
      }

      // The limit is read anew before every pass and compared unsigned; a
      // finished loop leaves no frame behind.
      case OP_FOR: {
        const Word limit = VsmStackPopNum();
        const Word adr = VsmStackPopNum();
        const Word start = VsmStackPopNum();
        if (VsmExecFrameVar(adr) > limit) {
          Vsm.pc = static_cast<std::int16_t>(Vsm.codeBuf[Vsm.pc]);
          break;
        }
        VsmStackPush(TYPE_NUM, start);
        VsmStackPush(TYPE_NUM, adr);
        VsmStackPush(TYPE_FOR, 0);
        Vsm.pc++;
        break;
      }

      case OP_PRINT:
        switch (VsmStackGetTopType()) {
          case TYPE_NUM:
          case TYPE_VAR:
          case TYPE_ARRAY:
            BasicDrawNum(VsmStackPopNum());
            break;
          case TYPE_STR:
            BasicDrawStr(VsmStackPopStr());
            break;
          default:
            return VsmExecStop(MODE_ERR);
        }
        break;

      case OP_PRINTLF:
        BasicDrawLf();
        break;

      case OP_VAR: {
        const Word adr = VsmStackPopAdr();
        Vsm.workBuf[adr] = VsmStackPopNum();
        break;
      }

      case OP_ARRAY: {
        VsmStackPop();  // the reference's tag
        const Word name = VsmStackPop();
        const Word value = VsmStackPopNum();
        const Word index = VsmStackPopNum();
        const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
        if (array == nullptr) return VsmExecErr("Array Reg err!");
        if (index >= array->size) return VsmExecErr("Array Size err!");
        Vsm.workBuf[VsmWorkGetElem(array->adr, index)] = value;
        break;
      }

      // A size of 1 registers a scalar, not an array (the kind follows the
      // size); a failed allocation is caught by the guard before the next
      // instruction.
      case OP_DIM: {
        VsmStackPop();  // the reference's tag
        const Word name = VsmStackPop();
        const Word size = VsmStackPopNum();
        if (VsmVarIsReg(name, VAR_ARRAY)) return VsmExecErr("Dim err!\n");
        VsmVarReg(name, size);
        break;
      }

      case OP_ADR:
        Vsm.line = static_cast<std::int16_t>(Vsm.codeBuf[Vsm.pc++]);
        break;

      // Comparisons leave flag 1 when the relation does not hold, so that
      // OP_BEQ skips the THEN part. The ordering tests are unsigned.
      case OP_GT: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() > r);
        break;
      }
      case OP_GE: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() >= r);
        break;
      }
      case OP_LT: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() < r);
        break;
      }
      case OP_LE: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() <= r);
        break;
      }
      case OP_NE: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() != r);
        break;
      }
      case OP_EQ: {
        const Word r = VsmStackPopNum();
        Vsm.flag = !(VsmStackPopNum() == r);
        break;
      }

      // Sums, differences and products wrap to 16 bits; the product is taken
      // unsigned because two words multiplied as int can overflow.
      case OP_PLUS: {
        const Word r = VsmStackPopNum();
        VsmStackPush(TYPE_NUM, static_cast<Word>(VsmStackPopNum() + r));
        break;
      }
      case OP_MINUS: {
        const Word r = VsmStackPopNum();
        VsmStackPush(TYPE_NUM, static_cast<Word>(VsmStackPopNum() - r));
        break;
      }
      case OP_MULT: {
        const std::uint32_t r = VsmStackPopNum();
        VsmStackPush(TYPE_NUM, static_cast<Word>(VsmStackPopNum() * r));
        break;
      }

      // Signed, rounded toward zero, the remainder taking the sign of the
      // left operand. Computed in int, so -32768 / -1 gives 32768, whose low
      // 16 bits are -32768 again.
      case OP_DIV:
      case OP_MOD: {
        const int r = static_cast<std::int16_t>(VsmStackPopNum());
        const int l = static_cast<std::int16_t>(VsmStackPopNum());
        if (r == 0) return VsmExecErr("Division by zero!");
        VsmStackPush(TYPE_NUM, static_cast<Word>(op == OP_DIV ? l / r : l % r));
        break;
      }

      case OP_PUSHNUM:
        VsmStackPush(TYPE_NUM, Vsm.codeBuf[Vsm.pc++]);
        break;
      case OP_PUSHVAR:
        VsmStackPush(TYPE_VAR, Vsm.codeBuf[Vsm.pc++]);
        break;
      case OP_PUSHSTR:
        VsmStackPush(TYPE_STR, Vsm.codeBuf[Vsm.pc++]);
        break;
      case OP_PUSHARRAY:
        VsmStackPush(TYPE_ARRAY, Vsm.codeBuf[Vsm.pc++]);
        break;

      default:
        return VsmExecErr("Illigal opCode!");
    }
  }
}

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
