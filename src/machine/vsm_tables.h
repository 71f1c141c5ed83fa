// The machine's storage tables: the work buffer (interned texts, then the
// storage of variables), the variable table and the line address table,
// with the lookups that the loops inline (the elements of the work buffer,
// the variable table through its index, the line address table through its
// hash).
#pragma once

#include "vsm_record.h"

// ---------------------------------------------------------------------------
// Work buffer. Storage blocks never take word 1998, and no allocation ever
// takes ADR_ERR. An allocation that does not fit returns ADR_ERR, writes
// nothing and sets workCnt to VSM_WORK_SIZE: the buffer counts as full from
// then on, and the count never wraps.

Word VsmWorkAddStr(const char *text);
Word VsmWorkAddVar(Word count);
int VsmWorkIsReg(const char *text);
Word VsmWrokGetAdr(const char *text);
int VsmWorkIsFull();

// Variable table.

Word VsmVarReg(Word name, Word size);
Word VsmVarAdd(Word name);
Word VsmVarGetAdr(Word name, Word kind);
Word VsmVarGetSize(Word name, Word kind);
int VsmVarIsReg(Word name, Word kind);
int VsmVarIsFull();

// Line address table.

void VsmAdrAdd(Word line, Word pc);
Word VsmAdrGetPc(Word line);
int VsmAdrIsPc(Word line);
int VsmAdrIsFull();

// ---------------------------------------------------------------------------
// Lookups.

// Address of element `index` of a block at `adr`; the scratch word when it
// would lie outside the buffer (only for an array whose storage failed).
inline Word VsmWorkGetElem(Word adr, Word index) {
  const int elem = adr + index;
  return elem < VSM_WORK_SIZE ? static_cast<Word>(elem) : ADR_ERR;
}

// The index slot of a name and kind, or nullptr for a pair that no compiled
// program produces (a kind other than the two, a name outside the buffer).
inline Word *VsmVarSlot(Word name, Word kind) {
  const unsigned k = kind - VAR_SCALAR;
  if (k > 1 || name >= VSM_WORK_SIZE) return nullptr;
  return &Vsm.varIndex[k][name];
}

// The first entry of that name and kind, or nullptr.
inline const VsmVar *VsmVarFind(Word name, Word kind) {
  if (const Word *slot = VsmVarSlot(name, kind)) {
    return *slot != 0 ? &Vsm.varBuf[*slot - 1] : nullptr;
  }
  for (int i = 0; i < Vsm.varCnt; i++) {
    const VsmVar &var = Vsm.varBuf[i];
    if (var.name == name && var.kind == kind) return &var;
  }
  return nullptr;
}

// The elements, in every loop: an index lies inside an array when it is
// below its size (unsigned, so a negative number is outside). A load
// outside the array reads the scratch word ADR_ERR; a store outside stops
// the run with "Array Size err!", all pops done first. Loads and stores
// take the array as its entry (the steps, the plain loop) or as its first
// element and size (the regions).
[[gnu::always_inline]] inline bool VsmElemInside(Word size, Word index) { return index < size; }

[[gnu::always_inline]] inline Word VsmVarLoadElem(const VsmVar &array, Word index) {
  return Vsm.workBuf[VsmElemInside(array.size, index) ? VsmWorkGetElem(array.adr, index) : ADR_ERR];
}
// False, storing nothing, for an index outside the array.
[[gnu::always_inline]] inline bool VsmVarStoreElem(const VsmVar &array, Word index, Word value) {
  if (!VsmElemInside(array.size, index)) return false;
  Vsm.workBuf[VsmWorkGetElem(array.adr, index)] = value;
  return true;
}
[[gnu::always_inline]] inline Word VsmElemLoad(const Word *first, Word size, Word index) {
  return VsmElemInside(size, index) ? first[index] : Vsm.workBuf[ADR_ERR];
}
[[gnu::always_inline]] inline bool VsmElemStore(Word *first, Word size, Word index, Word value) {
  if (!VsmElemInside(size, index)) return false;
  first[index] = value;
  return true;
}

// Element `index` of the array `name`: the scratch word for a name without
// an array, as for an index outside it.
inline Word VsmVarReadElem(Word name, Word index) {
  const VsmVar *array = VsmVarFind(name, VAR_ARRAY);
  return array == nullptr ? Vsm.workBuf[ADR_ERR] : VsmVarLoadElem(*array, index);
}

// First slot of a line number's probe sequence in adrHash.
inline unsigned VsmAdrSlot(Word line) {
  return (line * 2654435761u) >> (32 - 9) & (VSM_ADR_HASH - 1);
}
static_assert(VSM_ADR_HASH == 1 << 9);

// The first entry of that line, or nullptr: a repeated line resolves to its
// earliest occurrence, the one the index keeps.
inline const VsmAdr *VsmAdrFind(Word line) {
  for (unsigned slot = VsmAdrSlot(line);; slot = (slot + 1) & (VSM_ADR_HASH - 1)) {
    const Word index = Vsm.adrHash[slot];
    if (index == 0) return nullptr;
    if (Vsm.adrBuf[index - 1].line == line) return &Vsm.adrBuf[index - 1];
  }
}

// The characters of the interned string at `adr`, which start after its
// length word; a string that could not be interned (ADR_ERR) is the empty
// text.
inline const char *VsmWorkGetStr(Word adr) {
  return adr < ADR_ERR ? reinterpret_cast<const char *>(&Vsm.workBuf[adr + 1]) : "";
}
