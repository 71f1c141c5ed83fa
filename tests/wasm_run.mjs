// Runs the function "f" of a WebAssembly module on a memory of its own:
//   node wasm_run.mjs MODULE ARG...
// The memory's first 64 16-bit words start as (i * 1111 - 3000) mod 65536;
// prints the function's result, then those 64 words, unsigned, after it.
import { readFileSync } from 'node:fs';

const [file, ...args] = process.argv.slice(2);
const memory = new WebAssembly.Memory({ initial: 1 });
const table = new WebAssembly.Table({ initial: 1, element: 'anyfunc' });
const words = new Uint16Array(memory.buffer, 0, 64);
for (let i = 0; i < 64; i++) words[i] = (i * 1111 - 3000) & 0xffff;
const bytes = readFileSync(file);
if (!WebAssembly.validate(bytes)) {
  console.log('invalid');
  process.exit(1);
}
const { instance } = await WebAssembly.instantiate(bytes, { env: { memory, table } });
const result = instance.exports.f(...args.map(Number));
console.log(String(result));
console.log(Array.from(words).join(' '));
