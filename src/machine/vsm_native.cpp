// Native code for the regions (vsm_native.h): the generator of the
// WebAssembly function, and its call from the fast loop.
#include "vsm_native.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "check.h"
#include "vsm_frames.h"
#include "vsm_record.h"
#include "vsm_tables.h"
#include "vsm_wasm.h"

VsmNativeState VsmNative;

namespace {

VsmRegionTables &R = VsmRegions;

// The function's locals.
enum : std::uint32_t {
  L_PC,
  L_LEFT,
  L_BLK,     // the index of the block to enter
  L_LINE,    // as the instructions run so far leave it
  L_LINEIN,  // as the block was entered with
  L_FLAG,
  L_UNDER,
  L_HANDOVER,
  L_T,  // a value on the way
  L_SP,
  L_COUNT
};

// The depths of the labels that the code branches to: the tails that
// leave the function and the loop that enters a block.
struct Labels {
  int leave, decline, handover, enter;
};
Labels At;

// A machine word's address in the engine's memory.
std::int32_t Adr(const void *p) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

void Get(std::uint32_t l) { VsmWasmAddLocal(VSM_WASM_LOCAL_GET, l); }
void Set(std::uint32_t l) { VsmWasmAddLocal(VSM_WASM_LOCAL_SET, l); }
void SetConst(std::uint32_t l, std::int32_t v) {
  VsmWasmAddConst(v);
  Set(l);
}
void Op(VsmWasmOp op) { VsmWasmAddOp(op); }
// Local l from the word at p, read with `load`; the word at p from local l,
// written with `store`.
void LoadLocal(std::uint32_t l, const void *p, VsmWasmOp load) {
  VsmWasmAddConst(Adr(p));
  VsmWasmAddMem(load, 0);
  Set(l);
}
void StoreLocal(const void *p, std::uint32_t l, VsmWasmOp store) {
  VsmWasmAddConst(Adr(p));
  Get(l);
  VsmWasmAddMem(store, 0);
}
// A branch to the label opened at depth `label`.
void Br(VsmWasmOp op, int label) { VsmWasmAddBr(op, static_cast<std::uint32_t>(VsmWasm.depth - label)); }

// The address of operand i of u: a constant once its name is found (a
// name's word never moves in a run), else read from u as the runner reads
// it, so that a name found later is seen.
void OperandAdr(const VsmUop &u, int i) {
  if (u.p[i] != nullptr) {
    VsmWasmAddConst(Adr(u.p[i]));
    return;
  }
  VsmWasmAddConst(Adr(&u.p[i]));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
}
void Read(const VsmUop &u, int i, bool isSigned) {
  if (u.ref[i] == VSM_UREF_NUM) {
    VsmWasmAddConst(isSigned ? static_cast<std::int16_t>(u.n[i]) : u.n[i]);
    return;
  }
  OperandAdr(u, i);
  VsmWasmAddMem(isSigned ? VSM_WASM_I32_LOAD16_S : VSM_WASM_I32_LOAD16_U, 0);
}
// The element address of array A at the index in L_T, given that it is
// inside the array.
void ElemAdr(const VsmUop &u) {
  OperandAdr(u, 0);
  Get(L_T);
  VsmWasmAddConst(1);
  Op(VSM_WASM_I32_SHL);
  Op(VSM_WASM_I32_ADD);
}
// Pushes whether the index in L_T is inside array A (VsmElemInside).
void Inside(const VsmUop &u) {
  Get(L_T);
  if (u.p[0] != nullptr) {
    VsmWasmAddConst(u.size);  // found with the array, and as fixed
  } else {
    VsmWasmAddConst(Adr(&u.size));
    VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
  }
  Op(VSM_WASM_I32_LT_U);
}

// Whether the runner's code for the block at b may run natively.
bool Native(const VsmBlock &b) {
  for (const VsmUop *u = b.first;; u++) {
    if (u->op == VSM_UOP_GOTO) return false;
    if (VsmUopEnds(u->op)) return true;
  }
}

// The index of the block table's entry e, or -1 for the exits outside it.
int IndexOf(const VsmBlock *e) {
  return e >= R.block && e < R.block + R.blockCnt ? static_cast<int>(e - R.block) : -1;
}

// A transfer to entry e: into its block, or out of the region at an exit
// (which takes no instructions and leaves the line as it is).
void Go(const VsmBlock *e) {
  const int i = IndexOf(e);
  if (i < 0) {
    SetConst(L_PC, e->pc);
    Br(VSM_WASM_BR, At.leave);
    return;
  }
  SetConst(L_BLK, i);
  Br(VSM_WASM_BR, At.enter);
}

// The statement of u would stop: the region leaves at its first
// instruction, with what the statements before it in block b left (the
// runner's `fail`).
void Fail(const VsmBlock &b, const VsmUop &u) {
  const VsmRegionStmt &s = R.stmt[u.stmt];
  SetConst(L_PC, s.pc);
  Get(L_LEFT);
  VsmWasmAddConst(b.count - (s.done - b.done));
  Op(VSM_WASM_I32_ADD);
  Set(L_LEFT);
  if (s.line >= 0 && s.lineDone >= b.done) {
    SetConst(L_LINE, s.line);
  } else {
    Get(L_LINEIN);
    Set(L_LINE);
  }
  Br(VSM_WASM_BR, At.decline);
}
// Fails when the value on top is nonzero.
void FailIf(const VsmBlock &b, const VsmUop &u) {
  VsmWasmAddOpen(VSM_WASM_IF);
  Fail(b, u);
  VsmWasmAddEnd();
}

// The arithmetic of the operator of u on A and B (B in L_T for a division).
VsmWasmOp CalcOf(VsmUopCode op) {
  switch (op) {
    case VSM_UOP_PLUS: return VSM_WASM_I32_ADD;
    case VSM_UOP_MINUS: return VSM_WASM_I32_SUB;
    case VSM_UOP_MULT: return VSM_WASM_I32_MUL;
    case VSM_UOP_DIV: return VSM_WASM_I32_DIV_S;
    default: return VSM_WASM_I32_REM_S;
  }
}
// The flag of a comparison: 1 when its relation does not hold
// (VsmExecCompare), so the comparison of the opposite relation.
VsmWasmOp FlagOf(VsmUopCode op) {
  switch (op) {
    case VSM_UOP_IF_GT: return VSM_WASM_I32_LE_U;
    case VSM_UOP_IF_GE: return VSM_WASM_I32_LT_U;
    case VSM_UOP_IF_LT: return VSM_WASM_I32_GE_U;
    case VSM_UOP_IF_LE: return VSM_WASM_I32_GT_U;
    case VSM_UOP_IF_NE: return VSM_WASM_I32_EQ;
    default: return VSM_WASM_I32_NE;
  }
}

// l + 2^k - 1 for a negative l, else l, of the signed value in L_T: the
// dividend that a shift by k rounds toward zero.
void Biased(Word k) {
  Get(L_T);
  Get(L_T);
  VsmWasmAddConst(31);
  Op(VSM_WASM_I32_SHR_S);
  VsmWasmAddConst((1 << k) - 1);
  Op(VSM_WASM_I32_AND);
  Op(VSM_WASM_I32_ADD);
}

// The stack word `i` words from the top (negative: below it).
void StackAdr(int i) {
  Get(L_SP);
  if (i != 0) {
    VsmWasmAddConst(2 * i);
    Op(VSM_WASM_I32_ADD);
  }
}
void StackRead(int i) {
  StackAdr(i);
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
}
void StackWriteConst(int i, std::int32_t v) {
  StackAdr(i);
  VsmWasmAddConst(v);
  VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
}
void SpMove(int words) {
  StackAdr(words);
  Set(L_SP);
}
// Pushes whether the stack holds `words` words and the word `at` (from the
// top) is `tag`, and each further pair in `tags`: VsmFrameIsOpen and the
// others, computed without a branch (every word read lies in the memory).
void FrameIs(int words, std::initializer_list<std::pair<int, Word>> tags) {
  Get(L_SP);
  VsmWasmAddConst(Adr(Vsm.stackBuf + words));
  Op(VSM_WASM_I32_GE_U);
  for (const auto &t : tags) {
    StackRead(t.first);
    VsmWasmAddConst(t.second);
    Op(VSM_WASM_I32_EQ);
    Op(VSM_WASM_I32_AND);
  }
}
// Pushes whether the word at `at` from the top is below `bound`.
void StackBelow(int at, std::int32_t bound, VsmWasmOp op) {
  StackRead(at);
  VsmWasmAddConst(bound);
  Op(op);
}
// The work buffer's word whose index is the stack word at `at`.
void WorkAdr(int at) {
  StackRead(at);
  VsmWasmAddConst(1);
  Op(VSM_WASM_I32_SHL);
  VsmWasmAddConst(Adr(Vsm.workBuf));
  Op(VSM_WASM_I32_ADD);
}
// A transfer by the code index in L_PC, found as it runs.
void GoPc() {
  SetConst(L_BLK, -1);
  Br(VSM_WASM_BR, At.enter);
}
// After a push: into e while the stack has room for every block, else out
// of the region at e's first instruction (the runner's `pushed`).
void Pushed(const VsmBlock *e) {
  Get(L_SP);
  VsmWasmAddConst(Adr(&VsmNative.io.top));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  Op(VSM_WASM_I32_GE_U);
  VsmWasmAddOpen(VSM_WASM_IF);
  SetConst(L_PC, e->pc);
  Br(VSM_WASM_BR, At.leave);
  VsmWasmAddEnd();
  Go(e);
}

// The code of micro-operation u of block b. Each writes D last, after its
// tests, so that a statement that fails has written nothing.
void UopAdd(const VsmBlock &b, const VsmUop &u) {
  switch (u.op) {
    case VSM_UOP_MOV:
      OperandAdr(u, 2);
      Read(u, 0, false);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_ELEM:
      // An index outside the array reads the scratch word.
      Read(u, 1, false);
      Set(L_T);
      OperandAdr(u, 2);
      ElemAdr(u);
      VsmWasmAddConst(Adr(&Vsm.workBuf[ADR_ERR]));
      Inside(u);
      Op(VSM_WASM_SELECT);
      VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_PLUS:
    case VSM_UOP_MINUS:
    case VSM_UOP_MULT:
      OperandAdr(u, 2);
      Read(u, 0, false);
      Read(u, 1, false);
      Op(CalcOf(u.op));
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_DIV:
    case VSM_UOP_MOD:
      Read(u, 1, true);
      Set(L_T);
      Get(L_T);
      Op(VSM_WASM_I32_EQZ);
      FailIf(b, u);
      OperandAdr(u, 2);
      Read(u, 0, true);
      Get(L_T);
      Op(CalcOf(u.op));
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_DIVP:
      Read(u, 0, true);
      Set(L_T);
      OperandAdr(u, 2);
      Biased(u.k);
      VsmWasmAddConst(u.k);
      Op(VSM_WASM_I32_SHR_S);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_MODP:
      Read(u, 0, true);
      Set(L_T);
      OperandAdr(u, 2);
      Get(L_T);
      Biased(u.k);
      VsmWasmAddConst(u.k);
      Op(VSM_WASM_I32_SHR_S);
      VsmWasmAddConst(u.k);
      Op(VSM_WASM_I32_SHL);
      Op(VSM_WASM_I32_SUB);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_ASTORE:
      // An index outside the array fails the statement.
      Read(u, 1, false);
      Set(L_T);
      Inside(u);
      Op(VSM_WASM_I32_EQZ);
      FailIf(b, u);
      ElemAdr(u);
      Read(u, 2, false);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      return;
    case VSM_UOP_TO:
      Go(u.to);
      return;
    case VSM_UOP_FORINIT:
      // D = A and the open frame: the limit test (k2) and the variable.
      OperandAdr(u, 2);
      Read(u, 0, false);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      StackWriteConst(0, u.k2);
      StackWriteConst(1, TYPE_NUM);
      StackAdr(2);
      OperandAdr(u, 2);
      VsmWasmAddConst(Adr(Vsm.workBuf));
      Op(VSM_WASM_I32_SUB);
      VsmWasmAddConst(1);
      Op(VSM_WASM_I32_SHR_U);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      StackWriteConst(3, TYPE_NUM);
      SpMove(VSM_FRAME_OPEN);
      Pushed(u.to);
      return;
    case VSM_UOP_FORTEST:
      // The open frame on top, its variable inside the work buffer.
      FrameIs(VSM_FRAME_OPEN, {{-1, TYPE_NUM}, {-3, TYPE_NUM}});
      StackBelow(-2, VSM_WORK_SIZE, VSM_WASM_I32_LT_U);
      Op(VSM_WASM_I32_AND);
      Op(VSM_WASM_I32_EQZ);
      FailIf(b, u);
      // Past the limit: the frame goes; else its marker, and the body.
      WorkAdr(-2);
      VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
      Read(u, 0, false);
      Op(VSM_WASM_I32_GT_U);
      VsmWasmAddOpen(VSM_WASM_IF);
      SpMove(-VSM_FRAME_OPEN);
      Go(u.to2);
      VsmWasmAddEnd();
      StackWriteConst(0, 0);
      StackWriteConst(1, TYPE_FOR);
      SpMove(VSM_FRAME_ENTRY);
      Pushed(u.to);
      return;
    case VSM_UOP_NEXT:
      // The running frame on top, its variable and test inside their
      // buffers; the variable stepped, the marker dropped, and the test.
      FrameIs(VSM_FRAME_FOR, {{-1, TYPE_FOR}, {-3, TYPE_NUM}, {-5, TYPE_NUM}});
      StackBelow(-4, VSM_WORK_SIZE, VSM_WASM_I32_LT_U);
      Op(VSM_WASM_I32_AND);
      StackBelow(-6, Vsm.codeCnt, VSM_WASM_I32_LT_U);
      Op(VSM_WASM_I32_AND);
      Op(VSM_WASM_I32_EQZ);
      FailIf(b, u);
      WorkAdr(-4);
      WorkAdr(-4);
      VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
      VsmWasmAddConst(1);
      Op(VSM_WASM_I32_ADD);
      VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
      StackRead(-6);
      Set(L_PC);
      SpMove(-VSM_FRAME_ENTRY);
      GoPc();
      return;
    case VSM_UOP_GOSUB:
      StackWriteConst(0, u.k2);
      StackWriteConst(1, TYPE_NUM);
      StackWriteConst(2, 0);
      StackWriteConst(3, TYPE_GOSUB);
      SpMove(VSM_FRAME_GOSUB);
      Pushed(u.to);
      return;
    case VSM_UOP_RETURN:
      // A GOSUB frame on top, returning inside the code.
      FrameIs(VSM_FRAME_GOSUB, {{-1, TYPE_GOSUB}, {-3, TYPE_NUM}});
      StackBelow(-4, Vsm.codeCnt, VSM_WASM_I32_LE_U);
      Op(VSM_WASM_I32_AND);
      Op(VSM_WASM_I32_EQZ);
      FailIf(b, u);
      StackRead(-4);
      Set(L_PC);
      SpMove(-VSM_FRAME_GOSUB);
      GoPc();
      return;
    case VSM_UOP_EXIT:
      SetConst(L_PC, u.k);
      Br(VSM_WASM_BR, At.leave);
      return;
    default:
      // The comparisons: the flag, then k when it is 1, else k2.
      Read(u, 0, false);
      Read(u, 1, false);
      Op(FlagOf(u.op));
      VsmWasmAddLocal(VSM_WASM_LOCAL_TEE, L_FLAG);
      VsmWasmAddOpen(VSM_WASM_IF);
      Go(u.to);
      VsmWasmAddEnd();
      Go(u.to2);
      return;
  }
}

// The code of block b, entered with its index in L_BLK: its budget and
// line as the runner's enterAt, then its micro-operations.
void BlockAdd(const VsmBlock &b) {
  if (!Native(b)) {
    SetConst(L_PC, b.pc);
    Br(VSM_WASM_BR, At.handover);
    return;
  }
  // Too few instructions left: declines, or leaves for the block's names
  // to be found first, after which it is entered again.
  // (`need` only ever goes from pending to the block's count.)
  if (b.need != VSM_REGION_PENDING) {
    VsmWasmAddConst(b.need);
  } else {
    VsmWasmAddConst(Adr(&b.need));
    VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  }
  Set(L_T);
  Get(L_LEFT);
  Get(L_T);
  Op(VSM_WASM_I32_LT_S);
  VsmWasmAddOpen(VSM_WASM_IF);
  SetConst(L_PC, b.pc);
  Get(L_T);
  VsmWasmAddConst(VSM_REGION_PENDING);
  Op(VSM_WASM_I32_NE);
  Br(VSM_WASM_BR_IF, At.decline);
  SetConst(L_HANDOVER, VSM_NATIVE_RESOLVE);
  Br(VSM_WASM_BR, At.leave);
  VsmWasmAddEnd();
  Get(L_LEFT);
  Get(L_T);
  Op(VSM_WASM_I32_SUB);
  Set(L_LEFT);
  Get(L_LINE);
  Set(L_LINEIN);
  if (b.line >= 0) SetConst(L_LINE, b.line);
  for (const VsmUop *u = b.first;; u++) {
    UopAdd(b, *u);
    if (VsmUopEnds(u->op)) return;
  }
}

}  // namespace

void VsmNativeForget() {
  VsmNative.slot = 0;
  VsmNative.build++;
}

// The function: the io record read, a dispatch over the blocks by L_BLK
// (br_table), each block's code ending in a transfer back to the dispatch
// or a branch to one of the tails, which write the io record and the
// record's line and flag.
int VsmNativeBuild() {
  VsmNativeForget();
  VsmNative.blocks = 0;
  for (int i = 0; i < R.blockCnt; i++) VsmNative.blocks += Native(R.block[i]);
  if (VsmNative.blocks == 0) return 0;
  VsmWasmBegin(0, 0, L_COUNT, 0, VSM_NATIVE_SLOTS);
  LoadLocal(L_PC, &VsmNative.io.pc, VSM_WASM_I32_LOAD);
  LoadLocal(L_SP, &VsmNative.io.sp, VSM_WASM_I32_LOAD);
  LoadLocal(L_LEFT, &VsmNative.io.left, VSM_WASM_I32_LOAD);
  LoadLocal(L_LINE, &Vsm.line, VSM_WASM_I32_LOAD16_S);
  LoadLocal(L_FLAG, &Vsm.flag, VSM_WASM_I32_LOAD);
  SetConst(L_BLK, -1);

  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.leave = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.decline = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.handover = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_LOOP);
  At.enter = VsmWasm.depth;
  // A transfer found as it runs (L_BLK -1): the block of the entry at pc,
  // by its index in the table of blocks (past it for an exit, which the
  // dispatch hands over).
  Get(L_BLK);
  VsmWasmAddConst(0);
  Op(VSM_WASM_I32_LT_S);
  VsmWasmAddOpen(VSM_WASM_IF);
  Get(L_PC);
  VsmWasmAddConst(2);
  Op(VSM_WASM_I32_SHL);
  VsmWasmAddMem(VSM_WASM_I32_LOAD, static_cast<std::uint32_t>(Adr(&R.entry[0])));
  VsmWasmAddConst(Adr(&R.block[0]));
  Op(VSM_WASM_I32_SUB);
  VsmWasmAddConst(static_cast<std::int32_t>(sizeof(VsmBlock)));
  Op(VSM_WASM_I32_DIV_U);
  Set(L_BLK);
  VsmWasmAddEnd();
  VsmWasmAddOpen(VSM_WASM_BLOCK);  // none of the blocks
  const int n = R.blockCnt;
  for (int i = 0; i < n; i++) VsmWasmAddOpen(VSM_WASM_BLOCK);
  Get(L_BLK);
  // Block i's code follows the end of the i-th label from the innermost.
  static std::uint32_t to[VSM_REGION_BLOCKS];
  for (int i = 0; i < n; i++) to[i] = static_cast<std::uint32_t>(i);
  VsmWasmAddBrTable(to, n, static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; i++) {
    VsmWasmAddEnd();
    BlockAdd(R.block[i]);
  }
  VsmWasmAddEnd();
  Br(VSM_WASM_BR, At.handover);  // pc has no block
  VsmWasmAddEnd();                // the loop
  VsmWasmAddEnd();                // handover:
  SetConst(L_HANDOVER, VSM_NATIVE_RUNNER);
  Br(VSM_WASM_BR, At.leave);
  VsmWasmAddEnd();  // decline:
  SetConst(L_UNDER, 1);
  VsmWasmAddEnd();  // leave:
  StoreLocal(&Vsm.line, L_LINE, VSM_WASM_I32_STORE16);
  StoreLocal(&Vsm.flag, L_FLAG, VSM_WASM_I32_STORE);
  StoreLocal(&VsmNative.io.pc, L_PC, VSM_WASM_I32_STORE);
  StoreLocal(&VsmNative.io.left, L_LEFT, VSM_WASM_I32_STORE);
  StoreLocal(&VsmNative.io.sp, L_SP, VSM_WASM_I32_STORE);
  StoreLocal(&VsmNative.io.under, L_UNDER, VSM_WASM_I32_STORE);
  StoreLocal(&VsmNative.io.handover, L_HANDOVER, VSM_WASM_I32_STORE);
  return VsmWasmEnd();
}

bool VsmNativeInstall(std::uint32_t build, std::int32_t slot) {
  if (!VSM_NATIVE_RUNS || build != VsmNative.build || slot <= 0) return false;
  VsmNative.slot = slot;
  return true;
}

VsmRegionOut VsmNativeRun(Word *sp, int pc, int left, Word *guard) {
  // A stack without room for every block: the runner declines.
  const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(guard) - static_cast<unsigned>(R.growth);
  if (reinterpret_cast<std::uintptr_t>(sp) >= top) return VsmRegionRun(sp, pc, left, guard);
  const VsmNativeIo &io = VsmNative.io;
  VsmNative.io = VsmNativeIo{sp, top, pc, left, 0, VSM_NATIVE_DONE};
  for (;;) {
    reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(VsmNative.slot))();
    if (io.handover == VSM_NATIVE_RUNNER) return VsmRegionRun(io.sp, io.pc, io.left, guard);
    if (io.handover == VSM_NATIVE_DONE) break;
    // A block whose names were not all found: entered again once they
    // are, else declined, as the runner does.
    if (!VsmRegionResolve(R.at[io.pc])) {
      VsmNative.io.under = 1;
      break;
    }
    VsmNative.io.handover = VSM_NATIVE_DONE;
  }
  return VsmRegionOut{io.sp, static_cast<std::uint16_t>(io.pc), io.under != 0, io.left};
}
