#!/usr/bin/env bash
# Builds the playground into build-web/site/ and serves that folder on
# 127.0.0.1:PORT (default 8000) until interrupted.
#
#   web/serve.sh [PORT]
#
# Needs Emscripten, node, npm and Python 3 (on Debian: apt-get install
# emscripten npm). The page's packages (the editor, the bundler) come from
# npm: installed into node_modules/ as package-lock.json pins them, once.
set -euo pipefail
port=${1:-8000}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-web
if [ ! -d "$top/node_modules" ]; then
  (cd "$top" && npm ci --no-audit --no-fund)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$top" -B "$build"
fi
cmake --build "$build" -j "${BASIC_JOBS:-4}"
echo "Serving the playground at http://127.0.0.1:$port/ (Ctrl+C ends it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
