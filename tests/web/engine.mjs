// The engine test: every end-to-end program test (tests/programs/GROUP/
// NAME.bas with NAME.out, and NAME.status when the exit status is not 0)
// runs through the WebAssembly module of the web build under node and must
// print the same bytes and end with the same status. Tests with NAME.args
// are about the command line and stay out.
//
//   node engine.mjs SITE_DIR PROGRAMS_DIR
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, programs] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(pathToFileURL(join(site, 'engine.mjs')));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

const MAX_SLICES = 1e8; // far more than any program test runs

function runProgram(bytes) {
  const chunks = [];
  if (!engine.load(bytes)) throw new Error('program text too long');
  if (engine.compile()) {
    for (let n = 0; engine.status() < 0 && n < MAX_SLICES; ) {
      n += engine.run(4096);
      chunks.push(engine.takeOutput());
    }
  }
  chunks.push(engine.takeOutput());
  return { output: Buffer.concat(chunks), status: engine.status() };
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
    if (problems.length) {
      failed++;
      console.log(`FAIL ${test}: ${problems.join('; ')}`);
    } else {
      passed++;
    }
  }
}
console.log(`engine: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed || passed === 0 ? 1 : 0);
