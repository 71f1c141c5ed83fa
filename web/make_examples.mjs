// Writes the examples menu of the page: an ES module with every example
// program, by file name, in the order of the names.
//
//   node make_examples.mjs OUT.mjs EXAMPLE.bas...
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

const [out, ...files] = process.argv.slice(2);
const examples = files
  .map((file) => ({ name: basename(file), text: readFileSync(file, 'utf8') }))
  .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
writeFileSync(
  out,
  '// Written by make_examples.mjs from examples/*.bas.\n' +
    `export const EXAMPLES = ${JSON.stringify(examples, null, 1)};\n`,
);
