// The playground: runs the program of the editor slice by slice in the
// web host's module, a few milliseconds per animation frame, prints what it
// prints and shows the frames it ends at the pace of the rate menu
// (pace.mjs). The text is saved in the browser at every edit (save.mjs),
// and the address follows it.
//
// Hooks kept for scripts and tests: #program (with a `value` property, as a
// textarea has), #run, #stop, #examples, #rate, #output, #screen, #status,
// #offer (the button beside the status line, when it offers something),
// #retry (shown when the engine did not load), #dropped (the output's mark),
// #programs (the list of programs, with #program-new, #program-rename,
// #program-name and #program-delete: programs.mjs), #save-picture and
// #save-animation (picture_save.mjs), #copy-output and #clear-output, #renumber;
// document.body.dataset.state is idle, running or done, and once done
// document.body.dataset.exit is the exit status (0, 2 or 3) or "stopped";
// document.body.dataset.engine is loading, ready or failed, and
// document.body.dataset.layout wide or stacked (layout.mjs).
// While a place of the program is marked (a compile error, or the token at
// which a run-time error stopped the run), #program carries data-error-row
// and data-error-col (from 1); data-warning-count counts the warnings of
// the last compile marked in it. The machine panel (#machine opens it) keeps
// its own hooks, listed in machine.mjs.
import { createEditor } from './editor.mjs';
import { createEngine } from './engine.mjs';
import { EXAMPLES } from './examples.mjs';
import { opcodeTitle, sentencesOf } from './hover.mjs';
import { createLayout } from './layout.mjs';
import { createCompileStep } from './compile_step.mjs';
import { createLiveListing } from './live_listing.mjs';
import { createMachine } from './machine.mjs';
import { createOutput } from './output.mjs';
import { createOutputTools } from './output_tools.mjs';
import { createPacer } from './pace.mjs';
import { createPictureSaver } from './picture_save.mjs';
import { LINK_NAME, createPrograms, saveFile } from './programs.mjs';
import { createRunner, silentStop, stopText } from './run.mjs';
import { createSaver } from './save.mjs';
import { createScheduler } from './schedule.mjs';
import { createState } from './state.mjs';

const FRAGMENT = '#program=';
const LINK_MAX = 32 * 1024; // characters of the longest link made
const ADDRESS_MS = 300; // the address follows the text this long after the last change

const $ = (id) => document.getElementById(id);
// The browser's local storage, or null where the page may not have it.
const storage = (() => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
})();
function sessionStorageOf() {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}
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

// Shows `text` in the status line, with a button beside it when `offer`
// is given: { label, action }, the button's text and what it does.
let offerAction = null;
function say(text, offered = null) {
  status.textContent = text;
  offer.hidden = !offered;
  offerAction = offered && offered.action;
  if (offered) offer.textContent = offered.label;
}
offer.addEventListener('click', () => {
  offer.hidden = true;
  if (offerAction) offerAction();
});

// ---------------------------------------------------------------------------
// The editor, the saved text and the address.

const editor = createEditor(programElement, { onChange: changed, onRun: run });
$('program-title').addEventListener('click', () => editor.focus());

// A text that replaces the editor's as one change, undone by Ctrl+Z.
function offerText(label, text, done) {
  return {
    label,
    action() {
      editor.replace(text, { isolate: true, userEvent: 'input.offer' });
      say(done);
    },
  };
}

// The storage full (or missing) is said once, until it takes a write again.
let storageKept = true;
const saver = createSaver(storage, sessionStorageOf(), {
  changed(text) {
    say('Another tab changed this program: its text is kept for you.', offerText('Take the other tab\'s text', text,
      'The other tab\'s text is in the editor; Ctrl+Z brings this one back.'));
  },
  listed: () => programs.render(),
  kept(ok) {
    if (!ok && storageKept) {
      say('The browser\'s storage is full (or off): this program is not saved, and stays in the editor while the page is open. Download it, or delete programs you no longer need.');
    }
    storageKept = ok;
  },
});

const programs = createPrograms(
  {
    list: $('programs'),
    add: $('program-new'),
    rename: $('program-rename'),
    remove: $('program-delete'),
    nameInput: $('program-name'),
  },
  saver,
  editor,
  {
    say,
    leave: () => stop(),
    shown() {
      showExplanation('');
      followAddress();
      showExampleName();
    },
  },
  EXAMPLES,
);

let addressTimer = 0;

function changed(update) {
  if (update.transactions.every((tr) => tr.isUserEvent('load'))) return;
  // The note on an error goes with its mark, at the edit.
  showExplanation('');
  programs.edited();
  save();
  clearTimeout(addressTimer);
  addressTimer = setTimeout(followAddress, ADDRESS_MS);
  showExampleName();
  liveListing.changed();
}

const save = () => saver.save(editor.text());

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
  const text = editor.text();
  const fits = linkOf(text);
  const link = fits ?? location.href.replace(/#.*/s, '');
  try {
    if (link !== location.href) history.replaceState(null, '', link);
    saver.wrote(fits === null ? null : text);
  } catch {
    // An address the browser refuses: the text is saved all the same.
  }
}

// The text is saved at every edit; the address may lag behind it.
function flushPending() {
  save();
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
  option.textContent = example.title;
  examples.append(option);
}
examples.addEventListener('change', () => {
  const example = EXAMPLES.find((e) => e.name === examples.value);
  if (example) programs.openExample(example);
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

// A program that arrives through the address while the page is open is a
// program of the list (unless one has its text), and waits for Run.
window.addEventListener('hashchange', () => {
  const shared = programOfFragment();
  if (!shared) return;
  if (shared.damaged) say(DAMAGED);
  else if (shared.text !== editor.text()) programs.arrived(shared.text);
});

// ---------------------------------------------------------------------------
// Share, open and download.

// The program as a file named after it.
const download = () => saveFile(new Blob([editor.text()], { type: 'text/plain' }), programs.fileName('.bas'));

async function share() {
  const text = editor.text();
  const link = linkOf(text);
  if (link === null) {
    const size = (location.href.replace(/#.*/s, '') + FRAGMENT + encodeURIComponent(text)).length;
    say(`The link would be ${Math.ceil(size / 1024)} KB, too long to share (32 KB at most): download the program instead.`,
      { label: 'Download instead', action: download });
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

// The text of a file's bytes, or null when they are no text: a zero byte,
// or bytes that are no UTF-8.
function textOf(bytes) {
  if (bytes.includes(0)) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}
const fileInput = $('file');
$('open').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', async () => {
  const file = fileInput.files[0];
  fileInput.value = '';
  if (!file) return;
  const text = textOf(new Uint8Array(await file.arrayBuffer()));
  if (text === null) {
    say(`${file.name} is not a text file (it holds bytes that are no UTF-8 text): it was not opened, and the editor keeps its text.`);
    return;
  }
  stop();
  editor.replace(text, { isolate: true, userEvent: 'input.open' });
  say(`${file.name} is open: Run runs it; Ctrl+Z in the editor brings the old text back.`);
});

const help = $('help');
$('help-button').addEventListener('click', () => help.showModal());

// ---------------------------------------------------------------------------
// The canvas, scaled by the layout to the room it has.

const layout = createLayout(document.body, storage);

createPictureSaver(
  { screen, picture: $('save-picture'), animation: $('save-animation') },
  {
    makeEngine: newEngine,
    text: () => editor.text(),
    fileName: (extension) => programs.fileName(extension),
    say,
  },
);
createOutputTools({ copy: $('copy-output'), clear: $('clear-output') }, output, { say });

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
  const stopped = silentStop(why);
  const row = state.engine.stopRow();
  if (row > 0 && (report || stopped)) editor.markAt(row, state.engine.stopCol(), report ? why : stopped.words);
  else if (report) editor.markLine(Number(report[1]), why);
  else if (stopped) editor.markLine(Number(stopped.line), stopped.words);
  if (stopped) showExplanation(stopText(why));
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
    editor.markWarnings([]);
  },
  compiled: () => editor.markWarnings(state.engine.warnings()),
  finished: markError,
  resumed() {
    showExplanation('');
    editor.clearMark();
  },
});

// Run: a new run from a full reset, by the fast loop; by the plain loop,
// as the machine panel's Run on, while a breakpoint is set, so that it
// stops there.
async function run() {
  const text = editor.text();
  scheduler.stop();
  // At once when the engine is there; else once it has loaded.
  if (!state.engine) {
    try {
      state.engine = await enginePromise;
    } catch {
      return; // the status line says why, and offers Retry
    }
  }
  machine.forget();
  if (editor.breakpoints().length) machine.runOn(true);
  else runner.run(text);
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
    back: $('back'),
    backLine: $('back-line'),
    timeline: $('timeline'),
  },
  state,
  runner,
  {
    output,
    text: () => editor.text(),
    breakpoints: () => editor.breakpoints(),
    showRow: (row) => editor.showCurrent(row),
    numberAt: (row) => editor.numberAt(row),
    explain: (row) => opcodeTitle(editor.help, row),
    say,
    opened(open) {
      document.body.dataset.machine = open ? 'open' : 'closed';
      layout.update();
      if (open && state.phase !== 'running') liveListing.update();
    },
  },
);

// The compiler in the machine panel: Compile step replays its moves (a run
// stops first, as for Renumber), and the listing follows the text as it is
// typed while no program runs.
const compileStep = createCompileStep(
  { button: $('compile-step'), box: $('parse-box'), action: $('parse-action'), stack: $('parse-stack'), listing: $('listing') },
  state,
  editor,
  {
    before() {
      stop();
      scheduler.stop();
      machine.forget();
    },
    explain: (row) => opcodeTitle(editor.help, row),
    say,
  },
);
const liveListing = createLiveListing({ panel: $('machine-pane'), listing: $('listing') }, state, editor, {
  // Nothing to list when the stepper or the panel's run shows this text.
  busy: () => compileStep.text() === editor.text() || machine.shows(editor.text()),
  before() {
    if (compileStep.text() !== null) say('The text changed: Compile step starts over.');
    compileStep.end();
    machine.forget();
  },
  explain: (row) => opcodeTitle(editor.help, row),
});
for (const id of ['step', 'step-line', 'step-slice', 'run-on', 'run']) $(id).addEventListener('click', () => compileStep.end());

// Renumber: the lines from 10 in steps of 10, their targets following them,
// as one change that Ctrl+Z takes back; a refusal says why in the status
// line and marks its place. A run or the machine panel's stops first: the
// renumbering compiles the text in the engine.
const RENUMBER_START = 10;
const RENUMBER_STEP = 10;
function renumber() {
  if (!state.engine) {
    say('The engine is still loading: Renumber works once it is there.');
    return;
  }
  stop();
  scheduler.stop();
  machine.forget();
  const text = editor.text();
  // As Run, with the last line's line feed, which the editor's text keeps off.
  const added = text !== '' && !text.endsWith('\n');
  const result = state.engine.renumber(new TextEncoder().encode(added ? text + '\n' : text), RENUMBER_START, RENUMBER_STEP);
  if (result.refused) {
    const { row, col, text: why } = result.refused;
    say(why);
    if (row > 0) editor.markAt(row, col, why);
    return;
  }
  let renumbered = new TextDecoder().decode(result.bytes);
  if (added) renumbered = renumbered.slice(0, -1);
  if (renumbered === text) {
    say(`The lines are numbered from ${RENUMBER_START} in steps of ${RENUMBER_STEP} already.`);
    return;
  }
  editor.renumbered(renumbered);
  say(`Renumbered from ${RENUMBER_START} in steps of ${RENUMBER_STEP}: Ctrl+Z in the editor brings the old numbers back.`);
}
$('renumber').addEventListener('click', renumber);

runButton.addEventListener('click', run);
stopButton.addEventListener('click', stop);
document.addEventListener('keydown', (event) => {
  if (event.defaultPrevented) return;
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    run();
  } else if ((event.key === 's' || event.key === 'S') && (event.ctrlKey || event.metaKey) && !event.altKey) {
    // The program, not the page.
    event.preventDefault();
    download();
  } else if (event.key === 'Escape' && state.phase === 'running' && !help.open) {
    event.preventDefault();
    stop();
  }
});

// ---------------------------------------------------------------------------
// Start: the program of the address, or else the saved text, or else (on
// the first visit) the first example, run as soon as the engine is there.

paintBlack();
const shared = programOfFragment();
const opened = saver.load(shared && !shared.damaged ? shared.text : null, LINK_NAME);
const firstVisit = !shared && opened.text === null && EXAMPLES.length > 0;
programs.start(opened.text);
showExampleName();
setPhase('idle');

// The engine: the web host's module, loaded at the start, and again by
// Retry when it could not be (Run waits for it meanwhile, and is disabled
// while there is none). body[data-engine] is loading, ready or failed.
const retry = $('retry');
let enginePromise = null;
// An instance of the web host's module: the page's, and Save animation's
// own, off-screen.
function newEngine() {
  return import('./basic.mjs').then((module) => createEngine(module.default));
}
function loadEngine() {
  document.body.dataset.engine = 'loading';
  retry.hidden = true;
  say('Loading…');
  enginePromise = newEngine();
  enginePromise.then(
    (loaded) => {
      state.engine = loaded;
      editor.setHelp({ keywords: sentencesOf(loaded.keywords()), opcodes: sentencesOf(loaded.opcodes()) });
      document.body.dataset.engine = 'ready';
      runButton.disabled = false;
      if (state.phase !== 'idle' || status.textContent !== 'Loading…') return;
      if (firstVisit && editor.text() === EXAMPLES[0].text) run();
      else if (shared && shared.damaged) say(`Ready. ${DAMAGED}`);
      else if (opened.linked) say(`Ready. The link's program is "${programs.name()}" of the list; the others are kept there.`);
      else say('Ready. Ctrl+Enter runs.');
    },
    (error) => {
      document.body.dataset.engine = 'failed';
      runButton.disabled = true;
      retry.hidden = false;
      say(`The engine did not load (${error.message || error}): Run can't run anything until it does.`);
    },
  );
}
retry.addEventListener('click', loadEngine);
loadEngine();
