// The engine test: every end-to-end program test (tests/programs/GROUP/
// NAME.bas with NAME.out, and NAME.status when the exit status is not 0)
// runs through the WebAssembly module of the web build (SITE_DIR's, driven
// by web/engine.mjs, as the page drives it) under node and must
// print the same bytes and end with the same status. Tests with NAME.args
// are about the command line and stay out. Where NAME.err locates a
// run-time stop, the engine must give the same place and text; the
// warnings that begin it ("NAME.bas:ROW:COL: warning: TEXT", the row, the
// caret) are the engine's, place and text.
//
//   node engine.mjs SITE_DIR PROGRAMS_DIR
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, programs] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

const MAX_SLICES = 1e8; // far more than any program test runs

function runProgram(bytes) {
  const chunks = [];
  if (!engine.load(bytes)) throw new Error('program text too long');
  let warnings = [];
  if (engine.compile()) {
    warnings = engine.warnings();
    for (let n = 0; engine.status() < 0 && n < MAX_SLICES; ) {
      n += engine.run(4096);
      chunks.push(engine.takeOutput());
    }
  }
  chunks.push(engine.takeOutput());
  return {
    output: Buffer.concat(chunks),
    status: engine.status(),
    stop: engine.stop(),
    warnings,
    stopAt: `${engine.stopRow()}:${engine.stopCol()}: ${engine.stopText()}`,
  };
}

// Shown as `cat -A` does, so that blanks, line ends and odd bytes are seen.
const visible = (bytes) =>
  [...bytes]
    .map((b) => (b === 10 ? '$\n' : b < 32 ? '^' + String.fromCharCode(b + 64) : String.fromCharCode(b)))
    .join('');

let passed = 0;
let failed = 0;
let skipped = 0;
for (const group of readdirSync(programs, { withFileTypes: true }).filter((d) => d.isDirectory())) {
  const dir = join(programs, group.name);
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.out')).sort()) {
    const name = file.slice(0, -4);
    const test = `${group.name}/${name}`;
    if (existsSync(join(dir, name + '.args'))) {
      skipped++;
      continue;
    }
    const want = readFileSync(join(dir, file));
    const statusFile = join(dir, name + '.status');
    const wantStatus = existsSync(statusFile) ? Number(readFileSync(statusFile, 'utf8').trim()) : 0;
    const got = runProgram(readFileSync(join(dir, name + '.bas')));
    const problems = [];
    if (!got.output.equals(want)) {
      problems.push(`output differs\n--- expected\n${visible(want)}\n--- actual\n${visible(got.output)}`);
    }
    if (got.status !== wantStatus) problems.push(`exit status ${got.status}, expected ${wantStatus}`);
    // A compile error's NAME.err holds its location lines ("NAME.bas:ROW:
    // COL: REPORT: CAUSE", the row, the caret); the page shows the report.
    // A run-time error's holds the place where it stopped the run
    // ("NAME.bas:ROW:COL: REPORT in L"), which the engine must give too.
    const errFile = join(dir, name + '.err');
    let err = existsSync(errFile) ? readFileSync(errFile, 'latin1') : '';
    const wantWarnings = [];
    for (let m; (m = err.match(/^\S+\.bas:(\d+):(\d+): warning: ([^\n]*)\n[^\n]*\n[^\n]*\n/)); ) {
      wantWarnings.push({ row: Number(m[1]), col: Number(m[2]), text: m[3] });
      err = err.slice(m[0].length);
    }
    if (JSON.stringify(got.warnings) !== JSON.stringify(wantWarnings)) {
      problems.push(`warnings ${JSON.stringify(got.warnings)}, expected ${JSON.stringify(wantWarnings)}`);
    }
    if (err !== '') {
      const place = err.match(/^\S+\.bas:(\d+:\d+: ([^\n]*))\n/);
      if (place && got.status === 2 && !place[2].startsWith(got.stop + ': ')) {
        problems.push(`stop reason ${JSON.stringify(got.stop)}, expected ${JSON.stringify(place[2])}`);
      }
      if (place && got.status === 3 && got.stopAt !== place[1]) {
        problems.push(`stopped at ${JSON.stringify(got.stopAt)}, expected ${JSON.stringify(place[1])}`);
      }
    }
    if (problems.length) {
      failed++;
      console.log(`FAIL ${test}: ${problems.join('; ')}`);
    } else {
      passed++;
    }
  }
}
// The web host's own interface, beyond what the program tests see.
const bytes = (text) => new TextEncoder().encode(text);
const ascii = (data) => new TextDecoder().decode(data);
function hostCheck(name, ok, detail = '') {
  if (ok) passed++;
  else {
    failed++;
    console.log(`FAIL host: ${name}${detail ? `: ${detail}` : ''}`);
  }
}
const isBlack = (px) => px.every((b, i) => (i % 4 === 3 ? b === 255 : b === 0));

// Output not yet taken stops the run before it could overflow, and none is
// lost: an endless PRINT loop fills the buffer, then goes on once taken.
engine.load(bytes('10 PRINT "0123456789012345678901234567890123456789012345678", N : N = N + 1 : GOTO 10\n'));
engine.compile();
engine.takeOutput();
const ran = engine.run(1e6);
const refused = engine.run(1);
const firstTake = engine.takeOutput();
hostCheck('untaken output ends a run early, the program still running', ran > 0 && ran < 1e6 && engine.status() === -1, `${ran} slices`);
hostCheck('a take holds no more than the buffer', firstTake.length > 32768 && firstTake.length <= 65536, `${firstTake.length} bytes`);
hostCheck('no slice runs while the untaken output leaves too little room', refused === 0);
hostCheck('once taken, the run goes on', engine.run(1) === 1 && engine.run(1e6) > 0);
const printed = ascii(Buffer.concat([firstTake, engine.takeOutput()])).split('\n');
hostCheck('no output is lost between takes', printed.slice(0, -1).every((l, i) => l === `"0123456789012345678901234567890123456789012345678" ${((i + 32768) % 65536) - 32768} `), printed.slice(-3, -1).join(' | '));
hostCheck('a second take right after a take is empty', engine.takeOutput().length === 0);

// The text buffer's bound.
hostCheck('a text of the largest size loads', engine.load(new Uint8Array(engine.textMax)));
hostCheck('a text one byte longer does not', !engine.load(new Uint8Array(engine.textMax + 1)));

// The reason of the end, for each kind of end, and where a run-time error
// stopped the run: row, column and the location line's text.
const ends = [
  ['10 PRINT 1\n', 0, '', 0, 0, ''],
  ['10 PRINT\n', 2, 'syntax error in 10', 0, 0, ''],
  ['10 DIM A(2) : DIM A(2)\n', 3, 'Dim err! in 10', 1, 15, 'Dim err! in 10'],
  ['10 GOSUB 40000\n', 3, 'line 10: GOSUB -25536: line not in the table of jump targets', 1, 4, 'GOSUB -25536: line not in the table of jump targets in 10'],
  ['10 PRINT 1\n20 X = 7 MOD 0\n', 3, 'Division by zero! in 20', 2, 10, 'Division by zero! in 20'],
];
for (const [text, status, reason, row, col, at] of ends) {
  engine.load(bytes(text));
  if (engine.compile()) while (engine.status() < 0) engine.run(100);
  hostCheck(`${JSON.stringify(text)} ends with ${status}: ${JSON.stringify(reason)}`, engine.status() === status && engine.stop() === reason, `${engine.status()} ${JSON.stringify(engine.stop())}`);
  hostCheck(`${JSON.stringify(text)} stops at ${row}:${col}: ${JSON.stringify(at)}`, engine.stopRow() === row && engine.stopCol() === col && engine.stopText() === at, `${engine.stopRow()}:${engine.stopCol()}: ${JSON.stringify(engine.stopText())}`);
}

// The warnings: those of the compiled program, none before it compiled or
// when it did not.
engine.load(bytes('10 PRINT 1\n20 GOSUB 50 : GOTO 10\n'));
hostCheck('no warnings before the compile', engine.warnings().length === 0);
engine.compile();
hostCheck('the warnings of the compiled program, place and text', JSON.stringify(engine.warnings()) === JSON.stringify([{ row: 2, col: 10, text: 'there is no line 50' }]), JSON.stringify(engine.warnings()));
engine.load(bytes('10 GOTO 50\n20 PRINT\n'));
engine.compile();
hostCheck('none when the program did not compile', engine.warnings().length === 0);

// Renumbering: every renumbering test of the command line (the program
// tests of tests/programs/renumber whose NAME.args asks only for
// --renumber, with --start and --step, but for those that the command line
// refuses, exit status 1) renumbers the same through the engine: the text
// of NAME.out, or the refusal that NAME.err locates.
const renumberDir = join(programs, 'renumber');
let renumbered = 0;
for (const file of readdirSync(renumberDir).filter((f) => f.endsWith('.args')).sort()) {
  const name = file.slice(0, -5);
  const args = readFileSync(join(renumberDir, file), 'utf8').split('\n').filter(Boolean);
  const options = { start: 10, step: 10 };
  let source = null;
  let plain = true;
  for (let i = 0; i < args.length; i++) {
    const [flag, value] = args[i].split('=');
    if (flag === '--renumber') continue;
    if (flag === '--start' || flag === '--step') options[flag.slice(2)] = Number(value ?? args[++i]);
    else if (!args[i].startsWith('-') && source === null) source = args[i];
    else plain = false;
  }
  const statusFile = join(renumberDir, name + '.status');
  const usage = existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim() === '1'; // the command line's own refusal
  if (!plain || source === null || usage) continue;
  renumbered++;
  const got = engine.renumber(readFileSync(join(renumberDir, source)), options.start, options.step);
  const errFile = join(renumberDir, name + '.err');
  if (existsSync(errFile)) {
    const want = /^\S+\.bas:(\d+):(\d+): ([^\n]*)\n/.exec(readFileSync(errFile, 'utf8'));
    const r = got.refused;
    hostCheck(`renumber/${name} is refused as basic refuses it`, r !== undefined && `${r.row}:${r.col}: ${r.text}` === `${want[1]}:${want[2]}: ${want[3]}`, JSON.stringify([got, want && want[0]]));
  } else {
    const want = readFileSync(join(renumberDir, name + '.out'));
    hostCheck(`renumber/${name} gives basic's text`, got.bytes !== undefined && Buffer.from(got.bytes).equals(want), JSON.stringify(got.refused ?? ascii(got.bytes)));
  }
}
hostCheck('the renumbering tests of the command line ran through the engine', renumbered >= 5, `${renumbered}`);
// Its bounds: a text that the renumbering would make longer than the text
// buffer is refused, and the engine runs a program loaded after a
// renumbering as always.
// One byte longer renumbered: "1" becomes "10".
const growing = (size) => bytes(`1 X = 1${' '.repeat(size - 8)}\n`);
const fills = engine.renumber(growing(engine.textMax - 1), 10, 10);
hostCheck('a renumbered text as long as the text buffer is given', fills.bytes !== undefined && fills.bytes.length === engine.textMax, JSON.stringify(fills.refused));
const tooLong = engine.renumber(growing(engine.textMax), 10, 10);
hostCheck('a renumbered text longer than the text buffer is refused', tooLong.refused !== undefined && /do not fit in \d+ bytes$/.test(tooLong.refused.text), JSON.stringify(tooLong.refused));
hostCheck('a text longer than the text buffer is refused', engine.renumber(new Uint8Array(engine.textMax + 1), 10, 10).refused !== undefined);
engine.load(bytes('10 PRINT 6 * 7\n'));
engine.compile();
engine.run(10);
hostCheck('a program loaded after a renumbering runs', engine.status() === 0 && ascii(engine.takeOutput()) === '42 \n');

// The help tables: every keyword of the scanner and every instruction of
// the machine, each with its sentence; the listing names only instructions
// of the table.
const keywords = engine.keywords();
const opcodes = engine.opcodes();
hostCheck(
  'the keywords, each in upper case with a sentence of one line',
  keywords.length >= 20 && keywords.every((k) => /^[A-Z]+$/.test(k.name) && k.sentence !== '' && !/[\n\t]/.test(k.sentence)) &&
    ['PRINT', 'GOSUB', 'REM', 'MOD', 'AND'].every((n) => keywords.some((k) => k.name === n)),
  JSON.stringify(keywords.slice(0, 3)),
);
hostCheck(
  'the instructions, from END, each with a sentence of one line',
  opcodes[0].name === 'END' && new Set(opcodes.map((o) => o.name)).size === opcodes.length && opcodes.every((o) => /^[A-Z]+$/.test(o.name) && o.sentence !== '' && !/[\n\t]/.test(o.sentence)),
  JSON.stringify(opcodes.slice(0, 3)),
);
engine.load(bytes('10 DIM A(3) : FOR I = 0 TO 2 : A(I) = RND(9) : NEXT\n20 GOSUB 40 : PRINT A(1), "X" : IF I > 1 THEN END\n40 CLS 1 : PSET (1, 2), 3 : LINE (1, 2)-(3, 4), 5 : CIRCLE (9, 9), 2, 1 : RETURN\n'));
engine.compile();
const listed = [...engine.listing().matchAll(/^[0-9]+ ([A-Z]+)/gm)].map((m) => m[1]);
hostCheck('the listing names only instructions of the table', listed.length > 30 && listed.every((n) => opcodes.some((o) => o.name === n)), listed.filter((n) => !opcodes.some((o) => o.name === n)).join(' '));

// The canvas: the default size, opaque black after every load.
engine.load(bytes('10 CLS 7 : PSET (0, 0), 1\n'));
hostCheck('a loaded program starts on an opaque black 320x200 canvas', engine.width() === 320 && engine.height() === 200 && isBlack(engine.pixels()));
engine.compile();
engine.run(10);
const px = engine.pixels();
hostCheck('drawing reaches the canvas', px[0] === 255 && px[1] === 0 && px[2] === 0 && px[4] === 255 && px[5] === 255 && px[6] === 255, [...px.subarray(0, 8)].join(' '));
engine.load(bytes('10 PRINT 1\n'));
hostCheck('the next load starts on a black canvas again', isBlack(engine.pixels()));

// Frames (host.h): a run returns at the end of the slice in which a frame
// ended, and the copy of that frame stays whole while the program draws on.
const lit = (data) => {
  const at = [];
  for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) at.push(i / 4);
  return at.join(',');
};
// Each frame, one white pixel at (X, 1), spans several slices: the delay
// loop alone runs more than one slice.
engine.load(bytes('10 FOR X = 1 TO 5 : CLS 0 : PSET (X, 1), 7 : FOR J = 1 TO 40 : NEXT : NEXT\n'));
hostCheck('a loaded program has ended no frame', engine.frames() === 0);
engine.compile();
const calls = [];
while (engine.status() < 0 && calls.length < 10) {
  const n = engine.run(1e6);
  calls.push({ n, frames: engine.frames(), frame: lit(engine.framePixels()), canvas: lit(engine.pixels()) });
}
const want = [1, 2, 3, 4, 5].map((x) => String(320 + x));
hostCheck(
  'a run returns after the slice that ends a frame, one call per frame, and the frame is kept whole',
  calls.length === 5 && calls.every((c, i) => c.n > 1 && c.n < 1e6 && c.frames === i + 1 && c.frame === want[i]),
  JSON.stringify(calls),
);
hostCheck(
  'the canvas goes on from the CLS that ended the frame',
  calls.slice(0, 4).every((c, i) => c.canvas === '' || c.canvas === want[i + 1]),
  JSON.stringify(calls),
);
hostCheck('the end of the run ends its last frame, the final canvas, once', engine.status() === 0 && engine.run(1e6) === 0 && engine.frames() === 5 && lit(engine.framePixels()) === lit(engine.pixels()));
// Frames that end in every slice: each call runs one slice.
engine.load(bytes('10 CLS 0 : PSET (X, 0), 7 : X = X + 1 : GOTO 10\n'));
engine.compile();
const oneEach = [engine.run(1e6), engine.run(1e6), engine.run(1e6)];
hostCheck('frames ending in every slice return after every slice', oneEach.every((n) => n === 1) && engine.frames() >= 3 && engine.status() === -1, `${oneEach} ${engine.frames()}`);
// Without CLS: the one frame is the end of the run, also when nothing was drawn.
for (const [text, what] of [['10 FOR I = 0 TO 99 : PSET (I, 2), 7 : NEXT\n', 'a drawing without CLS'], ['10 PRINT 1\n', 'a run that draws nothing']]) {
  engine.load(bytes(text));
  engine.compile();
  const n = engine.run(1e6);
  hostCheck(`${what} runs to its end in one call and has one frame, its final canvas`, n >= 1 && engine.status() === 0 && engine.frames() === 1 && lit(engine.framePixels()) === lit(engine.pixels()), `${n} ${engine.frames()}`);
}

console.log(`engine: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed || passed === 0 ? 1 : 0);
