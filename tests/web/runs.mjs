// The runs test: WebRun(N) runs its slices back to back, in runs as long as
// the room left in the output buffer allows, and must leave everything a
// page can see exactly as N slices run one at a time would: the slices it
// says it ran, the output, the frames, the status, the stop, the counts
// and the place of the machine panel. Two more module instances are the
// references: one runs each call's slices by calls of WebRun(1), the other
// by steps of the machine panel to the end of each slice (the plain loop,
// which counts the instructions it runs, as WebRun's slices do not); both
// test between the slices what WebRun tests: the end, a frame that ended,
// and a refusal for want of room.
//
// The programs print as much as a slice can (so that the buffer fills and
// the room decides where a run stops), end frames often, and stop with
// errors, END and a halt at many places; each runs under several patterns
// of calls: large and small requests, output taken after every call, now
// and then or only when a call is refused, and steps of the machine panel
// in between.
//
//   node runs.mjs SITE_DIR
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './check.mjs';

const [site] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const wasm = readFileSync(join(site, 'basic.wasm'));
const tested = await createEngine(BasicModule, wasm);
const byOne = await createEngine(BasicModule, wasm);
const plain = await createEngine(BasicModule, wasm);
const engines = [tested, byOne, plain];
const { check, finish } = checks('runs', { quiet: true });

const bytes = (text) => new TextEncoder().encode(text);
const S = '0123456789'.repeat(6); // the longest string: 60 characters
const Q = `"${S}"`;

// Programs: [name, text, whether it prints enough to fill the buffer under
// the patterns that take the output only when a call is refused]. The
// endless ones stop at the test's bound.
const programs = [
  // As many of the longest strings as a line can hold (its texts take at
  // most 255 bytes), as fast as they print.
  ['print the longest strings', `10 PRINT ${Q}, ${Q}, ${Q}, "X" : GOTO 10\n`, true],
  // Every slice prints 640 bytes (five passes of ten instructions), so that
  // after 96 slices the room left is exactly the room a slice needs.
  ['print 640 bytes a slice', `10 PRINT ${Q}, "${S.slice(0, 56)}", "OK" : GOTO 10\n`, true],
  ['print strings and numbers', `10 PRINT ${Q}, I, ${Q}, 0 - I : I = I + 1 : GOTO 10\n`, true],
  // Division by zero after K passes, at many places in the slices.
  ...[97, 311, 700, 701, 702, 703, 704, 1499].map((k) => [
    `print, then a division by zero after ${k} passes`,
    `10 PRINT ${Q}, I, ${Q} : I = I + 1 : X = 7 / (${k} - I) : GOTO 10\n`,
    k > 500,
  ]),
  ['print, then END', `10 FOR I = 1 TO 1333 : PRINT ${Q}, I, ${Q} : NEXT\n20 PRINT "DONE" : END\n`, true],
  ['print, then RETURN without GOSUB', `10 PRINT ${Q}, I : I = I + 1 : IF I > 1777 THEN RETURN\n20 GOTO 10\n`, true],
  ['print, then GOSUB too deep', `10 PRINT ${Q}, I, ${Q} : I = I + 1 : GOSUB 10\n`, false],
  // A frame ends in almost every slice, and output with it.
  ['a frame and a line each pass', `10 CLS 0 : PSET (X, 0), 7 : X = X + 1 : PRINT X : IF X < 2500 THEN GOTO 10\n`],
  // Frames at every phase of the slices: a delay loop of a length that
  // changes with every frame.
  [
    'frames after delays of every length',
    `10 CLS 0 : PSET (X, 1), 7 : FOR J = 0 TO X MOD 37 : PRINT ${Q}, J : NEXT : X = X + 1 : GOTO 10\n`,
    true,
  ],
  ['frames, then a division by zero', `10 CLS 0 : LINE (0, 0)-(X, 9), 2 : PRINT ${Q} : X = X + 1 : Y = 5 / (900 - X) : GOTO 10\n`],
  // Nothing printed, no frame: only the request bounds a run.
  ['a loop that prints nothing', '10 I = I + 1 : IF I < 30000 THEN GOTO 10\n20 PRINT I\n'],
];

// Patterns of calls: the slices asked for, cycled; after how many calls
// the output is taken (0: only when a call is refused); and every how
// many calls the machine panel steps, with the counts of instructions it
// steps, cycled.
const patterns = [
  { name: 'large, taken every call', sizes: [1e6], take: 1 },
  { name: 'large, taken when refused', sizes: [1e6], take: 0 },
  { name: 'growing, taken every other call', sizes: [1, 2, 3, 5, 8, 13, 21, 34, 55], take: 2 },
  { name: 'mixed, taken when refused', sizes: [19, 20, 21, 40, 7, 1, 64], take: 0 },
  { name: 'mixed, with steps', sizes: [17, 64, 4096, 3, 250], take: 3, stepEvery: 4, steps: [1, 7, 49, 50, 120, 23] },
];

const SLICES = 6000; // the most slices one program runs under one pattern
const CALLS = 20000;

// WebRun(n) as the slices one by one, each run by `slice` (which returns
// false when it was refused): the first always, each further one while the
// program runs, no frame has ended and there is room.
function runOneByOne(engine, n, slice) {
  const frames = engine.frames();
  let ran = 0;
  while (ran < n && engine.status() < 0 && engine.frames() === frames && slice()) ran++;
  return ran;
}

let runOneRanMore = '';
function runOne() {
  const one = byOne.run(1);
  if (one > 1) runOneRanMore = `run(1) ran ${one}`;
  return one > 0;
}

// The rest of the slice by steps: a panel step may have left the run
// inside one (WebRun ends that slice first).
let plainPlace = 0;
function stepSlice() {
  const want = plain.machine(0).sliceMax - plainPlace;
  const ran = plain.step(want);
  if (ran === 0) return false;
  plainPlace = 0;
  return true;
}

const seen = (engine) => {
  const m = engine.machine(0);
  return {
    status: engine.status(),
    stop: engine.stop(),
    frames: engine.frames(),
    slices: m.slices,
    instructions: m.instructions,
    pc: m.pc,
    line: m.line,
    place: m.place,
    stack: m.stackWords,
  };
};

function sameCanvas(a, b) {
  const x = a.pixels();
  const y = b.pixels();
  const fx = a.framePixels();
  const fy = b.framePixels();
  return Buffer.compare(x, y) === 0 && (a.frames() === 0 || Buffer.compare(fx, fy) === 0);
}

// Everything but the instructions, which only the plain reference counts,
// and, once the run is over, the place in the slice it ended in, which only
// steps keep.
const panelOnly = (s) => ({ ...s, instructions: 0, place: s.status >= 0 ? 0 : s.place });
const sameButCount = (a, b) => JSON.stringify(panelOnly(a)) === JSON.stringify(panelOnly(b));

let calls = 0;
for (const [name, text, fills] of programs) {
  for (const pattern of patterns) {
    const what = `${name} (${pattern.name})`;
    for (const engine of engines) {
      engine.load(bytes(text));
      check(`${what}: compiles`, engine.compile());
    }
    plainPlace = 0;
    let total = 0;
    let differs = '';
    let refused = 0;
    let sinceTake = 0;
    let lastChunk = 0;
    let framesBefore = 0;
    for (let call = 0; call < CALLS && total < SLICES && tested.status() < 0 && !differs; call++) {
      if (pattern.stepEvery && call % pattern.stepEvery === pattern.stepEvery - 1) {
        const count = pattern.steps[(call / pattern.stepEvery) % pattern.steps.length | 0];
        const ran = engines.map((e) => e.step(count));
        plainPlace = plain.machine(0).place;
        if (ran[1] !== ran[0] || ran[2] !== ran[0]) differs = `call ${call}: step(${count}) ran ${ran}`;
      }
      const size = pattern.sizes[call % pattern.sizes.length];
      const a = tested.run(size);
      const b = runOneByOne(byOne, size, runOne);
      const c = runOneByOne(plain, size, stepSlice);
      total += a;
      lastChunk = a;
      if (a === 0) refused++;
      const [sa, sb, sc] = engines.map(seen);
      const run = `call ${call}: run(${size}) ran ${a}`;
      if (a > size || runOneRanMore) differs = `${run}, more than asked ${runOneRanMore}`;
      else if (a !== b || a !== c) differs = `${run}, one by one ${b}, by steps ${c}`;
      else if (JSON.stringify(sa) !== JSON.stringify(sb)) differs = `${run}, left ${JSON.stringify(sa)}, one by one ${JSON.stringify(sb)}`;
      else if (!sameButCount(sa, sc)) differs = `${run}, left ${JSON.stringify(sa)}, by steps ${JSON.stringify(sc)}`;
      else if (sa.frames !== framesBefore && !(sameCanvas(tested, byOne) && sameCanvas(tested, plain))) {
        differs = `${run}, which ended a frame, left another canvas or frame`;
      }
      framesBefore = sa.frames;
      sinceTake++;
      if ((pattern.take && sinceTake >= pattern.take) || a === 0) {
        sinceTake = 0;
        const [oa, ob, oc] = engines.map((e) => e.takeOutput());
        if (Buffer.compare(oa, ob) !== 0 || Buffer.compare(oa, oc) !== 0) {
          differs = `call ${call}: took ${oa.length} bytes, one by one ${ob.length}, by steps ${oc.length}, or other bytes`;
        }
      }
      calls++;
    }
    check(`${what}: as the slices one by one`, !differs, differs);
    const last = engines.map((e) => e.takeOutput());
    check(`${what}: the output taken last agrees`, Buffer.compare(last[0], last[1]) === 0 && Buffer.compare(last[0], last[2]) === 0);
    check(`${what}: the canvas and the last frame agree`, sameCanvas(tested, byOne) && sameCanvas(tested, plain));
    // The test means something only when the program ran a while, and the
    // patterns that leave the output untaken met the room's limit.
    check(`${what}: ran`, total > 50 || tested.status() >= 0, `${total} slices, the last call ${lastChunk}`);
    if (pattern.take === 0 && fills) check(`${what}: the buffer filled`, refused > 0, `${total} slices`);
  }
}
// Where the room stops a run: a slice begins while the output not taken
// leaves 4096 bytes free of the 65536, so the 97th slice still begins
// with 61440 bytes printed, and the 98th does not.
for (const engine of [tested, plain]) {
  engine.load(bytes(programs.find(([name]) => name === 'print 640 bytes a slice')[1]));
  engine.compile();
}
plainPlace = 0;
const fill = tested.run(1e6);
const fillSteps = runOneByOne(plain, 1e6, stepSlice);
check('a slice begins with exactly the room it needs', fill === 97 && fillSteps === 97 && tested.takeOutput().length === 97 * 640, `${fill} slices, by steps ${fillSteps}`);
check('the calls were many', calls > 1000, `${calls}`);
finish();
