// The machine as a person reads it: the listing, one instruction, the
// stack and the interned texts (see vsm_list.h).
#include "vsm_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vsm_dump.h"
#include "vsm_region.h"
#include "vsm_tables.h"

namespace {

// Appends `text` at out[len], keeping room for the terminator; returns the
// new length.
int VsmListPut(char *out, int size, int len, const char *text, int n) {
  n = std::min(n, size - 1 - len);
  if (n <= 0) return len;
  std::memcpy(out + len, text, static_cast<std::size_t>(n));
  out[len + n] = '\0';
  return len + n;
}

int VsmListPut(char *out, int size, int len, const char *text) {
  return VsmListPut(out, size, len, text, static_cast<int>(std::strlen(text)));
}

// The buffer's length after snprintf stored (or would have stored) `n`
// characters at out + len.
int VsmListAdd(int size, int len, int n) { return n < 0 ? len : std::min(len + n, size - 1); }

// Whether `adr` is the address of an interned entry: the entries are laid
// down one after another from word 0, and the walk visits each one's
// length word.
bool VsmListIsText(Word adr) {
  const int end = std::min<int>(Vsm.workStrCnt, ADR_ERR);
  for (int a = 0; a < end; a += Vsm.workBuf[a] + 1) {
    if (a == adr) return true;
  }
  return false;
}

constexpr const char *VsmListTypeNames[] = {"NONE", "NUM", "VAR", "ARRAY", "STR", "FOR", "GOSUB"};
static_assert(sizeof VsmListTypeNames / sizeof VsmListTypeNames[0] == TYPE_GOSUB - TYPE_NONE + 1);

}  // namespace

const char *VsmListTypeName(Word type) {
  return type >= TYPE_NONE && type <= TYPE_GOSUB ? VsmListTypeNames[type - TYPE_NONE] : "?";
}

int VsmListText(char *out, int size, Word adr) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (!VsmListIsText(adr)) return VsmListPut(out, size, 0, "?");
  // The payload ends in zero bytes within the entry, which ends before
  // ADR_ERR.
  const char *text = reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]);
  const int max = 2 * Vsm.workBuf[adr];
  int n = 0;
  while (n < max && text[n] != '\0') n++;
  return VsmListEscape(out, size, text, n);
}

int VsmListEscape(char *out, int size, const char *text, int n) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  for (int i = 0; i < n && len < size - 1; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char *named = c == '\n'   ? "\\n"
                        : c == '\t' ? "\\t"
                        : c == '\r' ? "\\r"
                        : c == '\\' ? "\\\\"
                                     : nullptr;
    char esc[8] = {static_cast<char>(c), '\0'};
    if (named != nullptr) {
      std::snprintf(esc, sizeof esc, "%s", named);
    } else if (c < 32 || c == 127) {
      std::snprintf(esc, sizeof esc, "\\x%02X", unsigned{c});
    }
    len = VsmListPut(out, size, len, esc);
  }
  return len;
}

int VsmListInstrSize(int index) {
  if (index < 0 || index >= Vsm.codeCnt) return 1;
  return 1 + (VsmOpOperandCnt(Vsm.codeBuf[index]) && index + 1 < Vsm.codeCnt);
}

int VsmListInstr(char *out, int size, int index) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (index < 0 || index >= Vsm.codeCnt) return 0;
  const Word op = Vsm.codeBuf[index];
  if (op < 1 || op > VSM_OP_COUNT) {
    return VsmListAdd(size, 0,
                      std::snprintf(out, static_cast<std::size_t>(size), "%d ILLEGAL %u", index,
                                    unsigned{op}));
  }
  const VsmOpInfo &info = VsmOpTable[op];
  int len = VsmListAdd(
      size, 0, std::snprintf(out, static_cast<std::size_t>(size), "%d %s", index, info.name + 3));
  if (info.shape == VSM_SHAPE_NONE) return len;
  if (VsmListInstrSize(index) == 1) return VsmListPut(out, size, len, " (no operand)");
  const Word operand = Vsm.codeBuf[index + 1];
  char text[300];
  switch (info.shape) {
    case VSM_SHAPE_NUM:
      std::snprintf(text, sizeof text, " %d", static_cast<std::int16_t>(operand));
      break;
    case VSM_SHAPE_TEXT: {
      char name[264];
      VsmListText(name, sizeof name, operand);
      std::snprintf(text, sizeof text, " %s @%u", name, unsigned{operand});
      break;
    }
    default:  // a jump's target index, ADR's line number
      std::snprintf(text, sizeof text, " %u", unsigned{operand});
      break;
  }
  return VsmListPut(out, size, len, text);
}

int VsmListStackEntry(char *out, int size, int entry) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (entry < 0 || 2 * entry + 1 >= Vsm.stackCnt) return 0;
  const Word value = Vsm.stackBuf[2 * entry];
  const Word type = Vsm.stackBuf[2 * entry + 1];
  int len = VsmListPut(out, size, 0, VsmListTypeName(type));
  char text[300];
  switch (type) {
    case TYPE_FOR:
    case TYPE_GOSUB:  // markers: the value word is 0
      return len;
    case TYPE_VAR:
    case TYPE_ARRAY:
    case TYPE_STR: {
      char name[264];
      VsmListText(name, sizeof name, value);
      std::snprintf(text, sizeof text, " %s", name);
      break;
    }
    default:
      std::snprintf(text, sizeof text, " %d", static_cast<std::int16_t>(value));
      break;
  }
  return VsmListPut(out, size, len, text);
}

int VsmListStack(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char entry[300];
  for (int e = 0; 2 * e + 1 < Vsm.stackCnt; e++) {
    if (e > 0) len = VsmListPut(out, size, len, ", ");
    VsmListStackEntry(entry, sizeof entry, e);
    len = VsmListPut(out, size, len, entry);
  }
  return len;
}

// ---------------------------------------------------------------------------
// The trace's view of one instruction.

namespace {

// What a word of a frame is.
enum VsmListRole : std::uint8_t { VSM_ROLE_NONE, VSM_ROLE_CODE, VSM_ROLE_VAR };

// Whether pc lies in the limit expression of a FOR, its FOR included: after
// a FORINIT with no FOR between the two. Control reaches those words only
// through the FORINIT and NEXT that leave the loop's two words on the stack.
bool VsmListIsInLimit(int pc) {
  bool open = false;
  for (int i = 0; i < Vsm.codeCnt && i < pc; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_FORINIT) open = true;
    if (Vsm.codeBuf[i] == OP_FOR) open = false;
  }
  return open;
}

// The name of the scalar whose value word is at `adr`, or "" for none.
void VsmListVarAt(char *out, int size, Word adr) {
  out[0] = '\0';
  for (int i = 0; i < Vsm.varCnt; i++) {
    const VsmVar &var = Vsm.varBuf[i];
    if (var.kind == VAR_SCALAR && var.adr == adr) {
      VsmListText(out, size, var.name);
      return;
    }
  }
}

// The value word of the scalar `name` now (the scratch word for one that
// could not be created).
Word VsmListScalarAdr(Word name) {
  const VsmVar *var = VsmVarFind(name, VAR_SCALAR);
  return var != nullptr ? var->adr : ADR_ERR;
}

// The word of element `index` of the array `name` now, or -1 when the name
// has no array or the index is outside it.
int VsmListElemAdr(Word name, Word index) {
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  if (array == nullptr || !VsmElemInside(array->size, index)) return -1;
  return VsmWorkGetElem(array->adr, index);
}

// The notes of an instruction, and the entries of the stack before it not
// yet taken: its pops are walked over that stack as the machine pops.
struct VsmListNotes {
  const VsmListWatch *watch;
  int top;  // entries
  char *out;
  int size;
  int len;
  int cnt;
};

void VsmListNote(VsmListNotes *n, const char *text) {
  n->len = VsmListPut(n->out, n->size, n->len, n->cnt++ == 0 ? " ; " : ", ");
  n->len = VsmListPut(n->out, n->size, n->len, text);
}

// "N=2" for the scalar `name` with `value`.
void VsmListNoteScalar(VsmListNotes *n, Word name, Word value) {
  char text[300];
  VsmListText(text, 264, name);
  const int len = static_cast<int>(std::strlen(text));
  std::snprintf(text + len, sizeof text - static_cast<std::size_t>(len), "=%d",
                static_cast<std::int16_t>(value));
  VsmListNote(n, text);
}

// "A(1)=5" for an element of the array `name`, "A(7)" where there is none.
void VsmListNoteElem(VsmListNotes *n, Word name, Word index, const Word *work) {
  char text[300];
  VsmListText(text, 264, name);
  const int len = static_cast<int>(std::strlen(text));
  const int adr = VsmListElemAdr(name, index);
  if (adr >= 0) {
    std::snprintf(text + len, sizeof text - static_cast<std::size_t>(len), "(%u)=%d",
                  unsigned{index}, static_cast<std::int16_t>(work[adr]));
  } else {
    std::snprintf(text + len, sizeof text - static_cast<std::size_t>(len), "(%u)", unsigned{index});
  }
  VsmListNote(n, text);
}

// "I=3" for the loop variable whose value word a loop frame names, as it is
// now.
void VsmListNoteLoopVar(VsmListNotes *n, Word adr) {
  char name[264];
  VsmListVarAt(name, sizeof name, adr);
  if (name[0] == '\0' || adr >= VSM_WORK_SIZE) return;
  char text[300];
  std::snprintf(text, sizeof text, "%s=%d", name, static_cast<std::int16_t>(Vsm.workBuf[adr]));
  VsmListNote(n, text);
}

// The top entry taken as it is: its value word, and its tag in `tag`.
Word VsmListPop(VsmListNotes *n, Word *tag) {
  if (n->top == 0) {
    *tag = TYPE_NONE;
    return 0;
  }
  n->top--;
  *tag = n->watch->stackBuf[2 * n->top + 1];
  return n->watch->stackBuf[2 * n->top];
}

// A number taken as the machine pops one: a scalar's value, or an element
// whose index entry lies below the reference; the values are those before
// the instruction.
Word VsmListPopNum(VsmListNotes *n) {
  Word tag;
  const Word value = VsmListPop(n, &tag);
  const Word *work = n->watch->workBuf;
  switch (tag) {
    case TYPE_VAR: {
      const Word v = work[VsmListScalarAdr(value)];
      VsmListNoteScalar(n, value, v);
      return v;
    }
    case TYPE_ARRAY: {
      const Word index = VsmListPopNum(n);
      VsmListNoteElem(n, value, index, work);
      const int adr = VsmListElemAdr(value, index);
      return work[adr >= 0 ? adr : ADR_ERR];
    }
    default:
      return value;
  }
}

// The top entry's tag, TYPE_NONE when none is left.
Word VsmListTopTag(const VsmListNotes *n) {
  return n->top > 0 ? n->watch->stackBuf[2 * n->top - 1] : Word{TYPE_NONE};
}

// The notes of the instruction the watch was taken before. A new opcode
// that takes anything but numbers has its case here (README, The machine).
void VsmListNotesAdd(VsmListNotes *n) {
  const Word op = Vsm.codeBuf[n->watch->index];
  Word tag;
  switch (op) {
    case OP_VAR:
    case OP_FORINIT: {
      const Word name = VsmListPop(n, &tag);
      VsmListPopNum(n);
      VsmListNoteScalar(n, name, Vsm.workBuf[VsmListScalarAdr(name)]);
      break;
    }
    case OP_ARRAY: {
      const Word name = VsmListPop(n, &tag);
      VsmListPopNum(n);
      const Word index = VsmListPopNum(n);
      VsmListNoteElem(n, name, index, Vsm.workBuf);
      break;
    }
    case OP_DIM:
      VsmListPop(n, &tag);
      VsmListPopNum(n);
      break;
    // The frame tests take the marker first and stop at one of the wrong
    // kind.
    case OP_NEXT:
    case OP_RETURN: {
      if (VsmListTopTag(n) != (op == OP_NEXT ? TYPE_FOR : TYPE_GOSUB)) {
        if (n->top > 0) n->top--;
        break;
      }
      VsmListPop(n, &tag);
      const Word adr = VsmListPopNum(n);
      if (op == OP_RETURN) break;
      VsmListPopNum(n);
      VsmListNoteLoopVar(n, adr);
      break;
    }
    case OP_FOR: {
      VsmListPopNum(n);
      VsmListNoteLoopVar(n, VsmListPopNum(n));
      VsmListPopNum(n);
      // The body runs when FOR left its frame again with the marker.
      VsmListNote(n, Vsm.stackCnt / 2 - n->top == 3 ? "flag 0" : "flag 1");
      break;
    }
    case OP_PRINT:
      if (VsmListTopTag(n) == TYPE_STR) {
        VsmListPop(n, &tag);
      } else if (VsmListTopTag(n) == TYPE_NUM || VsmListTopTag(n) == TYPE_VAR ||
                 VsmListTopTag(n) == TYPE_ARRAY) {
        VsmListPopNum(n);
      }
      break;
    default:
      for (int k = 0; k < VsmOpPops(op); k++) VsmListPopNum(n);
      break;
  }
  if (VsmOpIsCompare(op) || op == OP_BEQ) {
    char text[16];
    std::snprintf(text, sizeof text, "flag %d", static_cast<int>(Vsm.flag));
    VsmListNote(n, text);
  }
}

}  // namespace

int VsmListStackShown(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  const int cnt = Vsm.stackCnt / 2;
  VsmListRole role[VSM_STACK_SIZE / 2] = {};
  int marker = -1;  // the topmost marker
  for (int e = 0; e < cnt; e++) {
    const Word tag = Vsm.stackBuf[2 * e + 1];
    if (tag == TYPE_FOR && e >= 2) {
      role[e - 2] = VSM_ROLE_CODE;
      role[e - 1] = VSM_ROLE_VAR;
    }
    if (tag == TYPE_GOSUB && e >= 1) role[e - 1] = VSM_ROLE_CODE;
    if (tag == TYPE_FOR || tag == TYPE_GOSUB) marker = e;
  }
  if (marker + 2 < cnt && VsmListIsInLimit(Vsm.pc)) {
    role[marker + 1] = VSM_ROLE_CODE;
    role[marker + 2] = VSM_ROLE_VAR;
  }
  int len = 0;
  char entry[300];
  for (int e = 0; e < cnt; e++) {
    if (e > 0) len = VsmListPut(out, size, len, ", ");
    VsmListStackEntry(entry, sizeof entry, e);
    len = VsmListPut(out, size, len, entry);
    const Word value = Vsm.stackBuf[2 * e];
    const Word tag = Vsm.stackBuf[2 * e + 1];
    char name[264] = "";
    if (tag == TYPE_VAR) {
      const VsmVar *var = VsmVarFind(value, VAR_SCALAR);
      if (var != nullptr) {
        std::snprintf(name, sizeof name, "=%d", static_cast<std::int16_t>(Vsm.workBuf[var->adr]));
      }
    } else if (tag == TYPE_NUM && role[e] == VSM_ROLE_CODE) {
      std::snprintf(name, sizeof name, " (code %u)", unsigned{value});
    } else if (tag == TYPE_NUM && role[e] == VSM_ROLE_VAR) {
      char var[256];
      VsmListVarAt(var, sizeof var, value);
      if (var[0] != '\0') std::snprintf(name, sizeof name, " (%s)", var);
    }
    len = VsmListPut(out, size, len, name);
  }
  return len;
}

void VsmListWatchBefore(VsmListWatch *watch) {
  watch->index = Vsm.pc;
  watch->stackCnt = Vsm.stackCnt;
  std::memcpy(watch->stackBuf, Vsm.stackBuf, sizeof watch->stackBuf);
  std::memcpy(watch->workBuf, Vsm.workBuf, sizeof watch->workBuf);
}

int VsmListWatchLine(char *out, int size, const VsmListWatch *watch) {
  if (size <= 0) return 0;
  int len = VsmListInstr(out, size, watch->index);
  len = VsmListPut(out, size, len, " |");
  if (Vsm.stackCnt > 0) {
    len = VsmListPut(out, size, len, " ");
    len += VsmListStackShown(out + len, size - len);
  }
  if (watch->index >= 0 && watch->index < Vsm.codeCnt) {
    VsmListNotes notes{watch, watch->stackCnt / 2, out, size, len, 0};
    VsmListNotesAdd(&notes);
    len = notes.len;
  }
  return len;
}

// ---------------------------------------------------------------------------
// The regions.

namespace {

// "B5" for the block that begins at `pc`, else the code index itself,
// where the region is left.
void VsmListTarget(char *out, int size, int pc) {
  const int block = pc >= 0 && pc <= Vsm.codeCnt ? VsmRegions.at[pc] : -1;
  if (block >= 0) {
    std::snprintf(out, static_cast<std::size_t>(size), "B%d", block);
  } else {
    std::snprintf(out, static_cast<std::size_t>(size), "%d", pc);
  }
}

// Operand i of a micro-operation.
void VsmListOperand(char *out, int size, const VsmUop &u, int i) {
  switch (u.ref[i]) {
    case VSM_UREF_NUM:
      std::snprintf(out, static_cast<std::size_t>(size), "%d", static_cast<std::int16_t>(u.n[i]));
      break;
    case VSM_UREF_SCALAR:
    case VSM_UREF_ARRAY:
      VsmListText(out, size, u.n[i]);
      break;
    case VSM_UREF_VALUE:
      std::snprintf(out, static_cast<std::size_t>(size), "v%u", unsigned{u.n[i]});
      break;
    default:
      out[0] = '\0';
      break;
  }
}

// "  PLUS N, 1 -> N". A new micro-operation whose operands are not
// "A, B -> D" has its case here, or in VsmListEnd for a transfer (README,
// The machine).
void VsmListUop(char *out, int size, const VsmUop &u) {
  const VsmUopInfo &info = VsmUopTable[u.op];
  char a[264], b[264], d[264];
  VsmListOperand(a, sizeof a, u, 0);
  VsmListOperand(b, sizeof b, u, 1);
  VsmListOperand(d, sizeof d, u, 2);
  const std::size_t n = static_cast<std::size_t>(size);
  switch (u.op) {
    case VSM_UOP_ELEM:
      std::snprintf(out, n, "  %s %s(%s) -> %s", info.name, a, b, d);
      return;
    case VSM_UOP_ASTORE:
      std::snprintf(out, n, "  %s %s -> %s(%s)", info.name, d, a, b);
      return;
    case VSM_UOP_DIVP:
    case VSM_UOP_MODP:  // by 2^k
      std::snprintf(out, n, "  %s %s, %d -> %s", info.name, a, 1 << u.k, d);
      return;
    default:
      break;
  }
  int len = std::snprintf(out, n, "  %s", info.name);
  if (info.reads >= 1) len += std::snprintf(out + len, n - static_cast<std::size_t>(len), " %s", a);
  if (info.reads >= 2)
    len += std::snprintf(out + len, n - static_cast<std::size_t>(len), ", %s", b);
  if (info.writes >= 1) std::snprintf(out + len, n - static_cast<std::size_t>(len), " -> %s", d);
}

// The block of the loop test that NEXT at `pc` goes back to, as the
// compiler paired them: the FOR whose exit is the word after the NEXT, and
// the FORINIT before that FOR, whose next word the test begins at. -1 when
// no FOR exits there.
int VsmListLoopTest(int pc) {
  int init = -1;
  for (int i = 0; i < Vsm.codeCnt; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_FORINIT) init = i;
    if (Vsm.codeBuf[i] == OP_FOR && VsmListInstrSize(i) == 2 && Vsm.codeBuf[i + 1] == pc + 1 &&
        init >= 0) {
      return init + 1;
    }
  }
  return -1;
}

// " ends by NEXT -> B2": the micro-operation that ends a run and where it
// goes.
void VsmListEnd(char *out, int size, const VsmUop &u) {
  char to[32], to2[32];
  VsmListTarget(to, sizeof to, u.k);
  VsmListTarget(to2, sizeof to2, u.k2);
  const std::size_t n = static_cast<std::size_t>(size);
  const int len = std::snprintf(out, n, " ends by %s -> ", VsmUopTable[u.op].name);
  char *at = out + len;
  const std::size_t rest = n - static_cast<std::size_t>(len);
  switch (u.op) {
    case VSM_UOP_TO:
      std::snprintf(at, rest, "%s", to);
      break;
    case VSM_UOP_EXIT:  // leaves the region at k
      std::snprintf(at, rest, "%u", unsigned{u.k});
      break;
    case VSM_UOP_FORINIT:  // goes on at k2
      std::snprintf(at, rest, "%s", to2);
      break;
    case VSM_UOP_FORTEST:
      std::snprintf(at, rest, "%s, or leaves the loop to %s", to, to2);
      break;
    case VSM_UOP_GOSUB:
      std::snprintf(at, rest, "%s, returning to %s", to, to2);
      break;
    case VSM_UOP_GOTO: {
      char line[264];
      VsmListOperand(line, sizeof line, u, 0);
      std::snprintf(at, rest, "the line %s", line);
      break;
    }
    case VSM_UOP_NEXT: {
      const int test = VsmListLoopTest(VsmRegions.stmt[u.stmt].pc);
      if (test >= 0) {
        VsmListTarget(to, sizeof to, test);
        std::snprintf(at, rest, "%s", to);
      } else {
        std::snprintf(at, rest, "the test of the loop on top");
      }
      break;
    }
    case VSM_UOP_RETURN:
      std::snprintf(at, rest, "the return point on top");
      break;
    default:  // IF_GT .. IF_EQ
      std::snprintf(at, rest, "%s on flag 1, else %s", to, to2);
      break;
  }
}

// Appends the blocks that begin at code indices `from` to `to` - 1.
int VsmListBlocks(char *out, int size, int len, int from, int to) {
  const VsmRegionTables &r = VsmRegions;
  char text[600];
  for (int e = 0; e < r.blockCnt; e++) {
    const VsmBlock &blk = r.block[e];
    if (blk.pc < from || blk.pc >= to) continue;
    // The run's last micro-operation, the one that ends it; the block's
    // own end before the next block of the same run.
    const VsmUop *end = blk.first;
    while (end->op < VSM_UOP_TO) end++;
    const VsmBlock *next =
        e + 1 < r.blockCnt && r.block[e + 1].first <= end ? &r.block[e + 1] : nullptr;
    const VsmUop *stop = next != nullptr ? next->first : end + 1;
    int last = blk.pc;  // the last code word it runs
    if (next != nullptr) {
      last = next->pc - 1;
    } else {
      for (int i = 0, at = blk.pc; i < blk.count; i++) {
        last = at + VsmListInstrSize(at) - 1;
        at += VsmListInstrSize(at);
      }
    }
    int n = std::snprintf(text, sizeof text, "B%d %d..%d", e, blk.pc, last);
    if (next != nullptr) {
      std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " runs on into B%d",
                    e + 1);
    } else {
      VsmListEnd(text + n, static_cast<int>(sizeof text) - n, *end);
    }
    len = VsmListPut(out, size, len, text);
    len = VsmListPut(out, size, len, "\n");
    for (const VsmUop *u = blk.first; u < stop; u++) {
      VsmListUop(text, sizeof text, *u);
      len = VsmListPut(out, size, len, text);
      len = VsmListPut(out, size, len, "\n");
    }
  }
  return len;
}

}  // namespace

namespace {

// The source line that the OP_ADR at `index` opens, as the listing shows
// it: "; " and a row of it for each of its rows, or "; 10", the OP_ADR's
// line number, when `line` is nullptr.
int VsmListSourceAdd(char *out, int size, int len, const VsmListLine *line, int index) {
  if (line == nullptr) {
    char text[16];
    const Word number = VsmListInstrSize(index) == 2 ? Vsm.codeBuf[index + 1] : Word{0};
    std::snprintf(text, sizeof text, "; %u\n", unsigned{number});
    return VsmListPut(out, size, len, text);
  }
  const char *p = line->text;
  const char *end = p + line->len;
  while (p <= end) {
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
    const char *rowEnd = lf != nullptr ? lf : end;
    len = VsmListPut(out, size, len, "; ");
    // A zero byte (inside a string) shows as in the texts below.
    for (const char *q = p; q < rowEnd;) {
      const char *zero = static_cast<const char *>(std::memchr(q, '\0', rowEnd - q));
      const char *pieceEnd = zero != nullptr ? zero : rowEnd;
      len = VsmListPut(out, size, len, q, static_cast<int>(pieceEnd - q));
      if (zero != nullptr) len = VsmListPut(out, size, len, "\\x00");
      q = pieceEnd + (zero != nullptr);
    }
    len = VsmListPut(out, size, len, "\n");
    if (lf == nullptr) break;
    p = lf + 1;
  }
  return len;
}

}  // namespace

int VsmListCode(char *out, int size, const VsmListLine *lines, int lineCnt, int parts) {
  const int steps = parts & VSM_LIST_STEPS;
  if (size <= 0) return 0;
  out[0] = '\0';
  // The steps as VsmDumpSteps names them, one line per code index: only
  // what follows each line's index is shown.
  static char stepText[(VSM_CODE_SIZE + 1) * 128];
  const char *stepAt[VSM_CODE_SIZE + 1] = {};
  if (steps) {
    VsmDumpSteps(stepText, sizeof stepText);
    char *p = stepText;
    for (int i = 0; i <= Vsm.codeCnt && *p != '\0'; i++) {
      char *end = std::strchr(p, '\n');
      if (end != nullptr) *end = '\0';
      const char *blank = std::strchr(p, ' ');
      stepAt[i] = blank != nullptr ? blank + 1 : p;
      if (end == nullptr) break;
      p = end + 1;
    }
  }
  int len = 0;
  char text[300];
  int lineNo = 0;      // the source line that the next OP_ADR opens
  int blocksFrom = 0;  // the first code index of the line whose blocks come next
  for (int i = 0; i < Vsm.codeCnt && len < size - 1; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_ADR) {
      if (parts & VSM_LIST_REGIONS) len = VsmListBlocks(out, size, len, blocksFrom, i);
      blocksFrom = i;
      len = VsmListSourceAdd(out, size, len, lineNo < lineCnt ? &lines[lineNo] : nullptr, i);
      lineNo++;
    }
    len += VsmListInstr(out + len, size - len, i);
    if (steps && stepAt[i] != nullptr) {
      len = VsmListPut(out, size, len, " => ");
      len = VsmListPut(out, size, len, stepAt[i]);
    }
    len = VsmListPut(out, size, len, "\n");
  }
  if (parts & VSM_LIST_REGIONS) len = VsmListBlocks(out, size, len, blocksFrom, Vsm.codeCnt + 1);
  std::snprintf(text, sizeof text, "; end of code at %d\n", Vsm.codeCnt);
  len = VsmListPut(out, size, len, text);
  std::snprintf(text, sizeof text, "line table: %d entries\n", Vsm.adrCnt);
  len = VsmListPut(out, size, len, text);
  for (int a = 0; a < Vsm.adrCnt; a++) {
    std::snprintf(text, sizeof text, "line %u -> %u\n", unsigned{Vsm.adrBuf[a].line},
                  unsigned{Vsm.adrBuf[a].pc});
    len = VsmListPut(out, size, len, text);
  }
  const int end = std::min<int>(Vsm.workStrCnt, ADR_ERR);
  std::snprintf(text, sizeof text, "texts: %d words\n", end);
  len = VsmListPut(out, size, len, text);
  for (int a = 0; a < end; a += Vsm.workBuf[a] + 1) {
    char name[264];
    VsmListText(name, sizeof name, static_cast<Word>(a));
    std::snprintf(text, sizeof text, "@%d %s\n", a, name);
    len = VsmListPut(out, size, len, text);
  }
  return len;
}

int VsmListPart(char *out, int size, const VsmListLine *line, int from, int to) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (from < 0 || from >= Vsm.codeCnt) return 0;
  int len = VsmListSourceAdd(out, size, 0, line, from);
  for (int i = from; i < to && i < Vsm.codeCnt && len < size - 1; i += VsmListInstrSize(i)) {
    len += VsmListInstr(out + len, size - len, i);
    len = VsmListPut(out, size, len, "\n");
  }
  return len;
}
