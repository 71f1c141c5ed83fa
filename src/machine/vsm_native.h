// Native code for the regions: their blocks of micro-operations compiled
// into one WebAssembly function (vsm_wasm.h) when the run starts, for a
// host that runs WebAssembly to instantiate on the engine's memory and
// install in its table. The fast loop then calls it where it would call
// the region runner; where it has no code of its own, it hands over to
// the runner, which goes on exactly from there.
//
// Exactness: a block runs natively under the runner's own conditions: the
// call has room for all of its instructions (`need`, read from the block
// each time, so that a name resolved by the runner is seen) and every
// statement that would stop is not started; the function leaves with
// `line`, the flag, the instructions left and pc as the runner would. The
// code reads and writes the machine's words in place (no copies), so that
// every exit is exact with nothing to write back but those four.
//
// What runs natively: every block but those that end in a computed GOTO,
// which are handed to the runner when they are entered. NEXT takes the
// runner's general path (the frame tested whole, the marker dropped, the
// limit test's block entered), which leaves the machine as its shortcut
// for a loop it knows does.
#pragma once

#include <cstdint>

#include "vsm_region.h"

// The function's one table slot (the page reuses it run after run).
inline constexpr int VSM_NATIVE_SLOTS = 1;

// Whether this build can run the function: only a WebAssembly build has a
// table to install it in, so elsewhere the fast loop never looks for it.
#ifdef __EMSCRIPTEN__
inline constexpr bool VSM_NATIVE_RUNS = true;
#else
inline constexpr bool VSM_NATIVE_RUNS = false;
#endif

// What the function reads at its start and writes at its exit: the code
// index, the instructions left, whether the step at pc must run in the
// region's place (`under`, as VsmRegionOut's), and what is to be done at
// pc (`handover`): nothing, the runner goes on there (the block has no
// native code), or its names are to be found first (VsmRegionResolve).
struct VsmNativeIo {
  Word *sp;
  std::uintptr_t top;  // the stack has room for every block below it (the runner's `full`)
  std::int32_t pc;
  std::int32_t left;
  std::int32_t under;
  std::int32_t handover;
};
enum : std::int32_t { VSM_NATIVE_DONE, VSM_NATIVE_RUNNER, VSM_NATIVE_RESOLVE };

// The native code of the run: the table slot of its function (0: none),
// the build it belongs to, and the io record.
struct VsmNativeState {
  std::int32_t slot;
  std::uint32_t build;  // counts VsmNativeBuild's calls
  int blocks;           // the blocks that have native code
  VsmNativeIo io;
};
extern VsmNativeState VsmNative;

// Forgets the function of the run before; the region builder calls it.
void VsmNativeForget();

// Writes the module of the regions built for this run into VsmWasm: its
// size, 0 when it does not fit (the runner runs alone then).
int VsmNativeBuild();

// Installs the function of build `build` in table slot `slot`; false, with
// nothing installed, when the regions were built anew since.
bool VsmNativeInstall(std::uint32_t build, std::int32_t slot);

// VsmRegionRun with the native code where it has some.
VsmRegionOut VsmNativeRun(Word *sp, int pc, int left, Word *guard);
