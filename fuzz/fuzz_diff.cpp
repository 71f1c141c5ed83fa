// Differential fuzz target: compiles each input as the program entry does
// and runs it twice, slice after slice, once with the plain loop
// (VsmExecPlain, the base instructions one at a time) and once with the
// fast loop (VsmExec, the decoded stream with its combined steps, with or
// without the regions, as the input's hash decides). After
// every slice the two runs must agree on the output so far and on every
// field of the machine record but the decoded stream (the list in
// tests/vsm_fields.h, which the differential test compares too). A
// difference aborts with the slice and the fields that differ.
//
// The corpus is seeded with programs that reach every row of the table of
// combined steps (tests/vsm_snippets.h), with operand values that tell its
// operators apart, and with the programs of straight runs, loops and calls
// and their stops (tests/vsm_regions.h); fuzz/run.sh adds the program
// tests, among them the stops in line 0 reached again by GOTO, GOSUB and
// RETURN (tests/programs/runtime/line0_*.bas).
//
// Both runs start from BasicInit, so they draw the same random numbers as
// long as they call RND alike.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic.h"
#include "host.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_fields.h"
#include "vsm_regions.h"
#include "vsm_snippets.h"

namespace {

constexpr int FUZZ_SLICES = 1000;

// One slice's state: a digest of every field and the output's length.
struct FuzzState {
  std::uint64_t hash;
  std::size_t out;
};

// Eight bytes a step: the record is hashed after every slice, and that
// hashing is most of the target's time.
std::uint64_t FuzzHash(const VsmRecord &r) {
  std::uint64_t h = 1469598103934665603u;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
  for (const VsmField &f : VsmFields(r)) {
    const auto *p = static_cast<const unsigned char *>(f.data);
    std::size_t i = 0;
    for (; i + 8 <= f.size; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      mix(v);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, f.size - i);
    mix(tail);
    mix(f.size);
  }
  return h;
}

// Runs the program with one of the loops for at most `slices` slices;
// records the state after each, and keeps the record as it stood after
// the last one in `last`.
void FuzzRun(const std::vector<char> &text, bool plain, int slices, std::vector<FuzzState> *states,
             VsmRecord *last) {
  TextHostOut.clear();
  BasicInit(text.data(), text.size() - 1);
  if (!BasicParse()) return;
  for (int i = 0; i < slices && !BasicIsEnd(); i++) {
    if (plain) {
      VsmExecPlain();
    } else {
      VsmExec();
    }
    if (states != nullptr) states->push_back(FuzzState{FuzzHash(Vsm), TextHostOut.size()});
  }
  if (last != nullptr) std::memcpy(static_cast<void *>(last), &Vsm, sizeof Vsm);
}

// The chunked run: calls of `chunk` slices, the first of `phase` when that
// is not 0, each compared with the plain states. Aborts at a difference.
void FuzzChunks(const std::vector<char> &text, const std::vector<FuzzState> &plain, int chunk,
                int phase) {
  static const volatile std::sig_atomic_t never = 0;
  TextHostOut.clear();
  BasicInit(text.data(), text.size() - 1);
  if (!BasicParse()) return;
  std::size_t at = 0;
  int size = phase > 0 ? phase : chunk;
  while (at < plain.size() && !BasicIsEnd()) {
    const std::size_t room = plain.size() - at;
    const int want = room < static_cast<std::size_t>(size) ? static_cast<int>(room) : size;
    const int ran = VsmExecSlices(want, &never);
    const bool counted = ran >= 1 && ran <= want && (ran == want || BasicIsEnd());
    at += static_cast<std::size_t>(ran);
    if (!counted || at > plain.size() || plain[at - 1].hash != FuzzHash(Vsm) ||
        plain[at - 1].out != TextHostOut.size()) {
      std::fprintf(stderr,
                   "fuzz_diff: calls of %d slices (the first of %d) differ from the plain slices "
                   "after a call of %d that says it ran %d, slice %zu\n",
                   chunk, phase, want, ran, at);
      std::abort();
    }
    size = chunk;
  }
  if (at != plain.size()) {
    std::fprintf(stderr, "fuzz_diff: calls of %d slices end after slice %zu, plain after %zu\n",
                 chunk, at, plain.size());
    std::abort();
  }
}

VsmRecord FuzzPlainRecord;
VsmRecord FuzzFastRecord;

[[noreturn]] void FuzzReport(const std::vector<char> &text, int slice) {
  FuzzRun(text, true, slice + 1, nullptr, &FuzzPlainRecord);
  const std::string plainOut = TextHostOut;
  FuzzRun(text, false, slice + 1, nullptr, &FuzzFastRecord);
  std::fprintf(stderr, "fuzz_diff: the loops differ after slice %d (regions %s)\n", slice + 1,
               VsmRegionsOn ? "on" : "off");
  if (plainOut != TextHostOut) {
    std::fprintf(stderr, "  output: plain \"%s\"\n          fast  \"%s\"\n", plainOut.c_str(),
                 TextHostOut.c_str());
  }
  const std::vector<VsmField> a = VsmFields(FuzzPlainRecord);
  const std::vector<VsmField> b = VsmFields(FuzzFastRecord);
  for (std::size_t i = 0; i < a.size(); i++) {
    if (a[i].size != b[i].size || std::memcmp(a[i].data, b[i].data, a[i].size) != 0) {
      std::fprintf(stderr, "  field %s differs\n", a[i].name);
    }
  }
  std::fprintf(
      stderr,
      "  plain: mode %d pc %d line %d stackCnt %d; fast: mode %d pc %d line %d stackCnt %d\n",
      FuzzPlainRecord.mode, FuzzPlainRecord.pc, FuzzPlainRecord.line, FuzzPlainRecord.stackCnt,
      FuzzFastRecord.mode, FuzzFastRecord.pc, FuzzFastRecord.line, FuzzFastRecord.stackCnt);
  std::abort();
}

void FuzzWriteSeed(const std::string &path, const std::string &program) {
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(program.data(), 1, program.size(), f);
    std::fclose(f);
  }
}

// With FUZZ_SEED_DIR set (fuzz/run.sh sets it to the corpus), writes there
// the programs that reach every row of the table of combined steps, with
// every set of operand values, and the programs of runs, loops and calls,
// each at a few offsets in a slice, so that the search starts from the
// table's patterns and from the edges of the runs.
void FuzzWriteSeeds(const char *dir) {
  for (const VsmRegionCase &c : VsmRegionCases()) {
    for (int shift : {0, 23, 47}) {
      FuzzWriteSeed(std::string(dir) + "/region-" + c.name + "-" + std::to_string(shift) + ".bas",
                    VsmRegionShifted(shift, c.program) + "\n");
    }
  }
  for (int k = 0; k < VSM_STEP_COUNT; k++) {
    for (int v = 0; v < VSM_SNIPPET_VALUE_SETS; v++) {
      for (int shift : {0, 23, 47}) {
        const std::string program = VsmSnippet(k, VsmSnippetValueSets[v], shift, nullptr);
        if (program.empty()) continue;
        FuzzWriteSeed(std::string(dir) + "/row-" + VsmStepTable[k].name + "-" +
                          std::to_string(v) + "-" + std::to_string(shift) + ".bas",
                      program);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BasicHost = TextHost;
  if (const char *dir = std::getenv("FUZZ_SEED_DIR")) FuzzWriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  // The regions on or off, chunk size and phase from the input, so that
  // the corpus covers them all: without the regions the fast loop runs the
  // combined steps that the regions otherwise take over.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
  VsmRegionsOn = (h >> 31) == 0;
  std::vector<FuzzState> plain;
  FuzzRun(text, true, FUZZ_SLICES, &plain, nullptr);
  const std::string plainOut = TextHostOut;
  std::vector<FuzzState> fast;
  FuzzRun(text, false, FUZZ_SLICES, &fast, nullptr);
  const std::size_t n = plain.size() < fast.size() ? plain.size() : fast.size();
  for (std::size_t i = 0; i < n; i++) {
    if (plain[i].hash != fast[i].hash || plain[i].out != fast[i].out) {
      FuzzReport(text, static_cast<int>(i));
    }
  }
  if (plain.size() != fast.size() || plainOut != TextHostOut) FuzzReport(text, static_cast<int>(n));
  const int chunk = 1 + static_cast<int>(h % 17);
  FuzzChunks(text, plain, chunk, static_cast<int>((h / 17) % static_cast<std::uint32_t>(chunk)));
  return 0;
}
