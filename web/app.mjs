// The playground: runs the program of the editor slice by slice in the
// web host's module, a few milliseconds per animation frame, prints what it
// prints and shows the frames it ends at the pace of the rate menu
// (pace.mjs). The text is saved in the browser as it is typed, and the
// address follows it.
//
// Hooks kept for scripts and tests: #program (with a `value` property, as a
// textarea has), #run, #stop, #examples, #rate, #output, #screen, #status;
// document.body.dataset.state is idle, running or done, and once done
// document.body.dataset.exit is the exit status (0, 2 or 3) or "stopped".
// While a place of the program is marked, #program carries data-error-row
// and data-error-col (from 1). The machine panel (#machine opens it) keeps
// its own hooks, listed in machine.mjs.
import BasicModule from './basic.mjs';
import { createEditor } from './editor.mjs';
import { createEngine } from './engine.mjs';
import { EXAMPLES } from './examples.mjs';
import { createLayout } from './layout.mjs';
import { createMachine } from './machine.mjs';
import { createOutput } from './output.mjs';
import { createPacer } from './pace.mjs';
import { createRunner } from './run.mjs';
import { createScheduler } from './schedule.mjs';
import { createState } from './state.mjs';

const FRAGMENT = '#program=';
const LINK_MAX = 32 * 1024; // characters of the longest link made
const SAVE_KEY = 'basic-playground.program';
const SAVE_MS = 300; // the text is saved this long after the last change
const ADDRESS_MS = 300; // and the address follows it

const $ = (id) => document.getElementById(id);
// The browser's local storage, or null where the page may not have it.
const storage = (() => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
})();
const programElement = $('program');
const runButton = $('run');
const stopButton = $('stop');
const examples = $('examples');
const outputPane = $('output');
const explain = $('explain');
const screen = $('screen');
const status = $('status');
const offer = $('offer');
const rateMenu = $('rate');
const context = screen.getContext('2d', { alpha: false });
const output = createOutput(outputPane, $('dropped'));

const enginePromise = createEngine(BasicModule);
const state = createState();
const scheduler = createScheduler();
let image = null; // the ImageData the canvas is presented from

const pacer = createPacer();
pacer.setRate(rateMenu.value);
rateMenu.addEventListener('change', () => pacer.setRate(rateMenu.value));

function setPhase(phase, exit) {
  document.body.dataset.state = phase;
  if (exit === undefined) {
    delete document.body.dataset.exit;
    delete status.dataset.exit;
  } else {
    document.body.dataset.exit = String(exit);
    status.dataset.exit = String(exit);
  }
  // A disabled button loses the focus: hand it to Run, for the keyboard.
  if (phase !== 'running' && document.activeElement === stopButton) runButton.focus();
  stopButton.disabled = phase !== 'running';
  status.setAttribute('aria-busy', String(phase === 'running'));
}

function say(text) {
  status.textContent = text;
  offer.hidden = true;
}

// ---------------------------------------------------------------------------
// The editor, the saved text and the address.

const editor = createEditor(programElement, { onChange: changed, onRun: run });
$('program-title').addEventListener('click', () => editor.focus());

let saveTimer = 0;
let addressTimer = 0;

function changed(update) {
  if (update.transactions.every((tr) => tr.isUserEvent('load'))) return;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, SAVE_MS);
  clearTimeout(addressTimer);
  addressTimer = setTimeout(followAddress, ADDRESS_MS);
  showExampleName();
}

function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  try {
    storage.setItem(SAVE_KEY, editor.text());
  } catch {
    // No storage (private windows, a full quota): the address still holds it.
  }
}

// The link of the text, or null when it would be longer than LINK_MAX.
function linkOf(text) {
  const base = location.href.replace(/#.*/s, '');
  const link = base + FRAGMENT + encodeURIComponent(text);
  return link.length <= LINK_MAX ? link : null;
}

// The address holds the text, or no program at all when the text is too
// long for a link: a reload then brings back the saved text.
function followAddress() {
  clearTimeout(addressTimer);
  addressTimer = 0;
  const link = linkOf(editor.text()) ?? location.href.replace(/#.*/s, '');
  try {
    if (link !== location.href) history.replaceState(null, '', link);
  } catch {
    // An address the browser refuses: the text is saved all the same.
  }
}

function flushPending() {
  if (saveTimer) save();
  if (addressTimer) followAddress();
}
window.addEventListener('pagehide', flushPending);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') flushPending();
});

// The menu names the example only while the text is that example.
function showExampleName() {
  const length = editor.view.state.doc.length;
  let name = '';
  for (const example of EXAMPLES) {
    if (example.text.length === length && example.text === editor.text()) name = example.name;
  }
  if (examples.value !== name) examples.value = name;
}

for (const example of EXAMPLES) {
  const option = document.createElement('option');
  option.value = example.name;
  option.textContent = example.name;
  examples.append(option);
}
examples.addEventListener('change', () => {
  const example = EXAMPLES.find((e) => e.name === examples.value);
  if (!example) return;
  stop();
  editor.replace(example.text, { isolate: true, userEvent: 'input.example' });
  say(`${example.name}: Run runs it; Ctrl+Z in the editor brings the old text back.`);
});

// The program of the address: { text }, { damaged: true } when its
// fragment can't be decoded, or null when it holds none.
function programOfFragment() {
  if (!location.hash.startsWith(FRAGMENT)) return null;
  try {
    return { text: decodeURIComponent(location.hash.slice(FRAGMENT.length)) };
  } catch {
    return { damaged: true };
  }
}

const DAMAGED = 'The link was damaged: its program could not be read, and the editor keeps its text.';

// A program that arrives through the address while the page is open is one
// change, undone by Ctrl+Z, and waits for Run.
window.addEventListener('hashchange', () => {
  const shared = programOfFragment();
  if (!shared) return;
  if (shared.damaged) say(DAMAGED);
  else if (shared.text !== editor.text()) {
    editor.replace(shared.text, { isolate: true, userEvent: 'input.link' });
    say('A program arrived through the link: Run runs it; Ctrl+Z in the editor brings the old text back.');
  }
});

// ---------------------------------------------------------------------------
// Share, open and download.

function download() {
  const url = URL.createObjectURL(new Blob([editor.text()], { type: 'text/plain' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = 'program.bas';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function share() {
  const text = editor.text();
  const link = linkOf(text);
  if (link === null) {
    const size = (location.href.replace(/#.*/s, '') + FRAGMENT + encodeURIComponent(text)).length;
    say(`The link would be ${Math.ceil(size / 1024)} KB, too long to share (32 KB at most): download the program instead.`);
    offer.hidden = false;
    return;
  }
  followAddress();
  try {
    await navigator.clipboard.writeText(link);
    say(`The link is copied (${link.length} characters).`);
  } catch {
    say('The link is in the address bar: copy it from there.');
  }
}

$('share').addEventListener('click', share);
$('download').addEventListener('click', download);
offer.addEventListener('click', download);
const fileInput = $('file');
$('open').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', async () => {
  const file = fileInput.files[0];
  fileInput.value = '';
  if (!file) return;
  const text = await file.text();
  stop();
  editor.replace(text, { isolate: true, userEvent: 'input.open' });
  say(`${file.name} is open: Run runs it; Ctrl+Z in the editor brings the old text back.`);
});

const help = $('help');
$('help-button').addEventListener('click', () => help.showModal());

// ---------------------------------------------------------------------------
// The canvas, scaled by the layout to the room it has.

const layout = createLayout(document.body, storage);

function paintBlack() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);
}

// Shows the canvas as it is, or the pixels given (the copy of a frame).
function present(pixels = state.engine.pixels()) {
  const width = state.engine.width();
  const height = state.engine.height();
  if (!image || image.width !== width || image.height !== height) {
    screen.width = width;
    screen.height = height;
    image = context.createImageData(width, height);
    layout.fitScreen();
  }
  image.data.set(pixels);
  context.putImageData(image, 0, 0);
}

// ---------------------------------------------------------------------------
// Running.

function showExplanation(text) {
  explain.textContent = text;
  explain.hidden = !text;
}

// The place of the error: for a compile error the place the parser stopped
// at, for a report "... in L" and for a stop in line L the first line
// numbered L.
function markError(exit, why) {
  if (exit === 2) {
    const row = state.engine.errorRow();
    const text = state.engine.errorText() || why;
    if (row > 0) {
      editor.markAt(row, state.engine.errorCol(), text);
      editor.focus();
    }
    if (text !== why) showExplanation(text);
    return;
  }
  const report = / in (-?\d+)$/.exec(why);
  const stopped = /^line (-?\d+): (.*)$/.exec(why);
  if (report) editor.markLine(Number(report[1]), why);
  else if (stopped) {
    editor.markLine(Number(stopped[1]), stopped[2]);
    showExplanation(`basic: ${why}`);
  }
}

const runner = createRunner(state, scheduler, {
  output,
  pacer,
  present,
  say,
  setPhase,
  begin() {
    followAddress();
    save();
    showExplanation('');
    editor.clearMark();
  },
  finished: markError,
});

async function run() {
  const text = editor.text();
  scheduler.stop();
  state.engine = await enginePromise;
  machine.forget();
  runner.run(text);
}

function stop() {
  if (!runner.stop()) return;
  machine.forget();
}

// The machine panel steps the program of the editor, or runs it on; it
// shares the run's output, canvas and status line.
const machine = createMachine(
  {
    panel: $('machine-pane'),
    toggle: $('machine'),
    step: $('step'),
    stepLine: $('step-line'),
    stepSlice: $('step-slice'),
    runOn: $('run-on'),
    listing: $('listing'),
    stack: $('stack'),
    vars: $('vars'),
    lines: $('lines'),
    counts: $('counts'),
  },
  state,
  runner,
  {
    text: () => editor.text(),
    breakpoints: () => editor.breakpoints(),
    showRow: (row) => editor.showCurrent(row),
    say,
  },
);
$('machine').addEventListener('click', () => {
  document.body.dataset.machine = $('machine-pane').hidden ? 'closed' : 'open';
  layout.update();
});

runButton.addEventListener('click', run);
stopButton.addEventListener('click', stop);
document.addEventListener('keydown', (event) => {
  if (event.defaultPrevented) return;
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    run();
  } else if (event.key === 'Escape' && state.phase === 'running' && !help.open) {
    event.preventDefault();
    stop();
  }
});

// ---------------------------------------------------------------------------
// Start: the program of the address, or else the saved text, or else the
// first example, ready to run.

paintBlack();
const shared = programOfFragment();
let saved = null;
try {
  saved = storage.getItem(SAVE_KEY);
} catch {
  // No storage.
}
if (shared && !shared.damaged) editor.replace(shared.text, { history: false });
else if (saved !== null) editor.replace(saved, { history: false });
else if (EXAMPLES.length) editor.replace(EXAMPLES[0].text, { history: false });
showExampleName();
setPhase('idle');
say('Loading…');
enginePromise.then(
  (loaded) => {
    state.engine = state.engine ?? loaded;
    if (state.phase !== 'idle' || status.textContent !== 'Loading…') return;
    say(shared && shared.damaged ? `Ready. ${DAMAGED}` : 'Ready. Ctrl+Enter runs.');
  },
  (error) => {
    say(`The engine did not load: ${error}`);
    console.error(error);
  },
);
