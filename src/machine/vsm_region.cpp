// Regions: the builder, which compiles the decoded code into blocks of
// micro-operations when the run starts, and the runner.
#include "vsm_region.h"

#include <cstdint>

#include "check.h"
#include "vsm_base.h"
#include "vsm_record.h"
#include "vsm_stack.h"
#include "vsm_steps.h"
#include "vsm_tables.h"

VsmRegionTables VsmRegions;
bool VsmRegionsOn = true;

// Every operator of the machine has its row.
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

namespace {

VsmRegionTables &R = VsmRegions;

// The code indices where an instruction starts, walking from 0, and those
// where control may arrive other than from the instruction before.
bool Bound[VSM_CODE_SIZE + 1];
bool Start[VSM_CODE_SIZE + 1];

int Len(Word op) { return 1 + VsmOpOperandCnt(op); }

bool IsTerminal(VsmUopCode op) { return op >= VSM_UOP_TO; }
static_assert(VSM_UOP_TO > VSM_UOP_ASTORE && VSM_UOP_EXIT == VSM_UOP_COUNT - 1);

// The instruction at pc, when one starts there that the statement at
// `first` may run on into (not a place where control arrives).
bool Inside(int pc, int first) {
  return pc < Vsm.codeCnt && Bound[pc] && (pc == first || !Start[pc]);
}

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

void Put(VsmUop &u, int i, Operand o) {
  u.ref[i] = o.ref;
  u.n[i] = o.n;
  if (o.ref == VSM_UREF_NUM) u.p[i] = &u.n[i];
  if (o.ref == VSM_UREF_VALUE) u.p[i] = &R.value[o.n];
}

// The micro-operation of the machine operator `op`.
VsmUopCode UopOf(Word op, bool compare) {
  for (int i = 0; i < VSM_UOP_COUNT; i++) {
    if (VsmUopTable[i].op == op && VsmUopTable[i].reads == 2 &&
        (i >= VSM_UOP_TO) == compare) {
      return static_cast<VsmUopCode>(i);
    }
  }
  BASIC_ASSERT(0 && "an operator without its micro-operation");
  return VSM_UOP_EXIT;
}

// Compiles the statement at pc into micro-operations: an assignment, or
// one that ends the block. Returns its instructions (0 when it is none of
// those), and where it ends and the most it grows the stack by.
struct Parsed {
  int n;
  int end;
  int growth;
  bool terminal;
};

Parsed ParseStatement(int first) {
  const Word *code = Vsm.codeBuf;
  const int cnt = Vsm.codeCnt;
  const int from = R.uopCnt;
  const Parsed none{0, first, 0, false};
  Operand stack[VSM_REGION_DEPTH];    // the operands of the values
  int entries[VSM_REGION_DEPTH + 1];  // the machine's entries of each value
  int d = 0;                          // values
  int h = 0;                          // the machine's entries
  int most = 0;
  int n = 0;
  int pc = first;
  const auto fail = [&] {
    R.uopCnt = from;
    return none;
  };
  const auto next = [&](int at) -> Word { return Inside(at, first) ? code[at] : Word{0}; };
  for (;;) {
    if (!Inside(pc, first)) return fail();
    const Word op = code[pc];
    const Word arg = VsmOpOperandCnt(op) ? code[pc + 1] : Word{0};
    const int after = pc + Len(op);
    if (h > most) most = h;
    n++;
    if (d == 0 && (op == OP_PUSHNUM || op == OP_PUSHVAR) && next(after) == OP_FOR) {
      const Word target = code[after + 1];
      if (target > cnt) return fail();
      Put(Emit(VSM_UOP_FORTEST, static_cast<Word>(after + 2), target), 0,
          Operand{op == OP_PUSHNUM ? VSM_UREF_NUM : VSM_UREF_SCALAR, arg});
      return Parsed{2, after + 2, most > 1 ? most : 1, true};
    }
    if (d == 0 && op == OP_PUSHNUM && (next(after) == OP_GOTO || next(after) == OP_GOSUB)) {
      const VsmAdr *target = VsmAdrFind(arg);
      if (target == nullptr) return fail();
      if (next(after) == OP_GOTO) {
        Emit(VSM_UOP_TO, target->pc, 0);
      } else {
        Emit(VSM_UOP_GOSUB, target->pc, static_cast<Word>(after + 1));
      }
      return Parsed{2, after + 1, 1, true};
    }
    switch (op) {
      case OP_PUSHNUM:
      case OP_PUSHVAR: {
        const Word use = op == OP_PUSHVAR ? next(after) : Word{0};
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
          // scalar when it computed the value.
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
      case OP_PUSHARRAY: {
        if (next(after) == OP_ARRAY) {
          if (d != 2) return fail();
          if (h + 1 > most) most = h + 1;
          VsmUop &u = Emit(VSM_UOP_ASTORE, 0, 0);
          Put(u, 0, Operand{VSM_UREF_ARRAY, arg});
          Put(u, 1, stack[0]);
          Put(u, 2, stack[1]);
          return Parsed{n + 1, after + 1, most, false};
        }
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
      case OP_GT:
      case OP_GE:
      case OP_LT:
      case OP_LE:
      case OP_NE:
      case OP_EQ: {
        if (d != 2 || next(after) != OP_BEQ || code[after + 1] > cnt) return fail();
        VsmUop &u = Emit(UopOf(op, true), code[after + 1], static_cast<Word>(after + 2));
        Put(u, 0, stack[0]);
        Put(u, 1, stack[1]);
        return Parsed{n + 1, after + 2, most, true};
      }
      case OP_PLUS:
      case OP_MINUS:
      case OP_MULT:
      case OP_DIV:
      case OP_MOD: {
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
          u = &Emit(UopOf(op, false), 0, 0);
          Put(*u, 1, r);
        }
        Put(*u, 0, l);
        h -= entries[d - 1] + entries[d - 2] - 1;
        d--;
        entries[d - 1] = 1;
        stack[d - 1] = Operand{VSM_UREF_VALUE, static_cast<Word>(d - 1)};
        Put(*u, 2, stack[d - 1]);
        break;
      }
      case OP_GOTO: {
        // A computed GOTO.
        if (d != 1) return fail();
        Put(Emit(VSM_UOP_GOTO, 0, 0), 0, stack[0]);
        return Parsed{n, after, most, true};
      }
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
bool BuildRun(int b) {
  const Word *code = Vsm.codeBuf;
  const int uops = R.uopCnt;
  const int stmts = R.stmtCnt;
  const int blocks = R.blockCnt;
  int done = 0;
  int line = -1;
  int lineDone = -1;
  bool any = false;
  int pc = b;
  for (;;) {
    if (pc >= Vsm.codeCnt || !Bound[pc]) {
      Emit(VSM_UOP_EXIT, static_cast<Word>(pc), 0);
      break;
    }
    if (pc == b || Start[pc]) {
      BASIC_ASSERT(R.blockCnt < VSM_REGION_BLOCKS);
      R.block[R.blockCnt++] = VsmBlock{&R.uop[R.uopCnt], 0, -1, 0, 0,
                                       static_cast<std::int16_t>(pc),
                                       static_cast<std::int16_t>(done)};
    }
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
    // The growth counts for every entry before it.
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
  // statement after it that ends the region at once is left out.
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
// not resolved yet; true once all are.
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
    if (IsTerminal(u.op)) break;
  }
  blk.need = all ? blk.count : VSM_REGION_PENDING;
  return all;
}

}  // namespace

void VsmRegionBuild() {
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
  const auto entry = [](int pc) { return R.entry[pc]; };
  for (int i = 0; i < R.uopCnt; i++) {
    VsmUop &u = R.uop[i];
    switch (u.op) {
      case VSM_UOP_TO:
        u.to = entry(u.k);
        break;
      case VSM_UOP_GOSUB:
      case VSM_UOP_FORINIT:
        u.to = entry(u.op == VSM_UOP_FORINIT ? u.k2 : u.k);
        break;
#define Y(o) case VSM_UOP_IF_##o:
        VSM_UOP_CMPS(Y)
#undef Y
        u.to = entry(u.k);
        u.to2 = entry(u.k2);
        break;
      case VSM_UOP_FORTEST:
        u.to = entry(u.k);
        u.to2 = entry(u.k2);
        break;
      default:
        break;
    }
  }
  for (int e = 0; e < R.blockCnt; e++) {
    if (R.block[e].growth > R.growth) R.growth = R.block[e].growth;
    Resolve(R.block[e]);
    Vsm.steps[R.block[e].pc].handler = VSM_STEP_REGION;
  }
  VsmRegionThread();
}

void VsmRegionThread() { VsmRegionRun(nullptr, 0, 0, nullptr); }

// ---------------------------------------------------------------------------
// The runner.

#if VSM_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// Never inlined: the places of its code that it writes for the micro-operations
// are those of this one copy.
[[gnu::noinline]] VsmRegionOut VsmRegionRun(Word *sp, int pc, int left, Word *guard) {
  int line = Vsm.line;  // as the instructions run so far leave it
  int lineIn = line;    // as the block was entered with
  int flag = Vsm.flag;  // written back when the region is left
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
  int under = 0;
  // The entry at pc, then the block running. A transfer to a block moves
  // blk alone: pc is set from it where the region is left.
  const VsmBlock *blk = nullptr;
  const VsmUop *u = nullptr;
  const unsigned codeCnt = static_cast<Word>(Vsm.codeCnt);
  // The stack has room for every block while its top lies below `top`, the
  // heights compared as addresses (VsmCpuHasRoom). Only the transfers that
  // push test it, and the region is left after a push that reaches it.
  const std::uintptr_t top =
      reinterpret_cast<std::uintptr_t>(guard) - static_cast<unsigned>(R.growth);
  const auto full = [top](const Word *at) { return reinterpret_cast<std::uintptr_t>(at) >= top; };

#if VSM_THREADED
  static const void *const jump[VSM_UOP_COUNT] = {
#define X(name, ...) &&u_##name,
      VSM_UOPS(X)
#undef X
  };
  if (sp == nullptr) {
    for (int i = 0; i < R.uopCnt; i++) R.uop[i].go = jump[R.uop[i].op];
    for (VsmUop &exit : R.outUop) exit.go = jump[VSM_UOP_EXIT];
    return VsmRegionOut{};
  }
#define VSM_UOP_LABEL(name) u_##name:
#define VSM_UOP_GO() goto *u->go
#else
  if (sp == nullptr) return VsmRegionOut{};
#define VSM_UOP_LABEL(name) case VSM_UOP_##name:
#define VSM_UOP_GO() goto dispatch
#endif
  R.runs++;
#define VSM_UOP_NEXT() \
  do {                 \
    u++;               \
    VSM_UOP_GO();      \
  } while (0)

  if (full(sp)) goto decline;

  // A block: the run from an entry to its end, when all of it may run.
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
#define A (*u->p[0])
#define B (*u->p[1])
#define D (*u->p[2])
    VSM_UOP_LABEL(MOV) {
      D = A;
      VSM_UOP_NEXT();
    }
    VSM_UOP_LABEL(ELEM) {
      const Word i = B;
      D = i < u->size ? u->p[0][i] : Vsm.workBuf[ADR_ERR];
      VSM_UOP_NEXT();
    }
#define Y(o)                                            \
  VSM_UOP_LABEL(o) {                                    \
    Word result;                                        \
    if (!VsmExecCalc(OP_##o, A, B, result)) goto fail;  \
    D = result;                                         \
    VSM_UOP_NEXT();                                     \
  }
    VSM_UOP_CALCS(Y)
#undef Y
    VSM_UOP_LABEL(DIVP) {
      const int l = static_cast<std::int16_t>(A);
      D = static_cast<Word>((l < 0 ? l + (1 << u->k) - 1 : l) >> u->k);
      VSM_UOP_NEXT();
    }
    VSM_UOP_LABEL(MODP) {
      const int l = static_cast<std::int16_t>(A);
      const int q = (l < 0 ? l + (1 << u->k) - 1 : l) >> u->k;
      D = static_cast<Word>(l - q * (1 << u->k));
      VSM_UOP_NEXT();
    }
    VSM_UOP_LABEL(ASTORE) {
      const Word i = B;
      if (i >= u->size) goto fail;
      u->p[0][i] = D;
      VSM_UOP_NEXT();
    }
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
    VSM_UOP_LABEL(FORINIT) {
      D = A;
      sp[0] = u->k2;
      sp[1] = TYPE_NUM;
      sp[2] = static_cast<Word>(u->p[2] - Vsm.workBuf);
      sp[3] = TYPE_NUM;
      sp += 4;
      blk = u->to;
      goto pushed;
    }
    VSM_UOP_LABEL(FORTEST) {
      limit = A;  // read anew before every pass
      goto forTest;
    }
    VSM_UOP_LABEL(GOTO) {
      const VsmAdr *target = VsmAdrFind(A);
      if (target == nullptr) goto fail;
      pc = target->pc;
      goto enter;
    }
    VSM_UOP_LABEL(NEXT) {
      // The loop just tested: its frame and its test are known.
      if (sp == loopSp && left >= loopTest->need) {
        var = ++*loopVar;
        blk = loopTest;
        left -= blk->need;
        u = blk->first;
        goto forNext;
      }
      if (sp < Vsm.stackBuf + 6 || sp[-1] != TYPE_FOR || sp[-3] != TYPE_NUM ||
          sp[-5] != TYPE_NUM || sp[-4] >= VSM_WORK_SIZE || sp[-6] >= codeCnt) {
        goto fail;
      }
      var = ++Vsm.workBuf[sp[-4]];
      pc = sp[-6];
      // The limit test it returns to, when that is a FOR test of the
      // region with room to run: the frame is the one just tested, the
      // stack no higher than where this block started.
      blk = R.entry[pc];
      if (blk->first->op == VSM_UOP_FORTEST && left >= blk->need) {
        left -= blk->need;
        u = blk->first;
        loopSp = sp;
        loopTest = blk;
        loopVar = &Vsm.workBuf[sp[-4]];
      forNext:
        if (var > A) {
          sp -= 6;
          loopSp = nullptr;
          blk = u->to2;
        } else {
          blk = u->to;
        }
        goto enterAt;
      }
      sp -= 2;
      if (loopSp > sp) loopSp = nullptr;
      goto enterAt;
    }
    VSM_UOP_LABEL(GOSUB) {
      sp[0] = u->k2;
      sp[1] = TYPE_NUM;
      sp[2] = 0;
      sp[3] = TYPE_GOSUB;
      sp += 4;
      blk = u->to;
      goto pushed;
    }
    VSM_UOP_LABEL(RETURN) {
      if (sp < Vsm.stackBuf + 4 || sp[-1] != TYPE_GOSUB || sp[-3] != TYPE_NUM ||
          sp[-4] > codeCnt) {
        goto fail;
      }
      pc = sp[-4];
      sp -= 4;
      goto enter;
    }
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

  // The FOR limit test on the frame of two numbers that FORINIT or NEXT
  // leave: the loop's entries go when the variable exceeds the limit,
  // else the marker goes on top and the body follows.
forTest:
  if (sp < Vsm.stackBuf + 4 || sp[-1] != TYPE_NUM || sp[-3] != TYPE_NUM ||
      sp[-2] >= VSM_WORK_SIZE) {
    goto fail;
  }
  if (Vsm.workBuf[sp[-2]] > limit) {
    sp -= 4;
    blk = u->to2;
  } else {
    sp[0] = 0;
    sp[1] = TYPE_FOR;
    sp += 2;
    // The frame of this test, returning to it: its NEXT may skip the tests.
    if (blk->first == u && sp[-6] == blk->pc) {
      loopSp = sp;
      loopTest = blk;
      loopVar = &Vsm.workBuf[sp[-4]];
    }
    blk = u->to;
    goto pushed;
  }
  goto enterAt;
  // After a push: on while the stack has room for every block.
pushed:
  if (full(sp)) {
    pc = blk->pc;
    goto leave;
  }
  goto enterAt;

  // The statement of u would stop: none of it has run.
fail : {
  const VsmRegionStmt &s = R.stmt[u->stmt];
  pc = s.pc;
  left += blk->count - (s.done - blk->done);
  line = s.line >= 0 && s.lineDone >= blk->done ? s.line : lineIn;
}
decline:
  under = VSM_REGION_UNDER;
leave:
  Vsm.line = static_cast<std::int16_t>(line);
  Vsm.flag = flag;
  return VsmRegionOut{sp, pc + under, left};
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
