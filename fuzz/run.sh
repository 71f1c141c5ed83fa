#!/usr/bin/env bash
# Build the fuzz target and run it for SECONDS (default 60) on a corpus
# seeded with the program tests and the examples. Exits non-zero on any
# finding (crash, sanitizer report, failed consistency check, timeout).
# Extra arguments go to libFuzzer, e.g. run.sh 1800 -fork=8. FUZZ_TARGET=fuzz_diff
# runs the differential target (plain loop against fast loop) instead, its
# corpus seeded with programs for every row of the table of combined steps.
# FUZZ_TARGET=fuzz_lsp fuzzes the language server's stream (framing and
# JSON) instead, on a corpus of its own seeded with sessions of fuzz/lsp.
set -euo pipefail
seconds=${1:-60}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$top/build-fuzz
target=${FUZZ_TARGET:-fuzz_basic}
corpus=$here/corpus-work
dict=$here/basic.dict
if [ "$target" = fuzz_lsp ]; then
  corpus=$here/corpus-lsp-work
  dict=$here/lsp.dict
fi

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-6}" --target "$target" >/dev/null

mkdir -p "$corpus"
if [ "$target" = fuzz_lsp ]; then
  cp -t "$corpus" "$here"/lsp/*
else
  find "$top/tests/programs" "$top/examples" -name '*.bas' -exec cp -t "$corpus" {} + 2>/dev/null || true
fi

# The differential target adds the programs that reach every row of the
# machine's table of combined steps.
if [ "$target" = fuzz_diff ]; then export FUZZ_SEED_DIR=$corpus; fi

cd "$build"
"$build/$target" -dict="$dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 "$@" "$corpus"
