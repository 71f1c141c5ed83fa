// Times programs through the engine under node, as the page runs them but
// without the page: calls of up to N slices (default 4096, the size the
// page's calls grow to for a program that neither prints much nor draws),
// the output taken after every call. Wall time on a shared machine is
// noisy: compare the best of several runs, and only large differences.
//
//   node web/engine_time.mjs SITE_DIR PROGRAM.bas... [--runs N] [--slices N]
//
// Each program runs N times (default 5); the best time is printed with the
// slices run, the bytes printed and the exit status.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const option = (name, value) => {
  const at = args.indexOf(name);
  return at < 0 ? value : Number(args.splice(at, 2)[1]);
};
const runs = option('--runs', 5);
const callSlices = option('--slices', 4096);
const [site, ...programs] = args;
const { default: BasicModule } = await import(pathToFileURL(join(site, 'basic.mjs')));
const { createEngine } = await import(new URL('./engine.mjs', import.meta.url));
const engine = await createEngine(BasicModule, readFileSync(join(site, 'basic.wasm')));

for (const program of programs) {
  const text = readFileSync(program);
  let best = Infinity;
  let slices = 0;
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    engine.load(text);
    slices = 0;
    bytes = 0;
    if (engine.compile()) {
      while (engine.status() < 0) {
        slices += engine.run(callSlices);
        bytes += engine.takeOutput().length;
      }
    }
    best = Math.min(best, performance.now() - t0);
  }
  console.log(`${program}: ${best.toFixed(1)} ms, ${slices} slices, ${bytes} bytes, status ${engine.status()}`);
}
