// The machine's human-readable dumps for tests and debugging: the word
// code, the decoded stream and the line address table.
#include "vsm_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vsm_record.h"
#include "vsm_region.h"
#include "vsm_steps.h"

// Appends `text` at out[len], keeping room for the terminator; returns the new
// length.
static int VsmDumpPut(char *out, int size, int len, const char *text) {
  // Clipping to what is left keeps len at or below size - 1, so n never goes negative: with size
  // 10 and len 7, a five-character text is cut to 2 and len becomes 9. At len 9 nothing more is
  // copied.
  const int n = std::min(static_cast<int>(std::strlen(text)), size - 1 - len);
  std::memcpy(out + len, text, static_cast<std::size_t>(n));
  out[len + n] = '\0';
  return len + n;
}

int VsmDumpCode(char *out, int size) {
  // Without room for even the terminator, out is left untouched.
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char line[48];
  for (int i = 0; i < Vsm.codeCnt && len < size - 1;) {
    const Word op = Vsm.codeBuf[i];
    // Tested before the name lookup, since the word indexes VsmOpTable. An illegal word advances
    // by one, so the next word is read as an opcode.
    if (op < 1 || op > VSM_OP_COUNT) {
      std::snprintf(line, sizeof line, "%d ILLEGAL %u\n", i, unsigned{op});
      i += 1;
    } else if (VsmOpOperandCnt(op) && i + 1 < Vsm.codeCnt) {
      std::snprintf(line, sizeof line, "%d %s %u\n", i, VsmOpTable[op].name,
                    unsigned{Vsm.codeBuf[i + 1]});
      i += 2;
    } else {
      // Also taken by an opcode whose operand would lie past the end of the code; it prints its
      // name alone.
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

int VsmDumpSteps(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char line[128];
  // The bound is inclusive because VsmStepDecode writes an end step at codeCnt. Operand words get
  // a line too, as each index is decoded as if an instruction began there.
  for (int i = 0; i <= Vsm.codeCnt && len < size - 1; i++) {
    const VsmStep &step = Vsm.steps[i];
    char name[96] = "";
    if (step.handler == VSM_STEP_ILLEGAL) {
      std::snprintf(name, sizeof name, "ILLEGAL");
    } else if (step.handler == VSM_STEP_END_OF_CODE) {
      std::snprintf(name, sizeof name, "END-OF-CODE");
    } else if (step.handler <= VSM_OP_COUNT) {
      std::snprintf(name, sizeof name, "%s", VsmOpTable[step.handler].name + 3);
    } else {
      // The covered instructions as the code holds them.
      int n = 0;
      // t counts instructions while j counts words: two pushes and an operator at i are read at i,
      // i + 2 and i + 4.
      for (int t = 0, j = i; t < step.count; t++) {
        const Word op = Vsm.codeBuf[j];
        n += std::snprintf(name + n, sizeof name - static_cast<std::size_t>(n), "%s%s",
                           t > 0 ? "+" : "", VsmOpTable[op].name + 3);
        j += 1 + VsmOpOperandCnt(op);
      }
    }
    std::snprintf(line, sizeof line, "%d %s %d\n", i, name, step.count);
    len = VsmDumpPut(out, size, len, line);
  }
  return len;
}

int VsmDumpRegions(char *out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  int len = 0;
  char line[64];
  const VsmRegionTables &r = VsmRegions;
  for (int e = 0; e < r.blockCnt && len < size - 1; e++) {
    const VsmBlock &blk = r.block[e];
    // Growth is divided by the bytes of two Words, so with 16-bit Words 8 prints as 2.
    std::snprintf(line, sizeof line, "%d %d %d", blk.pc, blk.count,
                  blk.growth / static_cast<int>(2 * sizeof(Word)));
    len = VsmDumpPut(out, size, len, line);
    // No count bounds this walk: it ends after printing the first op at or above VSM_UOP_TO, so
    // each block's ops must end in one.
    for (const VsmUop *u = blk.first;; u++) {
      std::snprintf(line, sizeof line, " %s", VsmUopTable[u->op].name);
      len = VsmDumpPut(out, size, len, line);
      if (u->op >= VSM_UOP_TO) break;
    }
    len = VsmDumpPut(out, size, len, "\n");
  }
  return len;
}
