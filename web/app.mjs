// The playground: runs the program of the editor slice by slice in the
// web host's module, a few milliseconds per animation frame, prints what it
// prints and presents its canvas once per frame.
//
// Hooks kept for scripts and tests: #program, #run, #stop, #examples,
// #output, #screen, #status; document.body.dataset.state is idle, running
// or done, and once done document.body.dataset.exit is the exit status
// (0, 2 or 3) or "stopped".
import BasicModule from './basic.mjs';
import { createEngine } from './engine.mjs';
import { EXAMPLES } from './examples.mjs';

const BUDGET_MS = 10; // of running per animation frame (of 16.7 ms at 60 Hz)
// Slices per call between two looks at the clock: doubled while a call
// takes under CALL_MS / 2, halved when it takes over 2 * CALL_MS, so that a
// frame overruns its budget by little even when slices are slow (CLS).
const CALL_MS = 1;
const CALL_SLICES_MAX = 1 << 16;
const OUTPUT_MAX = 1 << 20; // characters of output kept (bytes, for ASCII)
const OUTPUT_CHUNK = 1 << 16; // characters per text node of the output
const STATUS_EVERY_MS = 250; // how often the status line counts while running
const FRAGMENT = '#program=';

const $ = (id) => document.getElementById(id);
const program = $('program');
const gutter = document.querySelector('.gutter');
const runButton = $('run');
const stopButton = $('stop');
const examples = $('examples');
const output = $('output');
const outputPane = output.parentElement;
const dropped = $('dropped');
const screen = $('screen');
const status = $('status');
const context = screen.getContext('2d', { alpha: false });

const enginePromise = createEngine(BasicModule);
let engine = null;
let image = null; // the ImageData the canvas is presented from

// The run in progress.
let frameId = 0;
let slices = 0;
let callSlices = 1;
let started = 0;
let statusShown = 0;
let decoder = null;
let pending = []; // output decoded during this frame, not yet shown
let pendingLength = 0;
let kept = 0; // characters in #output

function setState(state, exit) {
  document.body.dataset.state = state;
  if (exit === undefined) {
    delete document.body.dataset.exit;
    delete status.dataset.exit;
  } else {
    document.body.dataset.exit = String(exit);
    status.dataset.exit = String(exit);
  }
  // A disabled button loses the focus: hand it to Run, for the keyboard.
  if (state !== 'running' && document.activeElement === stopButton) runButton.focus();
  stopButton.disabled = state !== 'running';
  status.setAttribute('aria-busy', String(state === 'running'));
}

// ---------------------------------------------------------------------------
// Editor.

function showLineNumbers() {
  const lines = program.value.split('\n').length;
  if (gutter.dataset.lines === String(lines)) return;
  gutter.dataset.lines = String(lines);
  let text = '';
  for (let i = 1; i <= lines; i++) text += i + '\n';
  gutter.textContent = text;
  gutter.scrollTop = program.scrollTop;
}

function setProgram(text) {
  program.value = text;
  program.scrollTop = 0;
  showLineNumbers();
}

program.addEventListener('input', showLineNumbers);
program.addEventListener('scroll', () => {
  gutter.scrollTop = program.scrollTop;
});

for (const example of EXAMPLES) {
  const option = document.createElement('option');
  option.value = example.name;
  option.textContent = example.name;
  examples.append(option);
}
examples.addEventListener('change', () => {
  const example = EXAMPLES.find((e) => e.name === examples.value);
  if (example) setProgram(example.text);
});

// The share link: the fragment holds the program as it was last run.
function programOfFragment() {
  if (!location.hash.startsWith(FRAGMENT)) return null;
  try {
    return decodeURIComponent(location.hash.slice(FRAGMENT.length));
  } catch {
    return null;
  }
}

function loadFragment() {
  const text = programOfFragment();
  if (text !== null && text !== program.value) setProgram(text);
}

window.addEventListener('hashchange', loadFragment);

// ---------------------------------------------------------------------------
// Output: the last OUTPUT_MAX characters, in text nodes of at most about
// OUTPUT_CHUNK characters, with the mark shown once older ones were dropped.

function clearOutput() {
  output.textContent = '';
  kept = 0;
  pending = [];
  pendingLength = 0;
  dropped.hidden = true;
}

function takeOutput() {
  const bytes = engine.takeOutput();
  if (bytes.length === 0) return;
  const text = decoder.decode(bytes, { stream: true });
  pending.push(text);
  pendingLength += text.length;
  if (pendingLength > 2 * OUTPUT_MAX) {
    const all = pending.join('');
    pending = [all.slice(all.length - OUTPUT_MAX)];
    pendingLength = OUTPUT_MAX;
    dropOutput(kept);
  }
}

function dropOutput(count) {
  while (count > 0 && output.firstChild) {
    const node = output.firstChild;
    if (node.length <= count) {
      count -= node.length;
      kept -= node.length;
      node.remove();
    } else {
      node.deleteData(0, count);
      kept -= count;
      count = 0;
    }
  }
  dropped.hidden = false;
}

function showOutput(final) {
  if (final) {
    const rest = decoder.decode();
    if (rest) {
      pending.push(rest);
      pendingLength += rest.length;
    }
  }
  if (pendingLength === 0) return;
  let text = pending.join('');
  pending = [];
  pendingLength = 0;
  if (text.length > OUTPUT_MAX) {
    dropOutput(kept);
    text = text.slice(text.length - OUTPUT_MAX);
  }
  const atEnd = outputPane.scrollTop + outputPane.clientHeight >= outputPane.scrollHeight - 4;
  const last = output.lastChild;
  if (last && last.length + text.length <= OUTPUT_CHUNK) {
    last.appendData(text);
  } else {
    output.append(document.createTextNode(text));
  }
  kept += text.length;
  if (kept > OUTPUT_MAX) dropOutput(kept - OUTPUT_MAX);
  if (atEnd) outputPane.scrollTop = outputPane.scrollHeight;
}

// ---------------------------------------------------------------------------
// Canvas.

// Crisp scaling: a whole number of device pixels per canvas pixel where the
// column has room for two or more, else the column's width.
function fitScreen() {
  const room = screen.parentElement.clientWidth;
  const ratio = window.devicePixelRatio || 1;
  const whole = Math.floor((Math.min(room, 960) * ratio) / screen.width);
  screen.style.width = whole >= 2 ? `${(whole * screen.width) / ratio}px` : '100%';
}

new ResizeObserver(fitScreen).observe(screen.parentElement);

function paintBlack() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);
}

function present() {
  const width = engine.width();
  const height = engine.height();
  if (!image || image.width !== width || image.height !== height) {
    screen.width = width;
    screen.height = height;
    screen.style.aspectRatio = `${width} / ${height}`;
    image = context.createImageData(width, height);
    fitScreen();
  }
  image.data.set(engine.pixels());
  context.putImageData(image, 0, 0);
}

// ---------------------------------------------------------------------------
// Running.

function elapsed() {
  const ms = performance.now() - started;
  return ms < 1000 ? `${ms.toFixed(1)} ms` : `${(ms / 1000).toFixed(2)} s`;
}

function counted() {
  return `${slices} slice${slices === 1 ? '' : 's'} in ${elapsed()}`;
}

function frame() {
  frameId = 0;
  const begin = performance.now();
  let end;
  let now = begin;
  let took;
  do {
    const before = now;
    slices += engine.run(callSlices);
    takeOutput();
    end = engine.status();
    now = performance.now();
    took = now - before;
    if (took < CALL_MS / 2) callSlices = Math.min(2 * callSlices, CALL_SLICES_MAX);
    else if (took > 2 * CALL_MS) callSlices = Math.max(callSlices >> 1, 1);
  } while (end < 0 && now - begin + took < BUDGET_MS); // the next call would end in time
  showOutput(end >= 0);
  present();
  if (end >= 0) {
    finish(end);
    return;
  }
  if (performance.now() - statusShown >= STATUS_EVERY_MS) {
    statusShown = performance.now();
    status.textContent = `Running… ${counted()}`;
  }
  frameId = requestAnimationFrame(frame);
}

// A report ends the output: set it off, the text unchanged. Its printed
// form is the reason with a blank after it, and at most one line feed in
// its message.
function markReport(reason) {
  const last = output.lastChild;
  if (!reason || !last || last.nodeType !== Node.TEXT_NODE) return;
  for (const length of [reason.length + 1, reason.length + 2]) {
    if (last.length < length) continue;
    const tail = last.data.slice(last.length - length);
    if (tail.replace('\n', '') !== reason + ' ') continue;
    last.deleteData(last.length - length, length);
    const report = document.createElement('span');
    report.className = 'report';
    report.textContent = tail;
    output.append(report);
    return;
  }
}

function finish(exit) {
  const why = engine.stop();
  if (exit !== 0) markReport(why);
  const what =
    exit === 0 ? 'ended' : exit === 2 ? `did not compile: ${why}` : `stopped: ${why || 'error'}`;
  status.textContent = `Exit status ${exit}: the program ${what} · ${counted()}`;
  setState('done', exit);
}

function cancel() {
  if (frameId) cancelAnimationFrame(frameId);
  frameId = 0;
}

async function run() {
  const source = program.value;
  cancel();
  engine = await enginePromise;
  cancel(); // a second Run while the engine loaded
  const link = FRAGMENT + encodeURIComponent(source);
  try {
    if (location.hash !== link) history.replaceState(null, '', link);
  } catch {
    // An address too long for the browser: the run goes on without a link.
  }
  clearOutput();
  decoder = new TextDecoder();
  slices = 0;
  callSlices = 1;
  started = statusShown = performance.now();
  setState('running');
  status.textContent = 'Running…';
  if (!engine.load(new TextEncoder().encode(source))) {
    status.textContent = `Exit status 2: the program is longer than ${engine.textMax} bytes`;
    setState('done', 2);
    return;
  }
  const compiled = engine.compile();
  takeOutput();
  if (!compiled) {
    showOutput(true);
    present();
    finish(engine.status());
    return;
  }
  frame(); // the first slices at once, the rest frame by frame
}

function stop() {
  if (document.body.dataset.state !== 'running') return;
  cancel();
  showOutput(true);
  present();
  status.textContent = `Stopped · ${counted()}`;
  setState('done', 'stopped');
}

runButton.addEventListener('click', run);
stopButton.addEventListener('click', stop);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    run();
  } else if (event.key === 'Escape' && document.body.dataset.state === 'running') {
    event.preventDefault();
    stop();
  }
});

// ---------------------------------------------------------------------------
// Start: the shared program, or else the first example, ready to run.

paintBlack();
const shared = programOfFragment();
if (shared !== null) setProgram(shared);
else if (EXAMPLES.length) {
  examples.value = EXAMPLES[0].name;
  setProgram(EXAMPLES[0].text);
}
setState('idle');
status.textContent = 'Loading…';
enginePromise.then(
  () => {
    if (document.body.dataset.state === 'idle') status.textContent = 'Ready. Ctrl+Enter runs.';
  },
  (error) => {
    status.textContent = `The engine did not load: ${error}`;
    console.error(error);
  },
);
