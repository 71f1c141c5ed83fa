// The machine as a person reads it: the listing, one instruction, the
// stack and the interned texts (see vsm_list.h).
#include "vsm_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vsm_dump.h"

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
  int len = 0;
  for (int i = 0; i < max && text[i] != '\0'; i++) {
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

int VsmListCode(char *out, int size, const VsmListLine *lines, int lineCnt, int steps) {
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
  int lineNo = 0;  // the source line that the next OP_ADR opens
  for (int i = 0; i < Vsm.codeCnt && len < size - 1; i += VsmListInstrSize(i)) {
    if (Vsm.codeBuf[i] == OP_ADR) {
      if (lineNo < lineCnt) {
        // Every row of the line is a source line of its own.
        const char *p = lines[lineNo].text;
        const char *end = p + lines[lineNo].len;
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
      } else {
        const Word line = VsmListInstrSize(i) == 2 ? Vsm.codeBuf[i + 1] : Word{0};
        std::snprintf(text, sizeof text, "; %u\n", unsigned{line});
        len = VsmListPut(out, size, len, text);
      }
      lineNo++;
    }
    len += VsmListInstr(out + len, size - len, i);
    if (steps && stepAt[i] != nullptr) {
      len = VsmListPut(out, size, len, " => ");
      len = VsmListPut(out, size, len, stepAt[i]);
    }
    len = VsmListPut(out, size, len, "\n");
  }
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
