// Times programs in the playground, in headless Chromium: the time from a
// click on Run to the first output, and to the end of the run, as the page
// runs it (a budget of a few milliseconds per animation frame).
//
//   node web/bench.mjs SITE_DIR PROGRAM.bas... [--runs N]
//
// Each program runs N times (default 3); the best time is printed.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
let runs = 3;
const runsAt = args.indexOf('--runs');
if (runsAt >= 0) runs = Number(args.splice(runsAt, 2)[1]);
const [site, ...programs] = args;

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
  stdio: ['ignore', 'pipe', 'ignore'],
});
const url = await new Promise((resolve) => {
  let seen = '';
  server.stdout.on('data', (d) => {
    const m = /port (\d+)/.exec((seen += d));
    if (m) resolve(`http://127.0.0.1:${m[1]}/`);
  });
});
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(600000);
  await page.goto(url);
  // Loaded, and done with the example that a first visit runs.
  await page.waitForFunction(() => document.body.dataset.engine === 'ready' && document.body.dataset.state !== 'running');
  for (const program of programs) {
    await page.$eval('#program', (e, t) => (e.value = t), readFileSync(program, 'utf8'));
    let first = Infinity;
    let total = Infinity;
    let status = '';
    for (let i = 0; i < runs; i++) {
      const r = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const output = document.querySelector('#output');
            let firstOutput = Infinity;
            const t0 = performance.now();
            const seen = new MutationObserver(() => {
              if (output.textContent && firstOutput === Infinity) firstOutput = performance.now() - t0;
              if (document.body.dataset.state === 'done') {
                seen.disconnect();
                resolve({
                  first: firstOutput,
                  total: performance.now() - t0,
                  status: document.querySelector('#status').textContent,
                });
              }
            });
            seen.observe(document.body, { attributes: true, childList: true, subtree: true, characterData: true });
            document.querySelector('#run').click();
          }),
      );
      first = Math.min(first, r.first);
      total = Math.min(total, r.total);
      status = r.status;
    }
    console.log(`${program}: first output ${first.toFixed(1)} ms, whole run ${total.toFixed(0)} ms (${status})`);
  }
} finally {
  await browser.close();
  server.kill();
}
