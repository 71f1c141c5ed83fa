// The WebAssembly module format, written into a fixed buffer: a module of
// one function, whose code the native back end of the regions generates
// when the run starts, and which a host that runs WebAssembly (the page)
// instantiates on the engine's own memory and installs in its table.
//
// A module is written front to back: VsmWasmBegin writes the header, the
// type, the imports (the engine's memory and its table of functions, both
// from "env"), the function and its export "f", and opens the code of the
// function with its locals; the code's instructions follow one by one
// (VsmWasmAdd...), and VsmWasmEnd closes the function and patches the
// sizes of the body and of the code section. Every value and every local
// is an i32; the memory is addressed in bytes.
//
// The buffer has a fixed size. A write past it writes nothing and marks
// the module full, and VsmWasmEnd then gives 0: the caller runs without
// native code. Sizes are written as LEB128 padded to five bytes, which the
// format allows, so that they are patched in place once known.
#pragma once

#include <cstdint>

// The module's bytes at the most: the largest function the back end makes.
inline constexpr int VSM_WASM_MODULE_SIZE = 65536;
// The params and results of the one function type, and its locals.
inline constexpr int VSM_WASM_PARAMS = 4;
inline constexpr int VSM_WASM_LOCALS = 64;

// The instructions the back end uses: opcode and name.
// clang-format off
#define VSM_WASM_OPS(X)                                               \
  X(UNREACHABLE, 0x00) X(BLOCK, 0x02) X(LOOP, 0x03) X(IF, 0x04)       \
  X(ELSE, 0x05) X(END, 0x0B) X(BR, 0x0C) X(BR_IF, 0x0D)               \
  X(BR_TABLE, 0x0E) X(RETURN, 0x0F) X(DROP, 0x1A) X(SELECT, 0x1B)     \
  X(LOCAL_GET, 0x20) X(LOCAL_SET, 0x21) X(LOCAL_TEE, 0x22)            \
  X(I32_LOAD, 0x28) X(I32_LOAD16_S, 0x2E) X(I32_LOAD16_U, 0x2F)       \
  X(I32_STORE, 0x36) X(I32_STORE16, 0x3B) X(I32_CONST, 0x41)          \
  X(I32_EQZ, 0x45) X(I32_EQ, 0x46) X(I32_NE, 0x47) X(I32_LT_S, 0x48)  \
  X(I32_LT_U, 0x49) X(I32_GT_S, 0x4A) X(I32_GT_U, 0x4B)               \
  X(I32_LE_S, 0x4C) X(I32_LE_U, 0x4D) X(I32_GE_S, 0x4E)               \
  X(I32_GE_U, 0x4F) X(I32_ADD, 0x6A) X(I32_SUB, 0x6B)                 \
  X(I32_MUL, 0x6C) X(I32_DIV_S, 0x6D) X(I32_DIV_U, 0x6E)              \
  X(I32_REM_S, 0x6F) X(I32_REM_U, 0x70) X(I32_AND, 0x71)              \
  X(I32_OR, 0x72) X(I32_XOR, 0x73) X(I32_SHL, 0x74) X(I32_SHR_S, 0x75)\
  X(I32_SHR_U, 0x76) X(I32_EXTEND16_S, 0xC1)
// clang-format on

enum VsmWasmOp : std::uint8_t {
#define X(name, code) VSM_WASM_##name = code,
  VSM_WASM_OPS(X)
#undef X
};

// The block type of a structured instruction that leaves no value.
inline constexpr std::uint8_t VSM_WASM_VOID = 0x40;
inline constexpr std::uint8_t VSM_WASM_TYPE_I32 = 0x7F;

// The module being written: its bytes, the count in use, whether a write
// did not fit, and where the sizes to patch are.
struct VsmWasmModule {
  int cnt;
  bool full;
  int codeAt;  // the code section's size
  int bodyAt;  // the function body's size
  int depth;   // structured instructions open in the body
  std::uint8_t byte[VSM_WASM_MODULE_SIZE];
};
extern VsmWasmModule VsmWasm;

// Starts a module whose function takes `params` i32 values, gives
// `results` (0 or 1) and has `locals` i32 locals besides its params; the
// memory imported has at least `pages` pages of 64 KiB, the table at least
// `slots` entries.
void VsmWasmBegin(int params, int results, int locals, std::uint32_t pages, std::uint32_t slots);

// The pieces of the format.
void VsmWasmAddByte(std::uint8_t b);
void VsmWasmAddU32(std::uint32_t v);  // LEB128, unsigned
void VsmWasmAddS32(std::int32_t v);   // LEB128, signed
void VsmWasmAddName(const char *s);   // its length, then its bytes

// Instructions.
void VsmWasmAddOp(VsmWasmOp op);
void VsmWasmAddConst(std::int32_t v);
void VsmWasmAddLocal(VsmWasmOp op, std::uint32_t local);  // get, set, tee
// A load or a store at address + offset, aligned to its own width.
void VsmWasmAddMem(VsmWasmOp op, std::uint32_t offset);
// block, loop and if, with no value; end closes the innermost one.
void VsmWasmAddOpen(VsmWasmOp op);
void VsmWasmAddEnd();
void VsmWasmAddBr(VsmWasmOp op, std::uint32_t depth);  // br, br_if
// br_table to depth[0..n-1] by the value on top, else to `other`.
void VsmWasmAddBrTable(const std::uint32_t *depth, int n, std::uint32_t other);

// Closes the function and the module: its size in bytes, or 0 when it did
// not fit.
int VsmWasmEnd();
