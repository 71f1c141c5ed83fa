// The native code test: every end-to-end program test (but those with
// NAME.args) and every benchmark program runs through the web build's
// module with the regions' native code, and must end exactly as on the
// plain loop: the same output bytes, status, stop and its place, and the
// same count of instructions run. Each runs in calls of 1 to 17 slices,
// with the native code made and installed before the first slice, after
// the third call (with the names found by then), or never.
//
//   node native.mjs SITE_DIR PROGRAMS_DIR...
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './check.mjs';

const [site, ...dirs] = process.argv.slice(2);
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('../../web/engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));
const { check, finish } = checks('native', { quiet: true });

const MAX_SLICES = 20000; // the endless programs stop after this many slices

// The functions of the modules compiled for the program under test, by
// their bytes: a module made at the same point is the same at every chunk
// size, and compiled once (V8 keeps the code of every module for a while).
const modules = new Map();
function compiled(native) {
  const key = Buffer.from(native.bytes).toString('latin1');
  if (!modules.has(key)) modules.set(key, engine.nativeCompileNow(native));
  return modules.get(key);
}

// Runs `bytes` on `name` in calls of `chunk` slices, the native code
// installed after `installAt` calls (-1: never).
function runProgram(bytes, name, chunk, installAt) {
  engine.setEngine(name);
  const chunks = [];
  if (!engine.load(bytes)) throw new Error('program text too long');
  let installed = false;
  if (engine.compile()) {
    for (let n = 0, calls = 0; engine.status() < 0 && n < MAX_SLICES; calls++) {
      // Made when it is installed: after some calls, with the names found
      // by then as constants in it.
      const native = calls === installAt ? engine.nativeModule() : null;
      if (native) installed = engine.nativeInstall(native, compiled(native));
      n += engine.run(Math.min(chunk, MAX_SLICES - n));
      chunks.push(engine.takeOutput());
    }
  }
  chunks.push(engine.takeOutput());
  return {
    result: {
      output: Buffer.concat(chunks).toString('latin1'),
      status: engine.status(),
      stop: engine.stop(),
      stopAt: `${engine.stopRow()}:${engine.stopCol()}: ${engine.stopText()}`,
      instructions: engine.runInstructions(),
    },
    installed,
  };
}

const files = [];
const walk = (dir) => {
  for (const entry of readdirSync(dir).sort()) {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) walk(path);
    else if (entry.endsWith('.bas') && !existsSync(path.replace(/\.bas$/, '.args'))) files.push(path);
  }
};
dirs.forEach(walk);

let withNative = 0;
for (const file of files) {
  // The benchmarks' repetitions, a placeholder in their text, are 2 here.
  const bytes = Buffer.from(readFileSync(file, 'latin1').replaceAll('{REPS}', '2'), 'latin1');
  modules.clear();
  const plain = JSON.stringify(runProgram(bytes, 'plain', 4096, -1).result);
  let used = false;
  for (let chunk = 1; chunk <= 17; chunk++) {
    for (const installAt of [0, 3, -1]) {
      const { result, installed } = runProgram(bytes, 'regions', chunk, installAt);
      used ||= installed;
      check(`${file}: chunks of ${chunk}, installed at ${installAt}`, JSON.stringify(result) === plain,
        `${JSON.stringify(result).slice(0, 300)} against ${plain.slice(0, 300)}`);
    }
  }
  withNative += used;
}
console.log(`native: ${files.length} programs, ${withNative} with native code installed`);
check('native code installed for some program', withNative > 0);
finish();
