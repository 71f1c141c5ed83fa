// The machine's storage tables: the work buffer, the variable table and
// the line address table.
#include "vsm_tables.h"

#include <cstring>

#include "check.h"
#include "vsm_record.h"

// The largest index an allocation may end at: interned entries may take word
// 1998 (their last word is at most this), storage blocks may not (the word
// after a block is at most this). Neither ever takes ADR_ERR.
static constexpr int VSM_WORK_LAST = ADR_ERR - 1;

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

// ---------------------------------------------------------------------------
// Variable table.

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
