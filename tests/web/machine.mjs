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
// and the counts as well.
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

finish();
