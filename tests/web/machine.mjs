// The machine test: the web host's view of the machine (SITE_DIR's module,
// driven by web/engine.mjs as the page drives it) agrees with the command
// line's. Every end-to-end program test (tests/programs/GROUP/
// NAME.bas without NAME.args) is compiled by the WebAssembly module under
// node and
// - its listing must be what `basic --code` prints, with and without steps;
// - it is stepped one instruction at a time, for at most STEPS
//   instructions, and after each step the slice, the instruction and the
//   stack that the module shows must make the line that `basic --trace`
//   writes for that instruction, but for what the trace adds: the values
//   of the scalars ("VAR N=2"), the names of the frames' words
//   ("NUM 21 (code 21)") and the notes after " ; ";
// - then it runs on with WebRun, and the whole output and the status must
//   be those of NAME.out and NAME.status: stepping changes nothing;
// - the instructions run count the same after that, after a run by WebRun
//   alone and after stepping it all.
// A few programs check the variables, the line table, the numbered lines
// and the counts as well, and a few more going back in a run and who wrote
// each value.
//
//   node machine.mjs SITE_DIR PROGRAMS_DIR BASIC
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './check.mjs';

const [site, programs, basic] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

const STEPS = 2000;
const bytes = (text) => new TextEncoder().encode(text);
const { check, finish } = checks('machine', { quiet: true });

// What basic prints for the program file: stdout of --code (and --steps)
// and the first STEPS lines of the trace.
function commandLine(file) {
  const run = (args) => spawnSync(basic, [...args, file], { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe'] });
  const code = run(['--code']);
  const steps = run(['--code', '--steps']);
  const trace = run(['--trace', '--trace-limit', String(STEPS)]);
  return {
    compiled: code.status === 0,
    code: code.stdout.toString('latin1'),
    steps: steps.stdout.toString('latin1'),
    trace: trace.stderr.toString('latin1').split('\n').filter((l) => /^[0-9]/.test(l)),
  };
}

// The listing's instruction lines by code index.
function instructions(listing) {
  const byIndex = new Map();
  for (const line of listing.split('\n')) {
    const m = /^([0-9]+) (.*)$/.exec(line);
    if (m) byIndex.set(Number(m[1]), line);
  }
  return byIndex;
}

// A stack entry as the module shows it, and what the trace may add to it.
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
function entryPattern(e) {
  if (e.tag === 'VAR') return escape(e.text) + '(=-?[0-9]+)?';
  if (e.tag === 'NUM') return escape(e.text) + '( \\((code [0-9]+|[^)]*)\\))?';
  return escape(e.text);
}

// Steps the loaded, compiled program and returns, for each step, the line
// the module shows and the pattern of the trace's line for it.
function stepTrace(limit, listing) {
  const byIndex = instructions(listing);
  const lines = [];
  for (let n = 0; n < limit && engine.status() < 0; n++) {
    const pc = engine.machine().pc;
    if (engine.step(1) !== 1) break;
    const m = engine.machine();
    const stack = m.stack.map((e) => e.text).join(', ');
    const head = `${m.slices} ${byIndex.get(pc)} |`;
    const pattern = escape(head) + (stack ? ' ' + m.stack.map(entryPattern).join(', ') : '');
    lines.push({ text: head + (stack ? ' ' + stack : ''), pattern: new RegExp(`^${pattern}( ; .*)?$`) });
  }
  return lines;
}

function runOn() {
  const chunks = [engine.takeOutput()];
  for (let n = 0; engine.status() < 0 && n < 1e8; ) {
    n += engine.run(4096);
    chunks.push(engine.takeOutput());
  }
  return Buffer.concat(chunks);
}

for (const group of readdirSync(programs, { withFileTypes: true }).filter((d) => d.isDirectory())) {
  const dir = join(programs, group.name);
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.out')).sort()) {
    const name = file.slice(0, -4);
    const test = `${group.name}/${name}`;
    if (existsSync(join(dir, name + '.args'))) continue;
    const bas = join(dir, name + '.bas');
    const want = commandLine(bas);
    engine.load(readFileSync(bas));
    const compiled = engine.compile();
    check(`${test}: compiles as on the command line`, compiled === want.compiled);
    if (!compiled) continue;
    // The module's texts are read as UTF-8; compare on programs that are ASCII.
    const ascii = /^[\x00-\x7f]*$/.test(want.code);
    if (ascii) {
      check(`${test}: the listing is basic --code's`, engine.listing() === want.code);
      check(`${test}: the listing with steps is basic --code --steps'`, engine.listing(true) === want.steps);
    }
    const got = stepTrace(STEPS, want.code);
    const differs = got.findIndex((l, i) => want.trace[i] === undefined || !l.pattern.test(want.trace[i]));
    if (ascii) {
      check(`${test}: each step shows what the trace says`, differs < 0 && got.length === want.trace.length,
        differs >= 0 ? `step ${differs + 1}: ${got[differs].text} | trace: ${want.trace[differs]}` : `${got.length} steps, ${want.trace.length} trace lines`);
    }
    const output = Buffer.concat([Buffer.from(runOn())]);
    const statusFile = join(dir, name + '.status');
    const wantStatus = existsSync(statusFile) ? Number(readFileSync(statusFile, 'utf8').trim()) : 0;
    check(`${test}: stepping then running on prints what a run prints`, output.equals(readFileSync(join(dir, file))));
    check(`${test}: and ends with the same status`, engine.status() === wantStatus, `${engine.status()}`);
    // The instructions run: the same count stepped then run on, run by the
    // fast loop alone, and stepped to the end.
    const mixed = engine.runInstructions();
    engine.load(readFileSync(bas));
    engine.compile();
    runOn();
    const fast = engine.runInstructions();
    engine.load(readFileSync(bas));
    engine.compile();
    for (let n = 0; engine.status() < 0 && n < 1e8; ) {
      n += engine.step(1 << 20);
      engine.takeOutput();
    }
    const stepped = engine.machine(0).instructions;
    check(`${test}: the instructions run are counted alike by both loops`, mixed === fast && fast === stepped && engine.runInstructions() === stepped,
      `stepped then run ${mixed}, run ${fast}, stepped ${stepped}`);
  }
}

// The variables, the lines and the counts, on a program of each kind.
engine.load(bytes('10 X = 5\n\n20 DIM A(3) : A(1) = 7\n30 GOSUB 50\n40 END\n50 RETURN\n'));
engine.compile();
check('lines: each numbered line with its row and its line start',
  JSON.stringify(engine.lines()) === JSON.stringify([{ row: 1, pc: 0 }, { row: 3, pc: 7 }, { row: 4, pc: 21 }, { row: 5, pc: 26 }, { row: 6, pc: 29 }]),
  JSON.stringify(engine.lines()));
let m = engine.machine();
check('before the first step: pc 0, nothing run, no slice begun', m.pc === 0 && m.instructions === 0 && m.slices === 0 && m.vars.length === 0);
check('the line table', JSON.stringify(m.adr) === JSON.stringify([{ line: 10, pc: 0 }, { line: 20, pc: 7 }, { line: 30, pc: 21 }, { line: 40, pc: 26 }, { line: 50, pc: 29 }]));
engine.step(4); // ADR, PUSHNUM 5, PUSHVAR X, VAR
m = engine.machine();
check('a scalar comes into being with its value', m.vars.length === 1 && m.vars[0].name === 'X' && m.vars[0].kind === 'scalar' && m.vars[0].values[0] === 5, JSON.stringify(m.vars));
check('the counts after four steps', m.pc === 7 && m.instructions === 4 && m.slices === 1 && m.place === 4, JSON.stringify([m.pc, m.instructions, m.slices, m.place]));
engine.step(9); // ADR 20, PUSHNUM 3, PUSHARRAY, DIM, PUSHNUM 1, PUSHNUM 7, PUSHARRAY, ARRAY, ADR 30
m = engine.machine();
check('an array with its size and elements', m.vars[1].name === 'A' && m.vars[1].kind === 'array' && m.vars[1].size === 3 && m.vars[1].values.join() === '0,7,0', JSON.stringify(m.vars[1]));
engine.step(2); // PUSHNUM 50, GOSUB
m = engine.machine();
check('a GOSUB frame: the return index, then the marker', m.stack.length === 2 && m.stack[0].tag === 'NUM' && m.stack[0].value === 26 && m.stack[1].tag === 'GOSUB' && m.stack[1].value === 0 && m.pc === 29 && m.line === 30, JSON.stringify(m.stack));
check('stack words in use and the limits', m.stackWords === 4 && m.stackMax === 98 && m.varMax === 200 && m.workMax === 2000);
engine.step(100);
m = engine.machine();
check('the run ends at END, having run 19 instructions in one slice', engine.status() === 0 && m.instructions === 19 && m.slices === 1, JSON.stringify([m.instructions, m.slices]));
check('no step once the run has ended', engine.step(1) === 0);

// Slices: stepping 30, then WebRun ends the slice by the plain loop, so
// that the slice count is that of an uninterrupted run.
engine.load(bytes('10 FOR I = 1 TO 100 : NEXT\n20 PRINT I\n'));
engine.compile();
engine.step(30);
engine.run(1);
m = engine.machine();
check('WebRun first ends the slice that steps began', m.slices === 1 && m.place === 0 && m.instructions === 50 && m.pc === 9, JSON.stringify([m.slices, m.place, m.instructions, m.pc]));
const rest = runOn();
check('and the run goes on to the same output', new TextDecoder().decode(rest) === '101 \n' && engine.status() === 0);

// ---------------------------------------------------------------------------
// Going back (web/timeline.mjs over the snapshots of web.h): forwards to N
// and then back to N - M is the state that stepping forwards to N - M
// alone reaches, on programs that cross slice ends, end frames, call
// subroutines, draw random numbers and stop on errors. The state compared
// is all that the machine panel shows: the machine (place, counts, stack,
// variables with who wrote them), the status and the stop, the frames, the
// canvas, the last frame once there is one, and the output.
const { createHistory, SNAPSHOT_MAX, INTERVAL_FIRST } = await import(new URL('../../web/timeline.mjs', import.meta.url));

function pixelsHash(bytes) {
  let h = 2166136261;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619);
  return h >>> 0;
}

// The output as the page keeps it, in a text of bytes.
function textOutput() {
  let text = '';
  return {
    length: () => text.length,
    cut(n) {
      text = text.slice(0, n);
    },
    take() {
      text += Buffer.from(engine.takeOutput()).toString('latin1');
    },
    text: () => text,
  };
}

function shown(out) {
  return JSON.stringify({
    machine: engine.machine(1000),
    run: engine.runInstructions(),
    status: engine.status(),
    stop: engine.stop(),
    frames: engine.frames(),
    canvas: pixelsHash(engine.pixels()),
    frame: engine.frames() !== 0 ? pixelsHash(engine.framePixels()) : 0,
    out: out.text(),
  });
}

// The state after each count of instructions, stepped one at a time, and
// the pc at each.
function forwards(program) {
  engine.load(bytes(program));
  engine.compile();
  const out = textOutput();
  const states = [shown(out)];
  const pcs = [engine.pc()];
  while (engine.status() < 0 && engine.step(1) === 1) {
    out.take();
    states.push(shown(out));
    pcs.push(engine.pc());
  }
  return { states, pcs };
}

// The program compiled, its history begun at count 0.
function newHistory(text) {
  engine.load(bytes(text));
  engine.compile();
  const out = textOutput();
  const history = createHistory(engine, out);
  history.begin();
  return { out, history };
}

const BACK_PROGRAMS = [
  { name: 'gosub_rnd_slices', text: '10 DIM A(6)\n20 FOR I = 0 TO 5\n30 A(I) = RND(1000)\n40 GOSUB 100\n50 NEXT\n60 PRINT "DONE", A(5)\n70 END\n100 X = X + A(I)\n110 PRINT X, RND(9)\n120 RETURN\n' },
  { name: 'frames', text: '10 FOR T = 1 TO 6\n20 CLS 0\n30 PSET (T * 10, 20), 7\n40 LINE (0, T)-(50, T * 3), 2 : CIRCLE (60, 60), T * 4, 5\n50 PRINT T\n60 NEXT\n' },
  { name: 'division_error', text: '10 X = 5\n20 FOR I = 1 TO 40\n30 Y = RND(7) : PRINT Y\n40 NEXT\n50 PSET (1, 1), 3\n60 PRINT X / (X - 5)\n' },
  { name: 'return_stop', text: '10 GOSUB 30\n20 RETURN\n30 PRINT 1 : CLS 1 : PSET (3, 3), 2\n40 RETURN\n' },
  { name: 'off_the_end', text: '10 FOR I = 1 TO 30 : A = A + I * RND(3) : NEXT\n20 PRINT A\n' },
];

for (const { name, text } of BACK_PROGRAMS) {
  const { states, pcs } = forwards(text);
  const last = states.length - 1;
  const { out, history } = newHistory(text);
  // Forwards in uneven steps, the snapshots falling where they fall.
  for (let n = 0; engine.status() < 0 && n < last; ) {
    n += engine.step(Math.min(1 + (n % 37), last - n));
    out.take();
    history.moved();
  }
  check(`back ${name}: stepping forwards in uneven steps reaches the same end`, shown(out) === states[last]);
  const bad = [];
  const at = (n, how) => {
    const now = shown(out);
    if (now === states[n]) return;
    const a = JSON.parse(now);
    const b = JSON.parse(states[n]);
    const keys = Object.keys(a).filter((k) => JSON.stringify(a[k]) !== JSON.stringify(b[k]));
    bad.push(`${how} -> ${n} (${keys.join(", ")}) ${keys.includes("out") ? JSON.stringify([a.out.slice(-20), b.out.slice(-20)]) : ""}`);
  };
  for (let n = last; n >= 0; n -= 1 + (n % 23)) {
    for (const back of [1, 2, 3, 7, 49, 50, 51, 64, 65, 130, n]) {
      if (back > n) continue;
      history.goTo(n);
      at(n, `to ${n}`);
      history.goTo(n - back);
      at(n - back, `${n} back ${back}`);
    }
  }
  check(`back ${name}: forwards N then back M is forwards N - M, at many N and M`, bad.length === 0, bad.slice(0, 5).join('; '));
  // Every tenth count, upwards and downwards.
  bad.length = 0;
  for (let n = 0; n <= last; n += 10) {
    history.goTo(n);
    at(n, 'up');
  }
  for (let n = last - (last % 10); n >= 0; n -= 10) {
    history.goTo(n);
    at(n, 'down');
  }
  check(`back ${name}: every tenth instruction, up and down`, bad.length === 0, bad.slice(0, 5).join('; '));
  // Back a line: the last earlier count at whose pc a line starts.
  const starts = new Set(engine.lines().map((l) => l.pc));
  bad.length = 0;
  for (let n = last; n > 0; n -= 1 + (n % 11)) {
    history.goTo(n);
    let want = n - 1;
    while (want > 0 && !starts.has(pcs[want])) want--;
    const got = history.backLine((pc) => starts.has(pc));
    if (got !== want) bad.push(`from ${n}: ${got}, not ${want}`);
    at(want, `back a line from ${n}`);
  }
  check(`back ${name}: back a line goes to the start of the line before`, bad.length === 0, bad.slice(0, 5).join('; '));
}

// A long run: the snapshots are thinned, their interval doubling, and
// going back is as exact.
{
  const text = '10 FOR I = 1 TO 3000 : X = X + I : IF I MOD 500 = 0 THEN PRINT X\n20 NEXT\n';
  const { states } = forwards(text);
  const last = states.length - 1;
  const { out, history } = newHistory(text);
  while (engine.status() < 0) {
    engine.step(50);
    out.take();
    history.moved();
  }
  const kept = history.kept();
  check('back, long run: at most SNAPSHOT_MAX snapshots, the interval doubled, in order',
    kept.length <= SNAPSHOT_MAX && kept.length > SNAPSHOT_MAX / 4 && history.interval() > INTERVAL_FIRST && kept.every((c, i) => i === 0 || c > kept[i - 1]),
    `${kept.length} snapshots, interval ${history.interval()}, of ${last}`);
  const bad = [];
  for (const n of [0, 1, 63, 64, 65, 5000, 12345, last - 1, last, 777, 3]) {
    history.goTo(n);
    if (shown(out) !== states[n]) bad.push(n);
  }
  check('back, long run: exact at any count', bad.length === 0, bad.join());
}

// Who wrote: the last store into each scalar and element, stepped.
{
  const text = '10 X = 5\n20 Y = X\n30 X = 5\n40 DIM A(3) : A(2) = 9\n50 FOR I = 1 TO 2 : NEXT\n60 A(1) = RND(5) : A(1) = A(1)\n';
  const { pcs } = forwards(text);
  const code = instructions(engine.listing());
  const { history } = newHistory(text);
  engine.step(1000);
  const vars = Object.fromEntries(engine.machine().vars.map((v) => [v.name, v]));
  const wrote = (name, i = 0) => vars[name].wrote[i];
  const what = (w) => `${w.count} ${w.index} ${w.line} ${code.get(w.index)}`;
  const is = (w, line, op) => w.line === line && w.count > 0 && pcs[w.count - 1] === w.index && new RegExp(`^${w.index} ${op}\\b`).test(code.get(w.index) ?? '');
  check('who wrote: a scalar stored again with the same value names the last store', is(wrote('X'), 30, 'VAR'), what(wrote('X')));
  check('who wrote: a scalar stored from another', is(wrote('Y'), 20, 'VAR'), what(wrote('Y')));
  check('who wrote: an element names its ARRAY', is(wrote('A', 2), 40, 'ARRAY') && is(wrote('A', 1), 60, 'ARRAY'), `${what(wrote('A', 2))} | ${what(wrote('A', 1))}`);
  check('who wrote: an element never stored names none', wrote('A', 0).count === 0 && wrote('A', 0).index === -1, JSON.stringify(vars.A.wrote));
  check('who wrote: the loop variable names its NEXT', is(wrote('I'), 50, 'NEXT'), what(wrote('I')));
  const second = wrote('A', 1);
  history.goTo(second.count - 1);
  const before = engine.machine().vars.find((v) => v.name === 'A').wrote[1];
  check('who wrote: going back to just before a store shows the store before it', before.count > 0 && before.count < second.count && before.line === 60, `${what(before)} after ${what(second)}`);
  history.goTo(4);
  const early = engine.machine().vars;
  check('who wrote: going back to before a variable existed', early.length === 1 && early[0].name === 'X' && early[0].wrote[0].count === 4, JSON.stringify(early));
}

finish();
