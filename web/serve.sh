#!/usr/bin/env bash
# Builds the playground into build-web/site/ and serves that folder on
# 127.0.0.1:PORT (default 8000) until interrupted, each file compressed with
# gzip for a browser that takes it (as most static servers and hosts send
# them), by Python's own http.server and gzip.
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
exec python3 - "$port" "$build/site" <<'EOF'
import functools, gzip, http.server, io, os, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    # A file, gzip-compressed when the request accepts it; the rest (a
    # folder, a file that is not there) as http.server answers it.
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?')[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        if 'gzip' not in self.headers.get('Accept-Encoding', '') or not os.path.isfile(path):
            return super().send_head()
        with open(path, 'rb') as file:
            body = gzip.compress(file.read())
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return io.BytesIO(body)

port, site = int(sys.argv[1]), sys.argv[2]
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=site))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
