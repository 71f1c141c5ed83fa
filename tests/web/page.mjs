// The page test: the playground in headless Chromium, driven by
// puppeteer-core, served by Python's http.server on a free port of
// 127.0.0.1, as web/serve.sh serves it. Every wait is on a state the page
// sets, never a fixed sleep.
//
//   node page.mjs SITE_DIR BASIC_DRAW EXAMPLES_DIR [SCREENSHOT.png]
//
// BASIC_DRAW is the picture host, whose PNG of each drawing example the
// canvas must equal pixel for pixel; "-" when there is none. CHROMIUM names the browser
// (default /usr/bin/chromium).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const [site, basicDraw, examplesDir, screenshot] = process.argv.slice(2);
const TIMEOUT = 30000;

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : `: ${detail}`}`);
}

// The server: python's http.server on port 0, which prints the port it got.
function serve() {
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

const { server, url } = await serve();
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--window-size=1200,900'],
  });
} catch (e) {
  server.kill();
  throw e;
}
const errors = [];

async function openPage(address = url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  page.setDefaultTimeout(TIMEOUT);
  page.on('console', (m) => {
    // The test's own reading of the canvas draws a hint about readbacks.
    if (m.type() === 'warn' && /willReadFrequently/.test(m.text())) return;
    if (m.type() === 'error' || m.type() === 'warn') errors.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  page.on('response', (r) => {
    if (r.status() >= 400) errors.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.goto(address);
  await page.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
  return page;
}

const state = (page) =>
  page.evaluate(() => ({
    state: document.body.dataset.state,
    exit: document.body.dataset.exit,
    output: document.querySelector('#output').textContent,
    status: document.querySelector('#status').textContent,
    program: document.querySelector('#program').value,
  }));

async function setProgram(page, text) {
  await page.$eval('#program', (e, t) => {
    e.value = t;
    e.dispatchEvent(new Event('input'));
  }, text);
}

// Run what the editor holds, wait until the page is done, return its state.
async function runToEnd(page) {
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  return state(page);
}

const canvasPixels = (page) =>
  page.$eval('#screen', (c) => {
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(s) };
  });

// basic-draw's picture of a program, as RGBA bytes; a text when there is none.
function picture(program) {
  const dir = mkdtempSync(join(tmpdir(), 'basic-page-'));
  const png = join(dir, 'picture.png');
  try {
    try {
      execFileSync(basicDraw, [program, png], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
      if (e.status === undefined || !existsSync(png)) return `${basicDraw} drew no picture: ${e.message}`;
    }
    return PNG.sync.read(readFileSync(png));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function samePixels(canvas, png) {
  if (typeof png === 'string') return png;
  if (canvas.width !== png.width || canvas.height !== png.height) {
    return `canvas ${canvas.width}x${canvas.height}, picture ${png.width}x${png.height}`;
  }
  const got = Buffer.from(canvas.data, 'base64');
  let differ = 0;
  let first = -1;
  for (let i = 0; i < got.length; i += 4) {
    if (got[i] !== png.data[i] || got[i + 1] !== png.data[i + 1] || got[i + 2] !== png.data[i + 2] || got[i + 3] !== 255) {
      if (first < 0) first = i / 4;
      differ++;
    }
  }
  if (!differ) return '';
  const x = first % png.width;
  const y = Math.floor(first / png.width);
  return `${differ} pixels differ, the first at (${x}, ${y}): canvas ${[...got.subarray(first * 4, first * 4 + 4)]}, picture ${[...png.data.subarray(first * 4, first * 4 + 4)]}`;
}

try {
  const page = await openPage();
  let s = await state(page);
  check('a new page is idle, ready to run', s.state === 'idle' && s.exit === undefined, JSON.stringify(s));
  const black = await canvasPixels(page);
  const blackBytes = Buffer.from(black.data, 'base64');
  check(
    'the canvas is 320x200 and opaque black before the first run',
    black.width === 320 && black.height === 200 && blackBytes.every((b, i) => (i % 4 === 3 ? b === 255 : b === 0)),
  );
  const labelled = await page.evaluate(() =>
    ['program', 'examples'].every((id) => document.querySelector(`label[for=${id}]`)) &&
    ['run', 'stop'].every((id) => document.getElementById(id).textContent.trim() !== ''),
  );
  check('the editor and the menu have labels, the buttons names', labelled);

  // Typing a program, run by Ctrl+Enter and by the button.
  const typed = '10 PRINT "SUM", 1 + 2\n20 FOR I = 1 TO 3 : PRINT I * I : NEXT\n30 PRINT 65535\n';
  const typedOut = '"SUM" 3 \n1 \n4 \n9 \n-1 \n';
  await page.click('#program');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(typed);
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  s = await state(page);
  check('a typed program, run by Ctrl+Enter, prints its exact output', s.output === typedOut && s.exit === '0', JSON.stringify(s));
  check('the status line gives the exit status and the slices run', /Exit status 0/.test(s.status) && /\d+ slices? in /.test(s.status), s.status);
  s = await runToEnd(page);
  check('Run again prints the same, from a full reset', s.output === typedOut && s.exit === '0', JSON.stringify(s));

  // Reports and stops.
  const cases = [
    // what, program, output, exit, in the status line, the report set off
    ['a compile error', '10 PRINT 1\n20 PRINT\n', 'syntax error in 20 ', '2', 'syntax error in 20', 'syntax error in 20 '],
    ['a run-time error', '10 PRINT 1\n20 PRINT 1 / 0\n', '1 \nDivision by zero! in 20 ', '3', 'Division by zero! in 20', 'Division by zero! in 20 '],
    ['a report with a line feed', '10 DIM A(3)\n20 DIM A(3)\n', 'Dim err!\n in 20 ', '3', 'Dim err! in 20', 'Dim err!\n in 20 '],
    ['a stop without report', '10 PRINT 7\n20 RETURN\n', '7 \n', '3', 'line 20: RETURN without GOSUB', ''],
    ['END', '10 PRINT 1 : END\n20 PRINT 2\n', '1 \n', '0', 'ended', ''],
  ];
  for (const [what, text, out, exit, reason, report] of cases) {
    await setProgram(page, text);
    s = await runToEnd(page);
    const marked = await page.$$eval('#output .report', (r) => r.map((e) => e.textContent).join(''));
    check(`${what}: ${report ? 'the report is set off' : 'nothing is set off as a report'}`, marked === report, JSON.stringify(marked));
    check(`${what}: its output and report in place, its exit status and reason in the status line`,
      s.output === out && s.exit === exit && s.status.includes(`Exit status ${exit}`) && s.status.includes(reason),
      JSON.stringify(s));
  }

  // RND: the same numbers as basic, on every run.
  await setProgram(page, '10 FOR I = 1 TO 5 : PRINT RND(100) : NEXT\n');
  const rnd1 = (await runToEnd(page)).output;
  const rnd2 = (await runToEnd(page)).output;
  check('RND draws the same numbers on every run', rnd1 === rnd2 && rnd1.split('\n').length === 6, `${rnd1} / ${rnd2}`);

  // Every drawing example: the canvas equals basic-draw's picture.
  const examples = await page.$$eval('#examples option', (o) => o.map((e) => e.value).filter(Boolean));
  const drawing = examples.filter((name) => /\b(CLS|PSET|LINE|CIRCLE)\b/i.test(readFileSync(join(examplesDir, name), 'utf8')));
  check('the menu lists every example, and some draw', examples.length > 0 && drawing.length > 0, examples.join(' '));
  // Without basic-draw (built where libpng is) there is nothing to compare
  // with: said so.
  if (basicDraw === '-') {
    console.log('SKIPPED the comparison of the canvas with basic-draw\'s pictures: no basic-draw');
  }
  for (const name of basicDraw === '-' ? [] : drawing) {
    await page.select('#examples', name);
    s = await state(page);
    const text = readFileSync(join(examplesDir, name), 'utf8');
    check(`choosing ${name} puts it into the editor`, s.program === text);
    s = await runToEnd(page);
    const differ = samePixels(await canvasPixels(page), picture(join(examplesDir, name)));
    check(`${name}: the canvas equals basic-draw's picture`, s.exit === '0' && differ === '', differ || JSON.stringify(s));
  }
  if (screenshot && drawing.length) {
    // The README's screenshot: the chaos game where it is there.
    await page.select('#examples', drawing.includes('sierpinski.bas') ? 'sierpinski.bas' : drawing[0]);
    await runToEnd(page);
    await page.screenshot({ path: screenshot });
  }

  // A new run starts from a black canvas.
  await setProgram(page, '10 PRINT 1\n');
  await runToEnd(page);
  const after = Buffer.from((await canvasPixels(page)).data, 'base64');
  check('a run after a drawing starts on an opaque black canvas', after.equals(blackBytes));

  // An endless loop: the page answers a timer while it runs, and Stop ends it.
  await setProgram(page, '10 X = X + 1 : GOTO 10\n');
  await page.evaluate(() => {
    window.ticks = 0;
    window.timer = setInterval(() => window.ticks++, 5);
  });
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.waitForFunction(() => window.ticks >= 20 && document.body.dataset.state === 'running');
  check('a timer keeps firing while an endless loop runs', true);
  const stoppedAt = await page.evaluate(() => {
    const stopButton = document.querySelector('#stop');
    stopButton.focus(); // as a keyboard user would reach it
    stopButton.click();
    return { state: document.body.dataset.state, exit: document.body.dataset.exit };
  });
  s = await state(page);
  check('after Stop the keyboard focus is on Run', await page.evaluate(() => document.activeElement.id === 'run'));
  check('Stop ends the run at once', stoppedAt.state === 'done' && stoppedAt.exit === 'stopped' && /Stopped/.test(s.status), JSON.stringify(stoppedAt));
  await page.evaluate(() => clearInterval(window.timer));

  // Escape stops too.
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  check('Escape stops a run', (await state(page)).exit === 'stopped');

  // An animation is seen as it runs: the canvas changes between frames.
  await setProgram(page, '10 FOR X = 10 TO 300 : CLS 0 : CIRCLE (X, 100), 8, 7 : NEXT : GOTO 10\n');
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  const firstFrame = (await canvasPixels(page)).data;
  await page.waitForFunction(
    (first) => {
      const c = document.querySelector('#screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
      return btoa(s) !== first && d.some((b, i) => i % 4 !== 3 && b !== 0);
    },
    { polling: 'raf' },
    firstFrame,
  );
  check('an animation shows on the canvas while it runs', (await state(page)).state === 'running');
  await page.click('#stop');

  // An endless PRINT loop keeps the last 1 MiB of output with the mark.
  await setProgram(page, '10 PRINT "ABCDEFGHIJKLMNOPQRSTUVWXYZ", N : N = N + 1 : GOTO 10\n');
  await page.click('#run');
  await page.waitForFunction(() => !document.querySelector('#dropped').hidden);
  await page.click('#stop');
  s = await state(page);
  const lines = s.output.split('\n');
  check(
    'endless output keeps at most 1 MiB, ending with the last line printed, marked where it was cut',
    s.output.length <= 1 << 20 && s.output.length > (1 << 20) - 64 && lines.slice(1, -1).every((l) => /^"ABCDEFGHIJKLMNOPQRSTUVWXYZ" -?\d+ $/.test(l)),
    `${s.output.length} characters`,
  );

  // The share link: the address holds the program last run.
  const shared = '10 REM share me: "quotes", 100% & #hash\n20 PRINT "SHARED"\n';
  await setProgram(page, shared);
  await runToEnd(page);
  const link = page.url();
  const other = await openPage(link);
  s = await state(other);
  check('the share link opens the program last run, ready to run', s.program === shared && s.state === 'idle', link);
  s = await runToEnd(other);
  check('the shared program runs', s.output === '"SHARED" \n' && s.exit === '0', JSON.stringify(s));
  await other.close();

  // A narrow window: the page fits without scrolling sideways.
  await page.setViewport({ width: 360, height: 800 });
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  check('the page fits a narrow window', fits);

  check('the page logged no error', errors.length === 0, errors.join('; '));
} catch (e) {
  check('the test ran to its end', false, e.stack);
} finally {
  await browser.close();
  server.kill();
}
console.log(`page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
