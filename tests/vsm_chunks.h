// The differential harness of the machine's tests: a program compiled
// through the facade, the state a slice leaves behind (the output so far
// and every compared field of the record, vsm_fields.h), and runs of many
// slices per call (VsmExecSlices) checked against the plain slices one by
// one: the end of every call must be the plain loop's state after as many
// slices as the call says it ran, at every chunk size from 1 to 17 and at
// every phase, with a host whose services can set the call's flag.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "basic.h"
#include "console.h"
#include "host.h"
#include "text_host.h"
#include "vsm.h"
#include "vsm_fields.h"

// Compiles `source` (lines without their line feeds joined by '\n', one
// added at the end) through the facade; true when it compiled. `text`
// keeps the source, which the machine reads while it runs.
inline bool VsmChunkCompile(const std::string &source, std::string &text) {
  text = source + "\n";
  BasicInit(text.c_str(), text.size());
  return BasicParse() == 1;
}

inline void VsmChunkLoad(const std::string &source) {
  static std::string text;
  ASSERT_TRUE(VsmChunkCompile(source, text)) << source;
}

// The record and the regions as a program left them after compiling, kept
// to be put back for each of its runs: faster than compiling it anew (the
// compiler and the decoder are not what the runs test). The regions change
// as they run (a block's names are looked for until all exist), so they are
// put back with the record.
inline VsmRecord VsmChunkCompiled;
inline VsmRegionTables VsmChunkCompiledRegions;
static_assert(std::is_trivially_copyable_v<VsmRecord>);
static_assert(std::is_trivially_copyable_v<VsmRegionTables>);

inline void VsmChunkKeep(const std::string &source) {
  VsmChunkLoad(source);
  std::memcpy(static_cast<void *>(&VsmChunkCompiled), &Vsm, sizeof Vsm);
  std::memcpy(static_cast<void *>(&VsmChunkCompiledRegions), &VsmRegions, sizeof VsmRegions);
}

inline void VsmChunkPutBack() {
  std::memcpy(static_cast<void *>(&Vsm), &VsmChunkCompiled, sizeof Vsm);
  std::memcpy(static_cast<void *>(&VsmRegions), &VsmChunkCompiledRegions, sizeof VsmRegions);
}

// What a slice leaves behind: the output so far and every compared field
// of the record, as bytes; a few fields again as numbers for the messages.
struct VsmChunkState {
  std::string out;
  std::vector<std::string> fields;
  Word mode, stop;
  std::int16_t pc, line, stackCnt;

  bool operator==(const VsmChunkState &o) const { return out == o.out && fields == o.fields; }
};

inline std::ostream &operator<<(std::ostream &os, const VsmChunkState &s) {
  os << "mode " << s.mode << " pc " << s.pc << " line " << s.line << " stackCnt " << s.stackCnt
     << " stop " << s.stop << " out \"" << s.out << "\"";
  return os;
}

// The names of the fields in which two states differ.
inline std::string VsmChunkDifferences(const VsmChunkState &a, const VsmChunkState &b) {
  std::string names;
  const std::vector<VsmField> fields = VsmFields(Vsm);
  for (std::size_t i = 0; i < fields.size() && i < a.fields.size(); i++) {
    if (a.fields[i] != b.fields[i]) names += std::string(" ") + fields[i].name;
  }
  if (a.out != b.out) names += " output";
  return names;
}

inline VsmChunkState VsmChunkSnapshot(const std::string &out) {
  VsmChunkState s;
  s.out = out;
  for (const VsmField &f : VsmFields(Vsm)) {
    s.fields.emplace_back(static_cast<const char *>(f.data), f.size);
  }
  s.mode = Vsm.mode;
  s.stop = Vsm.stop;
  s.pc = Vsm.pc;
  s.line = Vsm.line;
  s.stackCnt = Vsm.stackCnt;
  return s;
}

// The flag that a host service sets at its VsmChunkFlagAt-th call (at none
// for 0), as the frame bound of basic-draw is set by the CLS that ends a
// frame.
inline volatile std::sig_atomic_t VsmChunkFlag = 0;
inline long VsmChunkFlagCalls = 0;
inline long VsmChunkFlagAt = 0;

inline void VsmChunkFlagCount() {
  if (++VsmChunkFlagCalls == VsmChunkFlagAt) VsmChunkFlag = 1;
}

// A new host service: filled in here too (README, The machine).
inline const BasicHostRecord VsmChunkFlagHost = {
    TextHostReset,
    [] {
      TextHostLf();
      VsmChunkFlagCount();
    },
    [](const char *text) {
      TextHostStr(text);
      VsmChunkFlagCount();
    },
    [](int value) {
      TextHostNum(value);
      VsmChunkFlagCount();
    },
    TextHostErr,
    [](std::uint16_t c) {
      TextHostCls(c);
      VsmChunkFlagCount();
    },
    [](std::uint16_t x, std::uint16_t y, std::uint16_t c) {
      TextHostPset(x, y, c);
      VsmChunkFlagCount();
    },
    [](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint16_t c) {
      TextHostLine(x1, y1, x2, y2, c);
      VsmChunkFlagCount();
    },
    [](std::uint16_t x, std::uint16_t y, std::uint16_t r, std::uint16_t c) {
      TextHostCircle(x, y, r, c);
      VsmChunkFlagCount();
    },
};

// A fixture whose runs print through the flag's host.
class VsmChunkHostTest : public testing::Test {
 protected:
  void SetUp() override { BasicHost = VsmChunkFlagHost; }
  void TearDown() override { BasicHost = BasicConsoleHost; }
};

template <typename Load>
void VsmChunkFlagLoad(Load load, long flagAt) {
  load();
  TextHostOut.clear();
  VsmChunkFlagCalls = 0;
  VsmChunkFlagAt = flagAt;
  VsmChunkFlag = 0;
}

// The plain slices, at most `limit` of them, and the number of them up to
// the first at whose end the flag is set (0 when it never is).
struct VsmChunkPlainRun {
  std::vector<VsmChunkState> states;
  std::size_t flagged = 0;
};

template <typename Load>
VsmChunkPlainRun VsmChunkPlainSlices(Load load, int limit, long flagAt) {
  VsmChunkFlagLoad(load, flagAt);
  VsmChunkPlainRun run;
  for (int i = 0; i < limit && !VsmIsExecEnd(); i++) {
    VsmExecPlain();
    run.states.push_back(VsmChunkSnapshot(TextHostOut));
    if (VsmChunkFlag != 0 && run.flagged == 0) run.flagged = run.states.size();
  }
  return run;
}

// Runs in calls of `chunk` slices, the first of `phase` slices when that is
// not 0, and compares the end of every call with `plain`; the call in
// which the flag is set must end with the slice that set it.
template <typename Load>
void VsmChunkExpectSame(Load load, const VsmChunkPlainRun &plain, int chunk, int phase,
                        long flagAt) {
  VsmChunkFlagLoad(load, flagAt);
  const std::size_t end = plain.flagged > 0 ? plain.flagged : plain.states.size();
  std::size_t at = 0;  // the slices run
  int size = phase > 0 ? phase : chunk;
  while (at < plain.states.size() && !VsmIsExecEnd() && VsmChunkFlag == 0) {
    const int want = static_cast<int>(std::min<std::size_t>(size, plain.states.size() - at));
    const int ran = VsmExecSlices(want, &VsmChunkFlag);
    ASSERT_GE(ran, 1);
    ASSERT_LE(ran, want);
    if (!VsmIsExecEnd() && VsmChunkFlag == 0) {
      ASSERT_EQ(ran, want);
    }
    at += static_cast<std::size_t>(ran);
    ASSERT_LE(at, end);
    const VsmChunkState fast = VsmChunkSnapshot(TextHostOut);
    ASSERT_EQ(plain.states[at - 1], fast)
        << "after slice " << at << " (a call of " << want
        << "), differing:" << VsmChunkDifferences(plain.states[at - 1], fast);
    size = chunk;
  }
  ASSERT_EQ(at, end) << "the run ended early";
}

// Every chunk size from 1 to 17 at every phase, against the plain run
// `plain` of `load`.
template <typename Load>
void VsmChunkExpectSameAll(Load load, const VsmChunkPlainRun &plain, long flagAt = 0) {
  for (int chunk = 1; chunk <= 17; chunk++) {
    for (int phase = 0; phase < chunk; phase++) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + " phase " + std::to_string(phase));
      VsmChunkExpectSame(load, plain, chunk, phase, flagAt);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

template <typename Load>
void VsmChunkExpectSameAll(Load load, int limit = 3000, long flagAt = 0) {
  VsmChunkExpectSameAll(load, VsmChunkPlainSlices(load, limit, flagAt), flagAt);
}
