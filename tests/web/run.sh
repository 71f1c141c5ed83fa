#!/usr/bin/env bash
# The web build's tests, run from the native build's CTest. Each step exits
# 77 (CTest's "skipped") when a tool it needs is missing.
#
#   run.sh build  SOURCE TREE LALRGEN   configure and build the web tree TREE
#   run.sh exports TREE                 tests/web/exports.mjs: web.h, the list of
#                                       exports, engine.mjs and TREE/site's module
#   run.sh engine TREE PROGRAMS         tests/web/engine.mjs on TREE/site
#   run.sh output                       tests/web/output.mjs (the output pane)
#   run.sh machine TREE PROGRAMS BASIC  tests/web/machine.mjs on TREE/site,
#                                       against the command line's BASIC
#   run.sh compiler TREE PROGRAMS BASIC tests/web/compiler.mjs on TREE/site: the
#                                       compiler's moves and the live listing,
#                                       against BASIC; its screenshots go to TREE/
#   run.sh pace                         tests/web/pace.mjs (the frames' pacing)
#   run.sh runs   TREE                  tests/web/runs.mjs on TREE/site (WebRun's
#                                       slices back to back, against one by one)
#   run.sh native TREE CORPUS DIR...   tests/web/native.mjs on TREE/site (the
#                                       regions' native code against the plain
#                                       loop on the programs that CORPUS writes
#                                       and those of each DIR)
#   run.sh animation TREE BASIC_DRAW PICTURE_COMPARE EXAMPLES
#                                       tests/web/animation.mjs on TREE/site (Save
#                                       animation's GIF against basic-draw's)
#   run.sh page   TREE BASIC_DRAW PICTURE_COMPARE EXAMPLES [BASIC]
#                                       tests/web/page.mjs on TREE/site; the
#                                       screenshots go to TREE/ (screenshot.png
#                                       is the README's)
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$(dirname "$here")")
step=$1
shift

# BASIC_WEB_REQUIRED (set by CI) turns a skip into a failure.
skip() {
  echo "SKIPPED: $*"
  [ -z "${BASIC_WEB_REQUIRED:-}" ] || exit 1
  exit 77
}
command -v node >/dev/null || skip "node is not installed"

case $step in
  build)
    source=$1 tree=$2 lalrgen=$3
    command -v emcmake >/dev/null || skip "Emscripten is not installed (apt-get install emscripten)"
    [ -x "$top/node_modules/.bin/esbuild" ] ||
      skip "the page's node packages are not installed (npm ci)"
    # Test builds are optimised little: the optimising link alone takes
    # longer than all the tests.
    emcmake cmake -S "$source" -B "$tree" -DBASIC_LALRGEN="$lalrgen" \
      -DCMAKE_CXX_FLAGS_MINSIZEREL=-O1 >"$tree.configure.log" 2>&1 ||
      { cat "$tree.configure.log"; exit 1; }
    exec cmake --build "$tree" -j "${BASIC_WEB_JOBS:-4}"
    ;;
  exports)
    tree=$1
    exec node "$here/exports.mjs" "$top" "$tree/site"
    ;;
  engine)
    tree=$1 programs=$2
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    exec node "$here/engine.mjs" "$tree/site" "$programs"
    ;;
  output)
    exec node "$here/output.mjs"
    ;;
  machine)
    tree=$1 programs=$2 basic=$3
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    exec node "$here/machine.mjs" "$tree/site" "$programs" "$basic"
    ;;
  compiler)
    tree=$1 programs=$2 basic=$3
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    [ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "Chromium is not installed (apt-get install chromium)"
    command -v python3 >/dev/null || skip "python3 is not installed"
    [ -d "$top/node_modules/puppeteer-core" ] || skip "the test's node packages are not installed (npm ci)"
    exec node "$here/compiler.mjs" "$tree/site" "$programs" "$basic" "$tree"
    ;;
  pace)
    exec node "$here/pace.mjs"
    ;;
  runs)
    tree=$1
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    exec node "$here/runs.mjs" "$tree/site"
    ;;
  native)
    tree=$1 corpus=$2
    shift 2
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    dir=$(mktemp -d) || exit 1
    trap 'rm -rf "$dir"' EXIT
    "$corpus" "$dir" || exit 1
    node "$here/native.mjs" "$tree/site" "$dir" "$@"
    exit
    ;;
  animation)
    tree=$1 draw=$2 compare=$3 examples=$4
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    [ "$draw" != - ] && [ "$compare" != - ] || skip "no basic-draw with GIF output to compare with"
    [ -x "$top/node_modules/.bin/esbuild" ] || skip "the page's node packages are not installed (npm ci)"
    exec node "$here/animation.mjs" "$tree/site" "$draw" "$compare" "$examples"
    ;;
  page)
    tree=$1 draw=$2 compare=$3 examples=$4 basic=${5:--}
    [ -f "$tree/site/basic.wasm" ] || skip "the web tree is not built"
    [ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "Chromium is not installed (apt-get install chromium)"
    command -v python3 >/dev/null || skip "python3 is not installed"
    [ -d "$top/node_modules/puppeteer-core" ] && [ -d "$top/node_modules/pngjs" ] ||
      skip "the test's node packages are not installed (npm ci)"
    exec node "$here/page.mjs" "$tree/site" "$draw" "$compare" "$examples" "$tree/screenshot.png" "$basic"
    ;;
esac
echo "run.sh: unknown step $step" >&2
exit 2
