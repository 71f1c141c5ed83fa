// Writes the examples menu of the page: an ES module with every example
// program, by file name, in the order of the names, each with its title:
// the words of its first line's REM up to the first colon or full stop
// ("10 REM The chaos game: start anywhere..." is "The chaos game"), or its
// file name without ".bas" when it opens with no REM.
//
//   node make_examples.mjs OUT.mjs EXAMPLE.bas...
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

function titleOf(name, text) {
  const rem = /^\s*\d+\s+REM\s+([^:.\n]*[^:.\s])/i.exec(text);
  const bare = name.replace(/\.bas$/, '');
  return rem ? rem[1] : bare.charAt(0).toUpperCase() + bare.slice(1);
}

const [out, ...files] = process.argv.slice(2);
const examples = files
  .map((file) => ({ name: basename(file), title: titleOf(basename(file), readFileSync(file, 'utf8')), text: readFileSync(file, 'utf8') }))
  .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
writeFileSync(
  out,
  '// Written by make_examples.mjs from examples/*.bas.\n' +
    `export const EXAMPLES = ${JSON.stringify(examples, null, 1)};\n`,
);
