// Times programs through the engine under node, as the page runs them but
// without the page: calls of up to N slices (default 4096, the size the
// page's calls grow to for a program that neither prints much nor draws),
// the output taken after every call. Wall time on a shared machine is
// noisy: compare the best of several runs, and only large differences.
//
//   node web/engine_time.mjs SITE_DIR PROGRAM... [--runs N] [--slices N]
//                            [--engines NAME,...]
//
// Each program runs N times (default 5) on each engine named (regions,
// native, steps, plain; default regions: the page's interpreter); the best
// time is printed with the slices run, the bytes printed and the exit
// status. `native` is the regions with their native code, made, compiled
// and installed after the compile and again after the first call (in the
// time). A PROGRAM that ends in
// .cjs is a C program built by emcc (-sMODULARIZE -sENVIRONMENT=node
// -sEXPORTED_RUNTIME_METHODS=callMain), timed from main's call to its
// return, its output counted; for V8's top tier alone, run node with
// --no-liftoff.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const option = (name, value) => {
  const at = args.indexOf(name);
  return at < 0 ? value : Number(args.splice(at, 2)[1]);
};
const runs = option('--runs', 5);
const callSlices = option('--slices', 4096);
const enginesAt = args.indexOf('--engines');
const engines = enginesAt < 0 ? ['regions'] : args.splice(enginesAt, 2)[1].split(',');
const [site, ...programs] = args;
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('./engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

// A C program built by emcc: a new instance for every run, main timed.
async function timeC(program) {
  const factory = createRequire(import.meta.url)(program);
  let best = Infinity;
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    bytes = 0;
    const wasmBinary = readFileSync(program.replace(/\.cjs$/, '.wasm'));
    const mod = await factory({ wasmBinary, noInitialRun: true, print: (line) => (bytes += line.length + 1), printErr: () => {} });
    const t0 = performance.now();
    mod.callMain([]);
    best = Math.min(best, performance.now() - t0);
  }
  console.log(`${program}: ${best.toFixed(1)} ms, ${bytes} bytes`);
}

for (const program of programs) {
  if (program.endsWith('.cjs')) {
    await timeC(program);
    continue;
  }
  const text = readFileSync(program);
  for (const name of engines) {
    let best = Infinity;
    let slices = 0;
    let bytes = 0;
    let nativeBytes = 0;
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      engine.setEngine(name === 'native' ? 'regions' : name);
      engine.load(text);
      slices = 0;
      bytes = 0;
      if (engine.compile()) {
        // The native code made at the start and again after the first
        // call, with the names found by then.
        for (let calls = 0; engine.status() < 0; calls++) {
          const native = name === 'native' && calls < 2 ? engine.nativeModule() : null;
          if (native) engine.nativeInstall(native, engine.nativeCompileNow(native));
          if (native) nativeBytes = native.bytes.length;
          slices += engine.run(callSlices);
          bytes += engine.takeOutput().length;
        }
      }
      best = Math.min(best, performance.now() - t0);
    }
    const more = name === 'native' ? `, module ${nativeBytes} bytes` : '';
    console.log(`${program} (${name}): ${best.toFixed(1)} ms, ${slices} slices, ${bytes} bytes, status ${engine.status()}${more}`);
  }
}
