// The page's server for a test: python's http.server on port 0 serving the
// folder `site`, which prints the port it got.
//
//   const { server, url } = await serve(site); ... server.kill();
import { spawn } from 'node:child_process';

export function serve(site) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (data) => {
      seen += data;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve({ server, url: `http://127.0.0.1:${match[1]}/` });
    });
    server.stderr.resume(); // the request log
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}: ${seen}`)));
  });
}
