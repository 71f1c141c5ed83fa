// The page test: the playground in headless Chromium, driven by
// puppeteer-core, served by Python's http.server on a free port of
// 127.0.0.1, as web/serve.sh serves it. Every wait is on a state the page
// sets, never a fixed sleep.
//
//   node page.mjs SITE_DIR BASIC_DRAW PICTURE_COMPARE EXAMPLES_DIR [SCREENSHOT.png [BASIC]]
//
// BASIC_DRAW is the picture host, whose PNG of each drawing example the
// canvas must equal pixel for pixel; "-" when there is none. PICTURE_COMPARE
// (tests/picture_compare, built with giflib) writes the frames of its GIFs
// as PNGs, each of which a canvas shown while an animation runs must equal;
// "-" when there is none. CHROMIUM names the browser
// (default /usr/bin/chromium). BASIC is the command-line program whose trace
// the machine panel must show step by step; "-" or none skips that part.
// Beside SCREENSHOT.png (the README's) go layout-WxH.png for each window size
// tried and error.png, an error mark. The gaps between frames and the delays
// measured are printed at the end.
import { spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';
import { checks } from './check.mjs';
import { serve } from './serve.mjs';
import { keepTests } from './page_keep.mjs';

const [site, basicDraw, pictureCompare, examplesDir, screenshot, basicCli] = process.argv.slice(2);
const TIMEOUT = 30000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { check, finish } = checks('page');

const { server, url } = await serve(site);
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--window-size=1200,900'],
    protocolTimeout: TIMEOUT,
  });
} catch (e) {
  server.kill();
  throw e;
}
const errors = [];
const measured = []; // the frame gaps and delays, printed at the end

// `prepare(page)`, when given, runs before the page loads; what the page
// logs as an error goes to `sink`. The page is open once its engine has
// loaded and it is ready (or, on a first visit, runs its example). It opens
// in `context`, a browser context (the browser's own by default).
async function openPage(address = url, viewport = { width: 1200, height: 900 }, prepare = null, sink = errors, context = browser) {
  const page = await context.newPage();
  if (prepare) await prepare(page);
  await page.setViewport(viewport);
  page.setDefaultTimeout(TIMEOUT);
  page.on('console', (m) => {
    // The test's own reading of the canvas draws a hint about readbacks.
    if (m.type() === 'warn' && /willReadFrequently/.test(m.text())) return;
    if (m.type() === 'error' || m.type() === 'warn') sink.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => sink.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => sink.push(`request failed: ${r.url()}`));
  page.on('response', (r) => {
    if (r.status() >= 400) sink.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.goto(address);
  if (sink === errors) await ready(page);
  return page;
}

const ready = (page) =>
  page.waitForFunction(
    () =>
      document.body.dataset.engine === 'ready' &&
      (document.querySelector('#status').textContent.startsWith('Ready') || document.body.dataset.state !== 'idle'),
  );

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

// Types `text` at the end of the editor's, as a user does: Enter at the end
// of a numbered row starts the next row with a number, so a row that begins
// with that number is typed after it, and any other row in its place.
async function typeRows(page, text) {
  const rows = text.split('\n');
  for (let i = 0; i < rows.length; i++) {
    let row = rows[i];
    if (i > 0) {
      await page.keyboard.press('Enter');
      const started = (await page.$eval('#program', (e) => e.value)).split('\n').pop();
      if (row.startsWith(started)) row = row.slice(started.length);
      else for (let k = 0; k < started.length; k++) await page.keyboard.press('Backspace');
    }
    await page.keyboard.type(row);
  }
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

// The pixels of an image as runs of equal R G B A words ("ff0000ff*12,..."):
// two images are equal pixel for pixel when their runs are. The page's
// canvases are recorded so, as the function below (the same code) does it.
const runsOf = (data) => {
  const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength >> 2);
  const runs = [];
  for (let i = 0; i < words.length; ) {
    let j = i + 1;
    while (j < words.length && words[j] === words[i]) j++;
    runs.push(`${words[i].toString(16)}*${j - i}`);
    i = j;
  }
  return runs.join(',');
};

// basic-draw's frames of a program (its GIF, written out as PNGs), as runs;
// a text when there are none.
function framesOf(program, args = []) {
  const dir = mkdtempSync(join(tmpdir(), 'basic-frames-'));
  const gif = join(dir, 'frames.gif');
  try {
    try {
      execFileSync(basicDraw, [...args, program, gif], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
      if (e.status === undefined || !existsSync(gif)) return `${basicDraw} drew no animation: ${e.message}`;
    }
    execFileSync(pictureCompare, ['--frames', gif, dir], { stdio: ['ignore', 'ignore', 'pipe'] });
    const frames = [];
    for (let k = 1; existsSync(join(dir, `frame-${String(k).padStart(4, '0')}.png`)); k++) {
      frames.push(runsOf(PNG.sync.read(readFileSync(join(dir, `frame-${String(k).padStart(4, '0')}.png`))).data));
    }
    return frames;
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
  // The first visit runs the first example; a page opened after it waits
  // for Run.
  const page = await openPage();
  const firstExample = readdirSync(examplesDir).filter((f) => f.endsWith('.bas')).sort()[0];
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  let s = await state(page);
  check(
    `the first visit runs the first example, ${firstExample}`,
    s.exit === '0' && s.program === readFileSync(join(examplesDir, firstExample), 'utf8') && /^Ended after \d+ instructions in /.test(s.status),
    JSON.stringify(s).slice(0, 300),
  );
  await page.reload();
  await ready(page);
  s = await state(page);
  check('a page opened after the first visit is idle, ready to run', s.state === 'idle' && s.exit === undefined, JSON.stringify(s).slice(0, 300));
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
  await typeRows(page, typed);
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  s = await state(page);
  check('a typed program, run by Ctrl+Enter, prints its exact output', s.output === typedOut && s.exit === '0', JSON.stringify(s));
  check('the status line says the run ended and counts its instructions', /^Ended after \d+ instructions in [\d.]+ ms \(exit status 0\)$/.test(s.status), s.status);
  s = await runToEnd(page);
  check('Run again prints the same, from a full reset', s.output === typedOut && s.exit === '0', JSON.stringify(s));

  // Reports and stops.
  const cases = [
    // what, program, output, exit, in the status line, the report set off
    ['a compile error', '10 PRINT 1\n20 PRINT\n', 'syntax error in 20 ', '2', 'syntax error in 20', 'syntax error in 20 '],
    ['a run-time error', '10 PRINT 1\n20 PRINT 1 / 0\n', '1 \nDivision by zero! in 20 ', '3', 'Division by zero! in 20', 'Division by zero! in 20 '],
    ['a report with a line feed', '10 DIM A(3)\n20 DIM A(3)\n', 'Dim err!\n in 20 ', '3', 'Dim err! in 20', 'Dim err!\n in 20 '],
    ['a stop without report', '10 PRINT 7\n20 RETURN\n', '7 \n', '3', 'Stopped in line 20: RETURN without GOSUB', ''],
    ['END', '10 PRINT 1 : END\n20 PRINT 2\n', '1 \n', '0', 'ended', ''],
  ];
  for (const [what, text, out, exit, reason, report] of cases) {
    await setProgram(page, text);
    s = await runToEnd(page);
    const marked = await page.$$eval('#output .report', (r) => r.map((e) => e.textContent).join(''));
    check(`${what}: ${report ? 'the report is set off' : 'nothing is set off as a report'}`, marked === report, JSON.stringify(marked));
    check(`${what}: its output and report in place, its exit status and reason in the status line`,
      s.output === out && s.exit === exit && s.status.toLowerCase().includes(`exit status ${exit}`) && s.status.toLowerCase().includes(reason.toLowerCase()),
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
  const titles = await page.$$eval('#examples option', (o) => o.filter((e) => e.value).map((e) => [e.value, e.textContent]));
  check(
    'the menu lists the examples by title',
    titles.every(([name, title]) => title !== name && title.length > 0) && titles.some(([name, title]) => name === 'sierpinski.bas' && title === 'The chaos game'),
    JSON.stringify(titles),
  );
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
    // The README's screenshot: the chaos game where it is there, at 1280x800.
    const shot = await openPage(url, { width: 1280, height: 800 });
    await shot.select('#examples', drawing.includes('sierpinski.bas') ? 'sierpinski.bas' : drawing[0]);
    await runToEnd(shot);
    await shot.screenshot({ path: screenshot });
    await shot.close();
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

  // ---------------------------------------------------------------------------
  // Paced frames: every canvas the page shows while an animation runs is a
  // whole frame of the run (basic-draw's GIF has them all), at most one per
  // display frame, at the rate of the menu; the run waits for its frame to
  // be shown, data-state stays running, and Stop ends the run at once. The
  // page records each canvas it puts (as runs of pixels) and the display
  // frames in which it did.
  const recordCanvases = (p) =>
    p.evaluateOnNewDocument(() => {
      const runsOf = (data) => {
        const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength >> 2);
        const runs = [];
        for (let i = 0; i < words.length; ) {
          let j = i + 1;
          while (j < words.length && words[j] === words[i]) j++;
          runs.push(`${words[i].toString(16)}*${j - i}`);
          i = j;
        }
        return runs.join(',');
      };
      window.shown = { on: false, puts: [], images: new Set() };
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
        if (window.shown.on) {
          const runs = runsOf(image.data);
          window.shown.images.add(runs);
          window.shown.puts.push({
            runs,
            frame: document.timeline.currentTime,
            at: performance.now(),
            state: document.body.dataset.state,
          });
        }
        return put.call(this, image, ...rest);
      };
    });
  // Runs `text` at `rate` until it ends, or until the test stops it with a
  // click on Stop: in the first display frame at least `ms` after Run in
  // which at least `canvases` canvases have been put, `distinct` of them
  // different; at the latest `limit` ms after Run, for a page that shows
  // too few (a check then fails on their count). Waiting for canvases
  // rather than for a time keeps the counts of a check the same on a fast
  // machine and on a slow one. Returns the canvases put while it ran (the
  // runs of the distinct ones apart, `images`, each put naming its image by
  // index), the display frames from Run to the end, and the state right
  // after Stop.
  const watch = async (p, text, rate, { ms = 0, canvases = 0, distinct = 0, limit = TIMEOUT / 2 } = {}) => {
    await setProgram(p, text);
    await p.select('#rate', rate);
    const seen = await p.evaluate(
      (ms, canvases, distinct, limit, stops) =>
        new Promise((resolve) => {
          const frames = [];
          let stopped = null;
          let clickAt = 0;
          const tick = (now) => {
            frames.push(now);
            const enough = now - clickAt >= ms && window.shown.puts.length >= canvases && window.shown.images.size >= distinct;
            if (stops && stopped === null && (enough || now - clickAt >= limit)) {
              const puts = window.shown.puts.length;
              document.querySelector('#stop').click();
              stopped = { state: document.body.dataset.state, exit: document.body.dataset.exit, puts };
            }
            if (document.body.dataset.state === 'running') requestAnimationFrame(tick);
            else {
              window.shown.on = false;
              const images = [...window.shown.images];
              const puts = window.shown.puts.map((q) => ({ ...q, runs: undefined, image: images.indexOf(q.runs) }));
              resolve({ puts, images, frames, clickAt, stopped, exit: document.body.dataset.exit });
            }
          };
          window.shown.on = true;
          window.shown.puts = [];
          window.shown.images = new Set();
          clickAt = performance.now();
          document.querySelector('#run').click();
          requestAnimationFrame(tick);
        }),
      ms,
      canvases,
      distinct,
      limit,
      ms > 0 || canvases > 0 || distinct > 0,
    );
    return seen;
  };
  // The frames of the rule that the first `count` canvases shown are (the
  // index of the first frame equal to each, -1 for none), the first that is
  // none, and the steps from each frame shown to the next (frames repeat
  // every `loop`): a frame that the program ends in a slice before the one
  // that ends another is never shown, so a step may be more than 1.
  const framesShown = (seen, frames, count = seen.puts.length, loop = frames.length) => {
    const at = new Map();
    frames.forEach((f, i) => at.has(f) || at.set(f, i));
    const indices = seen.puts.slice(0, count).map((q) => at.get(seen.images[q.image]) ?? -1);
    const steps = indices.slice(1).map((k, i) => (k - indices[i] + loop) % loop);
    return { indices, stray: indices.indexOf(-1), steps };
  };
  const onePerDisplayFrame = (puts) => new Set(puts.map((q) => q.frame)).size === puts.length;
  if (pictureCompare === '-' || basicDraw === '-') {
    console.log('SKIPPED the comparison of the frames shown with basic-draw\'s: no basic-draw with GIF output');
  } else {
    const paced = await openPage(url, { width: 1280, height: 800 }, recordCanvases);
    check('the rate menu offers the display rate (chosen), 30, 10 and 1 frames per second, and unpaced',
      (await paced.$eval('#rate', (e) => [e.value, ...[...e.options].map((o) => o.value)].join())) === 'display,display,30,10,1,unpaced');
    // bounce.bas, faster than the display: every one of its 120 frames is
    // shown, in order, one per display frame. A frame of it is some 10
    // slices, under 20 µs of running on a fast machine: a machine hundreds
    // of times slower still runs the next frame within the 8 ms the page
    // runs in the display frame that showed one, so a display frame
    // without a canvas is the page's fault.
    const bounceFile = join(examplesDir, 'bounce.bas');
    const bounceFrames = framesOf(bounceFile);
    let seen = await watch(paced, readFileSync(bounceFile, 'utf8'), 'display');
    let shown = framesShown(seen, bounceFrames);
    const span = seen.frames.filter((t) => t >= seen.puts[0]?.frame && t <= seen.puts[seen.puts.length - 1]?.frame).length;
    measured.push(`bounce.bas at the display rate: ${seen.puts.length} canvases shown in ${span} display frames, ${bounceFrames.length} frames in its GIF`);
    check(
      "bounce.bas: every canvas shown is one of basic-draw's frames, pixel for pixel, all 120 in order",
      Array.isArray(bounceFrames) && bounceFrames.length === 120 && shown.stray < 0 && shown.indices.join() === bounceFrames.map((f) => bounceFrames.indexOf(f)).join(),
      Array.isArray(bounceFrames) ? `${bounceFrames.length} frames; shown ${shown.indices.join(' ')}` : bounceFrames,
    );
    check(
      'bounce.bas: one canvas per display frame while it runs, data-state running throughout',
      onePerDisplayFrame(seen.puts) && seen.puts.length >= 0.95 * span && seen.puts.every((q) => q.state === 'running') && seen.exit === '0',
      measured[measured.length - 1],
    );
    // The issue's circle: 281 positions, then again; the canvas between its
    // CLS and its CIRCLE is no frame of the rule.
    const circle = '10 FOR X = 20 TO 300 : CLS 0 : CIRCLE (X, 100), 10, 14 : NEXT : GOTO 10\n';
    const circleFile = join(tmpdir(), `basic-circle-${process.pid}.bas`);
    writeFileSync(circleFile, circle);
    const circleFrames = framesOf(circleFile, ['--frames', '290']).slice(0, 281);
    rmSync(circleFile, { force: true });
    seen = await watch(paced, circle, 'display', { canvases: 120 });
    shown = framesShown(seen, circleFrames, seen.stopped.puts);
    const running = seen.puts.slice(0, seen.stopped.puts);
    const displayFrames = seen.frames.filter((t) => t >= running[0]?.frame && t <= running[running.length - 1]?.frame).length;
    // Some 4 passes of the loop run in one slice of 50 instructions, so a
    // frame ends in every slice: once the page has shown one, its first
    // call ends the next, whatever the machine's speed, and a display frame
    // without a canvas is the page's fault.
    const STEP_MAX = 8;
    measured.push(
      `the moving circle at the display rate: ${running.length} canvases shown in ${displayFrames} display frames (${(running.length / displayFrames).toFixed(3)} per display frame), steps between the frames shown ${Math.min(...shown.steps)} to ${Math.max(...shown.steps)}`,
    );
    check(
      "the moving circle: every canvas shown while it runs is one of basic-draw's frames, none blank, from one slice to the next",
      circleFrames.length === 281 && shown.stray < 0 && shown.steps.every((d) => d >= 1 && d <= STEP_MAX),
      `stray canvas ${shown.stray}; ${measured[measured.length - 1]}; ${shown.indices.join(' ')}`,
    );
    check(
      'the moving circle: about one frame shown per display frame at the display rate',
      onePerDisplayFrame(running) && running.length >= 0.9 * displayFrames && running.length <= displayFrames && running.every((q) => q.state === 'running'),
      measured[measured.length - 1],
    );
    check(
      'Stop ends a paced animation at once',
      seen.stopped.state === 'done' && seen.stopped.exit === 'stopped' && seen.puts.length <= seen.stopped.puts + 1,
      JSON.stringify(seen.stopped),
    );
    // The rates of the menu: the gaps between the frames shown, `count` of
    // them, which take `count` periods (the limit is five times that).
    for (const [rate, count, gap] of [
      ['30', 45, 1000 / 30],
      ['10', 15, 100],
      ['1', 3, 1000],
    ]) {
      seen = await watch(paced, circle, rate, { canvases: count + 1, limit: 5 * count * gap });
      shown = framesShown(seen, circleFrames, seen.stopped.puts);
      const times = seen.puts.slice(0, seen.stopped.puts).map((q) => q.frame);
      const gaps = times.slice(1).map((t, i) => t - times[i]);
      measured.push(`the moving circle at ${rate} per second: gaps ${gaps.map((g) => g.toFixed(1)).join(' ').slice(0, 120)} ms`);
      check(
        `rate ${rate}: frames of the rule, from one slice to the next, ${gap.toFixed(1)} ms apart, and Stop ends the run at once while a frame waits`,
        shown.stray < 0 && gaps.length >= count && median(gaps) > gap - 5 && median(gaps) < gap + 5 &&
          Math.min(...gaps) > gap - 17 && shown.steps.every((d) => d >= 1 && d <= STEP_MAX) &&
          seen.stopped.state === 'done' && seen.stopped.exit === 'stopped',
        `${measured[measured.length - 1]}; stray ${shown.stray}; ${JSON.stringify(seen.stopped)}`,
      );
    }
    // Unpaced, as the page was before: the canvas as it is on every display
    // frame, so some are caught between a CLS and its CIRCLE. The first
    // canvas, put by Run itself, comes before the display frames.
    seen = await watch(paced, circle, 'unpaced', { canvases: 61 });
    shown = framesShown(seen, circleFrames);
    const unpaced = seen.puts.slice(1, seen.stopped.puts);
    const unpacedFrames = seen.frames.filter((t) => t >= unpaced[0]?.frame && t <= unpaced[unpaced.length - 1]?.frame).length;
    const blank = unpaced.filter((q) => !/,/.test(seen.images[q.image])).length;
    measured.push(`the moving circle unpaced: ${unpaced.length} canvases shown in ${unpacedFrames} display frames, ${blank} blank, ${shown.indices.filter((k) => k < 0).length} no frame of the rule`);
    check(
      'unpaced: the canvas as it is on every display frame, some caught between CLS and CIRCLE',
      unpaced.length >= 60 && onePerDisplayFrame(unpaced) && unpaced.length >= unpacedFrames && blank > 0,
      measured[measured.length - 1],
    );
    // A drawing without CLS builds up: the canvas as it is once no frame has
    // ended for 100 ms, then on every display frame. The program never ends:
    // it draws a line on each row after the other, with a delay after each,
    // over and over in the next colour. How far it gets in a display frame
    // is the machine's affair (some 4 rows here: a machine 50 times faster
    // still draws less than a pass over the canvas in one); the test watches
    // 30 canvases, at least two of them different, and each must show the
    // drawing as far as the one before it or further. A canvas shows the
    // rows of this pass in their colour above those of the pass before
    // (black before the first).
    const QUIET_MS = 100;
    const slowDrawing =
      '10 FOR C = 1 TO 7 : FOR I = 0 TO 199 : LINE (0, I)-(319, I), C : FOR K = 1 TO 20 : FOR J = 1 TO 30000 : NEXT : NEXT : NEXT : NEXT : GOTO 10\n';
    seen = await watch(paced, slowDrawing, 'display', { canvases: 30, distinct: 2 });
    const building = seen.puts.slice(0, seen.stopped.puts);
    const BLACK = 'ff000000'; // R G B A 0 0 0 255, as a word
    // The bands of whole rows of a canvas, top first: [{ word, rows }].
    const bandsOf = (runs) =>
      runs.split(',').map((r) => {
        const [word, count] = r.split('*');
        return { word, rows: Number(count) / 320 };
      });
    // How far the drawing is on each canvas, in rows from the start of the
    // first pass shown: a new colour on top is the next pass, over the
    // colour of the one before.
    let pass = 0;
    let unlike = '';
    const drawn = building.map((q, i) => {
      const bands = bandsOf(seen.images[q.image]);
      const before = i > 0 ? bandsOf(seen.images[building[i - 1].image]) : bands;
      if (bands.length > 2 || bands.some((b) => !Number.isInteger(b.rows)) || bands[0].word === BLACK) {
        unlike ||= `canvas ${i} is no drawing of whole rows`;
      } else if (bands[0].word !== before[0].word) {
        if (bands.length !== 2 || bands[1].word !== before[0].word) unlike ||= `canvas ${i} is not the pass after that of canvas ${i - 1}`;
        pass++;
      }
      return 200 * pass + bands[0].rows;
    });
    const firstAt = building.length ? building[0].at - seen.clickAt : NaN;
    // The first display frame from QUIET_MS after the click on Run on: the
    // page, which starts its quiet time as it begins the run, shows the first
    // canvas in it, or a display frame or two later on a loaded machine;
    // five is the bound.
    const quietFrame = seen.frames.findIndex((t) => t >= seen.clickAt + QUIET_MS);
    const firstFrame = building.length ? seen.frames.indexOf(building[0].frame) : -1;
    const drawingFrames = seen.frames.filter((t) => t >= building[0]?.frame && t <= building[building.length - 1]?.frame).length;
    measured.push(
      `a slow drawing: ${building.length} canvases shown in ${drawingFrames} display frames, the first ${firstAt.toFixed(1)} ms after Run, ${firstFrame - quietFrame} display frames after the first from ${QUIET_MS} ms on, rows ${drawn[0]} to ${drawn[drawn.length - 1]} drawn`,
    );
    check(
      'a drawing without CLS builds up: shown as it is from 100 ms after Run on, every display frame, row by row',
      building.length >= 30 && firstAt >= QUIET_MS - 1 && firstFrame >= quietFrame && firstFrame <= quietFrame + 5 &&
        onePerDisplayFrame(building) && building.length >= drawingFrames && !unlike &&
        drawn.every((r, i) => r > 0 && (i === 0 || r >= drawn[i - 1])) && drawn[drawn.length - 1] > drawn[0] &&
        building.every((q) => q.state === 'running'),
      `${measured[measured.length - 1]}; ${unlike}; rows drawn ${drawn.join(' ')}`,
    );
    await paced.close();
  }

  // An endless PRINT loop keeps the last 1 MiB of output with the mark.
  await setProgram(page, '10 PRINT "ABCDEFGHIJKLMNOPQRSTUVWXYZ", N : N = N + 1 : GOTO 10\n');
  await page.click('#run');
  // Far more than 1 MiB: each pass of the loop prints 35 characters.
  await page.waitForFunction(() => /Running… ([1-9]\d{6,}) instructions/.test(document.querySelector('#status').textContent));
  await page.click('#stop');
  s = await state(page);
  const lines = s.output.split('\n');
  const mark = await page.$eval('#dropped', (e) => (e.hidden ? '' : e.textContent));
  // The first line kept: the pass after the last one dropped (N counts
  // from 0, and wraps at 32768).
  const firstKept = /^"ABCDEFGHIJKLMNOPQRSTUVWXYZ" (-?\d+) $/.exec(lines[0]);
  const droppedLines = /^(\d+) earlier lines dropped$/.exec(mark);
  check(
    'endless output keeps at most 1 MiB of whole lines, from the first row on, the mark beside it counting the lines dropped',
    s.output.length <= 1 << 20 && s.output.length > (1 << 20) - 64 && lines.slice(0, -1).every((l) => /^"ABCDEFGHIJKLMNOPQRSTUVWXYZ" -?\d+ $/.test(l)) &&
      firstKept && droppedLines && ((Number(firstKept[1]) - Number(droppedLines[1])) % 65536 + 65536) % 65536 === 0,
    `${s.output.length} characters, the first row ${JSON.stringify(lines[0])}, the mark ${JSON.stringify(mark)}`,
  );
  // Copy: the pane selected whole copies the output, never the mark.
  const selected = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector('.output-pane'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    const text = getSelection().toString();
    getSelection().removeAllRanges();
    return text;
  });
  check('a selection over the output pane and its mark holds no word of the mark', selected.includes('"ABCDEFGHIJKLMNOPQRSTUVWXYZ"') && !selected.includes('earlier lines dropped'), selected.slice(0, 100));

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

  // ---------------------------------------------------------------------------
  // The editor: CodeMirror's own element inside #program, the dialect's
  // colours, line numbers, undo, Tab.
  await setProgram(page, '10 REM a "comment" : PRINT\n20 PRINT "TEXT", X1 + 42 : GOTO 10\n');
  const look = await page.evaluate(() => {
    const program = document.querySelector('#program');
    const classOf = (word) =>
      [...program.querySelectorAll('.cm-line span')].filter((e) => e.textContent === word).map((e) => e.className).join(' ');
    return {
      content: !!program.querySelector('.cm-editor .cm-content'),
      gutter: [...program.querySelectorAll('.cm-lineNumbers .cm-gutterElement:not([style*=hidden])')].map((e) => e.textContent).filter(Boolean).join(','),
      line: classOf('10') + '|' + classOf('20'),
      keyword: classOf('PRINT') + '|' + classOf('GOTO'),
      number: classOf('42'),
      string: classOf('"TEXT"'),
      name: classOf('X1'),
      comment: classOf('REM a "comment" : PRINT'),
    };
  });
  check("#program holds CodeMirror's editor, .cm-content included", look.content, JSON.stringify(look));
  check('the gutter numbers the editor lines', look.gutter.startsWith('1,2,3'), look.gutter);
  check(
    'the dialect is coloured: line numbers, keywords, numbers, strings, names, REM to the end of the line',
    look.line === 'tok-line tok-number|tok-line' && look.keyword === 'tok-keyword|tok-keyword' && look.number === 'tok-number' &&
      look.string === 'tok-string' && look.name === 'tok-name' && look.comment === 'tok-comment',
    JSON.stringify(look),
  );

  const key = async (target, ...keys) => {
    for (const k of keys.slice(0, -1)) await target.keyboard.down(k);
    await target.keyboard.press(keys[keys.length - 1]);
    for (const k of keys.slice(0, -1).reverse()) await target.keyboard.up(k);
  };
  const typeProgram = async (target, text) => {
    await target.click('#program .cm-content');
    await key(target, 'Control', 'a');
    await target.keyboard.press('Backspace');
    await typeRows(target, text);
  };
  await typeProgram(page, '10 PRINT 1');
  await page.keyboard.press('Home');
  await page.keyboard.press('Tab');
  s = await state(page);
  const tabbed = s.program;
  await key(page, 'Control', 'z');
  s = await state(page);
  check('Tab indents in the editor, and Ctrl+Z undoes it', tabbed === '  10 PRINT 1' && s.program === '10 PRINT 1', JSON.stringify([tabbed, s.program]));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  const left = await page.evaluate(() => ({
    inEditor: document.querySelector('#program').contains(document.activeElement),
    text: document.querySelector('#program').value,
  }));
  check('Escape then Tab leaves the editor', !left.inEditor && left.text === '10 PRINT 1', JSON.stringify(left));

  // ---------------------------------------------------------------------------
  // Errors shown where they are.
  const marked = (p) =>
    p.evaluate(() => {
      const program = document.querySelector('#program');
      // The caret, from the document's selection, which the focused editor
      // keeps where its own is.
      program.querySelector('.cm-content').focus();
      const selection = getSelection();
      const node = selection.focusNode;
      const lineElement = (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement).closest('.cm-line');
      const range = document.createRange();
      range.setStart(lineElement, 0);
      range.setEnd(node, selection.focusOffset);
      return {
        row: program.dataset.errorRow,
        col: program.dataset.errorCol,
        place: [...program.querySelectorAll('.cm-error-place')].map((e) => e.textContent).join(''),
        line: [...program.querySelectorAll('.cm-error-line')].map((e) => e.textContent).join('|'),
        message: [...program.querySelectorAll('.cm-error-message')].map((e) => e.textContent).join('|'),
        caret: `${[...program.querySelectorAll('.cm-line')].indexOf(lineElement) + 1}:${range.toString().length + 1}`,
        explain: document.querySelector('#explain').hidden ? null : document.querySelector('#explain').textContent,
        output: document.querySelector('#output').textContent,
      };
    });
  const errorCases = [
    // what, program, row, col, the marked text, the caret (row:character)
    // where it moves there, the message beside it
    ['a compile error after non-ASCII strings (a byte column)', '10 PRINT "é€😀"\n20 PRINT "ü" 5\n', '2', '15', '5', '2:14', /^syntax error in 20/],
    ['a compile error at the end of an unfinished last line', '10 PRINT 1 +', '1', '13', ' ', '1:13', /^syntax error in 10/],
    ['a compile error after a byte order mark', '\uFEFF10 PRINT "ä" 5\n', '1', '15', '5', '1:15', /^syntax error in 10/],
    ['a report in a line whose number repeats: at its instruction', '10 GOTO 30\n20 PRINT 2\n30 X = 1\n30 PRINT 1 / 0\n', '4', '12', '/', null, /^Division by zero! in 30$/],
    ['a report in a line numbered above 32767', '10 GOTO 40000\n40000 PRINT 1 / 0\n', '2', '15', '/', null, /^Division by zero! in -25536$/],
    ['a stop without a report', '10 PRINT 7\n20 RETURN\n', '2', '4', 'RETURN', null, /^RETURN without GOSUB$/],
  ];
  for (const [what, text, row, col, place, caret, message] of errorCases) {
    await setProgram(page, text);
    await runToEnd(page);
    const m = await marked(page);
    check(
      `${what}: marked at row ${row}, column ${col}, ${caret ? 'the caret there, ' : ''}the report beside it`,
      m.row === row && m.col === col && m.place === place && (caret === null || m.caret === caret) && message.test(m.message),
      JSON.stringify(m),
    );
  }
  await setProgram(page, '10 PRINT 7\n20 RETURN\n');
  await runToEnd(page);
  let m = await marked(page);
  check(
    "a stop without a report: its explanation in the page's words under the output, the output only what was printed",
    m.explain === 'Stopped in line 20: RETURN without GOSUB' && m.output === '7 \n' &&
      (await page.$eval('#explain', (e) => e.previousElementSibling.id === 'output')),
    JSON.stringify(m),
  );
  if (screenshot) await page.screenshot({ path: join(dirname(screenshot), 'error.png') });
  await page.click('#program .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  m = await marked(page);
  check('an edit takes the marks away', m.row === undefined && m.col === undefined && !m.place && !m.line && !m.message, JSON.stringify(m));
  await setProgram(page, '10 PRINT 1 / 0\n');
  await runToEnd(page);
  await setProgram(page, '10 PRINT 2\n');
  m = await marked(page);
  check('setting value takes the marks away too', m.row === undefined && !m.line, JSON.stringify(m));

  // The note under the output goes with the mark, at the edit that mends
  // the program.
  await setProgram(page, '10 PRINT 7\n20 RETURN\n');
  await runToEnd(page);
  const noted = await page.$eval('#explain', (e) => !e.hidden);
  await page.click('#program .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  check('the note under the output goes at the edit', noted && (await page.$eval('#explain', (e) => e.hidden)));
  // A long line's error: its message under the line, whole and in view
  // however far the line scrolls, and its whole text on hover.
  await setProgram(page, `10 PRINT 1${' '.repeat(300)}5\n`);
  await runToEnd(page);
  // The editor scrolls to the place in its next frames.
  await page.waitForFunction(() => document.querySelector('#program .cm-scroller').scrollLeft > 0, { polling: 'raf' });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const badge = await page.evaluate(() => {
    const message = document.querySelector('#program .cm-error-message');
    const scroller = document.querySelector('#program .cm-scroller');
    const gutters = document.querySelector('#program .cm-gutters').getBoundingClientRect();
    const r = message.getBoundingClientRect();
    return {
      left: r.left,
      right: r.right,
      from: gutters.right,
      to: scroller.getBoundingClientRect().right,
      scrolled: scroller.scrollLeft,
      title: message.title,
      text: message.textContent,
    };
  });
  check(
    "a long line's error message is whole, in view beside the gutter as the line scrolls to the error, its text on hover",
    badge.scrolled > 0 && badge.left >= badge.from - 1 && badge.right <= badge.to + 1 && /^syntax error in 10/.test(badge.text) && badge.title === badge.text,
    JSON.stringify(badge),
  );
  // One instruction, in words.
  await setProgram(page, '10 REM ONE\n');
  s = await runToEnd(page);
  check('a run of one instruction says "1 instruction"', /^Ended after 1 instruction in /.test(s.status), s.status);
  // CRLF line ends: plain line ends in the editor, the text kept as it is.
  await setProgram(page, '10 PRINT 1\r\n20 PRINT 2\r\n');
  s = await runToEnd(page);
  const specials = await page.$$eval('#program .cm-specialChar', (e) => e.length);
  check('CRLF line ends show as plain line ends, the text kept byte for byte, and it runs', specials === 0 && s.program === '10 PRINT 1\r\n20 PRINT 2\r\n' && s.output === '1 \n2 \n', JSON.stringify([specials, s]));

  // ---------------------------------------------------------------------------
  // Editing comforts: the next line number on Enter, Renumber, find and
  // replace, help on hover; the warnings marked apart from errors, and the
  // places of run-time stops, as the command line gives them.
  const toRowEnd = async (target, row) => {
    await target.click('#program .cm-content');
    await key(target, 'Control', 'Home');
    for (let i = 1; i < row; i++) await target.keyboard.press('ArrowDown');
    await target.keyboard.press('End');
  };
  const enterCases = [
    // name, text, the row at whose end Enter is pressed, the text after it
    ['step_from_the_previous_row', '10 PRINT 1\n30 PRINT 2\n', 2, '10 PRINT 1\n30 PRINT 2\n50 \n'],
    ['default_step_on_the_first_row', '10 PRINT 1', 1, '10 PRINT 1\n20 '],
    ['default_step_below_a_higher_number', '50 A = 1\n20 B = 2', 2, '50 A = 1\n20 B = 2\n30 '],
    ['halfway_to_the_next_row_rounded_down', '10 A = 1\n20 B = 2\n25 C = 3', 2, '10 A = 1\n20 B = 2\n22 \n25 C = 3'],
    ['halfway_when_the_next_row_is_the_step', '10 A = 1\n20 B = 2\n30 C = 3', 2, '10 A = 1\n20 B = 2\n25 \n30 C = 3'],
    ['none_when_halfway_is_this_row', '10 A = 1\n11 B = 2', 1, '10 A = 1\n\n11 B = 2'],
    ['the_largest_number', '65525 A = 1', 1, '65525 A = 1\n65535 '],
    ['none_above_65535', '65530 A = 1', 1, '65530 A = 1\n'],
    ['none_inside_a_string_over_rows', '10 PRINT "AB', 1, '10 PRINT "AB\n'],
    ['none_on_a_row_that_goes_on_a_string', '10 PRINT "A\n20 B"', 2, '10 PRINT "A\n20 B"\n'],
    ['a_number_in_a_string_is_no_line', '10 PRINT "A\n20 B"\n30 X = 1', 3, '10 PRINT "A\n20 B"\n30 X = 1\n50 '],
    ['a_quote_in_a_comment_opens_no_string', '10 REM "\n20 X = 1', 2, '10 REM "\n20 X = 1\n30 '],
    ['blanks_before_the_number', '  10 X = 1', 1, '  10 X = 1\n20 '],
  ];
  for (const [name, text, row, after] of enterCases) {
    await setProgram(page, text);
    await toRowEnd(page, row);
    await page.keyboard.press('Enter');
    s = await state(page);
    check(`Enter: ${name}`, s.program === after, JSON.stringify([s.program, after]));
  }
  await setProgram(page, '10 PRINT 1\n20 PRINT 2\n');
  await toRowEnd(page, 1);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  s = await state(page);
  check('Enter inside a row splits it without a number', s.program === '10 PRINT \n1\n20 PRINT 2\n', JSON.stringify(s.program));
  await setProgram(page, '10 PRINT 1');
  await toRowEnd(page, 1);
  await page.keyboard.press('Enter');
  await page.keyboard.type('PRINT 2');
  await key(page, 'Control', 'z');
  s = await state(page);
  check('Ctrl+Z takes back the typing after the number, the number with it', s.program === '10 PRINT 1', JSON.stringify(s.program));

  // The command line's words and places for a program: what it printed
  // on standard error, by location line ("p.bas:ROW:COL: TEXT").
  const cli = (text, args = []) => {
    const dir = mkdtempSync(join(tmpdir(), 'basic-cli-'));
    try {
      writeFileSync(join(dir, 'p.bas'), text);
      const r = spawnSync(basicCli, [...args, join(dir, 'p.bas')], { encoding: 'utf8' });
      const places = [...r.stderr.matchAll(/^\S*p\.bas:(\d+):(\d+): ([^\n]*)$/gm)].map((m) => ({ row: m[1], col: m[2], text: m[3] }));
      return { stdout: r.stdout, status: r.status, places };
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  };
  const haveCli = basicCli && basicCli !== '-';

  // Renumber: the text of `basic --renumber`, one undo step, the breakpoints
  // on their rows; a refusal in the status line with its place marked.
  const unnumbered = '5 GOSUB 7\n7 PRINT "GOTO 5" : IF X = 0 THEN GOTO 12\n12 X = 1 : RETURN\n';
  await setProgram(page, unnumbered);
  await toRowEnd(page, 1);
  await page.keyboard.type(' : REM');
  const before = (await state(page)).program;
  // The gutter's number of row `row`, to click for a breakpoint.
  const lineNumberAt = async (target, row) => {
    for (const h of await target.$$('#program .cm-lineNumbers .cm-gutterElement')) {
      if ((await h.evaluate((e) => e.textContent)) === String(row)) return h;
    }
    return null;
  };
  await (await lineNumberAt(page, 3)).click();
  await page.click('#renumber');
  s = await state(page);
  const wantRenumbered = haveCli ? cli(before, ['--renumber']).stdout : '10 GOSUB 20 : REM\n20 PRINT "GOTO 5" : IF X = 0 THEN GOTO 30\n30 X = 1 : RETURN\n';
  const kept = await page.$eval('#program', (e) => e.dataset.breakpoints);
  check(
    "Renumber gives basic --renumber's text, said in the status line, the breakpoint on its row",
    s.program === wantRenumbered && /^Renumbered from 10 in steps of 10/.test(s.status) && kept === '3',
    JSON.stringify([s.program, wantRenumbered, s.status, kept]),
  );
  await page.click('#program .cm-content');
  await key(page, 'Control', 'z');
  s = await state(page);
  check('Ctrl+Z takes the renumbering back as one step, and no further', s.program === before, JSON.stringify(s.program));
  await setProgram(page, wantRenumbered);
  await page.click('#renumber');
  s = await state(page);
  check('a text numbered so already is left as it is, and said so', s.program === wantRenumbered && /already/.test(s.status), s.status);
  const refusals = [
    // name, text, the place and text basic gives when it has none
    ['no_line', '10 PRINT 1\n20 GOTO 50\n', ['2', '9', "can't renumber: there is no line 50"]],
    ['computed', '10 GOSUB X\n', ['1', '10', "can't renumber: the target of GOSUB is computed"]],
    ['compile_error', '10 PRINT\n20 GOTO 10\n', ['1', '9', null]],
  ];
  for (const [name, text, fallback] of refusals) {
    await setProgram(page, text);
    await page.click('#renumber');
    s = await state(page);
    const at = await page.$eval('#program', (e) => [e.dataset.errorRow, e.dataset.errorCol]);
    const want = haveCli ? cli(text, ['--renumber']).places[0] : { row: fallback[0], col: fallback[1], text: fallback[2] ?? s.status };
    check(
      `a refused renumbering (${name}) says basic's reason in the status line, marks its place and keeps the text`,
      s.program === text && s.status === want.text && at[0] === want.row && at[1] === want.col,
      JSON.stringify([s.status, at, want]),
    );
  }

  // Find and replace: CodeMirror's search panel, Ctrl+F.
  await setProgram(page, '10 PRINT A\n20 PRINT A + A\n');
  await page.click('#program .cm-content');
  await key(page, 'Control', 'f');
  await page.waitForSelector('#program .cm-search input[name=search]');
  await page.type('#program .cm-search input[name=search]', 'A');
  await page.type('#program .cm-search input[name=replace]', 'B');
  await page.click('#program .cm-search button[name=replaceAll]');
  s = await state(page);
  check('Ctrl+F opens find and replace, and Replace all replaces every match', s.program === '10 PRINT B\n20 PRINT B + B\n', JSON.stringify(s.program));
  await page.keyboard.press('Escape');

  // Hover: a keyword's sentence, in any case, from the facade's table.
  const hoverOn = async (target, selector, textOf) => {
    await target.mouse.move(0, 0);
    await target.waitForFunction(() => !document.querySelector('#program .cm-tooltip-hover'));
    const box = await target.evaluate((sel, t) => {
      const e = [...document.querySelectorAll(sel)].find((x) => x.textContent === t);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }, selector, textOf);
    if (!box) return null;
    await target.mouse.move(box.x, box.y);
    await target.waitForSelector('#program .cm-tooltip-hover .cm-help');
    return target.$eval('#program .cm-tooltip-hover .cm-help', (e) => [...e.children].map((p) => p.textContent));
  };
  await setProgram(page, '10 print "A" : GOSUB 30\n20 END\n30 X = Y : RETURN\n');
  check('a keyword in lower case is coloured as one', (await page.$$eval('#program .tok-keyword', (e) => e.map((x) => x.textContent).join())) === 'print,GOSUB,END,RETURN');
  let tip = await hoverOn(page, '#program .tok-keyword', 'print');
  check(
    "hovering on a keyword shows its sentence",
    JSON.stringify(tip) === JSON.stringify(['PRINT: PRINT a, b, ... prints numbers and strings, each followed by a blank, then ends the line']),
    JSON.stringify(tip),
  );
  tip = await hoverOn(page, '#program .tok-keyword', 'RETURN');
  check("and RETURN's", JSON.stringify(tip) === JSON.stringify(['RETURN: ends a subroutine: goes back to just after the GOSUB that called it']), JSON.stringify(tip));
  await page.mouse.move(0, 0);

  // Warnings: marks of their own, at basic's places, with basic's words on
  // hover; an error mark beside them stays an error mark.
  const warned = '10 X = Y\n20 PRINT A(2)\n30 GOTO 50\n';
  await setProgram(page, warned);
  await runToEnd(page);
  const warnings = await page.evaluate(() => {
    const program = document.querySelector('#program');
    const lines = [...program.querySelectorAll('.cm-line')];
    return {
      count: program.dataset.warningCount,
      marks: [...program.querySelectorAll('.cm-warning-place')].map((e) => {
        const line = e.closest('.cm-line');
        const range = document.createRange();
        range.setStart(line, 0);
        range.setEnd(e, 0);
        const col = new TextEncoder().encode(range.toString()).length + 1;
        return `${lines.indexOf(line) + 1}:${col}: warning: ${e.dataset.warning} [${e.textContent}]${e.closest('.cm-error-place') ? ' in an error mark' : ''}`;
      }),
      error: `${program.dataset.errorRow}:${program.dataset.errorCol}`,
      errorPlace: [...program.querySelectorAll('.cm-error-place')].map((e) => e.textContent).join(''),
    };
  });
  const cliWarned = haveCli ? cli(warned) : null;
  const wantWarnings = haveCli
    ? cliWarned.places.filter((p) => p.text.startsWith('warning: ')).map((p) => `${p.row}:${p.col}: ${p.text}`)
    : ["1:8: warning: 'Y' is never given a value: it reads 0", "2:10: warning: no DIM creates the array 'A': its elements read 0 (the only function is RND)", '3:9: warning: there is no line 50'];
  const tokens = ['Y', 'A', '50'];
  check(
    "the warnings are marked at basic's places, each on its token, and counted on #program",
    warnings.count === String(wantWarnings.length) && JSON.stringify(warnings.marks) === JSON.stringify(wantWarnings.map((w, i) => `${w} [${tokens[i]}]`)),
    JSON.stringify([warnings, wantWarnings]),
  );
  const wantStop = haveCli ? cliWarned.places.find((p) => !p.text.startsWith('warning: ')) : { row: '3', col: '4' };
  check('the run-time stop of the same program is an error mark apart, at its own place', warnings.error === `${wantStop.row}:${wantStop.col}` && warnings.errorPlace === 'GOTO', JSON.stringify(warnings));
  tip = await hoverOn(page, '#program .cm-warning-place', '50');
  check("hovering on a warning's token shows its text", JSON.stringify(tip) === JSON.stringify(['warning: there is no line 50']), JSON.stringify(tip));
  if (screenshot) await page.screenshot({ path: join(dirname(screenshot), 'warnings.png') });
  await page.mouse.move(0, 0);
  await page.click('#program .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  check('an edit takes the warning marks away', (await page.$eval('#program', (e) => [e.dataset.warningCount, e.querySelectorAll('.cm-warning-place').length].join())) === '0,0');
  await setProgram(page, '10 PRINT\n20 GOTO 50\n');
  await runToEnd(page);
  check('a program that does not compile has no warning marks', (await page.$eval('#program', (e) => e.dataset.warningCount)) === '0');

  // Run-time stops: marked at the token of the instruction that stopped the
  // run, where basic's location line puts it.
  if (haveCli) {
    const stops = [
      ['10 PRINT 1 / 0\n', 'a division by zero'],
      ['10 DIM A(2)\n20 A(2) = 5\n', 'an element out of the array'],
      ['10 GOSUB 20\n20 GOSUB 10\n', 'a full stack'],
      ['10 FOR I = 1 TO 2 : PRINT I\n20 RETURN\n', 'a RETURN into a FOR frame'],
      ['10 X = 2\n20 GOTO X * 100\n', 'a computed GOTO to no line'],
      ['10 PRINT "é" : PRINT 7 MOD 0\n', 'after a character of two bytes'],
    ];
    for (const [text, what] of stops) {
      await setProgram(page, text);
      await runToEnd(page);
      const at = await page.$eval('#program', (e) => `${e.dataset.errorRow}:${e.dataset.errorCol}`);
      const place = cli(text).places.find((p) => !p.text.startsWith('warning: '));
      check(`${what}: the stop is marked where basic places it`, place && at === `${place.row}:${place.col}`, JSON.stringify([at, place]));
    }
  }

  // ---------------------------------------------------------------------------
  // The last line feed: added for the compile, not to the text or the link.
  await typeProgram(page, '10 PRINT "NO LINE FEED"');
  s = await runToEnd(page);
  check(
    'a last line without its line feed runs; the text keeps no line feed',
    s.output === '"NO LINE FEED" \n' && s.exit === '0' && s.program === '10 PRINT "NO LINE FEED"',
    JSON.stringify(s),
  );
  check('the link holds the text as typed', decodeURIComponent(new URL(page.url()).hash) === '#program=10 PRINT "NO LINE FEED"', page.url());
  await setProgram(page, '');
  s = await runToEnd(page);
  check('an empty text is still the empty program', s.output === 'syntax error in 0 ' && s.exit === '2', JSON.stringify(s));

  // ---------------------------------------------------------------------------
  // Help.
  await page.click('#help-button');
  const help = await page.$eval('#help', (d) => ({ open: d.open, text: d.textContent }));
  check(
    'the "?" button opens the help: statements, operators, colours, surprises',
    help.open && ['PRINT', 'GOSUB', 'MOD', 'dark magenta', 'unary minus', 'unsigned'].every((w) => help.text.includes(w)),
    JSON.stringify(help).slice(0, 200),
  );
  await page.keyboard.press('Escape');
  check('Escape closes the help', !(await page.$eval('#help', (d) => d.open)));

  // ---------------------------------------------------------------------------
  // Examples: a choice stops the run and opens the example as a program of
  // the list, the one typed before kept there; the menu names an example
  // only while the text is that example.
  await typeProgram(page, '10 X = X + 1 : GOTO 10');
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  const typedBefore = await page.$eval('#programs', (e) => e.value);
  await page.select('#examples', 'curve.bas');
  s = await state(page);
  const curve = readFileSync(join(examplesDir, 'curve.bas'), 'utf8');
  check('choosing an example stops the running program', s.state === 'done' && s.exit === 'stopped' && s.program === curve, JSON.stringify(s).slice(0, 200));
  const curveProgram = await page.$eval('#programs', (e) => e.value);
  await page.select('#programs', typedBefore);
  s = await state(page);
  let menu = await page.$eval('#examples', (e) => e.value);
  check('the program typed before an example stays in the list, as it was', s.program === '10 X = X + 1 : GOTO 10' && menu === '', JSON.stringify([s.program, menu]));
  await page.select('#programs', curveProgram);
  menu = await page.$eval('#examples', (e) => e.value);
  check('the example\'s program shown again, the menu names it', (await state(page)).program === curve && menu === 'curve.bas', menu);
  await page.click('#program .cm-content');
  await page.keyboard.type('1');
  menu = await page.$eval('#examples', (e) => e.value);
  check('the menu names no example once the text differs', menu === '', menu);

  // ---------------------------------------------------------------------------
  // Nothing lost: the text is saved as it is typed, the address follows it,
  // 300 ms after the last change; the bound is five times that.
  const SAVED_MAX = 1500;
  // How long `condition` takes to hold on the page, polled every 20 ms;
  // Infinity when it does not within 10 s.
  const settles = async (p, condition, ...args) => {
    const begin = Date.now();
    try {
      await p.waitForFunction(condition, { timeout: 10000, polling: 20 }, ...args);
    } catch {
      return Infinity;
    }
    return Date.now() - begin;
  };
  const home = url;
  const typedText = '10 PRINT "SAVED"\n20 PRINT 2\n';
  await typeProgram(page, typedText);
  const savedIn = await settles(
    page,
    (t) => localStorage.getItem('basic-playground.program') === t && location.hash === '#program=' + encodeURIComponent(t),
    typedText,
  );
  check(`the typed text is saved, and the address follows it, within ${SAVED_MAX} ms`, savedIn < SAVED_MAX, `${savedIn} ms`);
  const reload = await openPage(home);
  s = await state(reload);
  check('a page opened without a program in its address brings back the saved text', s.program === typedText, JSON.stringify(s.program));
  await reload.close();
  const linked = await openPage(`${home}#program=${encodeURIComponent('10 PRINT "LINK"\n')}`);
  s = await state(linked);
  check('a program in the address wins over the saved text', s.program === '10 PRINT "LINK"\n' && s.state === 'idle', JSON.stringify(s.program));
  await linked.close();
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
  s = await state(page);
  check('a reload brings back the text', s.program === typedText, JSON.stringify(s.program));
  await page.$eval('#program', (e) => (e.value = '10 PRINT "SET"\n'));
  const setIn = await settles(
    page,
    () => localStorage.getItem('basic-playground.program') === '10 PRINT "SET"\n' && location.hash === '#program=' + encodeURIComponent('10 PRINT "SET"\n'),
  );
  check('setting value is saved and followed by the address as typing is', setIn < SAVED_MAX, `${setIn} ms`);

  // Every edit is saved at once; a reload 0, 50 or 200 ms after an edit,
  // before the address has followed it, brings back the text with the edit:
  // the address is one that the page wrote for it, older than the text.
  for (const wait of [0, 50, 200]) {
    const tab = await openPage(home);
    await typeProgram(tab, '10 PRINT "FIRST"\n');
    await tab.waitForFunction(() => location.hash === '#program=' + encodeURIComponent('10 PRINT "FIRST"\n'));
    await typeRows(tab, '20 PRINT "SECOND"\n');
    const atOnce = await tab.evaluate(() => localStorage.getItem('basic-playground.program'));
    await new Promise((r) => setTimeout(r, wait));
    await tab.reload();
    await tab.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
    s = await state(tab);
    const offered = await tab.$eval('#offer', (e) => !e.hidden);
    check(
      `a reload ${wait} ms after an edit brings back the text with it, and offers nothing`,
      atOnce === '10 PRINT "FIRST"\n20 PRINT "SECOND"\n' && s.program === atOnce && !offered,
      JSON.stringify([atOnce, s.program, s.status]),
    );
    await tab.close();
  }
  // A link that is not the page's own wins, as a program of the list; the
  // saved text stays there, one choice away.
  {
    const savedText = await page.evaluate(() => localStorage.getItem('basic-playground.program'));
    const linkTab = await openPage(`${home}#program=${encodeURIComponent('10 PRINT "OTHER LINK"\n')}`);
    const linkStatus = (await state(linkTab)).status;
    const shown = (await state(linkTab)).program;
    const savedId = await linkTab.$eval('#programs', (e, t) => [...e.children].find((o) => o.value !== e.value && JSON.parse(localStorage.getItem(`basic-playground.program.${o.value}`)).text === t)?.value, savedText);
    await linkTab.select('#programs', savedId ?? '');
    const back = (await state(linkTab)).program;
    check(
      'a link wins over the saved text, which stays in the list of programs',
      /link's program/.test(linkStatus) && shown === '10 PRINT "OTHER LINK"\n' && back === savedText,
      JSON.stringify([linkStatus, shown, back]),
    );
    await linkTab.close();
  }
  // Two tabs of the same program: what one saves the other offers, and
  // neither changes the other's text by itself.
  {
    const tabA = await openPage(home);
    const tabB = await openPage(home);
    // Only the tab in front draws frames, which clicks wait for.
    await tabA.bringToFront();
    await typeProgram(tabA, '10 PRINT "FROM A"\n');
    await tabB.bringToFront();
    await tabB.waitForFunction(() => !document.querySelector('#offer').hidden);
    const bOffer = await tabB.evaluate(() => ({ status: document.querySelector('#status').textContent, text: document.querySelector('#program').value }));
    await tabB.click('#offer');
    const bTook = (await state(tabB)).program;
    await typeProgram(tabB, '10 PRINT "FROM B"\n');
    await tabA.bringToFront();
    await tabA.waitForFunction(() => !document.querySelector('#offer').hidden);
    const aText = (await state(tabA)).program;
    await tabA.click('#offer');
    check(
      'two tabs of one program: each offers what the other saved, and keeps its own text until taken',
      /Another tab/.test(bOffer.status) && bOffer.text !== '10 PRINT "FROM A"\n' && bTook === '10 PRINT "FROM A"\n' &&
        aText === '10 PRINT "FROM A"\n' && (await state(tabA)).program === '10 PRINT "FROM B"\n',
      JSON.stringify([bOffer, bTook, aText]),
    );
    await tabA.close();
    await tabB.close();
    await page.bringToFront();
    // The text saved last is the first page's again.
    await setProgram(page, '10 PRINT "SET"\n');
  }

  // Damaged links, at load and while open, keep the text.
  const damaged = await openPage(`${home}#program=%E0%A4%A`);
  s = await state(damaged);
  check('a damaged link keeps the saved text and says so in the status line', s.program === '10 PRINT "SET"\n' && /damaged/.test(s.status), JSON.stringify(s));
  await damaged.evaluate(() => {
    location.hash = '#program=%ZZ';
  });
  await damaged.waitForFunction(() => /damaged/.test(document.querySelector('#status').textContent));
  await damaged.evaluate(() => {
    document.querySelector('#status').textContent = '';
    location.hash = '#program=%';
  });
  await damaged.waitForFunction(() => /damaged/.test(document.querySelector('#status').textContent));
  s = await state(damaged);
  check('a fragment damaged while the page is open keeps the text and says so', s.program === '10 PRINT "SET"\n', JSON.stringify(s));
  // A program that arrives through the fragment: one of the list, never run.
  const shownBefore = await damaged.$eval('#programs', (e) => e.value);
  await damaged.evaluate((t) => {
    location.hash = '#program=' + encodeURIComponent(t);
  }, '10 PRINT "ARRIVED"\n');
  await damaged.waitForFunction(() => document.querySelector('#program').value === '10 PRINT "ARRIVED"\n');
  // Two frames later it has still not run.
  await damaged.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  s = await state(damaged);
  check('a program arriving through the fragment is not run', s.state === 'idle' && s.output === '', JSON.stringify(s));
  await damaged.select('#programs', shownBefore);
  s = await state(damaged);
  check('a program that arrived through the fragment is one of the list, the one before it kept there', s.program === '10 PRINT "SET"\n', JSON.stringify(s.program));
  await damaged.close();

  // Share: the link is copied; too long a link is refused, Download offered.
  const context = browser.defaultBrowserContext();
  await context.overridePermissions(new URL(home).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await setProgram(page, '10 PRINT "SHARE"\n');
  await page.click('#share');
  await page.waitForFunction(() => /copied/.test(document.querySelector('#status').textContent));
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  check('Share copies the link of the program', copied === `${home}#program=${encodeURIComponent('10 PRINT "SHARE"\n')}`, copied);
  const downloads = mkdtempSync(join(tmpdir(), 'basic-downloads-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  // The download is named after the program shown.
  const downloadName = async () => `${await page.$eval('#programs', (e) => e.selectedOptions[0].textContent)}.bas`;
  const downloaded = async (click) => {
    const file = join(downloads, await downloadName());
    rmSync(file, { force: true });
    await page.click(click);
    for (let i = 0; i < 200 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 25));
    return existsSync(file) ? readFileSync(file, 'utf8') : null;
  };
  let long = '';
  for (let i = 1; long.length <= 32 * 1024; i++) long += `${i * 10} PRINT "A LONG PROGRAM", ${i}\n`;
  await setProgram(page, long);
  await page.click('#share');
  s = await state(page);
  const offered = await page.$eval('#offer', (b) => !b.hidden);
  check('Share refuses a link longer than 32 KB and offers the download', /too long/.test(s.status) && offered, s.status);
  check('the offered download is the program', (await downloaded('#offer')) === long);
  const clearedIn = await settles(page, () => location.hash === '');
  measured.push(`saved and followed by the address: typed ${savedIn} ms, set ${setIn} ms, too long ${clearedIn} ms`);
  const longReload = await openPage(home);
  check(
    'too long a text leaves the address without a program, and a reload brings it back',
    clearedIn < SAVED_MAX && (await state(longReload)).program === long,
    `${clearedIn} ms`,
  );
  await longReload.close();
  await setProgram(page, '10 PRINT "DOWN"\n20 PRINT "LOAD"\n');
  check('Download saves the text, named after the program', (await downloaded('#download')) === '10 PRINT "DOWN"\n20 PRINT "LOAD"\n');
  // Open: a file from disk, one undoable change.
  const openFile = join(downloads, 'opened.bas');
  writeFileSync(openFile, '10 PRINT "OPENED"\n');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([openFile]);
  await page.waitForFunction(() => document.querySelector('#program').value === '10 PRINT "OPENED"\n');
  s = await runToEnd(page);
  check('Open puts a .bas file into the editor', s.output === '"OPENED" \n', JSON.stringify(s));
  await page.click('#program .cm-content');
  await key(page, 'Control', 'z');
  check('Ctrl+Z takes back an opened file', (await state(page)).program === '10 PRINT "DOWN"\n20 PRINT "LOAD"\n');
  // A binary file is refused, with a word, and the editor keeps its text.
  const binaryFile = join(downloads, 'picture.png');
  writeFileSync(binaryFile, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0xff]));
  const [binaryChooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await binaryChooser.accept([binaryFile]);
  await page.waitForFunction(() => /not a text file/.test(document.querySelector('#status').textContent));
  check('Open refuses a binary file, and says so', (await state(page)).program === '10 PRINT "DOWN"\n20 PRINT "LOAD"\n');
  // Ctrl+S downloads the program, not the page.
  {
    const file = join(downloads, await downloadName());
    rmSync(file, { force: true });
    await page.click('#program .cm-content');
    await key(page, 'Control', 's');
    for (let i = 0; i < 200 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 25));
    check('Ctrl+S downloads the program, named after it', existsSync(file) && readFileSync(file, 'utf8') === '10 PRINT "DOWN"\n20 PRINT "LOAD"\n');
  }
  rmSync(downloads, { recursive: true, force: true });

  // ---------------------------------------------------------------------------
  // The elapsed time counts only the time the program ran: while the page
  // does something else for a second (as while its tab is hidden, when no
  // frame comes), the program does not run, and the time does not count.
  await setProgram(page, '10 X = X + 1 : GOTO 10\n');
  const wallStart = Date.now();
  await page.click('#run');
  await page.waitForFunction(() => /Running… \d/.test(document.querySelector('#status').textContent));
  await page.evaluate(() => {
    const begin = performance.now();
    while (performance.now() - begin < 1000);
  });
  await page.click('#stop');
  const wall = Date.now() - wallStart;
  s = await state(page);
  const took = /in ([\d.]+) (ms|s)$/.exec(s.status);
  const ranMs = took ? Number(took[1]) * (took[2] === 's' ? 1000 : 1) : NaN;
  check('the elapsed time leaves out the time the page was frozen', ranMs > 0 && ranMs < wall - 800, `${ranMs} ms of ${wall} ms: ${s.status}`);

  // ---------------------------------------------------------------------------
  // A page that holds at every size and zoom: at each size (in CSS pixels,
  // with the device pixels per CSS pixel of a zoom or a phone), with a long
  // program and a long output, the machine panel closed and open, the
  // toolbar and the status line in view and uncovered, the page itself one
  // window high and wide (<main> scrolls between them when the panes need
  // more), the editor at least 8 rows high, no two panes overlapping, every
  // control reachable (scrolled to, it shows uncovered), the output above
  // the status line and shown to its end, and the canvas scaled by the
  // largest whole number of device pixels per canvas pixel that fits its
  // room. Each layout is kept as a screenshot beside the README's.
  let longProgram = '';
  for (let i = 1; i <= 150; i++) longProgram += `${i * 10} REM LINE ${i} OF A LONG PROGRAM\n`;
  longProgram += '1510 FOR I = 1 TO 2000 : PRINT "OUTPUT LINE", I : NEXT\n';
  const sizes = [
    // width, height, device pixels per CSS pixel, stacked (closed, open),
    // the canvas's scale (device pixels per canvas pixel) with the panel closed
    [320, 480, 2, true, true, 2], // a small phone
    [390, 844, 1, true, true, 1],
    [640, 400, 2, false, true, 1], // 1280x800 at 200 %
    [683, 384, 2, false, true, 1], // 1366x768 at 200 %
    [731, 457, 1.75, false, true, 1], // 1280x800 at 175 %
    [800, 600, 1, false, true, 1],
    [844, 390, 3, false, true, 2], // a phone held sideways
    [1280, 800, 1, false, false, 2],
    [1366, 768, 1, false, false, 2],
    [1920, 1080, 1, false, false, 3],
    [2560, 1440, 1, false, false, 4], // 1280x720 at 50 %
  ];
  const shotDir = screenshot ? dirname(screenshot) : null;
  // The page's boxes, as plain rectangles, and what a look at each shows.
  const layoutOf = (p) =>
    p.evaluate(() => {
      const rect = (e) => {
        const r = e.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height };
      };
      const $ = (sel) => document.querySelector(sel);
      const shown = (e) => getComputedStyle(e).display !== 'none' && !e.closest('[hidden]');
      // An element is seen when the point at its middle shows it (not a
      // pane over it), inside the window and inside <main>'s view.
      const uncovered = (e) => {
        const r = e.getBoundingClientRect();
        const x = r.left + Math.min(r.width / 2, 8);
        const y = r.top + r.height / 2;
        const at = document.elementFromPoint(x, y);
        return !!at && (at === e || e.contains(at) || at.contains(e) && at.tagName === 'LABEL');
      };
      const main = $('main');
      const scroller = $('#program .cm-scroller');
      const lineHeight = $('#program .cm-line').getBoundingClientRect().height;
      const output = $('#output');
      const canvas = $('#screen');
      const panes = [...document.querySelectorAll('main > section, main > .splitter, .side > section, .side > .splitter')].filter(shown);
      // Every control of the toolbar and the status line, seen as it is;
      // every control of <main>, seen once scrolled to.
      const barControls = [...document.querySelectorAll('header button, header select, header label, #status')].filter(shown);
      const barSeen = barControls.filter((e) => !uncovered(e) || rect(e).top < 0 || rect(e).bottom > innerHeight || rect(e).right > innerWidth).map((e) => e.id || e.tagName);
      const mainControls = [...main.querySelectorAll('button, select, .splitter, #output, #program')].filter(shown);
      const unreachable = [];
      for (const e of mainControls) {
        e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const r = rect(e);
        const m = rect(main);
        const inView = r.top >= m.top - 1 && Math.min(r.bottom, r.top + 40) <= m.bottom + 1 && r.left >= m.left - 1 && r.right <= m.right + 1;
        if (!inView || !uncovered(e)) unreachable.push(e.id || e.className || e.tagName);
      }
      // The output, scrolled to: shown to its end.
      output.scrollIntoView({ block: 'nearest' });
      const outputAtEnd =
        output.scrollTop + output.clientHeight >= output.scrollHeight - 2 &&
        output.lastElementChild.getBoundingClientRect().bottom <= output.getBoundingClientRect().bottom;
      main.scrollTop = 0;
      const overlaps = [];
      for (let i = 0; i < panes.length; i++) {
        for (let j = i + 1; j < panes.length; j++) {
          const a = rect(panes[i]);
          const b = rect(panes[j]);
          if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
            overlaps.push(`${panes[i].className || panes[i].id} / ${panes[j].className || panes[j].id}`);
          }
        }
      }
      return {
        layout: document.body.dataset.layout,
        header: rect($('header')),
        main: rect(main),
        footer: rect($('footer')),
        editor: rect($('#program')),
        screen: rect(canvas),
        output: rect(output),
        page: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
        rows: scroller.clientHeight / lineHeight,
        editorScrolls: scroller.scrollHeight > scroller.clientHeight,
        outputRows: output.clientHeight / lineHeight,
        outputAtEnd,
        barSeen,
        unreachable,
        overlaps,
        canvas: { width: canvas.width, height: canvas.height, scale: Number(canvas.dataset.scale), room: canvas.dataset.room, rendering: getComputedStyle(canvas).imageRendering },
      };
    });
  for (const [width, height, ratio, stackedClosed, stackedOpen, scale] of sizes) {
    for (const open of [false, true]) {
      const sized = await openPage(url, { width, height, deviceScaleFactor: ratio });
      await setProgram(sized, longProgram);
      if (open) await sized.click('#machine');
      s = await runToEnd(sized);
      // What the next frame shows, once the status line has its new text.
      await sized.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const box = await layoutOf(sized);
      const name = `${width}x${height}${open ? ' with the machine panel' : ''}`;
      const detail = JSON.stringify(box);
      check(
        `${name}: the toolbar and the status line in view and uncovered, <main> between them, the page one window high and wide`,
        box.barSeen.length === 0 && box.header.bottom <= box.main.top && box.main.bottom <= box.footer.top &&
          box.footer.bottom <= height && box.page.width <= width && box.page.height <= height,
        detail,
      );
      check(
        `${name}: ${(open ? stackedOpen : stackedClosed) ? 'stacked' : 'side by side'}, the editor at least 8 rows high, no two panes overlapping`,
        box.layout === ((open ? stackedOpen : stackedClosed) ? 'stacked' : 'wide') && box.rows >= 8 && box.editorScrolls &&
          box.overlaps.length === 0 && box.editor.top >= box.main.top && box.editor.top + 8 * 20 <= box.main.bottom,
        detail,
      );
      check(
        `${name}: every control reachable, the output at least 5 rows and shown to its end`,
        box.unreachable.length === 0 && box.outputRows >= 5 && box.outputAtEnd,
        detail,
      );
      const [roomWidth, roomHeight] = box.canvas.room.split('x').map(Number);
      const fitsOneMore = ((box.canvas.scale + 1) * 320) / ratio <= roomWidth && ((box.canvas.scale + 1) * 200) / ratio <= roomHeight;
      check(
        `${name}: the canvas is scaled by ${open ? 'the' : scale} whole number of device pixels per pixel ${open ? 'that fits' : 'that fits best'}, without smoothing`,
        Math.abs(box.screen.width - (box.canvas.scale * box.canvas.width) / ratio) < 0.5 && Number.isInteger(box.canvas.scale) &&
          (open || box.canvas.scale === scale) && !fitsOneMore && box.canvas.rendering === 'pixelated',
        detail,
      );
      if (shotDir) await sized.screenshot({ path: join(shotDir, `layout-${width}x${height}${open ? '-machine' : ''}.png`) });
      await sized.close();
    }
  }

  // The splitters: a drag sizes the pane before it (the screen's, the room
  // the screen may take), kept across a reload; a double click gives the
  // default back; an arrow key moves it by 16 pixels.
  {
    const drag = async (p, id, dx, dy) => {
      const r = await p.$eval(id, (e) => {
        const b = e.getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
      });
      await p.mouse.move(r.x, r.y);
      await p.mouse.down();
      await p.mouse.move(r.x + dx / 2, r.y + dy / 2);
      await p.mouse.move(r.x + dx, r.y + dy);
      await p.mouse.up();
    };
    const sizesOf = (p) =>
      p.evaluate(() => ({
        width: document.querySelector('.editor-pane').getBoundingClientRect().width,
        height: document.querySelector('.editor-pane').getBoundingClientRect().height,
        scale: Number(document.querySelector('#screen').dataset.scale),
      }));
    const wide = await openPage(url, { width: 1280, height: 800 });
    const before = await sizesOf(wide);
    await drag(wide, '#split-editor', 120, 0);
    const dragged = await sizesOf(wide);
    await wide.reload();
    await wide.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Ready'));
    const reloaded = await sizesOf(wide);
    await wide.focus('#split-editor');
    await wide.keyboard.press('ArrowLeft');
    const keyed = await sizesOf(wide);
    await wide.click('#split-editor', { clickCount: 2 });
    const reset = await sizesOf(wide);
    check(
      'a drag of the editor\'s splitter widens the editor, a reload keeps it, an arrow key moves it 16 pixels, a double click gives the default back',
      Math.abs(dragged.width - before.width - 120) < 2 && Math.abs(reloaded.width - dragged.width) < 2 &&
        Math.abs(dragged.width - keyed.width - 16) < 2 && Math.abs(reset.width - before.width) < 2,
      JSON.stringify({ before, dragged, reloaded, keyed, reset }),
    );
    await drag(wide, '#split-screen', 0, -250);
    const smaller = await sizesOf(wide);
    await wide.click('#split-screen', { clickCount: 2 });
    check(
      'a drag of the screen\'s splitter gives the screen less room and a smaller whole scale; a double click the default again',
      before.scale === 2 && smaller.scale === 1 && (await sizesOf(wide)).scale === 2,
      JSON.stringify({ before, smaller }),
    );
    await wide.close();
    const stacked = await openPage(url, { width: 390, height: 844 });
    const tall = await sizesOf(stacked);
    await drag(stacked, '#split-editor', 0, 100);
    const taller = await sizesOf(stacked);
    await drag(stacked, '#split-editor', 0, -400);
    const least = await stacked.evaluate(() => {
      const scroller = document.querySelector('#program .cm-scroller');
      return scroller.clientHeight / document.querySelector('#program .cm-line').getBoundingClientRect().height;
    });
    await stacked.click('#split-editor', { clickCount: 2 });
    check(
      'stacked, the editor\'s splitter sets its height, never under 8 rows',
      Math.abs(taller.height - tall.height - 100) < 2 && least >= 8 && Math.abs((await sizesOf(stacked)).height - tall.height) < 2,
      JSON.stringify({ tall, taller, least }),
    );
    await stacked.close();
  }

  // ---------------------------------------------------------------------------
  // Output that keeps the page responsive: the gaps between frames while a
  // program prints 100,000 lines and while an endless PRINT runs, the time
  // the page's own work takes in each display frame, and how soon a click
  // on Stop ends the run and typed keys reach the editor. Each is a bound
  // on a delay, five times or more what the page gives: a display frame is
  // 16.7 ms, and the page runs the program for 8 ms of it. The figures in
  // brackets are the largest that a loaded machine of two cores gave.
  const GAP_MAX = 150; // nine display frames (67 ms)
  const WORK_MAX = 50; // six times the 8 ms (a median of 10 ms)
  const STOP_MAX = 150; // a display frame of work, and the next (35 ms)
  const TYPING_MAX = 1100; // 9 key events, each in the next frame (205 ms)
  // The page's callbacks of requestAnimationFrame, timed: the time each
  // took goes to window.frameWork. The test's own frames are not timed.
  const timeFrames = (p) =>
    p.evaluateOnNewDocument(() => {
      const request = window.requestAnimationFrame.bind(window);
      window.frameWork = [];
      window.testAnimationFrame = request;
      window.requestAnimationFrame = (callback) =>
        request((time) => {
          const begin = performance.now();
          try {
            callback(time);
          } finally {
            window.frameWork.push(performance.now() - begin);
          }
        });
    });
  // Runs what the editor holds for `ms`, or until 3 frames after its end
  // when `ms` is 0; the gaps between the display frames and the times of
  // the page's work in them, the first being Run's own (which runs the
  // first slices at once).
  const gapsWhile = (p, ms) =>
    p.evaluate(
      (ms) =>
        new Promise((resolve) => {
          const gaps = [];
          let last = 0;
          const begin = performance.now();
          let after = 3; // frames after the end, which shows all the output kept
          const tick = (now) => {
            if (last) gaps.push(now - last);
            last = now;
            if (ms === 0 && document.body.dataset.state !== 'running') after--;
            if (ms ? now - begin < ms : after > 0) window.testAnimationFrame(tick);
            else resolve({ gaps, work: window.frameWork, state: document.body.dataset.state });
          };
          window.testAnimationFrame(tick);
          window.frameWork = [];
          const run = performance.now();
          document.querySelector('#run').click();
          // Run goes on once its wait for the loaded engine is over, in a
          // microtask that comes before this one.
          queueMicrotask(() => window.frameWork.push(performance.now() - run));
        }),
      ms,
    );
  const responsive = (g) =>
    `${g.gaps.length} frame gaps, median ${median(g.gaps).toFixed(1)} ms, largest ${Math.max(...g.gaps).toFixed(1)} ms; ` +
    `the page's work at Run and in ${g.work.length - 1} display frames, median ${median(g.work).toFixed(1)} ms, largest ${Math.max(...g.work).toFixed(1)} ms`;
  const stopDelay = (p) =>
    p.evaluate(
      () =>
        new Promise((resolve) => {
          const stop = document.querySelector('#stop');
          let down = 0;
          stop.addEventListener('pointerdown', (e) => (down = e.timeStamp), { once: true, capture: true });
          const seen = new MutationObserver(() => {
            if (document.body.dataset.state !== 'running') {
              seen.disconnect();
              resolve({ delay: performance.now() - down, exit: document.body.dataset.exit });
            }
          });
          seen.observe(document.body, { attributes: true });
        }),
    );
  const gapsPage = await openPage(url, { width: 1280, height: 800 }, timeFrames);
  // The program ends after some display frames, fewer on a faster machine,
  // and shows all it kept, 1 MiB, at its end: the frames after it count.
  // The page's work in its few frames is shown, not bounded: it is the
  // endless PRINT's that can't run out.
  await setProgram(gapsPage, '10 FOR I = 1 TO 100 : FOR J = 1 TO 1000 : PRINT "LINE", I, J : NEXT : NEXT\n');
  let g = await gapsWhile(gapsPage, 0);
  s = await state(gapsPage);
  const lines100k = s.output.split('\n');
  measured.push(`100,000 lines: ${responsive(g)}`);
  check(
    `while a program prints 100,000 lines and as it ends, no frame gap over ${GAP_MAX} ms`,
    Math.max(...g.gaps) < GAP_MAX,
    measured[measured.length - 1],
  );
  const dropped100k = await gapsPage.$eval('#dropped', (e) => (e.hidden ? '' : e.textContent));
  check(
    'the 100,000 lines end as the last whole lines printed, within 1 MiB, every line whole, the mark counting the rest',
    s.exit === '0' && s.output.length <= 1 << 20 && s.output.length > (1 << 20) - 20 && lines100k[lines100k.length - 2] === '"LINE" 100 1000 ' &&
      lines100k.slice(0, -1).every((l, i, a) => /^"LINE" \d+ \d+ $/.test(l) && (i === 0 || Number(l.split(' ')[2]) % 1000 === (Number(a[i - 1].split(' ')[2]) + 1) % 1000)) &&
      dropped100k === `${100000 - (lines100k.length - 1)} earlier lines dropped`,
    `${s.output.length} characters, the first row ${JSON.stringify(lines100k[0])}, the mark ${JSON.stringify(dropped100k)}`,
  );
  const blocks = await gapsPage.$$eval('#output > *', (b) => b.map((e) => e.textContent));
  check(
    'the output is in blocks of whole lines, so no line shows as two',
    blocks.length > 1 && blocks.every((b) => b.endsWith('\n')),
    `${blocks.length} blocks`,
  );
  await setProgram(gapsPage, '10 PRINT "ABCDEFGHIJKLMNOPQRSTUVWXYZ", N : N = N + 1 : GOTO 10\n');
  g = await gapsWhile(gapsPage, 2000);
  measured.push(`endless PRINT, 2 s: ${responsive(g)}`);
  check(
    `while an endless PRINT runs, no frame gap over ${GAP_MAX} ms, and the page's work in a display frame under ${WORK_MAX} ms`,
    g.state === 'running' && Math.max(...g.gaps) < GAP_MAX && median(g.work) < WORK_MAX,
    measured[measured.length - 1],
  );
  const delays = [];
  for (let i = 0; i < 5; i++) {
    if (i > 0) {
      await gapsPage.click('#run');
      await gapsPage.waitForFunction(() => /Running… \d/.test(document.querySelector('#status').textContent));
    }
    const delay = stopDelay(gapsPage);
    await gapsPage.click('#stop');
    const d = await delay;
    delays.push(d.exit === 'stopped' ? d.delay : Infinity);
  }
  measured.push(`Stop during an endless PRINT: ${delays.map((d) => d.toFixed(1)).join(', ')} ms`);
  check(`a click on Stop ends an endless PRINT within ${STOP_MAX} ms`, Math.max(...delays) < STOP_MAX, measured[measured.length - 1]);
  // Typing while it prints: three keys, each in the editor at once.
  await gapsPage.click('#run');
  await gapsPage.waitForFunction(() => /Running… \d/.test(document.querySelector('#status').textContent));
  await gapsPage.click('#program .cm-content');
  await gapsPage.keyboard.press('End');
  const typingStart = Date.now();
  await gapsPage.keyboard.type('XYZ');
  await gapsPage.waitForFunction(() => document.querySelector('#program').value.includes('XYZ'), { polling: 'raf' });
  const typing = Date.now() - typingStart;
  measured.push(`typing 3 keys during an endless PRINT: ${typing} ms`);
  check(`typing 3 keys while an endless PRINT runs takes under ${TYPING_MAX} ms`, typing < TYPING_MAX && (await state(gapsPage)).state === 'running', `${typing} ms`);
  await gapsPage.click('#stop');
  // Run on counts the time it ran, as Run does: about the page's own work
  // in the display frames (the panel's showing of the machine is not
  // counted; its first frame runs at once, outside them).
  await setProgram(gapsPage, '10 X = X + 1 : GOTO 10\n');
  await gapsPage.click('#machine');
  await gapsPage.click('#step');
  await gapsPage.evaluate(() => {
    window.frameWork = [];
  });
  await gapsPage.click('#run-on');
  await gapsPage.waitForFunction(() => Number(document.querySelector("#counts").dataset.instructions) > 2000000);
  await gapsPage.click('#stop');
  const runOnWork = await gapsPage.evaluate(() => window.frameWork.reduce((a, b) => a + b, 0));
  s = await state(gapsPage);
  const runOnTook = /in ([\d.]+) (ms|s)$/.exec(s.status);
  const runOnMs = runOnTook ? Number(runOnTook[1]) * (runOnTook[2] === 's' ? 1000 : 1) : NaN;
  measured.push(`Run on: ${runOnMs} ms counted, ${runOnWork.toFixed(1)} ms of the page's work in display frames`);
  check('Run on counts the time it ran: about the work of its frames', runOnMs >= 0.5 * runOnWork && runOnMs <= runOnWork + 20, measured[measured.length - 1]);
  await gapsPage.close();

  // ---------------------------------------------------------------------------
  // The machine panel: stepping a program instruction by instruction shows,
  // after every step, the program counter, the stack and the variables that
  // `basic --trace` gives for it; breakpoints; running on after stepping.
  if (basicCli && basicCli !== '-') {
    const mpage = await openPage();
    await mpage.click('#machine');
    const open = await mpage.$eval('#machine-pane', (e) => !e.hidden && e.getBoundingClientRect().width > 200);
    check('the Machine button opens the panel beside the editor', open);
    const traceOf = (text) => {
      const dir = mkdtempSync(join(tmpdir(), 'basic-trace-'));
      try {
        writeFileSync(join(dir, 'p.bas'), text);
        const r = spawnSync(basicCli, ['--trace', join(dir, 'p.bas')], { encoding: 'latin1', maxBuffer: 1 << 28 });
        const lines = r.stderr.split('\n').filter((l) => /^[0-9]/.test(l));
        return {
          output: r.stdout,
          status: r.status,
          steps: lines.map((l) => {
            const [, slice, index, rest] = /^(\d+) (\d+) (.*)$/.exec(l);
            // The panel shows the machine's own stack: without the trace's
            // notes, the values of scalars ("VAR N=2") and the names of the
            // frames' words ("NUM 7 (code 7)").
            const notes = / ; (?:[A-Za-z_][A-Za-z0-9_.]*(?:\([0-9]+\))?(?:=-?[0-9]+)?|flag [01])(?:, (?:[A-Za-z_][A-Za-z0-9_.]*(?:\([0-9]+\))?(?:=-?[0-9]+)?|flag [01]))*$/;
            const shown = rest.replace(notes, '');
            const bar = shown.lastIndexOf(' |');
            const stack = shown.slice(bar + 2).trim();
            const plain = (e) => e.replace(/^(VAR [^=]*)=-?[0-9]+$/, '$1').replace(/^(NUM -?[0-9]+) \(.*\)$/, '$1');
            return { slice: Number(slice), index: Number(index), instr: `${index} ${shown.slice(0, bar)}`, stack: stack ? stack.split(', ').map(plain) : [] };
          }),
        };
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    };
    const panel = (p) =>
      p.evaluate(() => ({
        current: [...document.querySelectorAll('#listing [aria-current="true"]')].map((e) => Number(e.dataset.index)),
        stack: [...document.querySelector('#stack').children].map((e) => ({ tag: e.dataset.tag, value: Number(e.dataset.value), text: e.textContent })),
        vars: Object.fromEntries([...document.querySelector('#vars').children].map((e) => [e.dataset.name + (e.dataset.kind === 'array' ? '()' : ''), { value: e.dataset.value, isNew: e.dataset.new === 'true' }])),
        instructions: Number(document.querySelector('#counts').dataset.instructions),
        slices: Number(document.querySelector('#counts').dataset.slices),
        row: document.querySelector('#program').dataset.currentRow,
        state: document.body.dataset.state,
        exit: document.body.dataset.exit,
        output: document.querySelector('#output').textContent,
      }));
    // What the trace says about the variables: the stores of VAR, FORINIT,
    // DIM and ARRAY with literal operands, and NEXT's increment through the
    // loop frame's address.
    const expectVars = (steps, upTo) => {
      const vars = {};
      const byAdr = {};
      for (let i = 0; i <= upTo; i++) {
        const { instr, stack } = steps[i];
        const before = i > 0 ? steps[i - 1].stack : [];
        const top = (k) => before[before.length - k] ?? '';
        const num = (e) => Number(e.split(' ')[1]);
        const op = instr.split(' ')[1];
        if ((op === 'VAR' || op === 'FORINIT') && top(2).startsWith('NUM ')) {
          vars[top(1).slice(4)] = String(num(top(2)));
          if (op === 'FORINIT') byAdr[num(stack[stack.length - 1])] = top(1).slice(4);
        } else if (op === 'NEXT') {
          const name = byAdr[num(stack[stack.length - 1])];
          vars[name] = String(((Number(vars[name]) + 1 + 32768) % 65536) - 32768);
        } else if (op === 'DIM') {
          vars[top(1).slice(6) + '()'] = new Array(num(top(2))).fill(0);
        } else if (op === 'ARRAY' && top(3).startsWith('NUM ') && top(2).startsWith('NUM ')) {
          const a = vars[top(1).slice(6) + '()'];
          if (a && num(top(3)) < a.length) a[num(top(3))] = num(top(2));
        }
      }
      return Object.fromEntries(Object.entries(vars).map(([k, v]) => [k, Array.isArray(v) ? v.slice(0, 8).join(',') : v]));
    };
    const programs = [
      ['an assignment', '10 X = 5 + 2 * 3\n20 PRINT X\n'],
      ['a FOR loop', '10 FOR I = 1 TO 3\n20 PRINT I\n30 NEXT\n'],
      ['a GOSUB', '10 GOSUB 40\n20 PRINT "BACK"\n30 END\n40 N = 7 : RETURN\n'],
      ['an array', '10 DIM A(3)\n20 A(1) = 7 : A(2) = A(1) * 2\n30 PRINT A(2)\n'],
      ['a run-time error', '10 DIM A(2)\n20 A(1) = 1\n30 A(2) = 5\n40 PRINT "NOT REACHED"\n'],
    ];
    for (const [what, text] of programs) {
      const want = traceOf(text);
      await setProgram(mpage, text);
      await mpage.click('#step');
      let m = await panel(mpage);
      check(`${what}: the first Step compiles and stops before index 0`, m.current.join() === '0' && m.stack.length === 0 && Object.keys(m.vars).length === 0 && m.instructions === 0 && m.row === '1', JSON.stringify(m));
      const bad = [];
      for (let i = 0; i < want.steps.length && bad.length === 0; i++) {
        await mpage.click('#step');
        m = await panel(mpage);
        const step = want.steps[i];
        const next = want.steps[i + 1];
        const stackTopFirst = [...step.stack].reverse();
        const values = expectVars(want.steps, i);
        const problems = [];
        if (m.current.join() !== (next ? String(next.index) : '')) problems.push(`pc ${m.current} for ${next ? next.index : 'the end'}`);
        if (m.stack.map((e) => e.text).join(', ') !== stackTopFirst.join(', ')) problems.push(`stack ${m.stack.map((e) => e.text)} for ${stackTopFirst}`);
        for (const [e, k] of m.stack.map((e, k) => [e, k])) {
          const [tag, value] = stackTopFirst[k].split(' ');
          if (e.tag !== tag || (tag === 'NUM' && e.value !== Number(value))) problems.push(`entry ${k}: ${e.tag} ${e.value}`);
        }
        for (const [name, value] of Object.entries(values)) {
          if (!m.vars[name] || m.vars[name].value !== value) problems.push(`${name} = ${m.vars[name] && m.vars[name].value} for ${value}`);
        }
        if (m.instructions !== i + 1 || m.slices !== step.slice) problems.push(`counts ${m.instructions} ${m.slices}`);
        if (problems.length) bad.push(`after step ${i + 1} (${step.instr}): ${problems.join('; ')}`);
      }
      check(`${what}: ${want.steps.length} steps, each showing the trace's pc, stack and variables`, bad.length === 0, bad.join(' '));
      check(`${what}: the stepped run ends with the output and status of basic`, m.state === 'done' && m.exit === String(want.status) && m.output === want.output, JSON.stringify([m.exit, m.output, want.status, want.output]));
    }
    // Hovering on an instruction of the listing shows its opcode's sentence
    // (its row's title), as `basic --opcodes` words it.
    const opcodes = new Map(
      spawnSync(basicCli, ['--opcodes'], { encoding: 'utf8' }).stdout.trim().split('\n').slice(1).map((row) => {
        const cells = row.split('\t');
        return [cells[1], cells[5]];
      }),
    );
    await setProgram(mpage, '10 DIM A(3) : FOR I = 0 TO 2 : A(I) = RND(9) : NEXT\n20 GOSUB 40 : PRINT A(1) : END\n40 CLS 1 : PSET (1, 2), 3 : RETURN\n');
    await mpage.click('#step');
    const titles = await mpage.$$eval('#listing .instruction', (rows) => rows.map((r) => [r.textContent, r.title]));
    const untold = titles.filter(([row, title]) => title === '' || title !== opcodes.get(row.split(' ')[1]));
    check(
      "every instruction of the listing has its opcode's sentence of basic --opcodes as its title",
      titles.length > 20 && untold.length === 0,
      JSON.stringify(untold.slice(0, 3)),
    );
    if (screenshot) {
      // The README's picture of the panel: a GOSUB frame on a FOR frame.
      await setProgram(mpage, '10 FOR I = 1 TO 2\n20 GOSUB 50\n30 NEXT\n40 END\n50 PRINT I * I\n60 RETURN\n');
      for (let i = 0; i < 13; i++) await mpage.click('#step');
      await mpage.screenshot({ path: join(dirname(screenshot), 'machine.png') });
    }
    // A variable made by the last step is marked, and only then.
    await setProgram(mpage, '10 X = 1\n20 Y = 2\n');
    for (let i = 0; i < 5; i++) await mpage.click('#step');
    let m = await panel(mpage);
    check('the variable that the last step made is marked', m.vars.X && m.vars.X.isNew, JSON.stringify(m.vars));
    await mpage.click('#step');
    m = await panel(mpage);
    check('and is not marked after the next step', m.vars.X && !m.vars.X.isNew, JSON.stringify(m.vars));

    // Step line and Step slice.
    const loop = '10 FOR I = 1 TO 40\n20 S = S + I\n30 NEXT\n40 PRINT S\n';
    const loopTrace = traceOf(loop);
    await setProgram(mpage, loop);
    await mpage.click('#step');
    await mpage.click('#step-line');
    m = await panel(mpage);
    check('Step line runs up to the next line\'s first instruction', m.current.join() === '11' && m.instructions === 6 && m.row === '2', JSON.stringify(m));
    await mpage.click('#step-slice');
    m = await panel(mpage);
    check('Step slice runs to the end of the slice of 50', m.instructions === 50 && m.slices === 1 && m.current.join() === String(loopTrace.steps[50].index), JSON.stringify([m.instructions, m.slices, m.current]));
    await mpage.click('#step-slice');
    m = await panel(mpage);
    check('and the next one the whole next slice', m.instructions === 100 && m.slices === 2);

    // A breakpoint on row 3 (NEXT): Run on pauses at its line start, twice,
    // then without it runs to the end with the exact output.
    const lineNumber = (row) => lineNumberAt(mpage, row);
    await mpage.click('#stop');
    await (await lineNumber(3)).click();
    const marked = await mpage.$eval('#program', (e) => e.dataset.breakpoints);
    check('a click on a line number sets a breakpoint', marked === '3', marked);
    const line30 = loopTrace.steps.find((s) => / ADR 30$/.test(s.instr)).index;
    const nextStart = loopTrace.steps.map((s, i) => (s.index === line30 ? i : -1)).filter((i) => i >= 0);
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state !== 'running');
    m = await panel(mpage);
    check('Run on pauses at the breakpoint\'s line start', m.current.join() === String(line30) && m.instructions === nextStart[0] && m.row === '3', JSON.stringify([m.current, m.instructions, nextStart.slice(0, 2)]));
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state !== 'running');
    m = await panel(mpage);
    check('and again at the next pass', m.current.join() === String(line30) && m.instructions === nextStart[1], JSON.stringify([m.current, m.instructions]));
    await (await lineNumber(3)).click();
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.body.dataset.state === 'done');
    m = await panel(mpage);
    check('without the breakpoint, Run on runs to the end with the output of basic', m.exit === '0' && m.output === loopTrace.output && m.instructions === loopTrace.steps.length, JSON.stringify([m.output, m.instructions]));

    // Run, the panel closed, stops at a breakpoint as Run on does, from a
    // full reset, and opens the panel where it stopped; without one it runs
    // to the end as before.
    await mpage.click('#machine');
    await (await lineNumber(3)).click();
    const closed = await mpage.$eval('#machine-pane', (e) => e.hidden);
    await mpage.click('#run');
    await mpage.waitForFunction(() => !document.querySelector('#machine-pane').hidden && document.querySelector('#machine-pane').dataset.state === 'stepping');
    m = await panel(mpage);
    check('with a breakpoint set, Run stops at it and opens the machine panel there', closed && m.current.join() === String(line30) && m.instructions === nextStart[0] && m.row === '3' && m.state === 'running', JSON.stringify([closed, m.current, m.instructions, m.row, m.state]));
    await mpage.click('#step');
    await mpage.click('#step');
    const stepped2 = (await panel(mpage)).instructions;
    await mpage.click('#run');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state === 'stepping');
    m = await panel(mpage);
    check('and Run again starts afresh, to the same first stop', stepped2 === nextStart[0] + 2 && m.instructions === nextStart[0], JSON.stringify([stepped2, m.instructions, nextStart[0]]));
    const firstStop = m;
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state !== 'running');
    m = await panel(mpage);
    check('Run on from there goes on to the next pass', m.instructions === nextStart[1], JSON.stringify([m.instructions, nextStart.slice(0, 2)]));
    // The timeline covers Run with breakpoints and Run on: back to the
    // first stop shows what it showed.
    const seen = (v) => JSON.stringify([v.current, v.stack, Object.entries(v.vars).map(([k, x]) => [k, x.value]), v.instructions, v.slices, v.row, v.output]);
    const runTimeline = await mpage.$eval('#timeline', (e) => [e.disabled, Number(e.max), Number(e.value)]);
    await mpage.$eval('#timeline', (e, n) => {
      e.value = String(n);
      e.dispatchEvent(new Event('input'));
    }, nextStart[0]);
    m = await panel(mpage);
    check('the timeline covers Run with a breakpoint and Run on: back to the first stop is as it was', !runTimeline[0] && runTimeline[1] === nextStart[1] && runTimeline[2] === nextStart[1] && seen(m) === seen(firstStop),
      JSON.stringify([runTimeline, seen(m), seen(firstStop)]));
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state !== 'running');
    m = await panel(mpage);
    check('and Run on from there pauses at the next pass again', m.instructions === nextStart[1], JSON.stringify([m.instructions, nextStart.slice(0, 2)]));
    await (await lineNumber(3)).click();
    s = await runToEnd(mpage);
    check('without a breakpoint, Run runs to the end with the output of basic', s.exit === '0' && s.output === loopTrace.output, JSON.stringify(s));

    // Pause stops an endless Run on, and Step goes on from there.
    await setProgram(mpage, '10 X = X + 1 : GOTO 10\n');
    await mpage.click('#step');
    await mpage.click('#run-on');
    const label = await mpage.$eval('#run-on', (e) => e.textContent);
    await mpage.waitForFunction(() => Number(document.querySelector('#counts').dataset.instructions) > 100000);
    await mpage.click('#run-on');
    const pausedAt = await panel(mpage);
    const pausedState = await mpage.$eval('#machine-pane', (e) => [e.dataset.state, document.querySelector('#run-on').textContent]);
    await mpage.click('#step');
    m = await panel(mpage);
    check('Run on turns into Pause, which stops an endless run; Step goes on by one', label === 'Pause' && pausedState.join() === 'stepping,Run on' && m.instructions === pausedAt.instructions + 1 && m.state === 'running', JSON.stringify([label, pausedState, pausedAt.instructions, m.instructions]));
    await mpage.click('#stop');

    // Run on through more output than the module holds between two takes.
    const printer = '10 PRINT N : N = N + 1 : IF N < 20000 THEN GOTO 10\n';
    await setProgram(mpage, printer);
    await mpage.click('#step');
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.body.dataset.state === 'done');
    m = await panel(mpage);
    check('Run on loses none of a long output', m.exit === '0' && m.output === traceOf(printer).output, `${m.output.length} characters`);

    // The panel's words: one instruction is "1 instruction"; at a
    // breakpoint the counts and the status name the line that the editor
    // marks (the next instruction's), not the last line start run.
    await setProgram(mpage, loop);
    await mpage.click('#step');
    await mpage.click('#step');
    const oneStep = await mpage.$eval('#status', (e) => e.textContent);
    check('after one step the status says "1 instruction run"', /^1 instruction run; next: /.test(oneStep), oneStep);
    await (await lineNumber(3)).click();
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.querySelector('#machine-pane').dataset.state !== 'running');
    const atBreak = await mpage.evaluate(() => ({
      counts: document.querySelector('#counts').textContent,
      status: document.querySelector('#status').textContent,
      row: document.querySelector('#program').dataset.currentRow,
    }));
    check(
      'at a breakpoint on row 3 the counts and the status say line 30, the line that the editor marks',
      atBreak.row === '3' && / · line 30$/.test(atBreak.counts) && /paused at line 30, before index \d+/.test(atBreak.status),
      JSON.stringify(atBreak),
    );
    await (await lineNumber(3)).click();
    // Closing the panel while it steps a run ends the run: the page is no
    // longer running.
    await mpage.click('#machine');
    const afterClose = await mpage.evaluate(() => ({
      state: document.body.dataset.state,
      exit: document.body.dataset.exit,
      stop: document.querySelector('#stop').disabled,
      row: document.querySelector('#program').dataset.currentRow,
    }));
    check('closing the panel while it steps a run stops the run', afterClose.state === 'done' && afterClose.exit === 'stopped' && afterClose.stop && afterClose.row === undefined, JSON.stringify(afterClose));
    await mpage.click('#machine');
    // The listing keeps the current instruction in its middle third, and
    // wraps a long source line rather than cutting it.
    let longListed = `5 REM ${'A LONG COMMENT THAT TAKES MORE THAN ONE ROW OF THE LISTING, '.repeat(4)}\n`;
    for (let i = 1; i <= 80; i++) longListed += `${i * 10} X = X + ${i}\n`;
    await setProgram(mpage, longListed);
    await mpage.click('#step');
    const middles = [];
    for (let i = 0; i < 36; i++) {
      await mpage.click(i < 6 ? '#step-slice' : '#step');
      middles.push(
        await mpage.evaluate(() => {
          const box = document.querySelector('#listing').getBoundingClientRect();
          const row = document.querySelector('#listing [aria-current="true"]').getBoundingClientRect();
          const middle = row.top + row.height / 2;
          return (middle - box.top) / box.height;
        }),
      );
    }
    check('the current instruction stays in the middle third of the listing', middles.every((m) => m >= 1 / 3 - 0.05 && m <= 2 / 3 + 0.05), middles.map((m) => m.toFixed(2)).join(' '));
    const comment = await mpage.evaluate(() => {
      const listing = document.querySelector('#listing');
      const row = [...listing.querySelectorAll('.source')].find((e) => e.textContent.includes('A LONG COMMENT'));
      const line = parseFloat(getComputedStyle(row).lineHeight);
      return { rows: row.getBoundingClientRect().height / line, overflows: listing.scrollWidth > listing.clientWidth, cut: row.scrollWidth > row.clientWidth };
    });
    check('a long source line wraps in the listing, never cut', comment.rows >= 2 && !comment.overflows && !comment.cut, JSON.stringify(comment));
    // Going back: after Back, Back line, the timeline or a click on who
    // wrote a value, all that the panel and the page show is what stepping
    // forwards to the same count shows: the listing's mark, the stack, the
    // variables with who wrote them, the canvas, the output and the count.
    {
      const tpage = await openPage();
      await tpage.click('#machine');
      const backProgram =
        '10 DIM A(5)\n20 FOR I = 0 TO 3\n30 A(I) = RND(50) : GOSUB 100\n40 NEXT\n' +
        '50 CLS 0 : PSET (5, 5), 7 : CLS 1 : LINE (0, 0)-(30, 20), 2 : CIRCLE (40, 30), 9, 5\n' +
        '60 PRINT "SUM", S\n70 PRINT S / (S - S)\n100 S = S + A(I) : PRINT A(I)\n110 RETURN\n';
      await setProgram(tpage, backProgram);
      const visible = () =>
        tpage.evaluate(() => {
          const c = document.querySelector('#screen');
          const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let h = 2166136261;
          for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 16777619);
          return JSON.stringify({
            current: [...document.querySelectorAll('#listing [aria-current="true"]')].map((e) => e.dataset.index),
            stack: [...document.querySelector('#stack').children].map((e) => [e.dataset.tag, e.dataset.value, e.textContent]),
            vars: [...document.querySelector('#vars').children].map((e) => [
              e.dataset.name, e.dataset.kind, e.dataset.value, e.dataset.size, e.textContent,
              [...e.querySelectorAll('.wrote')].map((w) => `${w.dataset.wroteCount}/${w.dataset.wroteIndex}/${w.dataset.wroteLine}`).join(' '),
            ]),
            instructions: document.querySelector('#counts').dataset.instructions,
            slices: document.querySelector('#counts').dataset.slices,
            output: document.querySelector('#output').textContent,
            canvas: h >>> 0,
            exit: document.body.dataset.exit ?? '',
            row: document.querySelector('#program').dataset.currentRow ?? '',
          });
        });
      await tpage.click('#step'); // compiles: count 0
      const forwards = [await visible()];
      // To the end (a Step after it would compile anew).
      for (let n = 0; n < 1000 && JSON.parse(forwards[forwards.length - 1]).exit === ''; n++) {
        await tpage.click('#step');
        forwards.push(await visible());
      }
      const last = forwards.length - 1;
      const ended = JSON.parse(forwards[last]);
      check('going back: the program steps to its division by zero', ended.exit === '3' && /Division by zero! in 70/.test(ended.output) && last > 100, `${last} ${ended.exit}`);
      const setTimeline = (n) =>
        tpage.$eval('#timeline', (e, v) => {
          e.value = String(v);
          e.dispatchEvent(new Event('input'));
        }, n);
      const bad = [];
      const expect = async (n, how) => {
        const v = await visible();
        if (v !== forwards[n]) {
          const a = JSON.parse(v);
          const b = JSON.parse(forwards[n]);
          bad.push(`${how}: ${Object.keys(a).filter((k) => JSON.stringify(a[k]) !== JSON.stringify(b[k])).join(',')}`);
        }
      };
      // Back one at a time from the end, across the error, the frames, the
      // GOSUBs and the slice ends.
      for (let n = last - 1; n >= last - 60; n--) {
        await tpage.click('#back');
        await expect(n, `back to ${n}`);
      }
      check('Back, one instruction at a time from the end: each state is that of stepping forwards to it', bad.length === 0, bad.slice(0, 4).join('; '));
      const timeline = await tpage.$eval('#timeline', (e) => [e.max, e.value, e.disabled]);
      check('the timeline runs from 0 to the furthest count reached, at the count shown', timeline[0] === String(last) && timeline[1] === String(last - 60) && !timeline[2], JSON.stringify(timeline));
      const resumed = await tpage.evaluate(() => ({ state: document.body.dataset.state, panel: document.querySelector('#machine-pane').dataset.state, report: document.querySelectorAll('#output .report').length }));
      check('going back from the end: the run goes on again, the report gone from the output', resumed.state === 'running' && resumed.panel === 'stepping' && resumed.report === 0, JSON.stringify(resumed));
      bad.length = 0;
      for (let n = 0; n <= last; n += 10) {
        await setTimeline(n);
        await expect(n, `timeline up to ${n}`);
      }
      for (let n = last - (last % 10); n >= 0; n -= 10) {
        await setTimeline(n);
        await expect(n, `timeline down to ${n}`);
      }
      await setTimeline(last);
      await expect(last, 'timeline to the end');
      check('the timeline set to every tenth instruction, up and down, and to the end', bad.length === 0, bad.slice(0, 4).join('; '));
      bad.length = 0;
      // Forwards N by steps, then back M by the timeline.
      for (const [n, m] of [[37, 1], [50, 1], [51, 2], [88, 40], [last, 13], [last, last]]) {
        await setTimeline(0);
        for (let k = 0; k < n; k++) await tpage.click('#step');
        await expect(n, `stepped to ${n}`);
        await setTimeline(n - m);
        await expect(n - m, `${n} back ${m}`);
      }
      check('stepping forwards N then the timeline back M is stepping forwards N - M', bad.length === 0, bad.slice(0, 4).join('; '));
      // Back line: to the start of the line before.
      await setTimeline(75);
      const starts = new Set(await tpage.evaluate(() => [...document.querySelectorAll('#listing .instruction')].filter((r) => / ADR /.test(r.textContent)).map((r) => r.dataset.index)));
      const backLines = [];
      bad.length = 0;
      for (let i = 0; i < 3; i++) {
        await tpage.click('#back-line');
        const v = JSON.parse(await visible());
        backLines.push(v);
        await expect(Number(v.instructions), 'back line');
      }
      const counts = backLines.map((v) => Number(v.instructions));
      check('Back line goes to the start of a line, further back each time, as stepping forwards shows it',
        bad.length === 0 && backLines.every((v) => starts.has(v.current[0])) && counts[0] < 75 && counts[1] < counts[0] && counts[2] < counts[1],
        `${bad.join('; ')} ${JSON.stringify(backLines.map((v) => [v.instructions, v.current]))}`);
      // Who wrote: a click on a value goes to just after its store.
      await setTimeline(last);
      const writers = await tpage.$$eval('#vars .wrote', (ws) => ws.map((w) => ({ ...w.dataset, tag: w.tagName, title: w.title, text: w.textContent })));
      const code = new Map(await tpage.$$eval('#listing .instruction', (rows) => rows.map((r) => [r.dataset.index, r.textContent])));
      const written = writers.filter((w) => w.wroteCount !== '0');
      check('who wrote: each value stored by a step names its store, its line and its count', written.length >= 6 &&
        written.every((w) => w.tag === 'BUTTON' && / (VAR|ARRAY|FORINIT|NEXT)\b/.test(code.get(w.wroteIndex)) && w.title.includes(`index ${w.wroteIndex} (line ${w.wroteLine})`)),
        JSON.stringify(written.slice(0, 3)));
      const never = writers.find((w) => w.wroteCount === '0');
      check('who wrote: an element never stored says so and is no button', never && never.tag === 'SPAN' && /not stored/.test(never.title), JSON.stringify(never));
      bad.length = 0;
      const sVar = await tpage.$eval('#vars tr[data-name="S"] .wrote', (w) => ({ ...w.dataset }));
      await tpage.click('#vars tr[data-name="S"] .wrote');
      await expect(Number(sVar.wroteCount), 'who wrote S');
      const afterClick = JSON.parse(await visible());
      const aElement = await tpage.$eval('#vars tr[data-name="A"] .wrote[data-element="2"]', (w) => ({ ...w.dataset }));
      await tpage.click('#vars tr[data-name="A"] .wrote[data-element="2"]');
      await expect(Number(aElement.wroteCount), 'who wrote A(2)');
      check('who wrote: a click on a scalar or an element goes to just after its store', bad.length === 0 && afterClick.instructions === sVar.wroteCount && sVar.wroteLine === '100' && aElement.wroteLine === '30',
        `${bad.join('; ')} ${JSON.stringify([sVar, aElement])}`);
      if (screenshot) {
        for (const [width, height] of [[1400, 900], [760, 1000]]) {
          await tpage.setViewport({ width, height });
          await setTimeline(93);
          await tpage.screenshot({ path: join(dirname(screenshot), `back-${width}x${height}.png`) });
        }
      }
      // A text typed while a run goes on is listed once the run ends; when
      // the panel has meanwhile stepped that very text to its end, the
      // listing is already its code, and its history stays.
      await tpage.setViewport({ width: 1400, height: 900 });
      await setProgram(tpage, '10 PRINT 1\n20 GOTO 10\n');
      await tpage.click('#step');
      await tpage.click('#step');
      await setProgram(tpage, '10 PRINT 2\n20 PRINT 3\n');
      // Past the live listing's delay, while the old run is still going.
      await new Promise((r) => setTimeout(r, 300));
      for (let k = 0; k < 30 && (await tpage.$eval('#machine-pane', (e) => e.dataset.state)) !== 'done'; k++) await tpage.click('#step');
      const endedAt = await tpage.$eval('#timeline', (e) => e.max);
      // A minimum wait: past the live listing's look every 100 ms.
      await new Promise((r) => setTimeout(r, 300));
      const kept = await tpage.evaluate(() => ({ state: document.querySelector('#machine-pane').dataset.state, max: document.querySelector('#timeline').max, rows: document.querySelectorAll('#listing .instruction').length }));
      check('a text typed during a run and then stepped to its end keeps its history when the live listing looks again', kept.state === 'done' && kept.max === endedAt && Number(endedAt) > 0 && kept.rows > 0, JSON.stringify({ endedAt, kept }));
      await tpage.close();
    }
    // The machine's row and an error's row look different, in either theme.
    const rowLooks = async () =>
      mpage.evaluate(() => {
        const probe = (cls) => {
          const d = document.createElement('div');
          d.className = `cm-line ${cls}`;
          document.querySelector('#program').append(d);
          const style = getComputedStyle(d);
          const look = { background: style.backgroundColor, edge: style.boxShadow };
          d.remove();
          return look;
        };
        return { current: probe('cm-current-line'), error: probe('cm-error-line') };
      });
    const light = await rowLooks();
    await mpage.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    const dark = await rowLooks();
    await mpage.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    check(
      "the machine's row and an error's row differ in colour and edge, in the light and the dark theme",
      [light, dark].every((t) => t.current.background !== t.error.background && t.current.edge !== t.error.edge && t.current.edge !== 'none' && t.error.edge !== 'none') &&
        light.current.background !== dark.current.background,
      JSON.stringify({ light, dark }),
    );
    await mpage.click('#stop');

    // Stepping and running on draw and print what an uninterrupted run does.
    const drawn = readFileSync(join(examplesDir, 'sierpinski.bas'), 'utf8');
    await setProgram(mpage, drawn);
    await mpage.click('#run');
    await mpage.waitForFunction(() => document.body.dataset.state === 'done');
    const whole = { ...(await panel(mpage)), pixels: await canvasPixels(mpage) };
    await mpage.click('#step');
    for (let i = 0; i < 37; i++) await mpage.click('#step');
    await mpage.click('#step-slice');
    await mpage.click('#run-on');
    await mpage.waitForFunction(() => document.body.dataset.state === 'done');
    const stepped = { ...(await panel(mpage)), pixels: await canvasPixels(mpage) };
    check('stepping then running on gives the output, canvas and status of a run', stepped.output === whole.output && stepped.exit === whole.exit && stepped.pixels.data === whole.pixels.data, JSON.stringify([stepped.exit, whole.exit, stepped.output.length, whole.output.length]));
    await mpage.close();
  }

  // A narrow window: the page fits without scrolling sideways.
  await page.setViewport({ width: 360, height: 800 });
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  check('the page fits a narrow window', fits);

  // An engine that can't be fetched: Run disabled, Retry offered, and the
  // page runs once Retry has loaded it.
  {
    const blockedErrors = [];
    let blocked = true;
    const blockedPage = await openPage(url, { width: 1200, height: 900 }, async (p) => {
      await p.setRequestInterception(true);
      p.on('request', (r) => (blocked && r.url().endsWith('/basic.wasm') ? r.abort() : r.continue()));
    }, blockedErrors);
    await blockedPage.waitForFunction(() => document.body.dataset.engine === 'failed');
    const failed = await blockedPage.evaluate(() => ({
      run: document.querySelector('#run').disabled,
      retry: !document.querySelector('#retry').hidden,
      status: document.querySelector('#status').textContent,
    }));
    blocked = false;
    await blockedPage.click('#retry');
    await blockedPage.waitForFunction(() => document.body.dataset.engine === 'ready');
    const retried = await blockedPage.evaluate(() => ({ run: document.querySelector('#run').disabled, retry: !document.querySelector('#retry').hidden }));
    await setProgram(blockedPage, '10 PRINT "RETRIED"\n');
    s = await runToEnd(blockedPage);
    check(
      'an engine that can not be fetched disables Run and offers Retry, which loads it',
      failed.run && failed.retry && /did not load/.test(failed.status) && !retried.run && !retried.retry && s.output === '"RETRIED" \n',
      JSON.stringify({ failed, retried, s }),
    );
    await blockedPage.close();
  }

  // The list of programs, the pictures and animations saved, Copy and Clear.
  await keepTests({ browser, url, check, openPage, key, typeProgram, typeRows, examplesDir, basicDraw, pictureCompare, shotDir: screenshot ? dirname(screenshot) : null });

  check('the page logged no error', errors.length === 0, errors.join('; '));
} catch (e) {
  check('the test ran to its end', false, e.stack);
} finally {
  await browser.close();
  server.kill();
}
for (const line of measured) console.log(`measured: ${line}`);
finish();
