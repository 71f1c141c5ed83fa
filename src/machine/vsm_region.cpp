// Regions: the builder, which compiles the decoded code into blocks of
// micro-operations when the run starts (VsmRegionBuild, with the place of
// each one's code written in by VsmRegionThread), and the runner
// (VsmRegionRun). vsm_region.h says what a region is and when it may run.
#include "vsm_region.h"

#include <cstdint>

#include "check.h"
#include "vsm_base.h"
#include "vsm_frames.h"
#include "vsm_native.h"
#include "vsm_record.h"
#include "vsm_stack.h"
#include "vsm_steps.h"
#include "vsm_tables.h"

VsmRegionTables VsmRegions;
bool VsmRegionsOn = true;

// ---------------------------------------------------------------------------
// The table's facts, checked where the compiler can: every operator of the
// machine has its row, of the kind the opcode table gives it; the rows
// that link are those that end a block; a micro-operation fits its byte.
constexpr int VsmUopOperatorCount() {
  int n = 0;
  for (Word op = 1; op <= VSM_OP_COUNT; op++) n += VsmOpIsCalc(op) || VsmOpIsCompare(op);
  return n;
}
#define Y(o) +1
static_assert(0 VSM_UOP_CALCS(Y) VSM_UOP_CMPS(Y) == VsmUopOperatorCount());
#undef Y
#define Y(o) static_assert(VsmOpIsCalc(OP_##o));
VSM_UOP_CALCS(Y)
#undef Y
#define Y(o) static_assert(VsmOpIsCompare(OP_##o));
VSM_UOP_CMPS(Y)
#undef Y
static_assert(VSM_UOP_COUNT <= 256);
static_assert(!VsmUopEnds(VSM_UOP_MOV) && !VsmUopEnds(VSM_UOP_ASTORE) && VsmUopEnds(VSM_UOP_EXIT) &&
              VsmUopEnds(VSM_UOP_IF_EQ) && !VsmUopEnds(VSM_UOP_PLUS));

// ---------------------------------------------------------------------------
// The builder. It walks the code once to find where instructions start and
// where control may arrive (Bound, Start), then compiles a run of
// statements from every place where control arrives that no run before
// holds (BuildRun, statement by statement with ParseStatement), links
// every transfer to the entry it goes to, and resolves the names known so
// far. It runs once per run of the program, before its first instruction,
// on the tables of vsm_region.h alone.

namespace {

VsmRegionTables &R = VsmRegions;

// The code indices where an instruction starts, walking from 0, and those
// where control may arrive other than from the instruction before.
bool Bound[VSM_CODE_SIZE + 1];
bool Start[VSM_CODE_SIZE + 1];

// The words of an instruction, its opcode and operand.
int Len(Word op) { return 1 + VsmOpOperandCnt(op); }

// The instruction at pc, when one starts there that the statement at
// `first` may run on into (not a place where control arrives).
bool Inside(int pc, int first) {
  return pc < Vsm.codeCnt && Bound[pc] && (pc == first || !Start[pc]);
}

// A new micro-operation at the end of the table, of the statement being
// compiled, with its code indices (or shift) k and k2 and no operand yet.
VsmUop &Emit(VsmUopCode op, Word k, Word k2) {
  BASIC_ASSERT(R.uopCnt < VSM_REGION_UOPS);
  VsmUop &u = R.uop[R.uopCnt++];
  u = VsmUop{};
  u.op = op;
  u.k = k;
  u.k2 = k2;
  u.stmt = static_cast<std::int16_t>(R.stmtCnt);
  return u;
}

// An operand while a statement is compiled: a number, a scalar or a value
// of the expression (n its depth).
struct Operand {
  VsmUopRef ref;
  Word n;
};

// Operand i of u (0: A, 1: B, 2: D). A number points at its own word in
// u and a value at its word of the region's value stack; a scalar or an
// array stays unresolved (nullptr) until Resolve finds it.
void Put(VsmUop &u, int i, Operand o) {
  u.ref[i] = o.ref;
  u.n[i] = o.n;
  if (o.ref == VSM_UREF_NUM) u.p[i] = &u.n[i];
  if (o.ref == VSM_UREF_VALUE) u.p[i] = &R.value[o.n];
}

// The micro-operation of the machine operator `op`: of the rows that
// compute it from two operands, the one that ends the block (IF) for a
// comparison, the one that stays for arithmetic.
VsmUopCode UopOf(Word op) {
  const bool compare = VsmOpIsCompare(op);
  for (int i = 0; i < VSM_UOP_COUNT; i++) {
    const VsmUopCode u = static_cast<VsmUopCode>(i);
    if (VsmUopTable[i].op == op && VsmUopTable[i].reads == 2 && VsmUopEnds(u) == compare) return u;
  }
  BASIC_ASSERT(0 && "an operator without its micro-operation");
  return VSM_UOP_EXIT;
}

// Compiles the statement at pc into micro-operations: an assignment, or
// one that ends the block. Returns its instructions (0 when it is none of
// those), and where it ends and the most it grows the stack by.
struct Parsed {
  int n;          // instructions, 0 for none
  int end;        // the code index after it
  int growth;     // entries the machine's stack holds at the most before one starts
  bool terminal;  // it ends the block
};

// The statements that the first instruction and the one after it make
// whole: a push that the next instruction takes as its operand, so that
// the two are one transfer. They are looked at before the instruction
// alone, which would take the push for the start of an expression.
enum Pair {
  PAIR_NONE,
  PAIR_FOR_LIMIT,  // PUSH limit, FOR: the limit test of a loop
  PAIR_LINE_JUMP,  // PUSHNUM n, GOTO or GOSUB: a jump to a constant line
};

Pair PairOf(int first, int pc, Word op, Word then) {
  if (pc != first) return PAIR_NONE;
  if ((op == OP_PUSHNUM || op == OP_PUSHVAR) && then == OP_FOR) return PAIR_FOR_LIMIT;
  if (op == OP_PUSHNUM && (then == OP_GOTO || then == OP_GOSUB)) return PAIR_LINE_JUMP;
  return PAIR_NONE;
}

// The limit test, FOR at `at`: the body follows its operand, the loop's
// exit is that operand. It pushes the marker, one entry.
Parsed ParseForLimit(int first, Word op, Word limit, int at) {
  const Word exit = Vsm.codeBuf[at + 1];
  if (exit > Vsm.codeCnt) return Parsed{0, first, 0, false};
  const Operand a{op == OP_PUSHNUM ? VSM_UREF_NUM : VSM_UREF_SCALAR, limit};
  Put(Emit(VSM_UOP_FORTEST, static_cast<Word>(at + 2), exit), 0, a);
  return Parsed{2, at + 2, 1, true};
}

// GOTO or GOSUB (`then`, at `at`) of line `line`, which must be in the
// table: the transfer goes straight to the line's code index, GOSUB's
// frame returning to the instruction after it.
Parsed ParseLineJump(int first, Word line, Word then, int at) {
  const VsmAdr *target = VsmAdrFind(line);
  if (target == nullptr) return Parsed{0, first, 0, false};
  if (then == OP_GOTO) {
    Emit(VSM_UOP_TO, target->pc, 0);
  } else {
    Emit(VSM_UOP_GOSUB, target->pc, static_cast<Word>(at + 1));
  }
  return Parsed{2, at + 1, 1, true};
}

// The rest is an expression compiled on a symbolic stack: `stack` holds
// the operand of each value the instructions so far leave (a number, a
// scalar, or a value of the region's own at its depth), `d` the values,
// `entries` and `h` the machine's entries each of them and all of them
// take (an element is two: index and reference), `most` the highest `h`
// before an instruction. The statement ends with the instruction that
// takes the last value: a store, an IF's comparison, a computed GOTO.
Parsed ParseStatement(int first) {
  const Word *code = Vsm.codeBuf;
  const int cnt = Vsm.codeCnt;
  const int from = R.uopCnt;
  Operand stack[VSM_REGION_DEPTH];
  int entries[VSM_REGION_DEPTH + 1];
  int d = 0;
  int h = 0;
  int most = 0;
  int n = 0;  // instructions so far
  int pc = first;
  const auto fail = [&] {
    R.uopCnt = from;
    return Parsed{0, first, 0, false};
  };
  // The instruction at `at` when the statement may run on into it, else 0.
  const auto next = [&](int at) -> Word { return Inside(at, first) ? code[at] : Word{0}; };
  // Each instruction either ends the statement (returning its Parsed:
  // the instructions it covers, where the next one starts, the growth and
  // whether it transfers control), fails it (nothing emitted stays), or
  // changes the symbolic stack and goes on with the next.
  for (;;) {
    if (!Inside(pc, first)) return fail();
    const Word op = code[pc];
    const Word arg = VsmOpOperandCnt(op) ? code[pc + 1] : Word{0};
    const int after = pc + Len(op);
    const Word then = next(after);
    if (h > most) most = h;
    n++;
    switch (PairOf(first, pc, op, then)) {
      case PAIR_FOR_LIMIT:
        return ParseForLimit(first, op, arg, after);
      case PAIR_LINE_JUMP:
        return ParseLineJump(first, arg, then, after);
      case PAIR_NONE:
        break;
    }
    // IF a cmp b THEN: the comparison and the BEQ after it, one transfer.
    if (VsmOpIsCompare(op)) {
      if (d != 2 || then != OP_BEQ || code[after + 1] > cnt) return fail();
      VsmUop &u = Emit(UopOf(op), code[after + 1], static_cast<Word>(after + 2));
      Put(u, 0, stack[0]);
      Put(u, 1, stack[1]);
      return Parsed{n + 1, after + 2, most, true};
    }
    // Arithmetic: the two values on top become one, computed into the
    // value at the lower one's depth.
    if (VsmOpIsCalc(op)) {
      if (d < 2) return fail();
      const Operand l = stack[d - 2];
      const Operand r = stack[d - 1];
      const std::int16_t k = static_cast<std::int16_t>(r.n);
      VsmUop *u;
      // Division and MOD by a power of two, 2 to 2^14, as shifts.
      if ((op == OP_DIV || op == OP_MOD) && r.ref == VSM_UREF_NUM && k >= 2 && (k & (k - 1)) == 0) {
        Word shift = 0;
        while ((1 << shift) < k) shift++;
        u = &Emit(op == OP_DIV ? VSM_UOP_DIVP : VSM_UOP_MODP, shift, 0);
      } else {
        u = &Emit(UopOf(op), 0, 0);
        Put(*u, 1, r);
      }
      Put(*u, 0, l);
      h -= entries[d - 1] + entries[d - 2] - 1;
      d--;
      entries[d - 1] = 1;
      stack[d - 1] = Operand{VSM_UREF_VALUE, static_cast<Word>(d - 1)};
      Put(*u, 2, stack[d - 1]);
      pc = after;
      continue;
    }
    switch (op) {
      case OP_PUSHNUM:
      case OP_PUSHVAR: {
        // PUSHVAR X before VAR or FORINIT: the target of the value below.
        const Word use = op == OP_PUSHVAR ? then : Word{0};
        if (use == OP_VAR || use == OP_FORINIT) {
          if (d != 1) return fail();
          if (h + 1 > most) most = h + 1;
          const Operand target{VSM_UREF_SCALAR, arg};
          if (use == OP_FORINIT) {
            VsmUop &u = Emit(VSM_UOP_FORINIT, 0, static_cast<Word>(after + 1));
            Put(u, 0, stack[0]);
            Put(u, 2, target);
            return Parsed{n + 1, after + 1, most, true};
          }
          // The last micro-operation stores its result straight in the
          // scalar when it computed the value: its destination, value 0,
          // becomes the scalar, and no MOV follows.
          VsmUop *last = R.uopCnt > from ? &R.uop[R.uopCnt - 1] : nullptr;
          if (stack[0].ref == VSM_UREF_VALUE && last != nullptr && last->ref[2] == VSM_UREF_VALUE &&
              last->n[2] == 0) {
            last->p[2] = nullptr;
            Put(*last, 2, target);
          } else {
            VsmUop &u = Emit(VSM_UOP_MOV, 0, 0);
            Put(u, 0, stack[0]);
            Put(u, 2, target);
          }
          return Parsed{n + 1, after + 1, most, false};
        }
        if (d == VSM_REGION_DEPTH) return fail();
        stack[d] = Operand{op == OP_PUSHNUM ? VSM_UREF_NUM : VSM_UREF_SCALAR, arg};
        entries[d++] = 1;
        h++;
        break;
      }
      // An element is the two entries of its index and its reference on
      // the machine's stack, and one value on the symbolic one.
      case OP_PUSHARRAY: {
        // PUSHARRAY A before ARRAY: the store of value (top) at index
        // (below it), the statement's end.
        if (then == OP_ARRAY) {
          if (d != 2) return fail();
          if (h + 1 > most) most = h + 1;
          VsmUop &u = Emit(VSM_UOP_ASTORE, 0, 0);
          Put(u, 0, Operand{VSM_UREF_ARRAY, arg});
          Put(u, 1, stack[0]);
          Put(u, 2, stack[1]);
          return Parsed{n + 1, after + 1, most, false};
        }
        // Else an element read: the index on top becomes the element.
        if (d < 1) return fail();
        VsmUop &u = Emit(VSM_UOP_ELEM, 0, 0);
        Put(u, 0, Operand{VSM_UREF_ARRAY, arg});
        Put(u, 1, stack[d - 1]);
        stack[d - 1] = Operand{VSM_UREF_VALUE, static_cast<Word>(d - 1)};
        Put(u, 2, stack[d - 1]);
        entries[d - 1]++;
        h++;
        break;
      }
      case OP_GOTO: {
        // A computed GOTO.
        if (d != 1) return fail();
        Put(Emit(VSM_UOP_GOTO, 0, 0), 0, stack[0]);
        return Parsed{n, after, most, true};
      }
      // The transfers that take no value: ELSE's jump (or the one past a
      // THEN part), NEXT and RETURN, each a statement of its own.
      case OP_JMP:
        if (d != 0 || arg > cnt) return fail();
        Emit(VSM_UOP_TO, arg, 0);
        return Parsed{1, after, 0, true};
      case OP_NEXT:
        if (d != 0) return fail();
        Emit(VSM_UOP_NEXT, 0, 0);
        return Parsed{1, after, 0, true};
      case OP_RETURN:
        if (d != 0) return fail();
        Emit(VSM_UOP_RETURN, 0, 0);
        return Parsed{1, after, 0, true};
      default:
        return fail();
    }
    pc = after;
  }
}

// The run of statements that starts at b, up to its first transfer or
// the first instruction it does not know, with an entry at b and at every
// place where control arrives in it; false when it holds no statement.
//
// `done` counts the run's instructions so far (a line start is one), so
// that an entry's `need` and a failing statement's budget can be told from
// where they lie; `line` and `lineDone` are the last line start and where
// it lies. A run that ends on an instruction it does not know ends in EXIT
// to it, so that the fast loop goes on there.
bool BuildRun(int b) {
  const Word *code = Vsm.codeBuf;
  const int uops = R.uopCnt;  // the tables as they were, for a run of nothing
  const int stmts = R.stmtCnt;
  const int blocks = R.blockCnt;
  int done = 0;
  int line = -1;
  int lineDone = -1;
  bool any = false;
  int pc = b;
  for (;;) {
    // The end of the code, or no instruction here: leave the region.
    if (pc >= Vsm.codeCnt || !Bound[pc]) {
      Emit(VSM_UOP_EXIT, static_cast<Word>(pc), 0);
      break;
    }
    // A place where control arrives: an entry, its micro-operations those
    // from here to the run's end.
    if (pc == b || Start[pc]) {
      BASIC_ASSERT(R.blockCnt < VSM_REGION_BLOCKS);
      R.block[R.blockCnt++] = VsmBlock{&R.uop[R.uopCnt], 0, -1, 0, 0,
                                       static_cast<std::int16_t>(pc),
                                       static_cast<std::int16_t>(done)};
    }
    // A line start compiles to nothing: the line is written when the
    // region is left (the block's `line`, or the statement's on a failure).
    if (code[pc] == OP_ADR) {
      line = code[pc + 1];
      lineDone = done;
      done++;
      pc += 2;
      continue;
    }
    BASIC_ASSERT(R.stmtCnt < VSM_REGION_STMTS);
    const Parsed s = ParseStatement(pc);
    if (s.n == 0) {
      Emit(VSM_UOP_EXIT, static_cast<Word>(pc), 0);
      break;
    }
    R.stmt[R.stmtCnt++] = VsmRegionStmt{static_cast<std::int16_t>(pc),
                                        static_cast<std::int16_t>(done),
                                        static_cast<std::int16_t>(lineDone), line};
    any = true;
    // The growth counts for every entry before it, in bytes of the stack:
    // the runner compares stack tops as addresses.
    for (int e = blocks; e < R.blockCnt; e++) {
      const int bytes = 2 * static_cast<int>(sizeof(Word)) * s.growth;
      if (bytes > R.block[e].growth) R.block[e].growth = static_cast<std::int16_t>(bytes);
    }
    done += s.n;
    pc = s.end;
    if (s.terminal) break;
  }
  if (!any) {
    R.uopCnt = uops;
    R.stmtCnt = stmts;
    R.blockCnt = blocks;
    return false;
  }
  // An entry's instructions and the line it leaves; an entry with no
  // statement after it that ends the region at once is left out (the fast
  // loop's step there is as quick, and no region call is made for it).
  // `need` stays pending until Resolve finds every name.
  int kept = blocks;
  for (int e = blocks; e < R.blockCnt; e++) {
    VsmBlock blk = R.block[e];
    blk.count = done - blk.done;
    blk.line = lineDone >= blk.done ? line : -1;
    blk.need = VSM_REGION_PENDING;
    const bool empty = blk.first->op == VSM_UOP_EXIT;
    bool statement = false;
    for (int i = stmts; i < R.stmtCnt; i++) statement |= R.stmt[i].done >= blk.done;
    if (empty || (!statement && R.uop[R.uopCnt - 1].op == VSM_UOP_EXIT)) continue;
    R.block[kept] = blk;
    R.at[blk.pc] = static_cast<std::int16_t>(kept++);
  }
  R.blockCnt = kept;
  return true;
}

// Looks up the scalars and arrays of a block's micro-operations that are
// not resolved yet; true once all are. The builder calls it for every
// block, and the runner again for a block still pending when it is
// entered: a name that a base instruction registers on the way (the first
// assignment to a scalar, DIM) is found then, and the block runs from then
// on. A block's micro-operations run up to the first that ends it.
[[gnu::noinline]] bool Resolve(VsmBlock &blk) {
  bool all = true;
  for (VsmUop *up = &R.uop[blk.first - R.uop];; up++) {
    VsmUop &u = *up;
    for (int i = 0; i < 3; i++) {
      if ((u.ref[i] != VSM_UREF_SCALAR && u.ref[i] != VSM_UREF_ARRAY) || u.p[i] != nullptr) continue;
      const int kind = u.ref[i] == VSM_UREF_ARRAY;
      const Word name = u.n[i];
      const Word index = name < VSM_WORK_SIZE ? Vsm.varIndex[kind][name] : 0;
      const VsmVar *var = index != 0 ? &Vsm.varBuf[index - 1] : nullptr;
      // An array's elements, when all of them lie inside the buffer (else
      // its allocation failed, and no instruction may run anyway).
      if (var == nullptr || (kind && var->adr + var->size > VSM_WORK_SIZE)) {
        all = false;
      } else {
        u.p[i] = &Vsm.workBuf[var->adr];
        if (kind) u.size = var->size;
      }
    }
    if (VsmUopEnds(u.op)) break;
  }
  blk.need = all ? blk.count : VSM_REGION_PENDING;
  return all;
}

}  // namespace

bool VsmRegionResolve(int block) { return Resolve(R.block[block]); }

// Builds the regions of the decoded code (vsm_region.h).
void VsmRegionBuild() {
  VsmNativeForget();
  R.uopCnt = 0;
  R.blockCnt = 0;
  R.stmtCnt = 0;
  R.growth = 0;
  const int cnt = Vsm.codeCnt;
  for (int i = 0; i <= cnt; i++) {
    R.at[i] = -1;
    Bound[i] = false;
    Start[i] = false;
  }
  if (!VsmRegionsOn) return;
  // The instructions from 0 up to the first word that is none or whose
  // operand the code cuts off; control arrives after every jump and every
  // FORINIT (its limit test, where NEXT returns), at every jump target and
  // at every line start (GOTO and GOSUB of a computed line may go there).
  const Word *code = Vsm.codeBuf;
  for (int pc = 0; pc < cnt;) {
    const Word op = code[pc];
    if (!VsmOpIsLegal(op) || pc + Len(op) > cnt) break;
    Bound[pc] = true;
    const int after = pc + Len(op);
    if (VsmOpJumps(op) || op == OP_FORINIT) Start[after] = true;
    if (VsmOpHasTarget(op) && code[pc + 1] <= cnt) Start[code[pc + 1]] = true;
    if (op == OP_ADR) Start[pc] = true;
    pc = after;
  }
  Start[0] = true;
  // The runs, each from the first place where control arrives that no run
  // before holds.
  for (int pc = 0; pc < cnt; pc++) {
    if (!Bound[pc] || !Start[pc] || R.at[pc] >= 0) continue;
    BuildRun(pc);
  }
  // Every code index has its entry, or the block that leaves the region
  // there; the transfers to a constant place go straight to it.
  for (int pc = 0; pc <= cnt; pc++) {
    VsmUop &exit = R.outUop[pc];
    exit = VsmUop{};
    exit.op = VSM_UOP_EXIT;
    exit.k = static_cast<Word>(pc);
    R.out[pc] = VsmBlock{&exit, 0, -1, 0, 0, static_cast<std::int16_t>(pc), 0};
    R.entry[pc] = R.at[pc] >= 0 ? &R.block[R.at[pc]] : &R.out[pc];
  }
  // The links, as each row's column in VSM_UOPS says: a transfer to a
  // constant place holds the entry there, and so never looks it up.
  for (int i = 0; i < R.uopCnt; i++) {
    VsmUop &u = R.uop[i];
    switch (VsmUopTable[u.op].link) {
      case VSM_ULINK_K:
        u.to = R.entry[u.k];
        break;
      case VSM_ULINK_K2:
        u.to = R.entry[u.k2];
        break;
      case VSM_ULINK_BOTH:
        u.to = R.entry[u.k];
        u.to2 = R.entry[u.k2];
        break;
      case VSM_ULINK_STAYS:
      case VSM_ULINK_LEAVES:
        break;
    }
  }
  // The most any block grows the stack by, the names known by now, and the
  // entries marked in the decoded stream, where the fast loop calls the
  // runner; then the place of each micro-operation's code.
  for (int e = 0; e < R.blockCnt; e++) {
    if (R.block[e].growth > R.growth) R.growth = R.block[e].growth;
    Resolve(R.block[e]);
    Vsm.steps[R.block[e].pc].handler = VSM_STEP_REGION;
  }
  VsmRegionThread();
}

// ---------------------------------------------------------------------------
// The runner: a machine of its own over the micro-operations, with the
// fast loop's stack top, instruction budget and guard. Each block is run
// whole or not at all: entering it takes all of its instructions from
// `left` (enterAt), its micro-operations follow one another (VSM_UOP_NEXT),
// and the last one, a transfer, picks the next block and goes back to
// enterAt. The region is left at `leave`, with pc the code index to go on
// at, or at `decline` with pc at the instruction whose step the fast loop
// must run in the region's place (VsmRegionOut's `under`).
//
// Its dispatch is threaded like the fast loop's (VSM_THREADED): each
// micro-operation holds the place of its label (`go`), which the builder
// writes in through VsmRegionThread; else a plain switch on its op.

#if VSM_THREADED
// The runner's labels, by micro-operation, once it has handed them out.
// Not file-local on purpose: a compiler that sees the one store could fold
// the loads into the label addresses themselves, in a function that has no
// right to them (WebAssembly lowers a label table inside its function only).
extern const void *const *VsmRegionLabels;
const void *const *VsmRegionLabels = nullptr;
#endif

#if VSM_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// A new micro-operation has its label here (VSM_UOP_LABEL), the table of
// labels following from VSM_UOPS.
// Never inlined: the places of its labels that VsmRegionThread writes are
// those of this one copy.
[[gnu::noinline]] VsmRegionOut VsmRegionRun(Word *sp, int pc, int left, Word *guard) {
#if VSM_THREADED
  static const void *const jump[VSM_UOP_COUNT] = {
#define X(name, ...) &&u_##name,
      VSM_UOPS(X)
#undef X
  };
  // Only the runner can name its labels: VsmRegionThread asks for them.
  if (sp == nullptr) {
    VsmRegionLabels = jump;
    return VsmRegionOut{};
  }
#define VSM_UOP_LABEL(name) u_##name:
#define VSM_UOP_GO() goto *u->go
#else
  if (sp == nullptr) return VsmRegionOut{};
#define VSM_UOP_LABEL(name) case VSM_UOP_##name:
#define VSM_UOP_GO() goto dispatch
#endif
#define VSM_UOP_NEXT() \
  do {                 \
    u++;               \
    VSM_UOP_GO();      \
  } while (0)
  R.runs++;

  int line = Vsm.line;  // as the instructions run so far leave it
  int lineIn = line;    // as the block was entered with
  int flag = Vsm.flag;  // written back when the region is left
  bool under = false;   // the step at pc runs in the region's place
  // The top of the stack when the loop frame on top is the one that the
  // FOR test loopTest tested last and returns to (nullptr for none). Only
  // pops can make it wrong, and each of them forgets it when it pops
  // below it. While it is set, the entry below it is that frame's marker
  // and nothing under it has changed: so a pop that first finds two
  // numbers or a number and a GOSUB marker on top (RETURN, the FOR test's
  // exit) never pops below it.
  Word *loopSp = nullptr;
  const VsmBlock *loopTest = nullptr;
  Word *loopVar = nullptr;  // the value word of that loop's variable
  Word limit = 0;
  Word var = 0;  // a loop's variable after NEXT
  // The entry at pc, then the block running. A transfer to a block moves
  // blk alone: pc is set from it where the region is left.
  const VsmBlock *blk = nullptr;
  const VsmUop *u = nullptr;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  // The stack has room for every block while its top lies below `top`, the
  // heights compared as addresses (VsmCpuHasRoom). Only the transfers that
  // push test it, and the region is left after a push that reaches it: the
  // fast loop's guard then stops the run as "StackBuf Full!".
  const std::uintptr_t top =
      reinterpret_cast<std::uintptr_t>(guard) - static_cast<unsigned>(R.growth);
  const auto full = [top](const Word *at) { return reinterpret_cast<std::uintptr_t>(at) >= top; };

  if (full(sp)) goto decline;

  // A block, when all of its instructions may run and all its names are
  // known (a pending one is resolved here first); else the fast loop runs
  // its first step.
  // The budget is taken first and given back when it does not suffice,
  // so that the common case costs one subtraction and one test.
enter:
  blk = R.entry[pc];
enterAt:
  left -= blk->need;
  if (left < 0) {
    left += blk->need;
    if (blk->need != VSM_REGION_PENDING || !Resolve(R.block[blk - R.block]) ||
        left < blk->need) {
      pc = blk->pc;
      goto decline;
    }
    left -= blk->need;
  }
  lineIn = line;
  if (blk->line >= 0) line = blk->line;
  u = blk->first;
  VSM_UOP_GO();

#if !VSM_THREADED
dispatch:
  switch (u->op) {
#endif
    // The operands of u: A and B read, D written.
#define A (*u->p[0])
#define B (*u->p[1])
#define D (*u->p[2])
    VSM_UOP_LABEL(MOV) {
      D = A;
      VSM_UOP_NEXT();
    }
    // An index outside the array reads the scratch word, as the steps do.
    VSM_UOP_LABEL(ELEM) {
      D = VsmElemLoad(u->p[0], u->size, B);
      VSM_UOP_NEXT();
    }
    // The operators, one label each; a division by zero fails the statement.
#define Y(o)                                            \
  VSM_UOP_LABEL(o) {                                    \
    Word result;                                        \
    if (!VsmExecCalc(OP_##o, A, B, result)) goto fail;  \
    D = result;                                         \
    VSM_UOP_NEXT();                                     \
  }
    VSM_UOP_CALCS(Y)
#undef Y
    // Signed division by 2^k rounds toward zero: a negative dividend is
    // biased by 2^k - 1 before the shift.
    VSM_UOP_LABEL(DIVP) {
      const int l = static_cast<std::int16_t>(A);
      D = static_cast<Word>((l < 0 ? l + (1 << u->k) - 1 : l) >> u->k);
      VSM_UOP_NEXT();
    }
    // MOD by 2^k: the dividend less the quotient above times 2^k, so that
    // the remainder has the sign of the dividend, as OP_MOD's.
    VSM_UOP_LABEL(MODP) {
      const int l = static_cast<std::int16_t>(A);
      const int q = (l < 0 ? l + (1 << u->k) - 1 : l) >> u->k;
      D = static_cast<Word>(l - q * (1 << u->k));
      VSM_UOP_NEXT();
    }
    // An index outside the array fails the statement: the fast loop's
    // ARRAY then stops the run.
    VSM_UOP_LABEL(ASTORE) {
      if (!VsmElemStore(u->p[0], u->size, B, D)) goto fail;
      VSM_UOP_NEXT();
    }

    // The transfers: each picks the next block and enters it, which takes
    // its instructions from the budget. TO is the next block, GOTO of a
    // constant line and ELSE's jump; an IF leaves the flag as its
    // comparison does, for a BEQ outside the region to read.
    VSM_UOP_LABEL(TO) {
      blk = u->to;
      goto enterAt;
    }
#define Y(o)                                             \
  VSM_UOP_LABEL(IF_##o) {                                \
    flag = VsmExecCompare(OP_##o, A, B);                 \
    if (flag == 1) {                                     \
      blk = u->to;                                       \
    } else {                                             \
      blk = u->to2;                                      \
    }                                                    \
    goto enterAt;                                        \
  }
    VSM_UOP_CMPS(Y)
#undef Y
    // The loop variable's start value, and the open frame: where the
    // limit test starts (k2, the instruction after FORINIT) and the
    // variable's address.
    VSM_UOP_LABEL(FORINIT) {
      D = A;
      sp = VsmFramePushOpen(sp, u->k2, static_cast<Word>(u->p[2] - Vsm.workBuf));
      blk = u->to;
      goto pushed;
    }
    VSM_UOP_LABEL(FORTEST) {
      limit = A;  // read anew before every pass
      goto forTest;
    }
    // A computed GOTO: a line not in the table fails, and the fast loop's
    // GOTO stops with its report.
    VSM_UOP_LABEL(GOTO) {
      const VsmAdr *target = VsmAdrFind(A);
      if (target == nullptr) goto fail;
      pc = target->pc;
      goto enter;
    }
    // NEXT: the running frame on top, its variable stepped, then its limit
    // test. The loop that the last FOR test marked is known without a
    // look at the frame, the common case of a loop whose body runs in the
    // region; any other frame is tested whole first.
    VSM_UOP_LABEL(NEXT) {
      if (sp == loopSp && left >= loopTest->need) {
        var = ++*loopVar;
        blk = loopTest;
        goto nextTest;
      }
      // A frame whose words are not a loop's (a variable outside the
      // buffer, a test outside the code) fails: the fast loop's NEXT stops.
      if (!VsmFrameIsFor(sp) || VsmFrameForVar(sp) >= VSM_WORK_SIZE ||
          VsmFrameForStart(sp) >= codeCnt) {
        goto fail;
      }
      var = ++Vsm.workBuf[VsmFrameForVar(sp)];
      pc = VsmFrameForStart(sp);
      // The limit test it returns to, when that is a FOR test of the
      // region with room to run, runs here on the frame just stepped, which
      // becomes the loop known to NEXT; else that test's block is entered
      // with the marker gone, as after the NEXT instruction.
      blk = R.entry[pc];
      if (blk->first->op != VSM_UOP_FORTEST || left < blk->need) {
        sp = VsmEntryDrop(sp);
        if (loopSp > sp) loopSp = nullptr;
        goto enterAt;
      }
      loopSp = sp;
      loopTest = blk;
      loopVar = &Vsm.workBuf[VsmFrameForVar(sp)];
      goto nextTest;
    }
    // The frame returns to the instruction after GOSUB (k2).
    VSM_UOP_LABEL(GOSUB) {
      sp = VsmFramePushGosub(sp, u->k2);
      blk = u->to;
      goto pushed;
    }
    // A return point past the code fails, so that the fast loop's RETURN
    // runs and its check point ends the run there.
    VSM_UOP_LABEL(RETURN) {
      if (!VsmFrameIsGosub(sp) || VsmFrameGosubReturn(sp) > codeCnt) goto fail;
      pc = VsmFrameGosubReturn(sp);
      sp = VsmFramePopGosub(sp);
      goto enter;
    }
    // The end of a run of statements: the fast loop goes on at k.
    VSM_UOP_LABEL(EXIT) {
      pc = u->k;
      goto leave;
    }
#if !VSM_THREADED
    default:
      BASIC_ASSERT(0 && "no such micro-operation");
      goto leave;
  }
#endif

  // The FOR limit test on the open frame that FORINIT or NEXT leave: the
  // loop's entries go when the variable exceeds the limit, else the marker
  // goes on top and the body follows.
forTest:
  if (!VsmFrameIsOpen(sp) || VsmFrameOpenVar(sp) >= VSM_WORK_SIZE) goto fail;
  if (Vsm.workBuf[VsmFrameOpenVar(sp)] > limit) {
    sp = VsmFramePopOpen(sp);
    blk = u->to2;
    goto enterAt;
  }
  sp = VsmFrameMarkFor(sp);
  // The frame of this test, returning to it: its NEXT may skip the tests.
  if (blk->first == u && VsmFrameForStart(sp) == blk->pc) {
    loopSp = sp;
    loopTest = blk;
    loopVar = &Vsm.workBuf[VsmFrameForVar(sp)];
  }
  blk = u->to;
  goto pushed;

  // NEXT's own run of the limit test block blk, a FOR test with room to
  // run, on the running frame, whose variable is `var` now: the frame goes
  // when the variable exceeds the limit, else it stays marked for the body.
nextTest:
  left -= blk->need;
  u = blk->first;
  if (var > A) {
    sp = VsmFramePopFor(sp);
    loopSp = nullptr;
    blk = u->to2;
  } else {
    blk = u->to;
  }
  goto enterAt;

  // After a push: on while the stack has room for every block. Else the
  // region is left at the block it would enter, and the fast loop's check
  // point finds the guard tripped or leaves the block to its steps.
pushed:
  if (full(sp)) {
    pc = blk->pc;
    goto leave;
  }
  goto enterAt;

  // The statement of u would stop: none of it has run. The region leaves
  // at its first instruction, with the instructions and the line that the
  // statements before it in the block left, and the step there stops.
fail : {
  const VsmRegionStmt &s = R.stmt[u->stmt];
  pc = s.pc;
  left += blk->count - (s.done - blk->done);
  line = s.line >= 0 && s.lineDone >= blk->done ? s.line : lineIn;
}
  // The step at pc runs in the region's place: the fast loop's
  // VSM_STEP_UNDER, as pc's handler is the region's entry.
decline:
  under = true;
  // The state that the fast loop does not hold goes back to the record.
leave:
  Vsm.line = static_cast<std::int16_t>(line);
  Vsm.flag = flag;
  return VsmRegionOut{sp, static_cast<std::uint16_t>(pc), under, left};
}

#undef A
#undef B
#undef D
#undef VSM_UOP_LABEL
#undef VSM_UOP_GO
#undef VSM_UOP_NEXT
#if VSM_THREADED
#pragma GCC diagnostic pop
#endif

// Writes into every micro-operation the place of its label in the runner;
// nothing to write where the runner's dispatch is a switch.
void VsmRegionThread() {
#if VSM_THREADED
  VsmRegionRun(nullptr, 0, 0, nullptr);
  for (int i = 0; i < R.uopCnt; i++) R.uop[i].go = VsmRegionLabels[R.uop[i].op];
  for (VsmUop &exit : R.outUop) exit.go = VsmRegionLabels[VSM_UOP_EXIT];
#endif
}
