// Native code for the regions (vsm_native.h): the generator of the
// WebAssembly function, and its call from the fast loop.
#include "vsm_native.h"

#include <cstdint>

#include "check.h"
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
// A branch to the label opened at depth `label`.
void Br(VsmWasmOp op, int label) { VsmWasmAddBr(op, static_cast<std::uint32_t>(VsmWasm.depth - label)); }

// The address of operand i of u, read from u as the runner reads it, so
// that a name resolved later is found.
void OperandAdr(const VsmUop &u, int i) {
  VsmWasmAddConst(Adr(&u.p[i]));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
}
void Read(const VsmUop &u, int i, bool isSigned) {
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
  VsmWasmAddConst(Adr(&u.size));
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
  Op(VSM_WASM_I32_LT_U);
}

// Whether the runner's code for the block at b may run natively.
bool Native(const VsmBlock &b) {
  for (const VsmUop *u = b.first;; u++) {
    switch (u->op) {
      case VSM_UOP_FORINIT:
      case VSM_UOP_FORTEST:
      case VSM_UOP_GOTO:
      case VSM_UOP_NEXT:
      case VSM_UOP_GOSUB:
      case VSM_UOP_RETURN:
        return false;
      default:
        if (VsmUopEnds(u->op)) return true;
    }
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
  // Too few instructions left: declines, or hands over to the runner to
  // resolve the block's names first.
  VsmWasmAddConst(Adr(&b.need));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  Set(L_T);
  Get(L_LEFT);
  Get(L_T);
  Op(VSM_WASM_I32_LT_S);
  VsmWasmAddOpen(VSM_WASM_IF);
  SetConst(L_PC, b.pc);
  Get(L_T);
  VsmWasmAddConst(VSM_REGION_PENDING);
  Op(VSM_WASM_I32_EQ);
  Br(VSM_WASM_BR_IF, At.handover);
  Br(VSM_WASM_BR, At.decline);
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
  VsmWasmAddConst(Adr(&VsmNative.io.pc));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  Set(L_PC);
  VsmWasmAddConst(Adr(&VsmNative.io.left));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  Set(L_LEFT);
  VsmWasmAddConst(Adr(&Vsm.line));
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_S, 0);
  Set(L_LINE);
  VsmWasmAddConst(Adr(&Vsm.flag));
  VsmWasmAddMem(VSM_WASM_I32_LOAD, 0);
  Set(L_FLAG);
  // The block at pc: its entry's index in the table of blocks (one past
  // it for an exit, which the dispatch hands over).
  Get(L_PC);
  VsmWasmAddConst(2);
  Op(VSM_WASM_I32_SHL);
  VsmWasmAddMem(VSM_WASM_I32_LOAD, static_cast<std::uint32_t>(Adr(&R.entry[0])));
  VsmWasmAddConst(Adr(&R.block[0]));
  Op(VSM_WASM_I32_SUB);
  VsmWasmAddConst(static_cast<std::int32_t>(sizeof(VsmBlock)));
  Op(VSM_WASM_I32_DIV_U);
  Set(L_BLK);

  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.leave = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.decline = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  At.handover = VsmWasm.depth;
  VsmWasmAddOpen(VSM_WASM_LOOP);
  At.enter = VsmWasm.depth;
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
  SetConst(L_HANDOVER, 1);
  Br(VSM_WASM_BR, At.leave);
  VsmWasmAddEnd();  // decline:
  SetConst(L_UNDER, 1);
  VsmWasmAddEnd();  // leave:
  VsmWasmAddConst(Adr(&Vsm.line));
  Get(L_LINE);
  VsmWasmAddMem(VSM_WASM_I32_STORE16, 0);
  VsmWasmAddConst(Adr(&Vsm.flag));
  Get(L_FLAG);
  VsmWasmAddMem(VSM_WASM_I32_STORE, 0);
  VsmWasmAddConst(Adr(&VsmNative.io.pc));
  Get(L_PC);
  VsmWasmAddMem(VSM_WASM_I32_STORE, 0);
  VsmWasmAddConst(Adr(&VsmNative.io.left));
  Get(L_LEFT);
  VsmWasmAddMem(VSM_WASM_I32_STORE, 0);
  VsmWasmAddConst(Adr(&VsmNative.io.under));
  Get(L_UNDER);
  VsmWasmAddMem(VSM_WASM_I32_STORE, 0);
  VsmWasmAddConst(Adr(&VsmNative.io.handover));
  Get(L_HANDOVER);
  VsmWasmAddMem(VSM_WASM_I32_STORE, 0);
  return VsmWasmEnd();
}

bool VsmNativeInstall(std::uint32_t build, std::int32_t slot) {
  if (build != VsmNative.build || slot <= 0) return false;
  VsmNative.slot = slot;
  return true;
}

VsmRegionOut VsmNativeRun(Word *sp, int pc, int left, Word *guard) {
  // A stack without room for every block: the runner declines.
  if (reinterpret_cast<std::uintptr_t>(sp) >=
      reinterpret_cast<std::uintptr_t>(guard) - static_cast<unsigned>(R.growth)) {
    return VsmRegionRun(sp, pc, left, guard);
  }
  VsmNative.io = VsmNativeIo{pc, left, 0, 0};
  reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(VsmNative.slot))();
  const VsmNativeIo &io = VsmNative.io;
  if (io.handover != 0) return VsmRegionRun(sp, io.pc, io.left, guard);
  return VsmRegionOut{sp, static_cast<std::uint16_t>(io.pc), io.under != 0, io.left};
}
