// The WebAssembly module format in a fixed buffer (vsm_wasm.h).
#include "vsm_wasm.h"

#include "check.h"

// Builds a WebAssembly binary module in the single global VsmWasm, through which every function
// here shares its position and state. VsmWasmBegin resets that state and leaves the code section
// and function body open, the instruction writers append to the body, and VsmWasmEnd closes both.
// Every byte is appended through VsmWasmAddByte, so the overflow check sits in one place; only
// SizePatch writes behind the current position.
VsmWasmModule VsmWasm;

namespace {

// The sections by their ids, the kinds of an import or export, the types.
enum : std::uint8_t {
  SECTION_TYPE = 1,
  SECTION_IMPORT = 2,
  SECTION_FUNCTION = 3,
  SECTION_EXPORT = 7,
  SECTION_CODE = 10,
  KIND_FUNC = 0x00,
  KIND_TABLE = 0x01,
  KIND_MEMORY = 0x02,
  TYPE_FUNC = 0x60,
  TYPE_FUNCREF = 0x70,
  LIMITS_MIN = 0x00,
};
constexpr int SIZE_BYTES = 5;  // a size patched in place: LEB128 of five bytes

// Reserves a size to patch; its place.
int SizeReserve() {
  const int at = VsmWasm.cnt;
  for (int i = 0; i < SIZE_BYTES; i++) VsmWasmAddByte(0);
  return at;
}

// Patches the size at `at` with the bytes written after it.
void SizePatch(int at) {
  // After an overflow the reserved bytes may lie partly or wholly past the buffer, so patching
  // them could write out of bounds.
  if (VsmWasm.full) return;
  // The size excludes its own five bytes. A content of 300 bytes becomes AC 82 80 80 00: seven
  // bits per byte, lowest first, with the continuation bit on all but the last.
  std::uint32_t v = static_cast<std::uint32_t>(VsmWasm.cnt - at - SIZE_BYTES);
  for (int i = 0; i < SIZE_BYTES; i++, v >>= 7)
    VsmWasm.byte[at + i] = static_cast<std::uint8_t>((v & 0x7F) | (i + 1 < SIZE_BYTES ? 0x80 : 0));
}

// A section of the bytes that `body` writes.
template <typename Body> void SectionAdd(std::uint8_t id, Body body) {
  VsmWasmAddByte(id);
  const int at = SizeReserve();
  body();
  SizePatch(at);
}

}  // namespace

void VsmWasmAddByte(std::uint8_t b) {
  // cnt stops at the limit and full stays set until the next VsmWasmBegin, so callers can go on
  // writing and check only the final result.
  if (VsmWasm.cnt >= VSM_WASM_MODULE_SIZE) {
    VsmWasm.full = true;
    return;
  }
  VsmWasm.byte[VsmWasm.cnt++] = b;
}

void VsmWasmAddU32(std::uint32_t v) {
  // The test comes last so that 0 still gives one byte; 300 gives AC 02.
  do {
    const std::uint8_t b = v & 0x7F;
    v >>= 7;
    VsmWasmAddByte(v != 0 ? b | 0x80 : b);
  } while (v != 0);
}

void VsmWasmAddS32(std::int32_t v) {
  for (;;) {
    const std::uint8_t b = v & 0x7F;
    v >>= 7;  // arithmetic: the sign stays
    // Stops only when bit 6 of the last byte, which a reader extends as the sign, agrees with the
    // rest. So 64 needs C0 00, while -64 fits in 40.
    const bool done = (v == 0 && (b & 0x40) == 0) || (v == -1 && (b & 0x40) != 0);
    VsmWasmAddByte(done ? b : b | 0x80);
    if (done) return;
  }
}

void VsmWasmAddName(const char *s) {
  std::uint32_t n = 0;
  while (s[n] != '\0') n++;
  VsmWasmAddU32(n);
  for (std::uint32_t i = 0; i < n; i++) VsmWasmAddByte(static_cast<std::uint8_t>(s[i]));
}

void VsmWasmBegin(int params, int results, int locals, std::uint32_t pages, std::uint32_t slots) {
  BASIC_ASSERT(params >= 0 && params <= VSM_WASM_PARAMS && (results == 0 || results == 1) &&
               locals >= 0 && locals <= VSM_WASM_LOCALS);
  VsmWasm.cnt = 0;
  VsmWasm.full = false;
  VsmWasm.depth = 0;
  static constexpr std::uint8_t header[] = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
  for (std::uint8_t b : header) VsmWasmAddByte(b);
  SectionAdd(SECTION_TYPE, [&] {
    VsmWasmAddU32(1);
    VsmWasmAddByte(TYPE_FUNC);
    VsmWasmAddU32(static_cast<std::uint32_t>(params));
    for (int i = 0; i < params; i++) VsmWasmAddByte(VSM_WASM_TYPE_I32);
    VsmWasmAddU32(static_cast<std::uint32_t>(results));
    for (int i = 0; i < results; i++) VsmWasmAddByte(VSM_WASM_TYPE_I32);
  });
  SectionAdd(SECTION_IMPORT, [&] {
    VsmWasmAddU32(2);
    VsmWasmAddName("env");
    VsmWasmAddName("memory");
    VsmWasmAddByte(KIND_MEMORY);
    VsmWasmAddByte(LIMITS_MIN);
    VsmWasmAddU32(pages);
    VsmWasmAddName("env");
    VsmWasmAddName("table");
    VsmWasmAddByte(KIND_TABLE);
    VsmWasmAddByte(TYPE_FUNCREF);
    VsmWasmAddByte(LIMITS_MIN);
    VsmWasmAddU32(slots);
  });
  SectionAdd(SECTION_FUNCTION, [] {
    VsmWasmAddU32(1);
    VsmWasmAddU32(0);
  });
  SectionAdd(SECTION_EXPORT, [] {
    VsmWasmAddU32(1);
    VsmWasmAddName("f");
    VsmWasmAddByte(KIND_FUNC);
    // Function index 0 is this module's own function, since the imports contain no function that
    // would take an index before it.
    VsmWasmAddU32(0);
  });
  // The code section stays open until VsmWasmEnd.
  VsmWasmAddByte(SECTION_CODE);
  VsmWasm.codeAt = SizeReserve();
  VsmWasmAddU32(1);
  VsmWasm.bodyAt = SizeReserve();
  // Locals are declared as groups of a count and a type, so one group covers them all. Their
  // indices follow the params: with 2 params the first local is 2.
  if (locals == 0) {
    VsmWasmAddU32(0);
  } else {
    VsmWasmAddU32(1);
    VsmWasmAddU32(static_cast<std::uint32_t>(locals));
    VsmWasmAddByte(VSM_WASM_TYPE_I32);
  }
}

// For instructions without operands. ELSE can pass here because it leaves the depth unchanged, but
// block, loop and if need VsmWasmAddOpen to be counted.
void VsmWasmAddOp(VsmWasmOp op) { VsmWasmAddByte(op); }

void VsmWasmAddConst(std::int32_t v) {
  VsmWasmAddByte(VSM_WASM_I32_CONST);
  VsmWasmAddS32(v);
}

void VsmWasmAddLocal(VsmWasmOp op, std::uint32_t local) {
  BASIC_ASSERT(op == VSM_WASM_LOCAL_GET || op == VSM_WASM_LOCAL_SET || op == VSM_WASM_LOCAL_TEE);
  VsmWasmAddByte(op);
  VsmWasmAddU32(local);
}

void VsmWasmAddMem(VsmWasmOp op, std::uint32_t offset) {
  std::uint32_t align;  // log2 of the width in bytes
  switch (op) {
  case VSM_WASM_I32_LOAD:
  case VSM_WASM_I32_STORE: align = 2; break;
  case VSM_WASM_I32_LOAD16_S:
  case VSM_WASM_I32_LOAD16_U:
  case VSM_WASM_I32_STORE16: align = 1; break;
  default: BASIC_ASSERT(!"a load or a store");
  }
  VsmWasmAddByte(op);
  VsmWasmAddU32(align);
  VsmWasmAddU32(offset);
}

void VsmWasmAddOpen(VsmWasmOp op) {
  BASIC_ASSERT(op == VSM_WASM_BLOCK || op == VSM_WASM_LOOP || op == VSM_WASM_IF);
  VsmWasmAddByte(op);
  VsmWasmAddByte(VSM_WASM_VOID);
  VsmWasm.depth++;
}

void VsmWasmAddEnd() {
  BASIC_ASSERT(VsmWasm.depth > 0);
  VsmWasm.depth--;
  VsmWasmAddByte(VSM_WASM_END);
}

void VsmWasmAddBr(VsmWasmOp op, std::uint32_t depth) {
  // The function body is itself a label outside the counted ones: with two blocks open, 0 and 1
  // name the blocks and 2 leaves the function.
  BASIC_ASSERT((op == VSM_WASM_BR || op == VSM_WASM_BR_IF) && depth < static_cast<std::uint32_t>(VsmWasm.depth) + 1);
  VsmWasmAddByte(op);
  VsmWasmAddU32(depth);
}

void VsmWasmAddBrTable(const std::uint32_t *depth, int n, std::uint32_t other) {
  VsmWasmAddByte(VSM_WASM_BR_TABLE);
  VsmWasmAddU32(static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; i++) VsmWasmAddU32(depth[i]);
  VsmWasmAddU32(other);
}

int VsmWasmEnd() {
  BASIC_ASSERT(VsmWasm.depth == 0);
  // Written directly because depth doesn't count the function body, and before the patches because
  // the body size includes this byte.
  VsmWasmAddByte(VSM_WASM_END);  // the function's
  SizePatch(VsmWasm.bodyAt);
  SizePatch(VsmWasm.codeAt);
  return VsmWasm.full ? 0 : VsmWasm.cnt;
}
