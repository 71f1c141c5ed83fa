// The WebAssembly module format: LEB128 at its boundaries, the module's
// fixed limit, and a module of every kind of instruction the back end
// writes, run under node against a model of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vsm_wasm.h"

namespace {

std::vector<std::uint8_t> Bytes(int from) {
  return std::vector<std::uint8_t>(VsmWasm.byte + from, VsmWasm.byte + VsmWasm.cnt);
}

struct LebCase {
  const char *name;
  bool isSigned;
  std::int64_t value;
  std::vector<std::uint8_t> bytes;
};

class WasmLeb : public testing::TestWithParam<LebCase> {};

TEST_P(WasmLeb, IsShortestForm) {
  const LebCase &c = GetParam();
  VsmWasm.cnt = 0;
  VsmWasm.full = false;
  if (c.isSigned)
    VsmWasmAddS32(static_cast<std::int32_t>(c.value));
  else
    VsmWasmAddU32(static_cast<std::uint32_t>(c.value));
  EXPECT_EQ(Bytes(0), c.bytes);
}

const LebCase LebCases[] = {
    {"u0", false, 0, {0x00}},
    {"u127", false, 127, {0x7F}},
    {"u128", false, 128, {0x80, 0x01}},
    {"u16383", false, 16383, {0xFF, 0x7F}},
    {"u16384", false, 16384, {0x80, 0x80, 0x01}},
    {"uMax", false, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    {"s0", true, 0, {0x00}},
    {"s63", true, 63, {0x3F}},
    {"s64", true, 64, {0xC0, 0x00}},
    {"sMinus1", true, -1, {0x7F}},
    {"sMinus64", true, -64, {0x40}},
    {"sMinus65", true, -65, {0xBF, 0x7F}},
    {"s65535", true, 65535, {0xFF, 0xFF, 0x03}},
    {"sMax", true, INT32_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
    {"sMin", true, INT32_MIN, {0x80, 0x80, 0x80, 0x80, 0x78}},
};
INSTANTIATE_TEST_SUITE_P(Cases, WasmLeb, testing::ValuesIn(LebCases),
                         [](const testing::TestParamInfo<LebCase> &info) { return std::string(info.param.name); });

// A module that fills its buffer to exactly the limit is whole; one byte
// more and it is refused, with nothing written past the buffer.
TEST(WasmModule, FullAtTheLimitExactly) {
  for (int extra = 0; extra <= 1; extra++) {
    VsmWasmBegin(0, 0, 0, 0, 0);
    while (VsmWasm.cnt < VSM_WASM_MODULE_SIZE - 1 + extra && !VsmWasm.full) VsmWasmAddByte(0x01);  // nop
    const int size = VsmWasmEnd();
    EXPECT_EQ(size, extra == 0 ? VSM_WASM_MODULE_SIZE : 0) << extra;
    EXPECT_LE(VsmWasm.cnt, VSM_WASM_MODULE_SIZE);
    EXPECT_EQ(VsmWasm.full, extra == 1);
  }
}

// The test module: f(n, addr, k), locals sum and a spare. n times: sum +=
// the signed word at addr + 2, the word at addr + 4 = sum, addr += 2.
// Then by k (br_table): 0 gives sum - 70000, 1 gives sum ^ 123456789, any
// other the sum less the unsigned word at 0 and the signed one at 126 (the
// last word, through an offset).
void TestModuleWrite() {
  VsmWasmBegin(3, 1, 2, 1, 1);
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  VsmWasmAddOpen(VSM_WASM_LOOP);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 0);
  VsmWasmAddOp(VSM_WASM_I32_EQZ);
  VsmWasmAddBr(VSM_WASM_BR_IF, 1);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 3);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 1);
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_S, 2);
  VsmWasmAddOp(VSM_WASM_I32_ADD);
  VsmWasmAddLocal(VSM_WASM_LOCAL_TEE, 3);
  VsmWasmAddLocal(VSM_WASM_LOCAL_SET, 4);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 1);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 4);
  VsmWasmAddMem(VSM_WASM_I32_STORE16, 4);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 1);
  VsmWasmAddConst(2);
  VsmWasmAddOp(VSM_WASM_I32_ADD);
  VsmWasmAddLocal(VSM_WASM_LOCAL_SET, 1);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 0);
  VsmWasmAddConst(1);
  VsmWasmAddOp(VSM_WASM_I32_SUB);
  VsmWasmAddLocal(VSM_WASM_LOCAL_SET, 0);
  VsmWasmAddBr(VSM_WASM_BR, 0);
  VsmWasmAddEnd();
  VsmWasmAddEnd();
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  VsmWasmAddOpen(VSM_WASM_BLOCK);
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 2);
  const std::uint32_t to[] = {0, 1};
  VsmWasmAddBrTable(to, 2, 2);
  VsmWasmAddEnd();
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 3);
  VsmWasmAddConst(-70000);
  VsmWasmAddOp(VSM_WASM_I32_ADD);
  VsmWasmAddOp(VSM_WASM_RETURN);
  VsmWasmAddEnd();
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 3);
  VsmWasmAddConst(123456789);
  VsmWasmAddOp(VSM_WASM_I32_XOR);
  VsmWasmAddOp(VSM_WASM_RETURN);
  VsmWasmAddEnd();
  VsmWasmAddLocal(VSM_WASM_LOCAL_GET, 3);
  VsmWasmAddConst(0);
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_U, 0);
  VsmWasmAddOp(VSM_WASM_I32_SUB);
  VsmWasmAddConst(0);
  VsmWasmAddMem(VSM_WASM_I32_LOAD16_S, 126);
  VsmWasmAddOp(VSM_WASM_I32_SUB);
}

struct RunCase {
  const char *name;
  std::int32_t n, addr, k;
};

class WasmRun : public testing::TestWithParam<RunCase> {};

// The model of the test module, on the words node starts with.
std::string TestModuleModel(const RunCase &c) {
  std::uint16_t w[64];
  for (int i = 0; i < 64; i++) w[i] = static_cast<std::uint16_t>(i * 1111 - 3000);
  std::int32_t sum = 0;
  for (std::int32_t i = 0, addr = c.addr; i < c.n; i++, addr += 2) {
    sum += static_cast<std::int16_t>(w[(addr + 2) / 2]);
    w[(addr + 4) / 2] = static_cast<std::uint16_t>(sum);
  }
  const std::int32_t r = c.k == 0   ? sum - 70000
                         : c.k == 1 ? sum ^ 123456789
                                    : sum - w[0] - static_cast<std::int16_t>(w[63]);
  std::string out = std::to_string(r) + "\n";
  for (int i = 0; i < 64; i++) out += std::to_string(w[i]) + (i < 63 ? " " : "\n");
  return out;
}

TEST_P(WasmRun, RunsAsItsModelUnderNode) {
  if (std::string(BASIC_NODE).empty()) GTEST_SKIP() << "no node";
  const RunCase &c = GetParam();
  TestModuleWrite();
  const int size = VsmWasmEnd();
  ASSERT_GT(size, 0);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vsm_wasm_test_" + std::string(c.name) + ".wasm");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(VsmWasm.byte), size);
  const std::string command = std::string(BASIC_NODE) + " " + BASIC_SOURCE_DIR "/tests/wasm_run.mjs " +
                              file.string() + " " + std::to_string(c.n) + " " + std::to_string(c.addr) +
                              " " + std::to_string(c.k);
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[512];
  for (std::size_t got; (got = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
  EXPECT_EQ(pclose(pipe), 0);
  std::filesystem::remove(file);
  EXPECT_EQ(out, TestModuleModel(c));
}

const RunCase RunCases[] = {
    {"none", 0, 0, 0},
    {"fiveXor", 5, 2, 1},
    {"twentyDefault", 20, 10, 2},
    {"threeOther", 3, 0, 7},
    {"manyMinus", 50, 4, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, WasmRun, testing::ValuesIn(RunCases),
                         [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

}  // namespace
